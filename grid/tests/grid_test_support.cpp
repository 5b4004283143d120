#include "grid_test_support.h"

#include "platform/ui/control_site.h"
#include "platform/ui/draw/fonts.h"
#include "platform/ui/key_state.h"

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}

namespace grid_test {
namespace {

class GuiEnvironment : public testing::Environment {
public:
    void SetUp() override {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        platform::ui::EnsureApplication();
        // The screen's own faces: drawings are the same on every machine.
        platform::ui::EnsureUiFonts();
    }
};

const auto* const g_environment = testing::AddGlobalTestEnvironment(new GuiEnvironment);

} // namespace

void Input::Send(QWidget* widget, std::unique_ptr<QEvent> event) {
    QApplication::sendEvent(widget, event.get());
    m_last = std::move(event);
}

void Input::Press(int x, int y, Qt::KeyboardModifiers modifiers) {
    const QPointF at(x, y);
    Send(m_window.Widget(), std::make_unique<QMouseEvent>(QEvent::MouseButtonPress, at, at, Qt::LeftButton,
                                                          Qt::LeftButton, modifiers));
}

void Input::Release(int x, int y, Qt::KeyboardModifiers modifiers) {
    const QPointF at(x, y);
    Send(m_window.Widget(), std::make_unique<QMouseEvent>(QEvent::MouseButtonRelease, at, at, Qt::LeftButton,
                                                          Qt::NoButton, modifiers));
}

void Input::Move(int x, int y, bool buttonDown) {
    const QPointF at(x, y);
    Send(m_window.Widget(),
         std::make_unique<QMouseEvent>(QEvent::MouseMove, at, at, Qt::NoButton,
                                       buttonDown ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier));
}

void Input::Click(int x, int y, Qt::KeyboardModifiers modifiers) {
    Press(x, y, modifiers);
    Release(x, y, modifiers);
}

void Input::DoubleClick(int x, int y) {
    Click(x, y);
    const QPointF at(x, y);
    Send(m_window.Widget(), std::make_unique<QMouseEvent>(QEvent::MouseButtonDblClick, at, at, Qt::LeftButton,
                                                          Qt::LeftButton, Qt::NoModifier));
    Release(x, y);
}

void Input::Key(int qtKey, Qt::KeyboardModifiers modifiers, const QString& text) {
    Send(m_window.Widget(), std::make_unique<QKeyEvent>(QEvent::KeyPress, qtKey, modifiers, text));
}

void Input::KeyToFocus(int qtKey, const QString& text) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    Send(focus, std::make_unique<QKeyEvent>(QEvent::KeyPress, qtKey, Qt::NoModifier, text));
}

void GridTest::SetUp() {
    m_root = std::make_unique<platform::testing::ScopedTempRoot>("grid-test");
    ASSERT_TRUE(m_root->Ok());
    ASSERT_EQ(platform::RegisterServer(ModulePath()), S_OK);
    platform::ui::ClearMessageBoxLog();
    ASSERT_TRUE(
        m_host.CreateEx(0, nullptr, u"Host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 480, 640), nullptr, 0));
    // 320 x 200 pixels of client area for the grid.
    ASSERT_TRUE(m_holder.CreateControl(kGridClass, u"GRID_SAMPLE", WS_CHILD | WS_VISIBLE,
                                       CRect(10, 10, 330, 210), &m_host, kGridId));
    ASSERT_NE(m_holder.GetControlDispatch(), nullptr);
    m_grid = std::make_unique<Driver>(m_holder.GetControlDispatch());
    m_input = std::make_unique<Input>(GridWindow());
}

void GridTest::TearDown() {
    m_input.reset();
    m_grid.reset();
    platform::ui::detail::SetInputModifiers(0);
    platform::ui::SetMessageBoxScript(nullptr);
    platform::ui::ClearMessageBoxLog();
    platform::ui::detail::ReleaseControlSite(&m_holder);
    m_host.DestroyWindow();
}

void GridTest::MakeTable(int rows, int cols, int fixedRows, int fixedCols) {
    m_grid->Put(kRowCount, I2(rows));
    m_grid->Put(kColumnCount, I2(cols));
    m_grid->Put(kFixedRowCount, I2(fixedRows));
    m_grid->Put(kFixedColumnCount, I2(fixedCols));
    for (int row = 0; row < rows; ++row)
        m_grid->Put(kRowHeight, I2(16), {I2(row)});
    for (int col = 0; col < cols; ++col)
        m_grid->Put(kColumnWidth, I2(40), {I2(col)});
}

} // namespace grid_test
