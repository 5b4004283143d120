#pragma once

// The sequences of one oxidation mode: one file per sequence in the
// "\Sequences\" folder of the database folder, each the archive image of a
// CTOCSequence named "<name>.seq" (no stamp). Before a sequence is stored,
// every row's alternate methods must have the analysis mode of its primary
// method. Changes write audit entries at levels 1 to 3.
//
// A sequence is replaced in place (the new file takes the old one's place
// only once it is complete), never deleted first.
#include "local_records/settings/service_singleton.h"
#include "platform/core/collections.h"
#include "platform/core/cstring.h"
#include "platform/os/critical_section.h"
#include "platform/os/wintypes.h"
#include "shared_types/records/sequence.h"

namespace sequence_result {
inline constexpr int kDuplicate = -3;
inline constexpr int kNoRecords = -13;
inline constexpr int kKeyChanged = -16;
inline constexpr int kInconsistent = -18;
inline constexpr int kReadOnly = -20;
inline constexpr int kModeMismatch = -22;
} // namespace sequence_result

class CSequenceService : public ModeGatedSingleton<CSequenceService> {
public:
    // 0, -1, -2, -15, -17, -18, -23, -30.
    int FindSequenceByName(const WCHAR* name, CTOCSequence* sequence, CString& error);
    // The names of all stored sequences: 0, or -13 when there is none.
    int FindAllSequenceKey(CArray<CString>& names, CString& error);
    // Checks the rows' methods, then creates the sequence (-3 when one of
    // that name exists, in any letter case).
    int CreateSequence(const WCHAR* user, CTOCSequence* sequence, int auditLevel, CString reason,
                       CString& error);
    // Replaces the stored sequence of that name; the record must carry the
    // same name (letter case aside). A failed write keeps the stored sequence.
    int UpdateSequence(const WCHAR* user, const WCHAR* name, CTOCSequence* sequence, int auditLevel,
                       CString reason, CString& error);
    int DeleteSequence(const WCHAR* user, const WCHAR* name, int auditLevel, CString reason, CString& error);

    // The sequence folder, ending in "\".
    const CString& GetSequenceFolder() const { return m_strSequenceFolder; }

    virtual ~CSequenceService();
    CSequenceService(const CSequenceService&) = delete;
    CSequenceService& operator=(const CSequenceService&) = delete;

private:
    friend class ModeGatedSingleton<CSequenceService>;
    CSequenceService();

    // update 0 creates, 1 replaces the existing file.
    int CreateSequence(const WCHAR* user, CTOCSequence* sequence, int auditLevel, CString reason,
                       CString& error, int update);
    // -1 when the sequence file (or its folder) does not exist; else 0.
    int IsSequenceExists(CString& name);
    // 0 when every row's alternate methods have its primary method's analysis
    // mode; -22 otherwise; the failure of listing the methods (-13 with none).
    int VarifyAnalysisModeOfMethods(CString user, CTOCSequence* sequence, CString& error);
    // Checks the folder (-19) and the name (-1 blank, -23 refused).
    int CheckFolderAndName(const CString& name, CString& error);
    CString SequencePath(const CString& name) const;

    CString m_strSequenceFolder;
    // Only to satisfy the shared readers; the service relies on its callers
    // for ordering.
    CCriticalSection m_lock;
};
