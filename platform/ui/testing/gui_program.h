#pragma once

// Include in exactly one source file of each test program that runs Qt: it
// sets the sanitizers' options for such a program and makes the program's Qt
// application before the first test, on the main thread, which becomes the
// GUI thread. Without a platform chosen ($QT_QPA_PLATFORM), the tests draw
// off screen.
#include "platform/ui/application.h"
#include "platform/ui/gui_leak_suppressions.h"

#include <QGuiApplication>
#include <QStyleHints>

#include <gtest/gtest.h>

#include <cstdlib>

// Qt is not built for the race checker: its locks and the joins of its
// drawing threads are out of its sight, so what Qt's own code touches (its
// events, its pictures) is left out of the check; our code stays in it.
extern "C" const char* __tsan_default_options() {
    return "ignore_noninstrumented_modules=1";
}

namespace ui_testing::detail {

class GuiEnvironment : public testing::Environment {
public:
    void SetUp() override {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        platform::ui::EnsureApplication();
        // A steady caret: a picture taken must not depend on the blink's phase.
        QGuiApplication::styleHints()->setCursorFlashTime(0);
    }
};

inline const auto* const g_guiEnvironment = testing::AddGlobalTestEnvironment(new GuiEnvironment);

} // namespace ui_testing::detail
