#pragma once

// The named configurations of one oxidation mode: one file per
// configuration in the "\Configs\" folder of the database folder, each the
// archive image of a TOCConfigStruct named "<name>.cnf". Names are compared
// ignoring letter case; a name becomes a file name only after the record
// name check.
//
// A configuration is replaced in place (the new file takes the old one's
// place only once it is complete), never deleted first. The active
// configuration (any letter case of its name) cannot be deleted.
#include "local_records/settings/service_singleton.h"
#include "platform/core/collections.h"
#include "platform/core/cstring.h"
#include "platform/core/time_span.h"
#include "platform/os/wintypes.h"
#include "shared_types/records/enums.h"
#include "shared_types/records/named_config.h"

// The kind of change an audit entry describes.
enum ConfigLogType : int { CONFIG_LOG_MODIFIED = 1 };

namespace config_result {
inline constexpr int kDuplicate = -3;
// The active configuration cannot be read, so a deletion cannot be checked.
inline constexpr int kActiveUnknown = -5;
inline constexpr int kActiveRecord = -6;
inline constexpr int kNoRecords = -13;
inline constexpr int kKeyChanged = -16;
inline constexpr int kInconsistent = -18;
inline constexpr int kReadOnly = -20;
} // namespace config_result

class CConfigService : public ModeGatedSingleton<CConfigService> {
public:
    // Loads a configuration: 0, -1, -2, -15, -17, -18 (the stored name
    // differs from the requested one other than in letter case), -19, -23,
    // -30. The syringe size of the record is then brought into the range of
    // the oxidation mode (also after a failed read).
    int FindConfigByName(const WCHAR* name, TOCConfigStruct* config, CString& error);
    // -1 when the configuration file does not exist (or the name cannot be
    // one); else 0. The error text is not touched.
    int IsConfigExists(CString name, CString& error);
    // Appends the names of all stored configurations: 0, -13 (none), -19.
    int FindAllConfigKey(CArray<CString, CString>& keys, CString& error);
    // Appends copies of every configuration that can be read; one that
    // cannot is skipped and leaves its message in `error`.
    int FindAllConfigs(CList<TOCConfigStruct, TOCConfigStruct>& configs, CString& error);

    // Stores a new configuration under its trimmed name; the creator and the
    // modifier become `user`. 0, -1, -2, -3, -8, -19, -21, -23.
    int CreateConfig(const WCHAR* user, TOCConfigStruct* config, int auditLevel, CString reason,
                     CString& error);
    // Replaces the configuration `name` by `config` (same name, letter case
    // aside); the creator and creation time come from the caller's record, an
    // empty creator becoming `user`. -15 when there is none, -16 for another
    // name, -20 when its file is read-only. A failed write keeps the stored
    // configuration. Only `auditLevel` decides the audit entry (levels 1 to
    // 3); `secondAuditLevel`, another item's level of the policy, does not.
    int UpdateConfig(const WCHAR* user, const WCHAR* name, int auditLevel, int secondAuditLevel,
                     CString reason, TOCConfigStruct* config, CString& error);
    // Deletes a configuration unless it is the active one: 0, -1, -5, -6,
    // -10, -15, -19, -23.
    int DeleteConfig(const WCHAR* user, const WCHAR* name, int auditLevel, CString reason, CString& error);

    // The change lines of an audit entry: of the general fields when
    // relayGroup is 0, of the relay and analog-output fields otherwise; one
    // line per field that differs, in a fixed order; empty when none does.
    static CString GetModifiedDesc(TOCConfigStruct& oldConfig, TOCConfigStruct& newConfig, int relayGroup);

    // The value texts of the change lines.
    static CString GetSyringeSizeText(SyringeSize size);
    static CString GetSampleIntroText(SampleIntro intro);
    static CString GetSequenceRunTypeText(SequenceRuntype runType);
    static CString GetBoolText(int value);
    static CString GetShortText(unsigned short value);
    static CString GetDoubleText(double value);
    // "hh:mm:ss", preceded by the whole days when there are any ("1 day
    // 01:00:00", "2 days 00:30:00"), so that no change of a day goes unseen.
    static CString GetTimeSpanText(CTimeSpan& span);
    static CString GetRelayPurposeText(RelayPurpose purpose);
    static CString GetRelayFreqText(RelayInputFreq frequency);
    static CString GetRelayActionText(RelayAction action);
    static CString GetResetAlarmText(ResetAlarmsAfter reset);
    static CString GetOutputFreqText(OutputFrequency frequency);
    static CString GetOutputDataFormatText(OutputDataFormat format);

    virtual ~CConfigService();
    CConfigService(const CConfigService&) = delete;
    CConfigService& operator=(const CConfigService&) = delete;

private:
    friend class ModeGatedSingleton<CConfigService>;
    CConfigService();

    // update 0 creates (refuses a taken name), 1 replaces the stored file.
    int CreateConfig(const WCHAR* user, TOCConfigStruct* config, int auditLevel, CString reason,
                     CString& error, int update);
    // The audit entry of a modification (only CONFIG_LOG_MODIFIED is written).
    void LogNamedConfig(const WCHAR* user, ConfigLogType type, int auditLevel, int secondAuditLevel,
                        TOCConfigStruct& oldConfig, TOCConfigStruct& newConfig, CString& reason);
    // 0 when the active configuration is not `name` (letter case ignored);
    // -6 when it is, -5 when it cannot be read.
    int CheckNotActive(const CString& name, CString& error);
    int CheckFolder(CString& error) const;
    CString ConfigPath(const CString& name) const;

    // No lock: changes reach the service one request at a time.
    CString m_strConfigFolder;
};
