// The fields of a screen typed into as the operator does: a tap on each
// field calls up the keypad of its kind clear of the field, the keypad's
// keys are tapped, and leaving a field pads or checks it, with its range
// message once per text; pictures of both keypads over the fields, and on a
// display server the keypad on the server's screen where it is placed.
#include "operator_panel/widgets/edits/ddx_time_span.h"
#include "operator_panel/widgets/edits/edits.h"
#include "operator_panel/widgets/keypad/keypad.h"
#include "operator_panel/widgets/keypad/keypad_keys.h"
#include "platform/ui/desktop.h"
#include "platform/ui/render.h"
#include "platform/ui/testing/goldens.h"
#include "platform/ui/testing/input.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/screen.h"
#include "widgets_test_support.h"

#include <QGuiApplication>
#include <QImage>

#include <map>
#include <utility>

namespace {

// Types into five kinds of edit field through one shared keypad and reads back window texts, focus
// and the log of message boxes. SetUp builds the form, then hands the keypad to the fields with
// SetKeypadWindow. A typical test runs TapField, TapKeys and Leave in that order, because a tapped
// field becomes the keypad's target and the check runs when focus moves on. The cut and paste test
// and the time span test skip the keypad and work on the fields by messages and data exchange.
const ui_testing::GoldenFolder kGoldens(WIDGETS_GOLDEN_DIR);

// The keys that type each character on the keypad's first layout.
const std::map<char16_t, UINT> kKeyOf = {
    {u'0', 31448}, {u'1', 31449}, {u'2', 31450}, {u'3', 31451}, {u'4', 31452}, {u'5', 31453},
    {u'6', 31454}, {u'7', 31455}, {u'8', 31456}, {u'9', 31457}, {u'.', 31487}, {u'-', 31492},
    {u'a', 31468}, {u'b', 31482}, {u'c', 31480}, {u'p', 31467},
};

// Holds a parent window, one field of each kind, a button to take the focus away and the keypad.
// Tests tell the two kinds of keypad apart by height alone: 180 for number, integer and duration,
// 275 for text and clock.
class FieldsDialogTest : public widgets_test::WidgetsTest {
protected:
    void SetUp() override {
        WidgetsTest::SetUp();
        // Message boxes are answered with OK and logged, so a range message does not hold the test
        // up waiting for a tap.
        ui_testing::AnswerMessageBoxes(IDOK);
        ASSERT_TRUE(
            dialog.CreateEx(0, nullptr, u"Fields", WS_POPUP | WS_VISIBLE, CRect(0, 0, 480, 640), nullptr, 0));
        Make(text, 1001, 40, u"Name ");
        Make(number, 1002, 90, u"Volume (mL) ");
        Make(integer, 1003, 140, u"Replicates ");
        Make(duration, 1004, 190, u"Sparge Time ");
        Make(clock, 1005, 240, u"Wake-up Time ");
        ASSERT_TRUE(ok.Create(u"BUTTON", u"OK", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON,
                              CRect(380, 290, 460, 320), &dialog, IDOK));
        number.ModifyFlags(0x3F0, 0);
        number.SetRange(0, 50);
        integer.ModifyFlags(0xF0, 0);
        integer.SetRange(-100, 100);
        duration.SetFormat(CDurationBehavior::MinutesSeconds);
        // CTimeSpan counts seconds here, so the range runs from 00:05 to 60:00.
        duration.SetRange(CTimeSpan(5), CTimeSpan(3600));
        duration.ModifyFlags(0xF0, 0);
        clock.ModifyFlags(0xF0, 0);
        // The keypad window must exist before it is registered as the target of the fields' calls.
        ASSERT_TRUE(keypad.CreateKeyPad(nullptr));
        SetKeypadWindow(&keypad);
        SetKeypadEnabled(TRUE);
    }
    // A failed ASSERT leaves only this helper, so SetUp goes on with the next field; GoogleTest
    // then skips the test body. The prompt matters beyond looks: it becomes the keypad's caption
    // and part of the range message.
    void Make(CFormatEdit& field, int id, int top, const char16_t* prompt) {
        ASSERT_TRUE(field.Create(u"EDIT", u"", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP,
                                 CRect(100, top, 300, top + 26), &dialog, static_cast<UINT>(id)));
        field.SetKeypadPrompt(prompt);
    }
    CRect KeypadPlace() const {
        CRect place;
        keypad.GetWindowRect(&place);
        return place;
    }
    // Taps the field; the keypad of its height shows, clear of the field.
    void TapField(CFormatEdit& field, int keypadHeight) {
        ui_testing::Tap(field);
        // Focus and keypad may arrive some turns after the tap, so both are awaited together.
        // Waiting for the height also shows that a keypad of the other kind has been replaced.
        ASSERT_TRUE(ui_testing::PumpUntil([&] {
            return CWnd::GetFocus() == &field && KeypadPlace().Height() == keypadHeight;
        })) << "keypad "
            << KeypadPlace().Height() << " high";
        ui_testing::PumpTurns();
        // The place is read again after the extra turns, so the overlap check sees where the
        // keypad came to rest.
        CRect place = KeypadPlace();
        CRect own;
        field.GetWindowRect(&own);
        CRect both;
        EXPECT_FALSE(both.IntersectRect(place, own)) << "the keypad is clear of the field";
        EXPECT_EQ(GetWindowTextString(&keypad), field.GetKeypadPrompt());
    }
    // Each character must be in kKeyOf, as at() throws for one that is missing. The turns after
    // each tap let the key reach the field before the next one is tapped.
    void TapKeys(const char16_t* characters) {
        for (const char16_t* ch = characters; *ch != 0; ++ch) {
            ui_testing::Tap(*keypad.GetDlgItem(static_cast<int>(kKeyOf.at(*ch))));
            ui_testing::PumpTurns(2);
        }
    }
    // The button takes the focus, which sets off the field's padding and range check; the turns
    // let that work finish before a test looks at the result.
    void Leave() {
        ui_testing::Tap(ok);
        ui_testing::PumpTurns();
    }

