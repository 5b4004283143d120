/*
 * Creates or opens a subkey and stores one 32-bit number in it, stopping at the first step that
 * fails with a trace and -1. The trace formats come from the string table, so the arguments given
 * to Format must match their placeholders in order and type.
 */
#include "local_records/settings/registry_services.h"

#include "platform/os/win_error.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

constexpr UINT kCreateKeyFailed = 2373; // "... RegCreateKeyEx failed for %s - (%d). Error Code: %d"
constexpr UINT kSetValueFailed = 2374;  // "... RegSetValueEx failed %s - (%d)"

} // namespace

int CRegistryServices::CreateRegistryKey(HKEY root, CString subKey, CString valueName, DWORD value) {
    WriteToDebugFile(_T("CreateRegistryKey::RegCreateKeyEx - Attempting to Create Key...\n"));
    platform::RegistryKey key;
    const LONG created = platform::Registry::CreateKey(root, subKey.ToUtf8(), key);
    CString text;
    if (created != static_cast<LONG>(platform::ERROR_SUCCESS)) {
        text.Format(TOCGenUtil::LoadStringW(kCreateKeyFailed).GetString(), valueName, static_cast<int>(value),
                    static_cast<int>(created));
        WriteToDebugFile(text);
        return -1;
    }
    // A failure here leaves the subkey in place, even when the step before has just created it.
    if (key.SetDword(valueName.ToUtf8(), value) != static_cast<LONG>(platform::ERROR_SUCCESS)) {
        text.Format(TOCGenUtil::LoadStringW(kSetValueFailed).GetString(), valueName, static_cast<int>(value));
        WriteToDebugFile(text);
        return -1;
    }
    return 0;
}

void CRegistryServices::WriteToDebugFile(LPCTSTR text) {
    TOCGenUtil::WriteToDebugFile(CString(text));
}
