#pragma once

// A device for FactorySetup's tests: the identifier file and the device
// name set up and read back byte for byte, the debug log's lines.
#include <optional>
#include <string>
#include <vector>

#include "platform/os/tests/scoped_temp_root.h"

namespace factory_setup_testing {

inline constexpr const char* kIdentifierFile = "\\NAND_Flash\\qxctoc\\Database\\DeviceHostInstrumentID.cnf";

// The archived form of an ASCII text as the identifier file holds it: the
// Unicode marker, the length and the UTF-16 characters.
std::string Archived(const std::string& text);

class IdentityDevice {
public:
    IdentityDevice();

    // The identifier file's bytes, or nothing for no file.
    void SetFile(const std::optional<std::string>& bytes) const;
    std::optional<std::string> File() const;
    // The device name: a text, nothing (no value), or a number (wrong type).
    void SetName(const std::optional<std::string>& name) const;
    void SetNameAsNumber(unsigned value) const;
    std::optional<std::string> Name() const;
    // The debug log's lines.
    std::vector<std::string> Log() const;

private:
    platform::testing::ScopedTempRoot m_root;
};

} // namespace factory_setup_testing
