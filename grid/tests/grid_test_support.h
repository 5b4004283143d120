#pragma once

// Shared by the grid's tests: the module registered in a temporary root with
// the container of grid_container.h holding a control, and input through the
// window layer.
#include "grid_container.h"

#include "platform/com/registration.h"
#include "platform/os/tests/scoped_temp_root.h"
#include "platform/ui/testing/gui_test.h"
#include "platform/ui/testing/input.h"
#include "platform/ui/testing/pump.h"

#include <memory>

namespace grid_test {

using ui_testing::Input;
using ui_testing::PumpUntil;

// The module registered in a fresh root; a host window of the screen's size
// with the grid created in it by class id.
class GridTest : public ui_testing::GuiTest {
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
