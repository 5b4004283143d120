#pragma once

// The fixture of the widgets' tests: the panel's texts and dialogs loaded, and no
// message box script, log or keypad left behind for the next test.
#include "operator_panel/widgets/keypad/keypad_instance.h"
#include "platform/os/module.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/testing/gui_test.h"
#include "shared_types/util/toc_gen_util.h"

namespace widgets_test {

class WidgetsTest : public ui_testing::GuiTest {
protected:
    void SetUp() override {
        ui_testing::GuiTest::SetUp();
        ASSERT_EQ(TOCGenUtil::SetResourceModule("panel_text"), 0);
        static const platform::Module module = platform::Module::Load("panel_text");
        const auto table = module.GetProc<const DialogTemplate*(std::size_t*)>(QXCTOC_DIALOG_TABLE_SYMBOL);
        ASSERT_NE(table, nullptr);
        platform::ui::ClearDialogTemplates();
        platform::ui::AddDialogTemplates(table);
    }
    void TearDown() override {
        SetKeypadWindow(nullptr);
        SetKeypadEnabled(FALSE);
        platform::ui::ClearDialogTemplates();
        ui_testing::GuiTest::TearDown();
    }
};

// With a popup of the screen's size that holds the widgets under test.
class OwnerWindowTest : public WidgetsTest {
protected:
    void SetUp() override {
        WidgetsTest::SetUp();
        ASSERT_TRUE(
            m_owner.CreateEx(0, nullptr, u"Owner", WS_POPUP | WS_VISIBLE, CRect(0, 0, 480, 640), nullptr, 0));
    }
    void TearDown() override {
        m_owner.DestroyWindow();
        WidgetsTest::TearDown();
    }
    CWnd m_owner;
};

inline CString Text(UINT id) {
    return TOCGenUtil::LoadStringW(id);
}

} // namespace widgets_test
