#pragma once

// The window layer off screen for fuzzers that drive windows, with every
// message box answered at once by its first button.
#include <cstdlib>

#include "platform/ui/application.h"
#include "platform/ui/message_box.h"

namespace fuzz_gui {

inline void StartOffscreen() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    platform::ui::EnsureApplication();
    platform::ui::SetMessageBoxScript([](const platform::ui::MessageBoxRecord& box) {
        return platform::ui::MessageBoxButtons(box.type).front();
    });
}

} // namespace fuzz_gui
