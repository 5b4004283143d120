/*
 * Builds the device and the stick that the FirstBoot tests work on. The constructor installs the
 * key, program stubs, settings and a help page, then exports the root and the stores file through
 * the environment, which started programs inherit. The destructor takes both variables away again.
 * They belong to the whole process, so only one device should exist at a time.
 */
#include "tools/first_boot/tests/first_boot_test_support.h"

#include <cstdlib>
#include <fstream>

namespace first_boot_testing {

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

void UpdateDevice::MakeSignedUpdate(const update_check::UpdateRelease& release) {
    WriteFile("\\Hard Disk\\Upgrade\\DeviceHost", "new device host");
    WriteFile("\\Hard Disk\\Upgrade\\Help\\Page.html", "<p>new</p>");
    InstallStub("\\Hard Disk\\INSTALL_Q750.EXE");
    // Signing comes last: a file added or changed afterwards no longer agrees with the manifest.
    Sign("Hard Disk", release);
}

std::string UpdateDevice::StoresFile() const {
    return (Path() / "removable_stores").string();
}

void UpdateDevice::SetStickMounted(bool mounted) const {
    // Pulling the stick empties the list but keeps the file, and the stick's own files stay in
    // place.
    std::ofstream(StoresFile(), std::ios::trunc) << (mounted ? "Hard Disk\n" : "");
}

} // namespace first_boot_testing
