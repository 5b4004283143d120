#pragma once

// Helpers of the window layer's tests: the templates of dialogs_test.txt, a
// bounded wait that keeps the GUI thread serving, and a fixture that leaves
// no script or log behind.
#include "platform/ui/dialog_template.h"
#include "platform/ui/gui_thread.h"
#include "platform/ui/message_box.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

extern "C" const DialogTemplate* QxctocDialogTable(std::size_t* count);

namespace ui_test {

// Runs the GUI thread's loop until `done` or a generous bound; true when done.
inline bool PumpUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    platform::ui::RunNestedLoopUntil([&] { return done() || std::chrono::steady_clock::now() > deadline; },
                                     false);
    return done();
}

class GuiTest : public testing::Test {
protected:
    void SetUp() override {
        platform::ui::ClearDialogTemplates();
        platform::ui::AddDialogTemplates(&QxctocDialogTable);
        platform::ui::ClearMessageBoxLog();
    }
    void TearDown() override {
        platform::ui::SetMessageBoxScript(nullptr);
        platform::ui::ClearMessageBoxLog();
        platform::ui::ClearDialogTemplates();
    }
};

} // namespace ui_test
