// The input bridge makes messages of each Qt input event once: once while
// the event goes on to the parents, and again for a new event even when it
// lives where an earlier, freed one did.
#include "platform/ui/wnd.h"
#include "ui_test_support.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <optional>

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
    ASSERT_TRUE(parent.CreateEx(0, nullptr, u"Parent", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 100), nullptr, 0));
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

} // namespace
