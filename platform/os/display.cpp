/*
 * Checks three environment variables in turn; one set to an empty string counts as unset, and no
 * display is contacted.
 */
#include "platform/os/display.h"

#include <cstdlib>
#include <initializer_list>

namespace platform {

bool DisplayAvailable() {
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            return true;
        }
    }
    return false;
}

} // namespace platform
