#pragma once

// A device with an installed application folder and a stick carrying a
// signed update for it.
#include <string>

#include "tools/testing/tool_root.h"

namespace first_boot_testing {

using tools_testing::Differences;
using tools_testing::Snapshot;

class UpdateDevice : public tools_testing::ToolRoot {
public:
    // The installed programs (stand-ins for DeviceHost and OperatorPanel),
    // settings and the update key; the stick mounted.
    UpdateDevice();
    ~UpdateDevice();

    // A new DeviceHost and help page on the stick, signed with the update's
    // version and leave when given.
    void MakeSignedUpdate(const update_check::UpdateRelease& release = {});

    // The stick's mounted state as the programs see it.
    void SetStickMounted(bool mounted) const;
    std::string StoresFile() const;
};

} // namespace first_boot_testing
