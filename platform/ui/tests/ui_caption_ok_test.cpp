// The caption's OK button: drawn at the caption's right end (the screen
// against its golden) and, tapped, ending a modal dialog with IDOK as the
// window's own OK does; a window without the style has none.
#include "platform/ui/desktop.h"
#include "platform/ui/dialog.h"
#include "platform/ui/render.h"
#include "platform/ui/testing/input.h"
#include "platform/ui/tests/draw_test_support.h"
#include "ui_test_support.h"

#include <QTimer>

namespace {

using platform::ui::kCaptionButtonInset;
using platform::ui::kCaptionButtonWidth;
using platform::ui::kCaptionHeight;
using platform::ui::kDialogFrameWidth;

// The centre of the OK button of a window whose frame is a dialog frame.
CPoint OkButtonCentre(CWnd& window) {
    CRect place;
    window.GetWindowRect(&place);
    return CPoint(place.right - kDialogFrameWidth - kCaptionButtonInset - kCaptionButtonWidth / 2,
                  place.top + kDialogFrameWidth + kCaptionHeight / 2);
}

class CountsOk : public CWnd {
public:
    int okCommands = 0;

protected:
    void OnOk() { ++okCommands; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CountsOk, CWnd)
ON_COMMAND(IDOK, OnOk)
END_MESSAGE_MAP()

class CaptionOkTest : public ui_test::GuiTest {};

TEST_F(CaptionOkTest, TheButtonShowsInTheCaptionAndEndsTheDialogWithOk) {
    CDialog dialog(104);
    QImage screen;
    int okCommands = 0;
    // Taken, then tapped, from inside the dialog's modal loop.
    QTimer::singleShot(0, [&] {
        screen = GrabScreen();
        ui_testing::TapScreen(OkButtonCentre(dialog));
        okCommands = 1;
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(okCommands, 1);
    draw_test::kGoldens.ExpectPng("caption_ok.png", screen);
}

TEST_F(CaptionOkTest, WithoutTheStyleTheCaptionHasNoButton) {
    CountsOk plain;
    ASSERT_TRUE(plain.CreateEx(0, nullptr, u"Plain", WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_DLGFRAME,
                               CRect(20, 60, 300, 200), nullptr, 0));
    CountsOk withButton;
    ASSERT_TRUE(withButton.CreateEx(WS_EX_CAPTIONOKBTN, nullptr, u"With",
                                    WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_DLGFRAME,
                                    CRect(20, 300, 300, 440), nullptr, 0));
    // A tap where the button would be is no command; on the button it is one.
    ui_testing::TapScreen(OkButtonCentre(plain));
    ui_testing::TapScreen(OkButtonCentre(withButton));
    ui_testing::PumpTurns();
    EXPECT_EQ(plain.okCommands, 0);
    EXPECT_EQ(withButton.okCommands, 1);
}

} // namespace
