/*
 * Gives each test a device of its own: a temporary root with the database folder and the "Ident"
 * key, plus direct access to the identifier file, the device name and the debug log. The setters
 * and readers bypass the tool's services, so a test can prepare states the tool would not write
 * and see what was really stored.
 */
#include "tools/factory_setup/tests/factory_setup_test_support.h"

#include "platform/os/registry.h"
#include "platform/os/win_error.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace factory_setup_testing {

namespace fs = std::filesystem;

// Builds the expected file bytes by hand: three mark bytes, one length byte, then each character
// followed by a zero byte. "A123" gives 3 + 1 + 8 = 12 bytes. This holds only for short ASCII
// texts, as the length has a single byte.
std::string Archived(const std::string& text) {
    std::string bytes = "\xFF\xFE\xFF";
    bytes += static_cast<char>(text.size());
    for (const char c : text) {
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}

IdentityDevice::IdentityDevice() : m_root("qxctoc-factory-setup") {
    if (!m_root.Ok()) {
        throw std::runtime_error("no temporary root");
    }
    fs::create_directories(m_root.Path() / "NAND_Flash/qxctoc/Database");
    platform::RegistryKey key;
    platform::Registry::CreateKey(platform::RegistryRoot::LocalMachine, "Ident", key);
}

// No value removes the file, and a file already missing is no error; an empty text instead leaves
// a file of zero bytes.
void IdentityDevice::SetFile(const std::optional<std::string>& bytes) const {
    const fs::path path = m_root.Path() / "NAND_Flash/qxctoc/Database/DeviceHostInstrumentID.cnf";
    if (!bytes) {
        fs::remove(path);
        return;
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc) << *bytes;
}

std::optional<std::string> IdentityDevice::File() const {
    std::ifstream in(m_root.Path() / "NAND_Flash/qxctoc/Database/DeviceHostInstrumentID.cnf",
                     std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void IdentityDevice::SetName(const std::optional<std::string>& name) const {
    platform::RegistryKey key;
    platform::Registry::CreateKey(platform::RegistryRoot::LocalMachine, "Ident", key);
    if (name) {
        key.SetString("Name", *name);
    } else {
        key.DeleteValue("Name");
    }
}

// Stores a number where the tool expects a text.
void IdentityDevice::SetNameAsNumber(unsigned value) const {
    platform::RegistryKey key;
    platform::Registry::CreateKey(platform::RegistryRoot::LocalMachine, "Ident", key);
    key.SetDword("Name", value);
}

// A missing key and a missing value both give no name.
std::optional<std::string> IdentityDevice::Name() const {
    platform::RegistryKey key;
    std::string name;
    if (platform::Registry::OpenKey(platform::RegistryRoot::LocalMachine, "Ident", key) !=
            platform::ERROR_SUCCESS ||
        key.QueryString("Name", name) != platform::ERROR_SUCCESS) {
        return std::nullopt;
    }
    return name;
}

// A missing log gives no lines. The session text starts with two newlines, so a session begins
// with two empty entries.
std::vector<std::string> IdentityDevice::Log() const {
    std::vector<std::string> lines;
    std::ifstream in(m_root.Path() / "NAND_Flash/FactorySetup_DbgLog.txt");
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

} // namespace factory_setup_testing
