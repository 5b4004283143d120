// A topmost window that never takes the focus types into the focused edit of
// a dialog page: its key is tapped, the focus stays where it was, and the
// character arrives as if typed.
#include "platform/ui/dialog.h"
#include "platform/ui/registered_message.h"
#include "platform/ui/testing/filled_window.h"
#include "platform/ui/testing/input.h"
#include "platform/ui/testing/screen.h"
#include "ui_test_support.h"

#include <QImage>

namespace {

// A tap travels by messages here: the test posts the edit's handle to the keypad, which stores it,
// and a click on the 7 then posts a character to that stored window. Since posted messages are
// handled only while the loop is pumped, the test waits after each stage before it checks focus,
// text or pixels. The target must therefore have arrived before the first tap. The last part
// judges the stacking order by the colours on the screen.
constexpr UINT kSevenKey = 31007;
const UINT kSetTarget = RegisterWindowMessage(u"SET_KEYPAD_TARGET");

class Keypad : public CWnd {
public:
    BOOL Make() {
        if (!CreateEx(WS_EX_TOPMOST | WS_EX_NOACTIVATE, nullptr, u"Keypad",
                      WS_POPUP | WS_VISIBLE | WS_CAPTION, CRect(2, 10, 477, 190), nullptr, 0))
            return FALSE;
        return m_seven.Create(u"BUTTON", u"7", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(10, 10, 60, 50),
                              this, kSevenKey);
    }
    CButton m_seven;
    HWND Target() const { return m_target; }

protected:
    LRESULT OnSetTarget(WPARAM target, LPARAM) {
        m_target = reinterpret_cast<HWND>(target);
        return 0;
    }
    void OnSeven() {
        // With no window behind the stored handle the tap is dropped. The character is posted, so
        // the edit handles it after this click handler has returned; the last argument is its
        // repeat count.
        if (CWnd* target = CWnd::FromHandle(m_target))
            target->PostMessage(WM_CHAR, '7', 1);
    }
    DECLARE_MESSAGE_MAP()

private:
    HWND m_target = nullptr;
};

BEGIN_MESSAGE_MAP(Keypad, CWnd)
ON_REGISTERED_MESSAGE(kSetTarget, OnSetTarget)
ON_BN_CLICKED(kSevenKey, OnSeven)
END_MESSAGE_MAP()

constexpr COLORREF kRed = RGB(0xFF, 0, 0);

class KeypadTest : public ui_test::GuiTest {};

TEST_F(KeypadTest, TopmostKeypadTypesIntoTheFocusedEditWithoutTakingTheFocus) {
    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, nullptr, u"Host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 480, 640), nullptr, 0));
    Keypad keypad;
    ASSERT_TRUE(keypad.Make());
    CDialog page;
    ASSERT_TRUE(page.Create(101, &host));
    page.ShowWindow(SW_SHOW);
    CWnd* edit = page.GetDlgItem(1100);
    ASSERT_NE(edit, nullptr);
    edit->SetFocus();
    keypad.PostMessage(kSetTarget, reinterpret_cast<WPARAM>(edit->m_hWnd), 0);
    ASSERT_TRUE(
        ui_testing::PumpUntil([&] { return keypad.Target() == edit->m_hWnd && CWnd::GetFocus() == edit; }));

    ui_testing::Tap(keypad.m_seven);
    ui_testing::Tap(keypad.m_seven);
    CString text;
    // Each tap only queues its character, so the text is read afresh on every try until both have
    // arrived.
    ASSERT_TRUE(ui_testing::PumpUntil([&] {
        edit->GetWindowText(text);
        return text == CString(u"77");
    }));
    EXPECT_EQ(CWnd::GetFocus(), edit);
    // The keypad stays above the windows made after it.
    CRect keypadPlace;
    keypad.GetWindowRect(&keypadPlace);
    EXPECT_EQ(keypadPlace, CRect(2, 10, 477, 190));
    ui_testing::FilledWindow later(kRed);
    ASSERT_TRUE(
        later.CreateEx(0, nullptr, u"Later", WS_POPUP | WS_VISIBLE, CRect(0, 0, 480, 300), nullptr, 0));
    // The later window covers y 0 to 299 and with it the whole keypad, which ends at y 190. Pixel
    // (240, 250) lies below the keypad and must turn red; (300, 150) lies within both. Waiting for
    // the red first matters, because before the later window is painted the second pixel would
    // differ from red anyway.
    const QRgb red = ui_testing::PixelOf(kRed);
    const QImage screen =
        ui_testing::GrabScreenWhen([&](const QImage& shot) { return shot.pixel(240, 250) == red; });
    EXPECT_EQ(screen.pixel(240, 250), red) << "the later window shows below the keypad";
    EXPECT_NE(screen.pixel(300, 150), red) << "the keypad is above it";
}

} // namespace
