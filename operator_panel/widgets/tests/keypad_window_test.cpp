// The keypad window: made hidden, shown only while switched on, placed off
// the field it serves, and typing into its target as the keys are tapped,
// with the sends and posts in their order as a recording target sees them.
#include "operator_panel/widgets/edits/format_edit.h"
#include "operator_panel/widgets/keypad/keypad.h"
#include "operator_panel/widgets/keypad/keypad_keys.h"
#include "operator_panel/widgets/keypad/keypad_messages.h"
#include "platform/ui/testing/input.h"
#include "platform/ui/testing/pump.h"
#include "widgets_test_support.h"

#include <vector>

namespace {

// Records what reaches it: "char 55", "key 37", "focus"; types nothing.
class RecordingTarget : public CEdit {
public:
    std::vector<CString> log;

protected:
    void OnChar(UINT ch, UINT, UINT) { Record(u"char", ch); }
    void OnKeyDown(UINT key, UINT, UINT) { Record(u"key", key); }
    void OnSetFocus(CWnd*) {
        Default();
        log.push_back(u"focus");
    }
    void Record(const char16_t* kind, UINT value) {
        CString line;
        line.Format(u"%s %u", kind, value);
        log.push_back(line);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(RecordingTarget, CEdit)
ON_WM_CHAR()
ON_WM_KEYDOWN()
ON_WM_SETFOCUS()
END_MESSAGE_MAP()

class KeypadWindowTest : public widgets_test::WidgetsTest {
protected:
    void SetUp() override {
        WidgetsTest::SetUp();
        ASSERT_TRUE(
            host.CreateEx(0, nullptr, u"Host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 480, 640), nullptr, 0));
        ASSERT_TRUE(target.Create(u"EDIT", u"", WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(10, 500, 200, 530),
                                  &host, 1001));
        ASSERT_TRUE(other.Create(u"EDIT", u"", WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(10, 560, 200, 590),
                                 &host, 1002));
        ASSERT_TRUE(keypad.CreateKeyPad(nullptr));
        SetKeypadWindow(&keypad);
        SetKeypadEnabled(TRUE);
    }
    CRect Place() const {
        CRect place;
        keypad.GetWindowRect(&place);
        return place;
    }
    CButton& Key(UINT id) { return *static_cast<CButton*>(keypad.GetDlgItem(static_cast<int>(id))); }
    CString Caption(UINT id) {
        CString caption;
        Key(id).GetWindowText(caption);
        return caption;
    }
    // Taps a key and returns what the target got at once (sends), then what
    // followed from the queue (posts) after "|".
    std::vector<CString> TapKey(UINT id) {
        target.log.clear();
        ui_testing::Tap(Key(id));
        std::vector<CString> seen = target.log;
        seen.push_back(u"|");
        target.log.clear();
        ui_testing::PumpTurns();
        seen.insert(seen.end(), target.log.begin(), target.log.end());
        return seen;
    }
    void ShowFor(CWnd& field, LPARAM flag) {
        keypad.SendMessage(SHOW_KEYPAD, reinterpret_cast<WPARAM>(field.m_hWnd), flag);
    }

    CWnd host;
    RecordingTarget target;
    CEdit other;
    CKeyPadDlg keypad;
};

TEST_F(KeypadWindowTest, MadeHiddenAndShownOnlyWhileSwitchedOn) {
    EXPECT_EQ(Place(), CRect(0, 0, 1, 1));
    EXPECT_EQ(keypad.GetShowState(), 0);
    EXPECT_EQ(GetWindowTextString(&keypad), CString());
    EXPECT_EQ(Caption(kLayoutKey), CString(u"Alphabetical"));
    EXPECT_EQ(Caption(kUpKey), CString(u"Up."));
    EXPECT_EQ(CWnd::FromHandle(keypad.m_hWnd), &keypad);

    SetKeypadEnabled(FALSE);
    ShowFor(target, 0);
    EXPECT_EQ(keypad.GetShowState(), 0) << "switched off: the target only is kept";
    SetKeypadEnabled(TRUE);
    // Before any kind message: 475 x 110.
    ShowFor(target, 0);
    EXPECT_EQ(keypad.GetShowState(), 5);
    EXPECT_EQ(Place(), CRect(2, 10, 477, 120));
    keypad.SendMessage(HIDE_KEYPAD);
    keypad.SendMessage(HIDE_KEYPAD);
    EXPECT_EQ(Place(), CRect(0, 0, 1, 1));
    keypad.SendMessage(SET_ALPHANUMERIC_KEYPAD);
    EXPECT_EQ(Place(), CRect(0, 0, 1, 1)) << "a kind alone moves nothing";
    ShowFor(target, 0);
    EXPECT_EQ(Place(), CRect(2, 10, 477, 285));
    // The close box and the Exit key hide, never destroy.
    keypad.SendMessage(WM_CLOSE);
    EXPECT_TRUE(keypad.IsWindow());
    EXPECT_EQ(keypad.GetShowState(), 0);
    ShowFor(target, 0);
    ui_testing::Tap(Key(kExitKey));
    EXPECT_TRUE(keypad.IsWindow());
    EXPECT_EQ(Place(), CRect(0, 0, 1, 1));
}

TEST_F(KeypadWindowTest, PlacedAboveOrBelowTheTargetItCovers) {
    struct Row {
        bool numeric;
        CRect target;
        int y;
    };
    // The keypad starts each row shown at (2, 10); a target under it moves
    // it down, and from down there a target top of 320 keeps it down, 321
    // sends it up, unless only the other place leaves the target in sight;
    // a target it does not cover leaves it, and so does one that both places
    // would cover.
    const Row rows[] = {
        {true, CRect(10, 100, 200, 130), 430},  {true, CRect(10, 320, 200, 345), 430},
        {true, CRect(10, 321, 200, 450), 10},   {false, CRect(10, 100, 200, 130), 335},
        {false, CRect(10, 320, 200, 335), 335}, {false, CRect(10, 321, 200, 400), 10},
        {false, CRect(10, 318, 200, 340), 10},  {true, CRect(10, 320, 200, 450), 10},
        {false, CRect(10, 200, 200, 400), 335}, {true, CRect(10, 200, 200, 220), 10},
    };
    for (const Row& row : rows) {
        keypad.SendMessage(HIDE_KEYPAD);
        keypad.SendMessage(row.numeric ? SET_NUMERIC_KEYPAD : SET_ALPHANUMERIC_KEYPAD);
        ShowFor(target, 1);
        keypad.SetTargetRect(CRect(10, 100, 200, 130));
        keypad.SendMessage(SET_KEYPAD_TARGET, reinterpret_cast<WPARAM>(target.m_hWnd), 1);
        if (row.target.top != 100) {
            if (row.target.top == 200) {
                keypad.SendMessage(HIDE_KEYPAD);
                ShowFor(target, 1);
            }
            keypad.SetTargetRect(row.target);
            keypad.SendMessage(SET_KEYPAD_TARGET, reinterpret_cast<WPARAM>(target.m_hWnd), 1);
        }
        const int height = row.numeric ? 180 : 275;
        EXPECT_EQ(Place(), CRect(2, row.y, 477, row.y + height)) << row.target.top;
    }
    // A grid cell's target is placed once per rectangle.
    keypad.SendMessage(HIDE_KEYPAD);
    keypad.SendMessage(SET_NUMERIC_KEYPAD);
    ShowFor(target, 1);
    keypad.SetTargetRect(CRect(10, 100, 200, 130));
    keypad.SendMessage(SET_KEYPAD_TARGET, reinterpret_cast<WPARAM>(target.m_hWnd), 1);
    keypad.SendMessage(HIDE_KEYPAD);
    ShowFor(target, 1);
    keypad.SendMessage(SET_KEYPAD_TARGET, reinterpret_cast<WPARAM>(target.m_hWnd), 1);
    EXPECT_EQ(Place().top, 10);
    // A field's own window rectangle: the target at y 500 is clear of it.
    keypad.SendMessage(SET_KEYPAD_TARGET, reinterpret_cast<WPARAM>(target.m_hWnd), 0);
    EXPECT_EQ(Place().top, 10);
}

TEST_F(KeypadWindowTest, AChangeOfKindShowsTheKeypadOffTheFieldItIsShownFor) {
    CEdit name;
    ASSERT_TRUE(
        name.Create(u"EDIT", u"", WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(10, 60, 200, 85), &host, 1003));
    // A numeric field low on the screen: the keypad stays at the top.
    keypad.SendMessage(SET_NUMERIC_KEYPAD);
    ShowFor(target, 0);
    EXPECT_EQ(Place().top, 10);
    // The name field near the top wants the other kind: hidden, switched
    // and shown for it, the keypad goes below it.
    keypad.SendMessage(SET_KEYPAD_TARGET, reinterpret_cast<WPARAM>(name.m_hWnd), 0);
    keypad.SendMessage(HIDE_KEYPAD);
    keypad.SendMessage(SET_ALPHANUMERIC_KEYPAD);
    ShowFor(name, 0);
    EXPECT_EQ(Place(), CRect(2, 335, 477, 610));
    // Hidden by its Exit key and shown again for the same field: likewise.
    ui_testing::Tap(Key(kExitKey));
    ShowFor(name, 0);
    EXPECT_EQ(Place().top, 335);
}

TEST_F(KeypadWindowTest, KeysSendAndPostInTheirOrder) {
    keypad.SendMessage(SET_ALPHANUMERIC_KEYPAD);
    ShowFor(target, 0);
    ui_testing::PumpTurns();
    using Log = std::vector<CString>;
    other.SetFocus();
    ASSERT_TRUE(ui_testing::PumpUntil([&] { return CWnd::GetFocus() == &other; }));
    const Log first = TapKey(31455);
    EXPECT_EQ(first.back(), CString(u"char 55"));
    EXPECT_EQ(CWnd::GetFocus(), &target) << "a key gives its target the focus";
    EXPECT_EQ(TapKey(31455), (Log{u"|", u"char 55"})) << "and the focus stays there";
    EXPECT_EQ(TapKey(kLeftKey), (Log{u"key 37", u"|"}));
    EXPECT_EQ(TapKey(kDeleteKey), (Log{u"key 46", u"|"}));
    EXPECT_EQ(TapKey(kTabKey), (Log{u"|", u"key 9"}));
    EXPECT_EQ(TapKey(kBackspaceKey), (Log{u"|", u"char 8"}));
    EXPECT_EQ(TapKey(kSpaceKey), (Log{u"|", u"char 32"}));
    EXPECT_EQ(TapKey(kEnterKey), (Log{u"|", u"char 13"}));
    // A grid cell's target takes Enter before each character.
    ShowFor(target, 1);
    EXPECT_EQ(TapKey(31458), (Log{u"|", u"char 13", u"char 113"}));
    EXPECT_EQ(TapKey(kSpaceKey), (Log{u"|", u"char 13", u"char 32"}));
    EXPECT_EQ(TapKey(kEnterKey), (Log{u"|", u"char 13"}));
    // Caps Lock: the shifted digit row; "&" from the key that reads "&&".
    ShowFor(target, 0);
    ui_testing::Tap(Key(kCapsLockKey));
    EXPECT_EQ(Caption(31455), CString(u"&&"));
    EXPECT_EQ(TapKey(31455), (Log{u"|", u"char 38"}));
    EXPECT_EQ(TapKey(31458), (Log{u"|", u"char 81"}));
    ui_testing::Tap(Key(kLayoutKey));
    EXPECT_EQ(Caption(31477), CString(u"T"));
    EXPECT_EQ(Caption(kLayoutKey), CString(u"QWERTY"));
    // The numeric kind turns Caps Lock off when it lays out.
    keypad.SendMessage(HIDE_KEYPAD);
    keypad.SendMessage(SET_NUMERIC_KEYPAD);
    ShowFor(target, 0);
    EXPECT_EQ(Caption(31455), CString(u"7"));
    // No target: nothing is sent.
    keypad.SendMessage(SET_KEYPAD_TARGET, 0, 0);
    EXPECT_EQ(TapKey(31455), (Log{u"|"}));
}

} // namespace
