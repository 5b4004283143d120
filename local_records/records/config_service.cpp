/*
 * Stores, finds, replaces and deletes named configurations as files, and writes the audit entries
 * for those changes. Loading, creating, updating and deleting first check the folder and then the
 * name, because the name becomes part of a path. Creation and update meet in the private
 * CreateConfig, which writes through record_store::Replace; deletion first asks the active service
 * whether the configuration is in use. Update and delete read the stored record before they touch
 * the file, since the audit entry needs its old contents.
 */
#include "local_records/records/config_service.h"

#include "local_records/records/audit_log_service.h"
#include "local_records/records/folder_check.h"
#include "local_records/records/log_text_ids.h"
#include "local_records/records/methods_text_ids.h"
#include "local_records/records/record_name.h"
#include "local_records/records/record_store.h"
#include "local_records/settings/active_service.h"
#include "local_records/settings/device_ini_configs.h"
#include "local_records/settings/record_file_frame.h"
#include "platform/core/file.h"
#include "platform/os/directory.h"

namespace {

constexpr UINT kConfigurationWord = 2361;     // "Configuration"
constexpr UINT kEmptyConfiguration = 454;     // "Empty configuration structure"
constexpr UINT kConfigurationNameBlank = 455; // "Configuration name cannot be blank"

CString ConfigWord() {
    return record_text::Load(kConfigurationWord);
}

CString BlankName() {
    return record_text::Format(record_text::kNameBlank, ConfigWord());
}

CString EmptyStructure() {
    return record_text::Format(record_text::kEmptyStructure, ConfigWord());
}

bool IsBlank(const WCHAR* name) {
    // Only a null or empty name is blank here; a name made of spaces passes and is left to the
    // record name check.
    return name == nullptr || name[0] == 0;
}

// Only these levels write audit entries.
bool Audits(int auditLevel) {
    // UpdateConfig relies on level 0 being silent when it calls CreateConfig.
    return auditLevel >= 1 && auditLevel <= 3;
}

CString Headline(UINT id, const CString& name) {
    return record_text::Format(id, name);
}

// The syringe sizes each oxidation mode can use.
void AdjustSyringeSize(TOCConfigStruct& config, TOCOxidationMode mode) {
    // The reference makes each assignment below change the caller's record. Wet chemistry replaces
    // only the 500 µl size, while combustion limits the size at both ends.
    SyringeSize& size = config.syringeSizeActive;
    if (mode == OXIDATION_MODE_WET_CHEMISTRY && size == SYRINGE_500UL) {
        size = SYRINGE_1ML;
    } else if (mode == OXIDATION_MODE_COMBUSTION) {
        // The limits compare enumeration values, so the enumerators must stay in order of size.
        if (size < SYRINGE_1ML) {
            size = SYRINGE_1ML;
        } else if (size > SYRINGE_10ML) {
            size = SYRINGE_10ML;
        }
    }
}

} // namespace

CConfigService::CConfigService()
    : m_strConfigFolder(CTOCDeviceIniConfigs::GetInstance()->GetDBPath() + _T("\\Configs\\")) {}

CConfigService::~CConfigService() = default;

CString CConfigService::ConfigPath(const CString& name) const {
    // Nothing is checked here; callers must pass a name that the record name check has accepted.
    return m_strConfigFolder + name + _T(".cnf");
}

int CConfigService::CheckFolder(CString& error) const {
    if (FolderMissing(m_strConfigFolder) != 0) {
        error = record_text::Format(record_text::kInvalidPath, ConfigWord());
        return record_result::kInvalidFolder;
    }
    return record_result::kSuccess;
}

int CConfigService::FindConfigByName(const WCHAR* name, TOCConfigStruct* config, CString& error) {
    if (const int folder = CheckFolder(error); folder != record_result::kSuccess) {
        return folder;
    }
    if (IsBlank(name)) {
        error = BlankName();
        return record_result::kBlankName;
    }
    if (config == nullptr) {
        error = EmptyStructure();
        return record_result::kNoRecord;
    }
    const CString requested(name);
    // Refusals up to this point return before the record is touched, so its syringe size is not
    // adjusted either.
    if (const int refused = record_name::CheckRecordName(requested, ConfigWord(), error); refused != 0) {
        return refused;
    }
    int result = record_store::Read(ConfigPath(requested), CFile::shareDenyNone, *config, error);
    // The name inside the file must agree with the file's own name: a "B.cnf" whose record is
    // called "A" is reported as inconsistent. The loaded data stays in the caller's record all the
    // same.
    if (result == record_result::kSuccess && config->strName.CompareNoCase(requested.GetString()) != 0) {
        error = record_text::Load(methods_text::kInconsistent);
        result = config_result::kInconsistent;
    }
    // Callers see the adjusted size, not the stored one. In wet chemistry a stored 500 µl size
    // therefore reaches the audit comparison in UpdateConfig as 1 ml.
    AdjustSyringeSize(*config, m_stcOxidationMode);
    return result;
}