    // Declared first and so destroyed last: the fields and the button are its children and go
    // before it.
    CWnd dialog;
    CTextEdit text{20};
    CNumberEdit number{2, 3};
    CIntegerEdit integer;
    CDurationEdit duration;
    CClockTimeEdit clock;
    CButton ok;
    CKeyPadDlg keypad;
};

TEST_F(FieldsDialogTest, EachFieldIsTypedOnItsKeypadAndCheckedOnLeaving) {
    TapField(text, 275);
    TapKeys(u"abc");
    // Tapping the next field is also what leaves the one before, so four fields are checked on the
    // way and only the clock needs the Leave at the end.
    TapField(number, 180);
    TapKeys(u"12.5");
    TapField(integer, 180);
    TapKeys(u"-45");
    TapField(duration, 180);
    TapKeys(u"1234");
    TapField(clock, 275);
    TapKeys(u"730p");
    Leave();
    EXPECT_EQ(GetWindowTextString(&text), CString(u"abc"));
    EXPECT_EQ(GetWindowTextString(&number), CString(u"12.500"));
    EXPECT_EQ(GetWindowTextString(&integer), CString(u"-45"));
    // Only digits were tapped; the field puts in the colon itself. Likewise 730p becomes 07:30 PM,
    // with the leading zero and the full suffix added.
    EXPECT_EQ(GetWindowTextString(&duration), CString(u"12:34"));
    EXPECT_EQ(GetWindowTextString(&clock), CString(u"07:30 PM"));
    EXPECT_TRUE(platform::ui::MessageBoxLog().empty());

    // 945 is out of range: one box, the focus back; leaving again passes.
    TapField(integer, 180);
    // The field still holds -45. With the caret at the start, the 9 leaves no room for a sign
    // before it, so the text becomes 945, above the limit of 100.
    ui_testing::Tap(*keypad.GetDlgItem(static_cast<int>(kHomeKey)));
    TapKeys(u"9");
    EXPECT_EQ(GetWindowTextString(&integer), CString(u"945"));
    Leave();
    ASSERT_TRUE(ui_testing::PumpUntil([&] { return CWnd::GetFocus() == &integer; }));
    const auto boxes = platform::ui::MessageBoxLog();
    ASSERT_EQ(boxes.size(), 1U);
    // The prompt "Replicates " ends with a blank of its own, hence the two blanks before "should".
    EXPECT_EQ(boxes[0].text, CString(u"Replicates  should be a numeric value between -100 and 100."));
    EXPECT_EQ(boxes[0].type, 0x50030U);
    // The text is still 945, and it has had its one message, so this time the focus stays on the
    // button and the log does not grow.
    Leave();
    EXPECT_EQ(CWnd::GetFocus(), &ok);
    EXPECT_EQ(platform::ui::MessageBoxLog().size(), 1U);
}

TEST_F(FieldsDialogTest, LeavingForAnotherControlClearsTheKeypadsTargetWhileSwitchedOn) {
    TapField(text, 275);
    Leave();
    EXPECT_EQ(GetWindowTextString(&keypad), CString());
    TapKeys(u"a");
    EXPECT_EQ(GetWindowTextString(&text), CString()) << "the keypad has no target";

    // Switched off (a keyboard in use), leaving keeps target and caption.
    TapField(text, 275);
    // Switched off only after the tap, so the keypad already has the field as its target when the
    // focus leaves.
    SetKeypadEnabled(FALSE);
    Leave();
    EXPECT_EQ(GetWindowTextString(&keypad), CString(u"Name "));
    TapKeys(u"a");
    // A single "a" shows that the key tapped earlier without a target was dropped, not held back
    // for later.
    EXPECT_EQ(GetWindowTextString(&text), CString(u"a"));
}

TEST_F(FieldsDialogTest, CutClearAndPasteGoThroughTheFieldsRules) {
    number.SetWindowText(u"12.5");
    number.SetSel(0, 2);
    number.SendMessage(WM_CUT);
    EXPECT_EQ(GetWindowTextString(&number), CString(u".5"));
    // A pasted "x3.4" before ".5" keeps only what makes a number.
    text.SetWindowText(u"x3.4");
    text.SetSel(0, -1);
    text.SendMessage(WM_COPY);
    number.SetSel(0, 0);
    number.SendMessage(WM_PASTE);
    // Unfiltered, the paste would give "x3.4.5"; the x and one of the two points are dropped,
    // leaving 3.45.
    EXPECT_EQ(GetWindowTextString(&number), CString(u"3.45"));
    int start = 0;
    int end = 0;
    number.GetSel(start, end);
    EXPECT_EQ(start, 0) << "the selection goes back to where it was";
    number.SetSel(1, 1);
    number.SendMessage(WM_CLEAR);
    EXPECT_EQ(GetWindowTextString(&number), CString(u"3.45")) << "nothing selected, nothing cleared";
    // In a duration field Clear acts as its Delete, which never deletes.
    duration.SetWindowText(u"12:34");
    duration.SetSel(0, 2);
    duration.SendMessage(WM_CLEAR);
    EXPECT_EQ(GetWindowTextString(&duration), CString(u"12:34"));
}

TEST_F(FieldsDialogTest, MinutesAndSecondsExchangeRefusesAnHourOrMore) {
    // Ninety minutes are 5400 seconds, past the field's own limit of 3600, yet loading writes them
    // unchecked.
    CTimeSpanExt span(0, 90, 0);
    CDataExchange load(&dialog, FALSE);
    DDX_TimeSpanMS(&dialog, &load, 1004, span);
    EXPECT_EQ(GetWindowTextString(&duration), CString(u"90:00")) << "total minutes, never wrapped";

    CDataExchange save(&dialog, TRUE);
    // The field still shows 90:00, which saving refuses by message and exception, leaving the span
    // at 5400.
    EXPECT_THROW(DDX_TimeSpanMS(&dialog, &save, 1004, span), CUserException);
    const auto boxes = platform::ui::MessageBoxLog();
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_EQ(boxes[0].text, CString(u"Invalid time format"));
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_ICONSTOP | MB_TOPMOST));
    EXPECT_EQ(span.GetTimeSpan(), 5400);

    duration.EnableWindow(FALSE);
    EXPECT_NO_THROW(DDX_TimeSpanMS(&dialog, &save, 1004, span)) << "a disabled field keeps the span silently";
    EXPECT_EQ(platform::ui::MessageBoxLog().size(), 1U);
    duration.EnableWindow(TRUE);
    duration.SetWindowText(u"12:34");
    DDX_TimeSpanMS(&dialog, &save, 1004, span);
    // 12 * 60 + 34 = 754 seconds.
    EXPECT_EQ(span.GetTimeSpan(), 754);
    DDX_TimeSpanMS(&dialog, &save, 4711, span); // no such control: nothing
    EXPECT_EQ(span.GetTimeSpan(), 754);
}

