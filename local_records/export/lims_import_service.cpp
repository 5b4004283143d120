/*
 * Lists the import files of the configured folder and reads one of them into sequence rows. Both
 * public operations take the lock, fetch the settings through GetLIMBSImportUserInfoAndPath and
 * then branch on whether the folder is a network share or a device folder. The listing filters
 * names by the same record-name rule that requests must meet, so that a listed name can be asked
 * for again. Reading goes from the name check through ReadImportFile to the parser, and a failing
 * step ends the call with its own code and message.
 */
#include "local_records/export/lims_import_service.h"

#include "local_records/export/inside_folder.h"
#include "local_records/export/lims_import_parser.h"
#include "local_records/share/smb_share.h"
#include "local_records/records/record_name.h"
#include "local_records/settings/lims_settings_service.h"
#include "platform/os/file.h"
#include "platform/os/host_path.h"
#include "shared_types/records/sequence.h"
#include "shared_types/util/toc_gen_util.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <vector>

namespace {

constexpr UINT kNoRecords = 84;
constexpr UINT kLIMS = 2717;
constexpr UINT kNotEnabled = 2718;
constexpr UINT kNoSuchFile = 9422;
constexpr UINT kImportFileKind = 9423;
constexpr int kMissing = -15;
constexpr int kNotEnabledResult = -1;
constexpr int kNoFiles = -13;
constexpr LPCTSTR kExtension = _T(".imp");

int NetworkFailure(DWORD code, CString& error) {
    TOCGenUtil::GetErrorString(code, error);
    return -1;
}

smb_share::Credentials CredentialsOf(const CTOCCnfgLIMSSettings& settings) {
    return {settings.strLIMSUserName, settings.strLIMSPassword};
}

// The names of the files in the device folder (links that lead out of it
// left out), or nothing when it cannot be listed.
std::optional<std::vector<CString>> DeviceFolderNames(const CString& folder) {
    const std::optional<std::string> host = platform::HostPath::Resolve(folder.ToUtf8());
    std::error_code error;
    // The error_code overloads report a failure through their result instead of throwing, so a
    // folder that is missing or cannot be examined gives nothing here.
    if (!host || !std::filesystem::is_directory(*host, error)) {
        return std::nullopt;
    }
    std::vector<CString> names;
    for (const auto& entry : std::filesystem::directory_iterator(*host, error)) {
        // is_regular_file follows links, so a link to a file passes it, and IsInside then has to
        // judge where the link leads.
        if (entry.is_regular_file(error) && inside_folder::IsInside(*host, entry.path().string())) {
            names.emplace_back(entry.path().filename().string());
        }
    }
    return names;
}

// The listed name of an import file: the name without ".imp"; empty when
// the name is no import file or could not be requested as it stands.
CString ListedName(const CString& name) {
    // Run1.IMP has eight characters, so stem is 4, the ending matches regardless of case and the
    // result is Run1. A file named just .imp gives stem 0 and is left out.
    const int stem = name.GetLength() - 4;
    if (stem <= 0 || name.Mid(stem).CompareNoCase(kExtension) != 0) {
        return CString();
    }
    const CString listed = name.Left(stem);
    CString trimmed = listed;
    trimmed.Trim();
    // A name with blanks at either end is left out rather than trimmed, because the trimmed name
    // would point to a different file.
    return trimmed == listed && record_name::IsSafeRecordName(listed) ? listed : CString();
}

} // namespace

int CTOCLIMSImportService::GetLIMBSImportUserInfoAndPath(const WCHAR*, CTOCCnfgLIMSSettings& settings,
                                                         CString& importPath, CString& error) {
    CCnfgLIMSSettingsService* service = CCnfgLIMSSettingsService::GetInstance();
    const int result = service != nullptr ? service->GetWithSharePassword(&settings, error) : kMissing;
    // Emptied before any return, so that a failure cannot leave an old path with the caller.
    importPath.Empty();
    if (result != 0) {
        // The page was not read: -1 must keep meaning "not enabled".
        return result == kNotEnabledResult ? kMissing : result;
    }
    // The settings are already filled at this point, which lets the listing return the share user
    // even when the import is off.
    if (settings.bEnableLIMSImport != 1) {
        error = TOCGenUtil::LoadStringW(kNotEnabled);
        return kNotEnabledResult;
    }
    importPath = settings.strLIMSImportDir;
    return 0;
}

