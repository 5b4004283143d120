#pragma once

// The analysis methods of one oxidation mode: one file per method in the
// "\Methods\" folder of the database folder, each the archive image of a
// TOCMethodStruct named "<name>.mth". A method is created under its name
// followed by " - " and its creation stamp ("Sulfate - Mar 05, 2012; 02-15-30
// PM"); two methods never share the part before the stamp (letter case
// ignored). Calibration versions are stamped here: calibration numbers per
// primary analysis, major version number and version kind of the method's
// calibration summary.
//
// A method is replaced in place (the new file takes the old one's place only
// once it is complete), never deleted first. Deleting the active method or a
// method of the running sequence is refused.
#include "local_records/settings/service_singleton.h"
#include "platform/core/collections.h"
#include "platform/core/cstring.h"
#include "platform/core/datetime.h"
#include "platform/os/critical_section.h"
#include "platform/os/wintypes.h"
#include "shared_types/records/enums.h"
#include "shared_types/records/method.h"

// Which methods FindAllMethodKeyInfo lists; any other value lists none.
enum FindMethodKeyInfoMode : int {
    METHOD_KEY_INFO_ALL = 0,
    METHOD_KEY_INFO_CALIBRATED = 1,   // with a calibration summary
    METHOD_KEY_INFO_UNCALIBRATED = 2, // without one
};

namespace method_result {
// The active method or a method of the running sequence cannot be deleted.
inline constexpr int kActiveRecord = -6;
// The active selections could not be read, so a deletion cannot be checked.
inline constexpr int kActiveUnknown = -5;
inline constexpr int kDuplicate = -3;
// A minor calibration version of a method that was never calibrated.
inline constexpr int kNotCalibrated = -3;
inline constexpr int kInsufficientData = -4;
inline constexpr int kNoRecords = -13;
inline constexpr int kInconsistent = -18;
inline constexpr int kReadOnly = -20;
} // namespace method_result

// Unlike the other record services, the instance exists whether or not a
// mode was set; without a mode no calibration analysis is dropped on storing.
class CMethodService : public PlainSingleton<CMethodService> {
public:
    using MethodKeyInfoList = CTypedPtrList<CObList, CTOCMethodKeyInfo*>;
    using CalibAnaList = CTypedPtrList<CObList, TOCMthCalibAnaStruct*>;
    using CalibSummaryList = CTypedPtrList<CObList, TOCMthCalibSummary*>;

    // 1 when accepted: a mode of 1 to 3 while no instance exists.
    static int SetOxidationMode(TOCOxidationMode mode);
    static inline TOCOxidationMode m_stcOxidationMode = OXIDATION_MODE_NONE;

    // Loads a method: 0, -1, -2, -15, -17, -18 (the stored name differs from
    // the requested one other than in letter case), -23, -30.
    int FindMethodByName(const WCHAR* name, TOCMethodStruct* method, CString& error);
    // -1 when the method file does not exist (or the name cannot be one);
    // else 0. The error text is not touched.
    int IsMethodExists(CString name, CString& error);
    // The names of all stored methods: 0, or -13 when there is none.
    int FindAllMethodKey(CArray<CString>& names, CString& error);
    // Appends the key information of the methods the mode selects; the
    // caller owns the entries. 0, or -13 when no method is stored.
    int FindAllMethodKeyInfo(CString user, MethodKeyInfoList& list, FindMethodKeyInfoMode mode,
                             CString& error);

    // Creates a method; its name gets the stamp of its creation time.
    int CreateMethod(const WCHAR* user, TOCMethodStruct* method, CString& error);
    // Creates, then reloads the stored method into the record.
    int CreateMethodAndGet(const WCHAR* user, TOCMethodStruct* method, CString& error);
    // Replaces the stored method of that name (-15 when there is none; -20
    // when its file is read-only). A failed write keeps the stored method.
    int UpdateMethod(const WCHAR* user, const WCHAR* name, TOCMethodStruct* method, CString& error);
    int UpdateMethodAndGet(const WCHAR* user, const WCHAR* name, TOCMethodStruct* method, CString& error);
    // Deletes a method file: 0, -1, -5, -6, -10, -15, -19, -23.
    int DeleteMethod(const WCHAR* user, const WCHAR* name, CString& error);

    // Loads a method with only the calibration analyses of its latest
    // calibration version; -2 when it has no calibration summary.
    int GetMethodLatestVer(const WCHAR* name, TOCMethodStruct* method, CString& error);

    // Records a new calibration version of the stored method from the
    // caller's calibration analyses (minor != 0: a minor version). The
    // method is stored first and then queued for the RSX PC; the caller's
    // summaries are brought in step only when the store succeeded. `time`
    // receives the version's date.
    int SetMethodCalibVer(const WCHAR* user, const WCHAR* name, CalibAnaList& analyses,
                          CalibSummaryList& summaries, int minor, int auditLevel, CString reason,
                          CTOCCnfgCO2Detector* co2Detector, CTOCCnfgTNbModule* tnbModule,
                          CTOCCnfgPeakSettings* peakSettings, CTOCCnfgRWRBSettings* rwrbSettings,
                          CTOCLinearizationInfo* linearization, COleDateTime& time, CString& error);
    // Step 0: UpdateMethodAndGet. Step 1: UpdateMethodAndGet, then a
    // calibration version from the record's own lists, then a reload. Any
    // other step does nothing (0).
    int SetMethodCalibVerAndGet(const WCHAR* user, const WCHAR* name, TOCMethodStruct* method, int minor,
                                int auditLevel, CString reason, CTOCCnfgCO2Detector* co2Detector,
                                CTOCCnfgTNbModule* tnbModule, CTOCCnfgPeakSettings* peakSettings,
                                CTOCCnfgRWRBSettings* rwrbSettings, CTOCLinearizationInfo* linearization,
                                int step, CString& error);

    // The method folder, ending in "\".
    const CString& GetMethodFolder() const { return m_strMethodFolder; }

    virtual ~CMethodService();
    CMethodService(const CMethodService&) = delete;
    CMethodService& operator=(const CMethodService&) = delete;

private:
    friend class PlainSingleton<CMethodService>;
    CMethodService();

    // update 0 creates (stamps the name, refuses a taken stem), 1 replaces.
    int CreateMethod(const WCHAR* user, TOCMethodStruct* method, CString& error, int update);
    // True when a stored method other than `replaced` has the name's stem.
    bool IsMethodRootNameExists(CString name, const CString& replaced = CString());
    // Drops the calibration analyses the method's analysis mode does not use
    // in the service's oxidation mode.
    void DeleteAnaModeRecords(TOCMethodStruct* method);
    // 0 when neither the active method nor a row of the running sequence
    // names the method; else -6 (or -5 when they cannot be read).
    int CheckNotActive(const CString& name, CString& error);
    CString MethodPath(const CString& name) const;
    // -1 for a blank name, then -2 for a missing record.
    static int CheckNameAndRecord(const WCHAR* name, const TOCMethodStruct* method, CString& error);
    // -2 for a missing record, then -1 for a record without a name.
    static int CheckRecordAndName(const TOCMethodStruct* method, CString& error);
    // -19 when the method folder is missing.
    int CheckFolder(CString& error) const;
    // The name check, then -15 when no method of that name is stored.
    int CheckStored(const CString& name, CString& error);

    CString m_strMethodFolder;
    CCriticalSection m_lock;
};
