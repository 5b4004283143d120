#pragma once

// The fixture of the widgets' tests: the panel's texts loaded, and no
// message box script, log or keypad left behind for the next test.
#include "operator_panel/widgets/keypad/keypad_instance.h"
#include "platform/ui/testing/gui_test.h"
#include "shared_types/util/toc_gen_util.h"

namespace widgets_test {

class WidgetsTest : public ui_testing::GuiTest {
protected:
    void SetUp() override {
        ui_testing::GuiTest::SetUp();
        ASSERT_EQ(TOCGenUtil::SetResourceModule("panel_text"), 0);
    }
    void TearDown() override {
        SetKeypadWindow(nullptr);
        SetKeypadEnabled(FALSE);
        ui_testing::GuiTest::TearDown();
    }
};

inline CString Text(UINT id) {
    return TOCGenUtil::LoadStringW(id);
}

} // namespace widgets_test
