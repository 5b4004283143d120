#pragma once

// Launchpad: the program the device starts at power-up. It starts at most
// one program: the touch calibration request, an update or install program
// from a stick or card, the sibling model's device program or DeviceHost.
// Programs from a removable store are staged in the RAM area and checked
// against the store's signed manifest first; a candidate that cannot be
// used is traced and the next one in precedence is tried. An update cut
// short is rolled back before anything else; when the old installation
// cannot be put back whole, Launchpad says why on the screen and starts
// nothing.
#include <string>
#include <vector>

#include "platform/os/wintypes.h"

namespace launchpad {

// The folder of the RAM area where removable programs are checked and run.
inline constexpr const char* kStagingFolder = "\\Staging";

// One program that the scan found: its name (a full path, or a bare name
// that is looked up on the removable stores when `search` is set).
struct Candidate {
    std::string name;
    bool search = false;
    // An update or install program, which a stick whose signed version is
    // older than the installed one may not run.
    bool installs = false;
};

// What the scan hands to the launch thread: the candidates, highest
// precedence first, and the wait before the first is tried.
struct LaunchRequest {
    std::vector<Candidate> candidates;
    DWORD delay = 3000;
};

// True when a touch-screen calibration is pending: "ForceCalibration" under
// "\HARDWARE\DEVICEMAP\TOUCH" is a DWORD holding 1.
bool IsCalibrationForced();

// -1 when the installed copy is older (or missing), 0 when both were made
// at the same time, 1 when the installed copy is newer (or the removable one
// missing).
int CompareCopies(const std::string& installed, const std::string& removable);

// Where the launch thread finds a candidate's program (its name without a
// command line): the path to start, or empty when it is nowhere.
std::string LocateProgram(const Candidate& candidate, const std::string& program);

// The power-up decision; returns 0 in every case.
int Run();

} // namespace launchpad