// On a display server the keypad a tap calls up is on the server's screen
// at its place, as it draws itself, for either kind.
TEST_F(FieldsDialogTest, TheKeypadShowsOnTheScreenWhereItIsPlaced) {
    if (!platform::ui::OnDisplayServer())
        GTEST_SKIP() << "needs an X display server";
    for (const auto& [field, height] :
         {std::pair<CFormatEdit*, int>{&number, 180}, std::pair<CFormatEdit*, int>{&text, 275}}) {
        TapField(*field, height);
        bool shown = false;
        ui_testing::GrabScreenWhen(
            [&](const QImage& shot) { return shown = ui_testing::ScreenShows(shot, keypad); });
        EXPECT_TRUE(shown) << "keypad at " << KeypadPlace().top << ", " << height << " high";
    }
}

TEST_F(FieldsDialogTest, BothKeypadsOverTheFields) {
    if (QGuiApplication::platformName() != QStringLiteral("offscreen"))
        GTEST_SKIP() << "pictures are compared off screen";
    TapField(number, 180);
    kGoldens.ExpectPng("keypad_numeric.png", GrabScreen());
    TapField(text, 275);
    kGoldens.ExpectPng("keypad_qwerty.png", GrabScreen());
    // Each picture builds on the state before it: the layout key acts on the keypad called up for
    // the text field, and caps lock then acts on the alphabetical layout.
    ui_testing::Tap(*keypad.GetDlgItem(static_cast<int>(kLayoutKey)));
    ui_testing::PumpTurns();
    kGoldens.ExpectPng("keypad_alphabetical.png", GrabScreen());
    ui_testing::Tap(*keypad.GetDlgItem(static_cast<int>(kCapsLockKey)));
    ui_testing::PumpTurns();
    kGoldens.ExpectPng("keypad_caps_lock.png", GrabScreen());
}

} // namespace
