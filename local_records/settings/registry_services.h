#pragma once

// One registry value at a time, as text or as a 32-bit number, for the
// device-side services (PC ports, network settings, device name). Every
// caller passes the local-machine root.
//
// Texts are limited to kMaxTextLength characters both ways, so whatever an
// update stores a query reads back.
#include "local_records/settings/registry_image.h"
#include "platform/core/cstring.h"
#include "platform/os/registry.h"

using HKEY = platform::RegistryRoot;
inline constexpr HKEY HKEY_LOCAL_MACHINE = platform::RegistryRoot::LocalMachine;

// The instance also holds the persistent registry image (registry_image.h).
class CRegistryServices : public RegistryImage {
public:
    static constexpr int kMaxTextLength = 999;

    // The instance only tells callers that the service is available; null
    // only when it cannot be allocated. It lives as long as the process.
    static CRegistryServices* GetInstance();

    // 0 read (value set); -1 not read (value untouched), also for a text
    // longer than kMaxTextLength.
    static int QueryFromRegistry(HKEY root, CString subKey, CString valueName, CString& value);
    // 0 read; -1 with 0 when the subkey cannot be opened, -1 with 0xFFFFFFFF
    // when the value cannot be read.
    static int QueryFromRegistry(HKEY root, CString subKey, CString valueName, DWORD& value);

    // 0 stored or already equal (then nothing is written); -1 failure (traced);
    // -2 text longer than kMaxTextLength (nothing changed). A missing subkey is
    // created only when createIfMissing is 1, a missing value when it is not 0.
    static int UpdateRegistry(HKEY root, CString subKey, CString valueName, CString& value,
                              int createIfMissing);
    static int UpdateRegistry(HKEY root, CString subKey, CString valueName, DWORD value, int createIfMissing);

    // Creates or opens the subkey and sets the number: 0, or -1 (traced).
    static int CreateRegistryKey(HKEY root, CString subKey, CString valueName, DWORD value);

    static void WriteToDebugFile(LPCTSTR text);
    // Callers call it after writing network settings; there is nothing to restart.
    static void RestartNetwork() {}

    virtual ~CRegistryServices() = default;

private:
    CRegistryServices() = default;
};
