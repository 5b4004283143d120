#pragma once

// Folders on a network share ("\\host\share\folder") read through the SMB
// client library: each operation opens its own connection with the given
// user and password and closes it before it returns; nothing is remembered.
// The server's port is the hosting setting "SmbPort", default 445. The
// client lives in the module "smb_client", loaded when a share is first
// read: a device that never reads one never loads it.
#include "platform/core/cstring.h"
#include "platform/os/wintypes.h"

#include <string>
#include <vector>

namespace smb_share {

// The network error codes an operation answers with.
inline constexpr DWORD kOk = 0;
inline constexpr DWORD kFileNotFound = 2;
inline constexpr DWORD kHostUnreachable = 51;
inline constexpr DWORD kBadPath = 53;
inline constexpr DWORD kBadLogon = 1326;

// The hosting setting that holds the server's port.
inline constexpr const char* kPortSetting = "SmbPort";

struct Credentials {
    CString user;
    CString password;
};

// True for a path of the form "\\host\share...".
bool IsSharePath(const CString& path);

// The names of the files (not folders) in the share folder.
DWORD ListFiles(const CString& folder, const Credentials& credentials, std::vector<CString>& names);
// The bytes of one file of the share folder, at most `maxBytes` of them.
DWORD ReadFile(const CString& folder, const CString& name, const Credentials& credentials,
               std::size_t maxBytes, std::string& bytes);

// What the module gives: its two operations, through the exported
// function of this name. A module that cannot be loaded makes both answer
// kHostUnreachable.
struct ClientFunctions {
    DWORD (*listFiles)(const CString& folder, const Credentials& credentials, std::vector<CString>& names);
    DWORD(*readFile)
    (const CString& folder, const CString& name, const Credentials& credentials, std::size_t maxBytes,
     std::string& bytes);
};
inline constexpr const char* kClientModule = "smb_client";
inline constexpr const char* kClientSymbol = "QxctocSmbClient";

} // namespace smb_share
