/*
 * Sets up a registered grid control inside a visible host window for each test and gives its table
 * a known geometry. SetUp goes from registration to host, control, and then the driver and input
 * that work on it; TearDown lets go of those two before the control and its host.
 */
#include "grid_test_support.h"

#include "platform/ui/control_site.h"
#include "platform/ui/key_state.h"
#include "platform/ui/testing/gui_program.h"

namespace grid_test {

void GridTest::SetUp() {
    m_root = std::make_unique<platform::testing::ScopedTempRoot>("grid-test");
    ASSERT_TRUE(m_root->Ok());
    // CreateControl below finds the grid by its class id, so registration has to come first.
    ASSERT_EQ(platform::RegisterServer(ModulePath()), S_OK);
    ui_testing::GuiTest::SetUp();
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
    ui_testing::GuiTest::TearDown();
    platform::ui::detail::ReleaseControlSite(&m_holder);
    m_host.DestroyWindow();
}

// The counts are set before the sizes, since each height and width is addressed by an index within
// them.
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
