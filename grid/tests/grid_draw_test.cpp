// What the grid draws: the call lists of the recording context and pictures
// for a heading with a sort mark, the focus frame, a selection, check and
// button cells, each grid-line mode, an open combo list, and a dialog hosting
// the grid. Set
// QXCTOC_UPDATE_GOLDEN=1 to write the goldens anew after a deliberate change.
#include "grid_test_support.h"

#include "platform/ui/control_site.h"
#include "platform/ui/dialog.h"
#include "platform/ui/draw/draw_recording.h"
#include "platform/ui/draw/render_png.h"
#include "platform/ui/render.h"
#include "platform/ui/testing/goldens.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTimer>


namespace grid_test {
namespace {

const ui_testing::GoldenFolder kGoldens{GRID_GOLDEN_DIR};

class DrawTest : public GridTest {
protected:
    // A heading sorted by column 1, the focus on (2, 2), row 3 selected, a
    // checked box and a button in row 4.
    void MakeSample() {
        MakeTable(6, 4);
        const char16_t* heading[] = {u"", u"Name", u"Value", u"Unit"};
        for (int col = 0; col < 4; ++col)
            m_grid->Call(kSetItemTextEx, {I2(0), I2(col), Str(heading[col])});
        for (int row = 1; row < 6; ++row)
            m_grid->Call(kSetItemIntEx, {I2(row), I2(0), I2(row)});
        m_grid->Call(kSetItemTextEx, {I2(2), I2(2), Str(u"12.5")});
        m_grid->Call(kSetCellType, {I2(4), I2(1), I2(0)});
        m_grid->Call(kSetItemTextEx, {I2(4), I2(1), Str(u"1")});
        m_grid->Call(kSetCellType, {I2(4), I2(2), I2(6)});
        m_grid->Call(kSetItemTextEx, {I2(4), I2(2), Str(u"Go")});
        m_grid->Put(kSortColumn, I4(1));
        m_input->Click(100, 40);
        m_grid->Call(kSelectCell, {I2(3), I2(-1)});
    }
    // The picture of the grid, and the calls that drew it.
    QImage Grab(std::string* calls = nullptr) {
        // Paints waiting from drawings done at once are over first.
        ui_testing::PumpTurns();
        platform::ui::ScopedDrawRecording recording;
        QImage image = GrabWindow(GridWindow());
        if (calls != nullptr)
            *calls = recording.Text();
        return image;
    }
};

TEST_F(DrawTest, EachGridLineModeMatchesItsGoldens) {
    MakeSample();
    for (int mode = 0; mode <= 3; ++mode) {
        SCOPED_TRACE(mode);
        m_grid->Put(kGridLines, I2(mode));
        std::string calls;
        const QImage image = Grab(&calls);
        const std::string name = "grid_lines_" + std::to_string(mode);
        kGoldens.ExpectText(name + "_calls.txt", calls);
        kGoldens.ExpectPng(name + ".png", image);
    }
}

TEST_F(DrawTest, DescendingSortMarkAndScrollBarsMatchTheirGolden) {
    MakeTable(30, 12);
    m_grid->Call(kSetItemTextEx, {I2(0), I2(2), Str(u"Date")});
    m_grid->Put(kSortAscending, Bool(false));
    m_grid->Put(kSortColumn, I4(2));
    kGoldens.ExpectPng("grid_scrolled.png", Grab());
}

// The grid's picture with the open list of a combo cell on it, placed where
// the screen shows it: the list is a popup window of its own.
QImage WithPopup(CWnd& grid, const QImage& picture, QWidget* popup) {
    const QPoint at = popup->mapToGlobal(QPoint(0, 0)) - grid.Widget()->mapToGlobal(QPoint(0, 0));
    const QImage list = popup->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect whole = QRect(QPoint(0, 0), picture.size()).united(QRect(at, list.size()));
    QImage composed(whole.size(), QImage::Format_RGB32);
    composed.fill(Qt::black);
    QPainter painter(&composed);
    painter.drawImage(-whole.topLeft(), picture);
    painter.drawImage(at - whole.topLeft(), list);
    return composed;
}

TEST_F(DrawTest, OpenComboListMatchesItsGolden) {
    MakeTable(6, 4);
    m_grid->Call(kSetCellType, {I2(1), I2(1), I2(1)});
    for (const char16_t* option : {u"Water", u"Acid", u"Base"})
        m_grid->Call(kAppendOption, {I2(1), I2(1), Str(option)});
    m_grid->Call(kSetComboStyleEx, {I2(1), I2(1), I2(3)});
    m_grid->Call(kSetItemTextEx, {I2(1), I2(1), Str(u"Acid")});
    m_input->Click(60, 24);
    m_input->Click(60, 24);
    QWidget* popup = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
        popup = QApplication::activePopupWidget();
        return popup != nullptr && popup->isVisible();
    }));
    const QImage grid = Grab();
    kGoldens.ExpectPng("combo_open.png", WithPopup(GridWindow(), grid, popup));
}

