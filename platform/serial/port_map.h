#pragma once

// Where the device's serial port names lead on the host. Each port name
// ("COM1:", "\\.\COM1") has a REG_SZ value under
// HKEY_LOCAL_MACHINE\Software\QXC\QXCTOC\SerialPorts whose name is the port
// name without the "\\.\" prefix and without the trailing colon ("COM1") and
// whose data is the host device path ("/dev/ttyS0", "/dev/pts/7"). The
// simulated instrument enters its pseudo-terminals there, so the system opens
// "COM1:" unchanged. Names compare ignoring letter case, as the registry's do.
// Results are Win32 error numbers (platform/os/registry.h).
#include <string>
#include <string_view>

#include "platform/os/wintypes.h"

namespace platform {

inline constexpr std::string_view kSerialPortsKey = "Software\\QXC\\QXCTOC\\SerialPorts";

// "COM1" for "COM1:", "\\.\COM1", "\\.\COM1:" or "COM1"; empty when nothing
// is left.
std::string SerialPortValueName(std::string_view portName);

// Enters (or replaces) the host device path of a port name.
// ERROR_INVALID_NAME for a name that leaves no value name.
LONG SetSerialPortMapping(std::string_view portName, std::string_view hostPath);

// Removes the entry; ERROR_FILE_NOT_FOUND when there is none.
LONG RemoveSerialPortMapping(std::string_view portName);

// The host device path of a port name; ERROR_FILE_NOT_FOUND when unmapped.
LONG QuerySerialPortMapping(std::string_view portName, std::string& hostPath);

} // namespace platform
