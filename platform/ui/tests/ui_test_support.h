#pragma once

// The fixture of the window layer's tests: the templates of
// dialogs_test.txt, on the testing library's fixture.
#include "platform/ui/dialog_template.h"
#include "platform/ui/testing/gui_test.h"
#include "platform/ui/testing/pump.h"

extern "C" const DialogTemplate* QxctocDialogTable(std::size_t* count);

namespace ui_test {

class GuiTest : public ui_testing::GuiTest {
protected:
    void SetUp() override {
        ui_testing::GuiTest::SetUp();
        platform::ui::ClearDialogTemplates();
        platform::ui::AddDialogTemplates(&QxctocDialogTable);
    }
    void TearDown() override {
        ui_testing::GuiTest::TearDown();
        platform::ui::ClearDialogTemplates();
    }
};

} // namespace ui_test
