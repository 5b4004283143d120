/*
 * Judges a network folder in two stages: IsWellFormed looks only at the text, and Check then lists
 * the folder with the given logon. Check does not repeat the form test, so callers run
 * IsWellFormed first.
 */
#include "operator_panel/config_system/dialogs/import_share_check.h"

#include <vector>

namespace import_share {

namespace {

// The parts after the leading two backslashes.
std::vector<CString> Parts(const CString& folder) {
    std::vector<CString> parts;
    // Drops two characters without looking at them, relying on the caller to have made sure they
    // are the leading backslashes.
    const CString rest = folder.Mid(2);
    int start = 0;
    for (;;) {
        const int end = rest.Find(_T('\\'), start);
        parts.push_back(end < 0 ? rest.Mid(start) : rest.Mid(start, end - start));
        if (end < 0)
            return parts;
        start = end + 1;
    }
}

bool PartIsSound(const CString& part) {
    if (part.IsEmpty() || part == CString(_T(".")) || part == CString(_T("..")))
        return false;
    for (int i = 0; i < part.GetLength(); ++i) {
        const TCHAR ch = part[i];
        if (ch < 0x20 || ch == 0x7F || ch == _T('/'))
            return false;
    }
    return true;
}

} // namespace

bool IsWellFormed(const CString& folder) {
    if (!smb_share::IsSharePath(folder))
        return false;
    const std::vector<CString> parts = Parts(folder);
    if (parts.size() < 2)
        return false;
    for (const CString& part : parts)
        if (!PartIsSound(part))
            return false;
    return true;
}

Outcome Check(const CString& folder, const smb_share::Credentials& credentials, DWORD& code) {
    std::vector<CString> names;
    code = smb_share::ListFiles(folder, credentials, names);
    if (code == smb_share::kOk)
        return Outcome::reached;
    if (code == smb_share::kFileNotFound)
        return Outcome::missingFolder;
    const std::vector<CString> parts = Parts(folder);
    // With only host and share there is no folder below to be missing, so a second listing could
    // tell nothing new.
    if (code != smb_share::kBadPath || parts.size() < 3)
        return Outcome::failed;
    // The share itself tells a missing folder from a wrong share name.
    const CString share = _T("\\\\") + parts[0] + _T("\\") + parts[1];
    names.clear();
    const DWORD shareCode = smb_share::ListFiles(share, credentials, names);
    if (shareCode == smb_share::kOk)
        return Outcome::missingFolder;
    // The share's own failure replaces the first code, so the caller reports why the share could
    // not be listed.
    code = shareCode;
    return Outcome::failed;
}

} // namespace import_share