TEST_F(DrawTest, AboutBoxShowsTheIconAndTheVersion) {
    QImage screen;
    // Taken, then closed by its OK button, from inside the box's modal loop.
    QTimer::singleShot(0, [&] {
        screen = GrabScreen();
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* button = qobject_cast<QAbstractButton*>(widget);
                button != nullptr && button->isVisible() && button->text() == QStringLiteral("OK"))
                button->click();
    });
    EXPECT_EQ(m_grid->Call(DISPID_ABOUTBOX, {}), S_OK);
    ASSERT_FALSE(screen.isNull());
    kGoldens.ExpectPng("about_box.png", screen);
}

// A dialog page of the test's own template with the grid placed by class id.
const DialogControlTemplate kPageControls[] = {
    {"STATIC", -1, "Samples", 4, 4, 80, 10, WS_VISIBLE, 0},
    {"BUTTON", 1, "OK", 150, 130, 40, 14, WS_VISIBLE | WS_TABSTOP, 0},
};
const DialogTemplate kPage[] = {{700, "Grid page", 0, 0, 200, 150, WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 8,
                                 "MS Sans Serif", kPageControls, 2}};

extern "C" const DialogTemplate* PageTable(std::size_t* count) {
    *count = 1;
    return kPage;
}

// Counts the paints a widget is given.
class PaintCount : public QObject {
public:
    explicit PaintCount(QWidget& widget) { widget.installEventFilter(this); }
    int Count() const { return m_count; }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++m_count;
        return false;
    }

private:
    int m_count = 0;
};

// Changes that each ask for the whole control to be drawn again are drawn
// once together; a change after that paint, also one made while the grid was
// hidden, is drawn again.
TEST_F(DrawTest, EveryChangeAfterAPaintIsPaintedAgain) {
    MakeTable(6, 4);
    PaintCount paints(*GridWindow().Widget());
    ui_testing::PumpTurns();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const int before = paints.Count();
        for (int row = 1; row < 6; ++row) {
            m_grid->Call(kSetItemBkColorEx, {I2(row), I2(1), I4(0x00FF00 + round)});
            m_grid->Call(kSetItemTextColorEx, {I2(row), I2(2), I4(0x0000FF + round)});
        }
        EXPECT_TRUE(PumpUntil([&] { return paints.Count() > before; }));
    }
    GridWindow().ShowWindow(SW_HIDE);
    m_grid->Call(kSetItemTextColorEx, {I2(1), I2(1), I4(0x000080)});
    ui_testing::PumpTurns();
    int before = paints.Count();
    GridWindow().ShowWindow(SW_SHOW);
    EXPECT_TRUE(PumpUntil([&] { return paints.Count() > before; }));
    ui_testing::PumpTurns();
    before = paints.Count();
    m_grid->Call(kSetItemTextColorEx, {I2(1), I2(1), I4(0x008000)});
    EXPECT_TRUE(PumpUntil([&] { return paints.Count() > before; }));
}

class GridPage : public CDialog {
public:
    CWnd grid;
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        if (!grid.CreateControl(kGridClass, u"GRID_SAMPLE", WS_CHILD | WS_VISIBLE, CRect(6, 20, 290, 190),
                                this, kGridId))
            return TRUE;
        Driver driver(grid.GetControlDispatch());
        driver.Put(kRowCount, I2(8));
        driver.Put(kColumnCount, I2(3));
        driver.Put(kFixedRowCount, I2(1));
        driver.Put(kFixedColumnCount, I2(1));
        driver.Call(kSetItemTextEx, {I2(0), I2(1), Str(u"Sample")});
        driver.Call(kSetItemTextEx, {I2(1), I2(1), Str(u"Tap water")});
        driver.Call(kAutoSizeColumnsEx, {I2(3)});
        return TRUE;
    }
};

TEST_F(DrawTest, DialogHostsTheGridByClassId) {
    platform::ui::AddDialogTemplates(&PageTable);
    GridPage page;
    ASSERT_TRUE(page.Create(700, nullptr));
    ASSERT_NE(page.grid.GetControlWindow(), nullptr);
    EXPECT_EQ(page.grid.GetControlWindow()->GetDlgCtrlID(), static_cast<int>(kGridId));
    EXPECT_EQ(page.GetDlgItem(static_cast<int>(kGridId)), page.grid.GetControlWindow());
    page.UpdateWindow();
    page.grid.GetControlWindow()->UpdateWindow();
    kGoldens.ExpectPng("dialog_grid.png", GrabWindow(page));
    platform::ui::detail::ReleaseControlSite(&page.grid);
    page.DestroyWindow();
    platform::ui::ClearDialogTemplates();
}

} // namespace
} // namespace grid_test
