#pragma once

// Which update may replace the installation: one whose signed manifest names
// a version no older than the one the last update installed, or one whose
// manifest allows the downgrade. The installed version is a file of the
// application folder that the update writes with its files.
#include <string>

#include "tools/common/update_manifest.h"

namespace update_check {

// The installed version's file below the application folder.
inline constexpr const char* kInstalledVersionName = "UpdateVersion.txt";

// True when the update may be installed; false with the reason. A device
// without a recorded version takes any update; a manifest without a version
// (signed before updates carried one) is older than any recorded version.
bool MayInstall(const UpdateRelease& update, std::string& reason);

// The text of the installed version's file for an update's version.
std::string InstalledVersionText(const std::string& version);

} // namespace update_check
