// A window's system menu: there for a window with WS_SYSMENU, with the
// entries the program adds, which a revert drops; none without the style.
#include "platform/ui/menu.h"
#include "ui_test_support.h"

namespace {

// Two popup windows whose styles differ by WS_SYSMENU alone are asked for their menu, and the menu
// is read back by position and by command.
class SystemMenuTest : public ui_test::GuiTest {};

TEST_F(SystemMenuTest, HoldsTheEntriesAddedUntilReverted) {
    CWnd plain;
    ASSERT_TRUE(
        plain.CreateEx(0, nullptr, u"Plain", WS_POPUP | WS_CAPTION, CRect(0, 0, 200, 100), nullptr, 0));
    EXPECT_EQ(plain.GetSystemMenu(FALSE), nullptr);

    CWnd window;
    ASSERT_TRUE(window.CreateEx(0, nullptr, u"Menu", WS_POPUP | WS_CAPTION | WS_SYSMENU,
                                CRect(0, 0, 200, 100), nullptr, 0));
    CMenu* menu = window.GetSystemMenu(FALSE);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->GetMenuItemCount(), 0);
    EXPECT_TRUE(menu->AppendMenu(MF_SEPARATOR));
    EXPECT_TRUE(menu->AppendMenu(MF_STRING, 16, u"&About"));
    // A string entry without text is refused and leaves nothing behind: the count below stays at
    // 2.
    EXPECT_FALSE(menu->AppendMenu(MF_STRING, 17));
    EXPECT_EQ(window.GetSystemMenu(FALSE), menu);
    ASSERT_EQ(menu->GetMenuItemCount(), 2);
    // The separator takes a position like other entries and answers id 0; position 2 is one past
    // the end.
    EXPECT_EQ(menu->GetMenuItemID(0), 0u);
    EXPECT_EQ(menu->GetMenuItemID(1), 16u);
    EXPECT_EQ(menu->GetMenuItemID(2), 0xFFFFFFFFu);
    CString text;
    // The length counts the ampersand, so "&About" gives 6. A separator and the refused id 17 both
    // give 0.
    EXPECT_EQ(menu->GetMenuString(16, text, MF_BYCOMMAND), 6);
    EXPECT_EQ(text.ToUtf8(), "&About");
    EXPECT_EQ(menu->GetMenuString(0, text, MF_BYPOSITION), 0);
    EXPECT_EQ(menu->GetMenuString(17, text, MF_BYCOMMAND), 0);

    // The revert answers null, so the menu must be fetched again before its count is read.
    EXPECT_EQ(window.GetSystemMenu(TRUE), nullptr);
    ASSERT_NE(window.GetSystemMenu(FALSE), nullptr);
    EXPECT_EQ(window.GetSystemMenu(FALSE)->GetMenuItemCount(), 0);
    window.DestroyWindow();
    plain.DestroyWindow();
}

} // namespace
