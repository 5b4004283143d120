#pragma once

// Numbers of the texts that the shared utilities read from the host program's
// text module. The device programs use the numbering of device_host_text, the
// panel (the build with PANEL_TYPES) that of panel_text.
#include "platform/os/wintypes.h"

#include <vector>

struct TextIdSet {
    const char* moduleName;
    UINT am;
    UINT pm;
    UINT notAvailable;
    // "TIC", "TOC", "TC", "POC", "TNb" follow each other from here.
    UINT primaryModeFirst;
    // The network and logon error texts follow each other from here, starting
    // with "Authentication failure. Error Code [%d]".
    UINT networkErrorFirst;

    static constexpr UINT kPrimaryModeCount = 5;
    static constexpr UINT kNetworkErrorCount = 15;

    // Every number above, for the check that a module holds them all.
    std::vector<UINT> All() const {
        std::vector<UINT> ids{am, pm, notAvailable};
        for (UINT i = 0; i < kPrimaryModeCount; ++i) {
            ids.push_back(primaryModeFirst + i);
        }
        for (UINT i = 0; i < kNetworkErrorCount; ++i) {
            ids.push_back(networkErrorFirst + i);
        }
        return ids;
    }
};

inline constexpr TextIdSet kDeviceTextIds{"device_host_text", 1752, 1753, 500, 4247, 4044};
inline constexpr TextIdSet kPanelTextIds{"panel_text", 57621, 57622, 57924, 1459, 57789};

#ifdef PANEL_TYPES
inline constexpr const TextIdSet& kTextIds = kPanelTextIds;
#else
inline constexpr const TextIdSet& kTextIds = kDeviceTextIds;
#endif
