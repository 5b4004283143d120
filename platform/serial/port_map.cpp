/*
 * Keeps the table of serial ports as registry values, one for each port name. Set, remove and
 * query each reduce the name with SerialPortValueName first, so every accepted spelling of a port
 * reaches the same value, then open the key for that one call. Nothing is cached, so a changed
 * mapping counts from the next query on.
 */
#include "platform/serial/port_map.h"

#include "platform/os/registry.h"
#include "platform/os/win_error.h"

namespace platform {

namespace {

constexpr std::string_view kDevicePrefix = "\\\\.\\";

constexpr LONG kSuccess = static_cast<LONG>(ERROR_SUCCESS);

} // namespace

std::string SerialPortValueName(std::string_view portName) {
    // The prefix has no letters, so a plain comparison ignores case too.
    if (portName.starts_with(kDevicePrefix)) {
        // The prefix goes first, then at most one colon: "\\.\COM1:" becomes "COM1:" and then
        // "COM1".
        portName.remove_prefix(kDevicePrefix.size());
    }
    if (!portName.empty() && portName.back() == ':') {
        portName.remove_suffix(1);
    }
    return std::string(portName);
}

LONG SetSerialPortMapping(std::string_view portName, std::string_view hostPath) {
    const std::string valueName = SerialPortValueName(portName);
    // Tested before CreateKey, so a name such as ":" leaves the registry untouched.
    if (valueName.empty()) {
        return static_cast<LONG>(ERROR_INVALID_NAME);
    }
    RegistryKey key;
    LONG result = Registry::CreateKey(RegistryRoot::LocalMachine, kSerialPortsKey, key);
    if (result != kSuccess) {
        return result;
    }
    return key.SetString(valueName, hostPath);
}

LONG RemoveSerialPortMapping(std::string_view portName) {
    const std::string valueName = SerialPortValueName(portName);
    // SetSerialPortMapping refuses such a name, so no entry can exist for it.
    if (valueName.empty()) {
        return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
    }
    RegistryKey key;
    LONG result = Registry::OpenKey(RegistryRoot::LocalMachine, kSerialPortsKey, key);
    if (result != kSuccess) {
        return result;
    }
    return key.DeleteValue(valueName);
}

LONG QuerySerialPortMapping(std::string_view portName, std::string& hostPath) {
    const std::string valueName = SerialPortValueName(portName);
    if (valueName.empty()) {
        return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
    }
    RegistryKey key;
    // OpenKey, not CreateKey: a query leaves no empty key behind.
    LONG result = Registry::OpenKey(RegistryRoot::LocalMachine, kSerialPortsKey, key);
    if (result != kSuccess) {
        return result;
    }
    return key.QueryString(valueName, hostPath);
}

} // namespace platform
