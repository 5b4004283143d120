#pragma once

// The fixture of a test that shows windows: no message box script or log is
// left behind for the next test.
#include "platform/ui/message_box.h"

#include <gtest/gtest.h>

#include <optional>

namespace ui_testing {

// Every message box from now on is answered at once with `button` (one of
// its buttons, else it waits); the boxes stay in the log.
inline void AnswerMessageBoxes(int button) {
    platform::ui::SetMessageBoxScript(
        [button](const platform::ui::MessageBoxRecord&) { return std::optional<int>(button); });
}

class GuiTest : public testing::Test {
protected:
    void SetUp() override { platform::ui::ClearMessageBoxLog(); }
    void TearDown() override {
        platform::ui::SetMessageBoxScript(nullptr);
        platform::ui::ClearMessageBoxLog();
    }
};

} // namespace ui_testing
