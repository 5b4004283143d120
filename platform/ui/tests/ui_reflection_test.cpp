// A control's requests to its parent, offered to the control's own class
// first, then to the parent, then to the default handling: commands and
// notifications (plain reflected entries keep them, _EX entries may pass
// them on), colour requests (no brush passes on) and owner drawing.
#include "platform/ui/controls.h"
#include "platform/ui/draw/dc.h"
#include "platform/ui/draw/gdi_object.h"
#include "ui_test_support.h"

#include <functional>
#include <string>
#include <vector>

namespace {

constexpr UINT kControlId = 300;
// Command and notification codes, by who is to answer them.
constexpr UINT kControlKeeps = 1;   // a plain reflected entry; the parent maps it too
constexpr UINT kControlAnswers = 2; // an _EX entry that returns TRUE; the parent maps it too
constexpr UINT kControlPasses = 3;  // an _EX entry that returns FALSE; the parent maps it
constexpr UINT kOnlyParent = 4;     // no entry of the control; the parent maps it
constexpr UINT kPassedToNobody = 5; // an _EX entry that returns FALSE; the parent has none
constexpr UINT kNobody = 6;         // no entry anywhere

std::vector<std::string> g_answers;

class Control : public CButton {
public:
    bool colourAnswers = false;
    bool drawsItems = false;
    CBrush brush{RGB(1, 2, 3)};

    void DrawItem(LPDRAWITEMSTRUCT item) override {
        if (!drawsItems)
            return CButton::DrawItem(item);
        g_answers.push_back("control");
    }

protected:
    void OnKeeps() { g_answers.push_back("control"); }
    BOOL OnAnswers() {
        g_answers.push_back("control");
        return TRUE;
    }
    BOOL OnPasses() { return FALSE; }
    void OnKeepsNotify(NMHDR*, LRESULT* result) {
        g_answers.push_back("control");
        *result = 11;
    }
    BOOL OnAnswersNotify(NMHDR*, LRESULT* result) {
        g_answers.push_back("control");
        *result = 11;
        return TRUE;
    }
    BOOL OnPassesNotify(NMHDR*, LRESULT*) { return FALSE; }
    HBRUSH CtlColor(CDC*, UINT) { return colourAnswers ? static_cast<HBRUSH>(brush) : nullptr; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Control, CButton)
ON_CONTROL_REFLECT(kControlKeeps, OnKeeps)
ON_CONTROL_REFLECT_EX(kControlAnswers, OnAnswers)
ON_CONTROL_REFLECT_EX(kControlPasses, OnPasses)
ON_CONTROL_REFLECT_EX(kPassedToNobody, OnPasses)
ON_NOTIFY_REFLECT(kControlKeeps, OnKeepsNotify)
ON_NOTIFY_REFLECT_EX(kControlAnswers, OnAnswersNotify)
ON_NOTIFY_REFLECT_EX(kControlPasses, OnPassesNotify)
ON_NOTIFY_REFLECT_EX(kPassedToNobody, OnPassesNotify)
ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

class Parent : public CWnd {
public:
    bool colourAnswers = false;
    bool drawsItems = false;
    CBrush brush{RGB(4, 5, 6)};

protected:
    void OnCommandCode() { g_answers.push_back("parent"); }
    void OnNotifyCode(NMHDR*, LRESULT* result) {
        g_answers.push_back("parent");
        *result = 22;
    }
    HBRUSH OnCtlColor(CDC* dc, CWnd* window, UINT kind) {
        if (!colourAnswers)
            return CWnd::OnCtlColor(dc, window, kind);
        return brush;
    }
    void OnDrawItem(int id, LPDRAWITEMSTRUCT item) {
        if (!drawsItems)
            return CWnd::OnDrawItem(id, item);
        g_answers.push_back("parent");
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Parent, CWnd)
ON_CONTROL(kControlKeeps, kControlId, OnCommandCode)
ON_CONTROL(kControlAnswers, kControlId, OnCommandCode)
ON_CONTROL(kControlPasses, kControlId, OnCommandCode)
ON_CONTROL(kOnlyParent, kControlId, OnCommandCode)
ON_NOTIFY(kControlKeeps, kControlId, OnNotifyCode)
ON_NOTIFY(kControlAnswers, kControlId, OnNotifyCode)
ON_NOTIFY(kControlPasses, kControlId, OnNotifyCode)
ON_NOTIFY(kOnlyParent, kControlId, OnNotifyCode)
ON_WM_CTLCOLOR()
ON_WM_DRAWITEM()
END_MESSAGE_MAP()

class ReflectionTest : public ui_test::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        g_answers.clear();
        ASSERT_TRUE(
            parent.CreateEx(0, nullptr, u"Parent", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 100), nullptr, 0));
        ASSERT_TRUE(control.Create(u"BUTTON", u"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(0, 0, 50, 20),
                                   &parent, kControlId));
    }
    // Who answered the request (nobody: the default handling), and its result.
    std::string Answerer() const { return g_answers.empty() ? "default" : g_answers.back(); }

