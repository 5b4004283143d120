#pragma once

// Settings of hosting the device on this machine that the device's own
// settings do not cover: registry values under one key, read each time they
// are needed, with a default when missing or unreadable.
#include <string_view>

#include "platform/os/wintypes.h"

namespace platform {

// HKEY_LOCAL_MACHINE\Software\QXC\QXCTOC\Hosting
inline constexpr const char* kHostingSettingsKey = "Software\\QXC\\QXCTOC\\Hosting";

// A REG_DWORD value of the hosting key, or `fallback`.
DWORD ReadHostingDword(std::string_view name, DWORD fallback);

} // namespace platform