int CConfigService::IsConfigExists(CString name, CString&) {
    // An unacceptable name is answered before a path is built from it, so it never reaches the
    // file system.
    if (!record_name::IsSafeRecordName(name)) {
        return -1;
    }
    CFile file;
    CFileException cause;
    if (file.Open(ConfigPath(name), CFile::modeRead | CFile::shareDenyNone, &cause)) {
        file.Abort();
        return 0;
    }
    // Only a definite "file not found" counts as absent. A file that is locked or denied counts as
    // existing, so CreateConfig reports a duplicate instead of writing over it.
    return cause.m_cause == CFileException::fileNotFound ? -1 : 0;
}

int CConfigService::FindAllConfigKey(CArray<CString, CString>& keys, CString& error) {
    if (const int folder = CheckFolder(error); folder != record_result::kSuccess) {
        return folder;
    }
    CArray<CString> found;
    const int result = record_store::FindAllKeys(m_strConfigFolder, _T(".cnf"), ConfigWord(), found, error);
    // Names found are handed over whatever the result, and entries already in the caller's array
    // stay. The copy is needed because the two array types differ.
    for (INT_PTR index = 0; index < found.GetSize(); ++index) {
        keys.Add(found[index]);
    }
    return result;
}

int CConfigService::FindAllConfigs(CList<TOCConfigStruct, TOCConfigStruct>& configs, CString& error) {
    CArray<CString, CString> names;
    if (const int found = FindAllConfigKey(names, error); found != record_result::kSuccess) {
        return found;
    }
    for (INT_PTR index = 0; index < names.GetSize(); ++index) {
        // A new record for each name keeps the values of one configuration from showing through in
        // the next.
        TOCConfigStruct config;
        if (FindConfigByName(names[index].GetString(), &config, error) == record_result::kSuccess) {
            configs.AddTail(config);
        }
    }
    // Skipped configurations do not change the result; a caller that needs them all has to compare
    // the list with the names.
    return record_result::kSuccess;
}

int CConfigService::CreateConfig(const WCHAR* user, TOCConfigStruct* config, int auditLevel, CString reason,
                                 CString& error) {
    return CreateConfig(user, config, auditLevel, reason, error, 0);
}

int CConfigService::CreateConfig(const WCHAR* user, TOCConfigStruct* config, int auditLevel, CString reason,
                                 CString& error, int update) {
    if (const int folder = CheckFolder(error); folder != record_result::kSuccess) {
        return folder;
    }
    if (config == nullptr) {
        error = EmptyStructure();
        return record_result::kNoRecord;
    }
    CString name = config->strName;
    // Trimming comes before the blank test, so a name of spaces only is refused as blank.
    name.Trim();
    if (name.IsEmpty()) {
        error = BlankName();
        return record_result::kBlankName;
    }
    // A refused name changes nothing, not even the caller's record.
    if (const int refused = record_name::CheckRecordName(name, ConfigWord(), error); refused != 0) {
        return refused;
    }
    // From here on the caller's record carries the trimmed name, even if a later step fails. The
    // file name and the stored name must agree, or FindConfigByName would report the record as
    // inconsistent.
    config->strName = name;
    CString scratch;
    // A replacement skips this test because its file is expected to exist.
    if (update == 0 && IsConfigExists(name, scratch) == 0) {
        error = record_text::Load(methods_text::kDuplicateEntry);
        return config_result::kDuplicate;
    }
    const CString userName(user);
    // The stamps are set in a callback, which leaves it to Replace when, and whether, the user and
    // time fields of the caller's record change.
    const int result = record_store::Replace(
        ConfigPath(name), update != 0, *config,
        [&] {
            const COleDateTime now = COleDateTime::GetCurrentTime();
            if (update == 0) {
                config->strCreatedBy = userName;
                config->oleDtsCreatedDts = now;
            }
            config->strLastModifiedBy = userName;
            config->oleDtsLastModifiedDts = now;
            // A configuration is always somebody's: the acting user, never a
            // built-in identity standing in for nobody.
            if (config->strCreatedBy.IsEmpty()) {
                config->strCreatedBy = userName;
            }
        },
        error);
    // An update arrives with level 0 and so gets no "created" entry; UpdateConfig logs the
    // modification itself.
    if (result == record_result::kSuccess && Audits(auditLevel)) {
        CTOCAuditLogService::AuditOperation(result, user, auditLevel, reason,
                                            Headline(log_text::kConfigCreated, name));
    }
    return result;
}

int CConfigService::CheckNotActive(const CString& name, CString& error) {
    CActiveService* active = CActiveService::GetInstance();
    CString activeName;
    CString readError;
    // A missing service is treated like a failed read, so the deletion is refused below.
    const int read = active != nullptr ? active->GetActiveConfigurationName(activeName, readError)
                                       : record_result::kInvalidFolder;
    // This result must be tested before the general failure: without an active configuration there
    // is nothing to protect, whereas other errors leave the answer open.
    if (read == record_result::kNotFound) {
        return record_result::kSuccess; // nothing was ever activated
    }
    if (read != record_result::kSuccess) {
        error = record_text::Format(methods_text::kActiveNotFound, ConfigWord());
        return config_result::kActiveUnknown;
    }
    // The file system ignores letter case, so the active file is any case of its name.
    if (activeName.CompareNoCase(name.GetString()) == 0) {
        error = record_text::Format(methods_text::kActiveCannotDelete, ConfigWord());
        return config_result::kActiveRecord;
    }
    return record_result::kSuccess;
}

