#include "tools/first_boot/tests/first_boot_test_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace first_boot_testing {

namespace fs = std::filesystem;

std::string Differences(const Snapshot& actual, const Snapshot& expected) {
    std::string text;
    for (const auto& [path, content] : actual) {
        const auto found = expected.find(path);
        if (found == expected.end()) {
            text += "extra " + path + "\n";
        } else if (found->second != content) {
            text += "changed " + path + " (" + std::to_string(content.size()) + " bytes, expected " +
                    std::to_string(found->second.size()) + ")\n";
        }
    }
    for (const auto& [path, content] : expected) {
        if (actual.count(path) == 0) {
            text += "missing " + path + "\n";
        }
    }
    return text;
}

UpdateDevice::UpdateDevice() {
    InstallKey();
    InstallStub("\\NAND_Flash\\QXCTOC\\DeviceHost");
    InstallStub("\\NAND_Flash\\QXCTOC\\OperatorPanel");
    WriteFile("\\NAND_Flash\\QXCTOC\\TOCIniSettings.ini", "[General]\r\nMode=1\r\n");
    WriteFile("\\NAND_Flash\\QXCTOC\\Help\\Page.html", "<p>old</p>");
    SetStickMounted(true);
    // For the programs the tests start themselves.
    ::setenv("QXCTOC_ROOT", Path().c_str(), 1);
    ::setenv("QXCTOC_REMOVABLE_STORES_FILE", StoresFile().c_str(), 1);
}

UpdateDevice::~UpdateDevice() {
    ::unsetenv("QXCTOC_REMOVABLE_STORES_FILE");
    ::unsetenv("QXCTOC_ROOT");
}

void UpdateDevice::MakeSignedUpdate() {
    WriteFile("\\Hard Disk\\Upgrade\\DeviceHost", "new device host");
    WriteFile("\\Hard Disk\\Upgrade\\Help\\Page.html", "<p>new</p>");
    InstallStub("\\Hard Disk\\INSTALL_Q750.EXE");
    Sign("Hard Disk");
}

Snapshot UpdateDevice::Application() const {
    Snapshot files;
    const fs::path folder = Host("\\NAND_Flash\\QXCTOC");
    for (const fs::directory_entry& item : fs::recursive_directory_iterator(folder)) {
        if (item.is_regular_file()) {
            std::ifstream in(item.path(), std::ios::binary);
            files[fs::relative(item.path(), folder).string()] =
                std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        }
    }
    return files;
}

std::string UpdateDevice::StoresFile() const {
    return (Path() / "removable_stores").string();
}

void UpdateDevice::SetStickMounted(bool mounted) const {
    std::ofstream(StoresFile(), std::ios::trunc) << (mounted ? "Hard Disk\n" : "");
}

} // namespace first_boot_testing