    Parent parent;
    Control control;
};

TEST_F(ReflectionTest, TheControlFirstThenItsParentThenTheDefault) {
    struct Case {
        UINT code;
        const char* answerer;
    };
    const Case cases[] = {
        {kControlKeeps, "control"}, {kControlAnswers, "control"}, {kControlPasses, "parent"},
        {kOnlyParent, "parent"},    {kPassedToNobody, "default"}, {kNobody, "default"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        g_answers.clear();
        parent.SendMessage(WM_COMMAND, MAKEWPARAM(kControlId, c.code),
                           reinterpret_cast<LPARAM>(control.m_hWnd));
        EXPECT_EQ(Answerer(), c.answerer) << "command";
        EXPECT_LE(g_answers.size(), 1u);

        g_answers.clear();
        NMHDR header{control.m_hWnd, kControlId, c.code};
        const LRESULT result = parent.SendMessage(WM_NOTIFY, kControlId, reinterpret_cast<LPARAM>(&header));
        EXPECT_EQ(Answerer(), c.answerer) << "notification";
        EXPECT_EQ(result, Answerer() == "control" ? 11 : Answerer() == "parent" ? 22 : 0);
    }
    // A command without a control (a menu or accelerator) is the parent's alone.
    g_answers.clear();
    parent.SendMessage(WM_COMMAND, MAKEWPARAM(kControlId, kControlKeeps), 0);
    EXPECT_EQ(Answerer(), "parent");
}

TEST_F(ReflectionTest, ColourRequestsAndOwnerDrawingFollowTheSameOrder) {
    struct Case {
        bool controlAnswers;
        bool parentAnswers;
        const char* answerer;
    };
    const Case cases[] = {
        {true, true, "control"},
        {true, false, "control"},
        {false, true, "parent"},
        {false, false, "default"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answerer);
        control.colourAnswers = control.drawsItems = c.controlAnswers;
        parent.colourAnswers = parent.drawsItems = c.parentAnswers;
        CDC dc;
        const auto brush = reinterpret_cast<HBRUSH>(parent.SendMessage(
            WM_CTLCOLORBTN, reinterpret_cast<WPARAM>(&dc), reinterpret_cast<LPARAM>(control.m_hWnd)));
        const HBRUSH expected = c.controlAnswers  ? static_cast<HBRUSH>(control.brush)
                                : c.parentAnswers ? static_cast<HBRUSH>(parent.brush)
                                                  : nullptr;
        EXPECT_EQ(brush, expected);

        g_answers.clear();
        DRAWITEMSTRUCT item;
        item.CtlType = ODT_BUTTON;
        item.CtlID = kControlId;
        item.hwndItem = control.m_hWnd;
        item.hDC = dc.GetSafeHdc();
        parent.SendMessage(WM_DRAWITEM, kControlId, reinterpret_cast<LPARAM>(&item));
        EXPECT_EQ(Answerer(), c.answerer) << "owner draw";
    }
}

} // namespace
