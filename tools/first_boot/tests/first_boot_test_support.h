#pragma once

// A device with an installed application folder and a stick carrying a
// signed update for it.
#include <map>
#include <string>

#include "tools/testing/tool_root.h"

namespace first_boot_testing {

// The application folder's files: "/"-separated path below it and content.
using Snapshot = std::map<std::string, std::string>;

// What differs between two snapshots, one path a line; empty when equal.
std::string Differences(const Snapshot& actual, const Snapshot& expected);

class UpdateDevice : public tools_testing::ToolRoot {
public:
    // The installed programs (stand-ins for DeviceHost and OperatorPanel),
    // settings and the update key; the stick mounted.
    UpdateDevice();
    ~UpdateDevice();

    // A new DeviceHost and help page on the stick, signed.
    void MakeSignedUpdate();
    Snapshot Application() const;

    // The stick's mounted state as the programs see it.
    void SetStickMounted(bool mounted) const;
    std::string StoresFile() const;
};

} // namespace first_boot_testing
