// The input bridge makes messages of each Qt input event once: once while
// the event goes on to the parents, and again for a new event even when it
// lives where an earlier, freed one did. An edit's default handling of a
// live key types it at once, and focus messages come in pairs.
#include "platform/ui/controls.h"
#include "platform/ui/message_box.h"
#include "platform/ui/testing/input.h"
#include "platform/ui/wnd.h"
#include "ui_test_support.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <optional>
#include <vector>

namespace {

// Counts the key messages that reach it or any window inside it.
class CountingParent : public CWnd {
public:
    BOOL PreTranslateMessage(MSG* msg) override {
        if (msg->message == WM_KEYDOWN)
            ++keyDowns;
        return FALSE;
    }
    int keyDowns = 0;
};

class InputBridgeTest : public ui_test::GuiTest {};

TEST_F(InputBridgeTest, EachEventIsBridgedOnceAlsoAtTheAddressOfAFreedOne) {
    CountingParent parent;
    ASSERT_TRUE(
        parent.CreateEx(0, nullptr, u"Parent", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 100), nullptr, 0));
    CWnd child;
    ASSERT_TRUE(child.CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(10, 10, 60, 40), &parent, 7));
    // The child leaves the key to its widget, which lets it go on to the
    // parent's widget: still one message.
    std::optional<QKeyEvent> event;
    event.emplace(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    const QEvent* firstAddress = &*event;
    QApplication::sendEvent(child.Widget(), &*event);
    EXPECT_EQ(1, parent.keyDowns);
    event.reset();
    // A new event in the same place is a new key.
    event.emplace(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, QStringLiteral("b"));
    ASSERT_EQ(firstAddress, &*event);
    QApplication::sendEvent(child.Widget(), &*event);
    EXPECT_EQ(2, parent.keyDowns);
}

// An edit that reads its text after each default handling, and that
// answers a Delete by sending itself a Left.
class ReadingEdit : public CEdit {
public:
    std::vector<CString> seen;

protected:
    void OnChar(UINT, UINT, UINT) {
        Default();
        Seen();
    }
    void OnKeyDown(UINT key, UINT, UINT) {
        if (key == VK_DELETE)
            SendMessage(WM_KEYDOWN, VK_LEFT, 0);
        else
            Default();
        Seen();
    }
    void Seen() {
        CString text;
        GetWindowText(text);
        int start = 0;
        int end = 0;
        GetSel(start, end);
        text.AppendFormat(u"|%d", start);
        seen.push_back(text);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ReadingEdit, CEdit)
ON_WM_CHAR()
ON_WM_KEYDOWN()
END_MESSAGE_MAP()

TEST_F(InputBridgeTest, AnEditsDefaultHandlingTypesALiveKeyAtOnceAndKeysItSendsItself) {
    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, nullptr, u"Host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 100), nullptr, 0));
    ReadingEdit edit;
    ASSERT_TRUE(edit.Create(u"EDIT", u"", WS_CHILD | WS_VISIBLE, CRect(10, 10, 150, 30), &host, 5));
    ui_testing::Input input(edit);
    input.Key(Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    input.Key(Qt::Key_B, Qt::ShiftModifier, QStringLiteral("B"));
    // The key without a character (its key message alone) and one the
    // handler answers with a key of its own.
    input.Key(Qt::Key_Left);
    input.Key(Qt::Key_Delete);
    EXPECT_EQ(edit.seen, (std::vector<CString>{u"|0", u"a|1", u"a|1", u"aB|2", u"aB|1", u"aB|0", u"aB|0"}));
    CString text;
    edit.GetWindowText(text);
    EXPECT_EQ(text, CString(u"aB")) << "each key typed once";
}

// Records its focus messages.
class FocusRecorder : public CEdit {
public:
    std::vector<CString>* log = nullptr;
    const char16_t* name = u"";
    // On losing the focus, shows a box and takes the focus back.
    bool takeBack = false;

protected:
    void OnSetFocus(CWnd*) {
        Default();
        log->push_back(CString(name) + u" set");
    }
    void OnKillFocus(CWnd*) {
        Default();
        log->push_back(CString(name) + u" kill");
        if (takeBack) {
            takeBack = false;
            ::MessageBox(m_hWnd, u"Back", nullptr, MB_OK);
            SetFocus();
        }
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(FocusRecorder, CEdit)
ON_WM_SETFOCUS()
ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

TEST_F(InputBridgeTest, AWindowThatNeverHeardOfTheFocusHearsNothingOfItsLoss) {
    ui_testing::AnswerMessageBoxes(IDOK);
    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, nullptr, u"Host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 100), nullptr, 0));
    std::vector<CString> log;
    FocusRecorder first;
    FocusRecorder second;
    first.log = second.log = &log;
    first.name = u"first";
    second.name = u"second";
    ASSERT_TRUE(first.Create(u"EDIT", u"", WS_CHILD | WS_VISIBLE, CRect(10, 10, 150, 30), &host, 5));
    ASSERT_TRUE(second.Create(u"EDIT", u"", WS_CHILD | WS_VISIBLE, CRect(10, 40, 150, 60), &host, 6));
    first.SetFocus();
    ASSERT_TRUE(ui_testing::PumpUntil([&] { return CWnd::GetFocus() == &first && !log.empty(); }));
    // The first keeps the focus it takes back while losing it to the second.
    first.takeBack = true;
    ui_testing::Tap(second);
    ASSERT_TRUE(ui_testing::PumpUntil([&] { return log.size() >= 3 && CWnd::GetFocus() == &first; }));
    ui_testing::PumpTurns();
    EXPECT_EQ(log, (std::vector<CString>{u"first set", u"first kill", u"first set"}));
    EXPECT_EQ(CWnd::GetFocus(), &first);
}

} // namespace

namespace {

TEST_F(InputBridgeTest, PostedPunctuationIsTypedNotTakenForTheKeyOfItsNumber) {
    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, nullptr, u"Host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 100), nullptr, 0));
    CEdit edit;
    ASSERT_TRUE(edit.Create(u"EDIT", u"", WS_CHILD | WS_VISIBLE, CRect(10, 10, 150, 30), &host, 5));
    // "." is Delete's number, "-" Insert's, "$" to "(" Home and the arrows'.
    const CString typed = u"1.5-$%&'(a";
    ui_testing::PostChars(edit, typed);
    CString text;
    ASSERT_TRUE(ui_testing::PumpUntil([&] {
        edit.GetWindowText(text);
        return text == typed;
    })) << text;
}

} // namespace