int CTOCLIMSImportService::GetAllLIMSImportFileNames(const WCHAR* user, CString& shareUser,
                                                     CString& sharePassword, CString& importPath,
                                                     CStringArray& names, CString& error) {
    // Held until the end, so listing and reading through this service take turns, slow network
    // access included.
    std::lock_guard held(m_lock);
    CTOCCnfgLIMSSettings settings;
    const int result = GetLIMBSImportUserInfoAndPath(user, settings, importPath, error);
    // On other failures the settings were not read, and the caller's user and password stay as
    // they were.
    if (result == 0 || result == kNotEnabledResult) {
        shareUser = settings.strLIMSUserName;
        sharePassword.Empty();
    }
    if (result != 0) {
        return result;
    }
    std::vector<CString> found;
    if (smb_share::IsSharePath(importPath)) {
        const DWORD code = smb_share::ListFiles(importPath, CredentialsOf(settings), found);
        if (code != smb_share::kOk) {
            return NetworkFailure(code, error);
        }
    } else if (auto local = DeviceFolderNames(importPath)) {
        found = std::move(*local);
    }
    std::vector<CString> listed;
    for (const CString& name : found) {
        if (CString stem = ListedName(name); !stem.IsEmpty()) {
            listed.push_back(stem);
        }
    }
    if (listed.empty()) {
        error.Format(TOCGenUtil::LoadStringW(kNoRecords), TOCGenUtil::LoadStringW(kLIMS).GetString());
        return kNoFiles;
    }
    // Neither source promises an order, so the names are sorted here. They are added to what the
    // caller's array already holds.
    std::sort(listed.begin(), listed.end());
    for (const CString& name : listed) {
        names.Add(name);
    }
    return 0;
}

// Expects a name that has passed CheckFileName, since it is joined to the folder path as it
// stands. The content is not judged here; an oversized file arrives one byte too long and
// ParseFile refuses it.
int CTOCLIMSImportService::ReadImportFile(const CTOCCnfgLIMSSettings& settings, const CString& name,
                                          std::string& bytes, CString& error) {
    const CString fileName = name + kExtension;
    // One byte past the limit is enough to refuse the file.
    const std::size_t readLimit = lims_import::kMaxFileBytes + 1;
    if (smb_share::IsSharePath(settings.strLIMSImportDir)) {
        const DWORD code = smb_share::ReadFile(settings.strLIMSImportDir, fileName, CredentialsOf(settings),
                                               readLimit, bytes);
        if (code == smb_share::kFileNotFound) {
            error.Format(TOCGenUtil::LoadStringW(kNoSuchFile), name.GetString());
            return kMissing;
        }
        return code == smb_share::kOk ? 0 : NetworkFailure(code, error);
    }
    const std::optional<std::string> folder = platform::HostPath::Resolve(settings.strLIMSImportDir.ToUtf8());
    const std::string devicePath = (settings.strLIMSImportDir + _T("\\") + fileName).ToUtf8();
    const std::optional<std::string> path = platform::HostPath::Resolve(devicePath);
    std::error_code code;
    // The existence test comes first so that a missing file falls through to the no-such-file
    // answer instead of being reported as a refused name.
    if (folder && path && std::filesystem::exists(*path, code) && !inside_folder::IsInside(*folder, *path)) {
        // A link that leads out of the import folder.
        error.Format(TOCGenUtil::LoadStringW(record_name::kRefusedText),
                     TOCGenUtil::LoadStringW(kImportFileKind).GetString(), record_name::kMaxLength);
        return record_name::kRefused;
    }
    platform::File in;
    std::size_t got = 0;
    // The buffer needs its full size before Read writes into it, and is then cut to the bytes
    // received. If the file was never opened, got is still 0 and bytes ends up empty.
    bytes.resize(readLimit);
    // The conditions run from left to right, so Open is not tried on a folder or another special
    // file that bears the name.
    const bool read = folder && path && std::filesystem::is_regular_file(*path, code) &&
                      in.Open(devicePath, platform::FileAccess::Read, platform::FileShare::DenyNone,
                              platform::FileCreation::OpenExisting) &&
                      in.Read(bytes.data(), bytes.size(), &got);
    bytes.resize(got);
    if (!read) {
        error.Format(TOCGenUtil::LoadStringW(kNoSuchFile), name.GetString());
        return kMissing;
    }
    return 0;
}

int CTOCLIMSImportService::GetSeqenceRowFromLIMSFile(const WCHAR* user, CString name,
                                                     OwnedList<CTOCSequenceRow>& rows, CString& error) {
    std::lock_guard held(m_lock);
    CTOCCnfgLIMSSettings settings;
    CString importPath;
    const int result = GetLIMBSImportUserInfoAndPath(user, settings, importPath, error);
    if (result != 0) {
        return result;
    }
    // The name is checked before any path is built from it.
    if (const int refused = record_name::CheckFileName(name, TOCGenUtil::LoadStringW(kImportFileKind), error);
        refused != 0) {
        return refused;
    }
    std::string bytes;
    if (const int read = ReadImportFile(settings, name, bytes, error); read != 0) {
        return read;
    }
    // The extension is added again so that messages show the full file name. The parser's code
    // goes back unchanged, for example -3 for an empty file, and rows grows only when it is 0.
    return lims_import::ParseFile(bytes, name + kExtension, rows, error);
}
