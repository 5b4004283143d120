#pragma once

// Include in exactly one source file of each test program that runs Qt: it
// sets the sanitizers' options for such a program and makes the program's Qt
// application before the first test, on the main thread, which becomes the
// GUI thread. Without a platform chosen ($QT_QPA_PLATFORM), the tests draw
// off screen.
#include "platform/ui/application.h"
#include "platform/ui/gui_sanitizer_defaults.h"

#include <QGuiApplication>
#include <QStyleHints>

#include <gtest/gtest.h>

#include <cstdlib>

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
