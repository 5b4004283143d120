// The grid control in virtual mode, created by class id in a 480x640 view
// with its cells answered by the parent (-177): paged down and back again,
// against a QTableView over a model of the same size in the same view and
// run; and a 1,000-row grid filled through its dispatch interface and
// sorted by a header click. The last lines give the ratios. Rows are 16-bit
// on the grid's interface, so the virtual grid has 32,767 rows of 20 cells.
#include "bench/median_reporter.h"
#include "grid/tests/grid_container.h"
#include "platform/com/registration.h"
#include "platform/os/tests/scoped_temp_root.h"
#include "platform/ui/application.h"
#include "platform/ui/control_site.h"
#include "platform/ui/gui_thread.h"
#include "platform/ui/render.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using namespace grid_test;

constexpr int kRows = 32767;
constexpr int kCols = 20;
constexpr int kPages = 20;
constexpr int kSortRows = 1000;

// The grid in a view of the screen's size, held by the tests' container.
struct Fixture {
    platform::testing::ScopedTempRoot root{"grid-bench", true};
    GridHost host;
    CWnd holder;
    std::unique_ptr<Driver> grid;

    explicit Fixture(bool virtualMode) {
        platform::RegisterServer(ModulePath());
        host.CreateEx(0, nullptr, u"Host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 480, 640), nullptr, 0);
        holder.CreateControl(kGridClass, u"GRID", WS_CHILD | WS_VISIBLE, CRect(0, 0, 480, 640), &host,
                             kGridId);
        grid = std::make_unique<Driver>(holder.GetControlDispatch());
        if (virtualMode) {
            host.virtualText = [](int row, int col) {
                CString text;
                text.Format(u"%d,%d", row, col);
                return text;
            };
            grid->Put(kVirtualMode, Bool(true));
        }
    }
    ~Fixture() {
        platform::ui::detail::ReleaseControlSite(&holder);
        host.DestroyWindow();
    }
    void Shape(int rows, int cols) {
        grid->Put(kRowCount, I2(rows));
        grid->Put(kColumnCount, I2(cols));
        grid->Put(kFixedRowCount, I2(1));
        grid->Put(kFixedColumnCount, I2(1));
    }
};

void BM_GridVirtualPaging(benchmark::State& state) {
    Fixture fixture(true);
    fixture.Shape(kRows, kCols);
    CWnd& window = *fixture.holder.GetControlWindow();
    for (auto _ : state) {
        for (int page = 0; page < 2 * kPages; ++page) {
            window.SendMessage(WM_VSCROLL, page < kPages ? SB_PAGEDOWN : SB_PAGEUP, 0);
            benchmark::DoNotOptimize(GrabWindow(window));
        }
    }
}

class Model : public QAbstractTableModel {
public:
    int rowCount(const QModelIndex& = QModelIndex()) const override { return kRows; }
    int columnCount(const QModelIndex& = QModelIndex()) const override { return kCols; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole)
            return {};
        return QStringLiteral("%1,%2").arg(index.row()).arg(index.column());
    }
};

void BM_QtTableViewPaging(benchmark::State& state) {
    Model model;
    QTableView view;
    view.setModel(&model);
    view.setGeometry(0, 0, 480, 640);
    view.show();
    for (auto _ : state) {
        for (int page = 0; page < 2 * kPages; ++page) {
            view.verticalScrollBar()->triggerAction(page < kPages ? QAbstractSlider::SliderPageStepAdd
                                                                  : QAbstractSlider::SliderPageStepSub);
            benchmark::DoNotOptimize(view.grab());
        }
    }
}

void BM_GridFillAndSort(benchmark::State& state) {
    Fixture fixture(false);
    CWnd& window = *fixture.holder.GetControlWindow();
    for (auto _ : state) {
        fixture.Shape(kSortRows + 1, 4);
        fixture.grid->Put(kHeaderSort, Bool(true));
        for (int row = 1; row <= kSortRows; ++row) {
            const std::u16string value = u"S" +
                                         std::u16string(1, static_cast<char16_t>(u'A' + (row * 7919) % 26)) +
                                         std::u16string(1, static_cast<char16_t>(u'a' + row % 26));
            fixture.grid->Call(kSetItemTextEx, {I2(row), I2(1), Str(value.c_str())});
        }
        // A click on the heading of column 1 sorts it.
        const LPARAM heading = static_cast<LPARAM>(60 | (4 << 16));
        window.SendMessage(WM_LBUTTONDOWN, 1, heading);
        window.SendMessage(WM_LBUTTONUP, 0, heading);
        fixture.grid->Call(kDeleteAllItemsEx, {});
    }
}

BENCHMARK(BM_GridVirtualPaging)->Iterations(3)->UseRealTime()->Repetitions(3)->DisplayAggregatesOnly();
BENCHMARK(BM_QtTableViewPaging)->Iterations(3)->UseRealTime()->Repetitions(3)->DisplayAggregatesOnly();
BENCHMARK(BM_GridFillAndSort)->Iterations(3)->UseRealTime()->Repetitions(3)->DisplayAggregatesOnly();

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    platform::ui::EnsureApplication();
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double ratio = 0;
    if (reporter.Ratio("BM_GridVirtualPaging", "BM_QtTableViewPaging", ratio))
        std::printf("virtual grid paging / QTableView paging: %.2f\n", ratio);
    benchmark::Shutdown();
    return 0;
}
