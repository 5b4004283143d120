#pragma once

// The update's work between its two dialogs: the signed manifest's version
// checked against the installed one, the stick's "Upgrade" tree checked
// against the manifest and staged in the RAM area with the new version, the
// panel and the device host ended, the staged files installed through the
// journal. Every step refuses the whole update on the first fault, and
// nothing of the application folder changes before the last check passed.
#include <string>
#include <vector>

#include "tools/common/update_manifest.h"

namespace first_boot {

inline constexpr const char* kStick = "\\Hard Disk";
inline constexpr const char* kUpgradeFolder = "Upgrade";
inline constexpr const char* kStagingFolder = "\\Staging\\Upgrade";
// The hosting setting (ms of platform time) that bounds the wait for a
// program to end.
inline constexpr const char* kEndWaitSetting = "UpdateProgramEndWaitMs";
inline constexpr unsigned kDefaultEndWaitMs = 60000;

struct StagedFile {
    std::string relative; // below the application folder, "\"-separated
    std::string staged;   // host path of the checked copy
};

// Checks the stick's update folder against the manifest and copies it into
// the staging folder, each file checked, and stages the update's version as
// the installed version's file; false with the reason.
bool StageUpdate(const update_check::Manifest& manifest, std::vector<StagedFile>& files, std::string& reason);

// Ends OperatorPanel, then DeviceHost; false when either still runs.
bool EndDevicePrograms(std::string& reason);

// Replaces the application folder's files with the staged ones, all or none;
// true once they are in place, with a note in `reason` when something was
// left for the next start.
bool InstallStaged(const std::vector<StagedFile>& files, std::string& reason);

// The whole of it: the stick's manifest, staging, the programs ended, the
// install; false with the reason of the first fault, true with a note as
// InstallStaged gives it.
bool ApplyUpdate(std::string& reason);

} // namespace first_boot