int CConfigService::DeleteConfig(const WCHAR* user, const WCHAR* name, int auditLevel, CString reason,
                                 CString& error) {
    if (const int folder = CheckFolder(error); folder != record_result::kSuccess) {
        return folder;
    }
    if (IsBlank(name)) {
        error = BlankName();
        return record_result::kBlankName;
    }
    const CString given(name);
    if (const int refused = record_name::CheckRecordName(given, ConfigWord(), error); refused != 0) {
        return refused;
    }
    if (const int active = CheckNotActive(given, error); active != record_result::kSuccess) {
        return active;
    }
    TOCConfigStruct stored;
    CString scratch;
    // The record is read while the file still exists, because the audit headline uses its stored
    // name. A failed read does not stop the deletion, and its message goes to `scratch` so that
    // the caller's error text is left alone.
    const int read = FindConfigByName(given.GetString(), &stored, scratch);
    if (IsConfigExists(given, scratch) != 0) {
        error = record_text::Load(record_text::kRecordNotFound);
        return record_result::kNotFound;
    }
    const int result = record_store::Remove(ConfigPath(given), error);
    if (result == record_result::kSuccess && read == record_result::kSuccess && Audits(auditLevel)) {
        CTOCAuditLogService::AuditOperation(result, user, auditLevel, reason,
                                            Headline(log_text::kConfigDeleted, stored.strName));
    }
    return result;
}

int CConfigService::UpdateConfig(const WCHAR* user, const WCHAR* name, int auditLevel, int secondAuditLevel,
                                 CString reason, TOCConfigStruct* config, CString& error) {
    if (const int folder = CheckFolder(error); folder != record_result::kSuccess) {
        return folder;
    }
    if (config == nullptr) {
        error = record_text::Load(kEmptyConfiguration);
        return record_result::kNoRecord;
    }
    if (IsBlank(name)) {
        error = record_text::Load(kConfigurationNameBlank);
        return record_result::kBlankName;
    }
    const CString given(name);
    if (const int refused = record_name::CheckRecordName(given, ConfigWord(), error); refused != 0) {
        return refused;
    }
    // For the name "run a" a record called "Run A" is accepted and one called "Run B" is refused;
    // an update cannot move a configuration to another name.
    if (config->strName.CompareNoCase(given.GetString()) != 0) {
        error = record_text::Load(methods_text::kKeyChanged);
        return config_result::kKeyChanged;
    }
    TOCConfigStruct old;
    CString scratch;
    // This has to come before CreateConfig, which replaces the file; afterwards the old values
    // needed for the change lines would be gone.
    const int read = FindConfigByName(given.GetString(), &old, scratch);
    // The stored configuration stays until its replacement is complete.
    if (IsConfigExists(given, scratch) != 0) {
        error = record_text::Load(record_text::kRecordNotFound);
        return record_result::kNotFound;
    }
    // Level 0 and the empty reason keep this call silent, and the final 1 selects replacement,
    // which skips the duplicate test and keeps the creator fields.
    const int result = CreateConfig(user, config, 0, CString(), error, 1);
    if (result != record_result::kSuccess) {
        return result;
    }
    // A change of letter case renames the file too, as the name now reads.
    if (config->strName != given) {
        platform::MoveFile(ConfigPath(given).ToUtf8(), ConfigPath(config->strName).ToUtf8());
    }
    // Without a readable old record there is nothing to compare the new one with.
    if (read == record_result::kSuccess) {
        LogNamedConfig(user, CONFIG_LOG_MODIFIED, auditLevel, secondAuditLevel, old, *config, reason);
    }
    return result;
}

void CConfigService::LogNamedConfig(const WCHAR* user, ConfigLogType type, int auditLevel,
                                    int /*secondAuditLevel*/, TOCConfigStruct& oldConfig,
                                    TOCConfigStruct& newConfig, CString& reason) {
    if (type != CONFIG_LOG_MODIFIED || !Audits(auditLevel)) {
        return;
    }
    // The general fields come first, then the relay and output fields; the two parts are joined
    // without a separator.
    const CString lines = GetModifiedDesc(oldConfig, newConfig, 0) + GetModifiedDesc(oldConfig, newConfig, 1);
    // An update that changed no compared field is worth an entry only for the
    // reason an operator gave for it.
    if (lines.IsEmpty() && (auditLevel < 3 || reason.IsEmpty())) {
        return;
    }
    CTOCAuditLogService::AuditOperation(record_result::kSuccess, user, auditLevel, reason,
                                        Headline(log_text::kConfigModified, newConfig.strName), lines);
}
