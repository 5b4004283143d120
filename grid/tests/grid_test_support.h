#pragma once

// Shared by the grid's tests: the module registered in a temporary root with
// the container of grid_container.h holding a control, and input through the
// window layer.
#include "grid_container.h"

#include "platform/com/registration.h"
#include "platform/os/tests/scoped_temp_root.h"
#include "platform/ui/application.h"
#include "platform/ui/gui_thread.h"
#include "platform/ui/message_box.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

namespace grid_test {

// Input through the window layer, as Qt delivers it.
class Input {
public:
    explicit Input(CWnd& window) : m_window(window) {}
    void Press(int x, int y, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void Release(int x, int y, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void Move(int x, int y, bool buttonDown);
    void Click(int x, int y, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void DoubleClick(int x, int y);
    void Key(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = QString());
    // Sends to whatever widget has the focus (an in-place editor).
    void KeyToFocus(int qtKey, const QString& text = QString());

private:
    void Send(QWidget* widget, std::unique_ptr<QEvent> event);
    CWnd& m_window;
    // The last event stays alive so that the next one never shares its address.
    std::unique_ptr<QEvent> m_last;
};

inline bool PumpUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    platform::ui::RunNestedLoopUntil([&] { return done() || std::chrono::steady_clock::now() > deadline; },
                                     false);
    return done();
}

// The module registered in a fresh root; a host window of the screen's size
// with the grid created in it by class id.
class GridTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // A grid of rows x cols (fixed ones included) with 40 x 16 cells.
    void MakeTable(int rows, int cols, int fixedRows = 1, int fixedCols = 1);
    CWnd& GridWindow() { return *m_holder.GetControlWindow(); }

    std::unique_ptr<platform::testing::ScopedTempRoot> m_root;
    GridHost m_host;
    CWnd m_holder;
    std::unique_ptr<Driver> m_grid;
    std::unique_ptr<Input> m_input;
};

} // namespace grid_test
