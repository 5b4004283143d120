// The grid control in virtual mode, created by class id in a 480x640 view
// with its cells answered by the parent (-177): paged down and back again,
// against a QTableView over a model of the same size in the same view and
// run; and a 1,000-row grid filled through its dispatch interface and
// sorted by a header click. The last lines give the ratios. Rows are 16-bit
// on the grid's interface, so the virtual grid has 32,767 rows of 20 cells.
#include "bench/median_reporter.h"
#include "platform/com/dispatch.h"
#include "platform/com/registration.h"
#include "platform/os/tests/build_bin.h"
#include "platform/os/tests/scoped_temp_root.h"
#include "platform/ui/application.h"
#include "platform/ui/control_site.h"
#include "platform/ui/draw/gdi_object.h"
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
#include <string>
#include <vector>

namespace {

constexpr CLSID kGrid = {0xE9FF3815, 0x4BFB, 0x4FEB, {0xA8, 0x5E, 0xE0, 0xBB, 0xBE, 0x42, 0x9D, 0x77}};
constexpr int kRows = 32767;
constexpr int kCols = 20;
constexpr int kPages = 20;
constexpr int kSortRows = 1000;

// The parent's answer to the display-info request: the record after the
// notification header (row, column, ..., text last).
struct ItemInfo {
    int row = 0;
    int col = 0;
    UINT mask = 0;
    UINT state = 0;
    DWORD format = 0;
    int image = -1;
    COLORREF backColor = 0;
    COLORREF textColor = 0;
    LPARAM data = 0;
    UINT margin = 0;
    LOGFONT font;
    CString text;
};
struct DisplayInfo {
    NMHDR header;
    ItemInfo item;
};

class Host : public CWnd {
protected:
    LRESULT OnNotify(WPARAM, LPARAM lParam) {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (static_cast<int>(header->code) == -177) {
            auto* info = reinterpret_cast<DisplayInfo*>(lParam);
            info->item.text.Format(u"%d,%d", info->item.row, info->item.col);
        }
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Host, CWnd)
ON_MESSAGE(WM_NOTIFY, OnNotify)
END_MESSAGE_MAP()

VARIANT Short(int value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I2;
    v.iVal = static_cast<SHORT>(value);
    return v;
}

void Put(IDispatch* grid, DISPID id, VARIANT value) {
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{&value, &named, 1, 1};
    grid->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr);
}

void CallMethod(IDispatch* grid, DISPID id, std::vector<VARIANT> args) {
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    grid->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
    for (VARIANT& arg : args)
        VariantClear(&arg);
}

struct Fixture {
    platform::testing::ScopedTempRoot root{"grid-bench", true};
    Host host;
    CWnd holder;
    IDispatch* grid = nullptr;

    explicit Fixture(bool virtualMode) {
        platform::RegisterServer(platform::testing::BuildBin() + "/libgrid.so");
        host.CreateEx(0, nullptr, u"Host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 480, 640), nullptr, 0);
        holder.CreateControl(kGrid, u"GRID", WS_CHILD | WS_VISIBLE, CRect(0, 0, 480, 640), &host, 0xE900);
        grid = holder.GetControlDispatch();
        if (virtualMode) {
            VARIANT on;
            VariantInit(&on);
            on.vt = VT_BOOL;
            on.boolVal = VARIANT_TRUE;
            Put(grid, 8, on);
        }
    }
    ~Fixture() {
        platform::ui::detail::ReleaseControlSite(&holder);
        host.DestroyWindow();
    }
};

void BM_GridVirtualPaging(benchmark::State& state) {
    Fixture fixture(true);
    Put(fixture.grid, 1, Short(kRows));
    Put(fixture.grid, 2, Short(kCols));
    Put(fixture.grid, 3, Short(1));
    Put(fixture.grid, 4, Short(1));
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
        Put(fixture.grid, 1, Short(kSortRows + 1));
        Put(fixture.grid, 2, Short(4));
        Put(fixture.grid, 3, Short(1));
        Put(fixture.grid, 4, Short(1));
        VARIANT on;
        VariantInit(&on);
        on.vt = VT_BOOL;
        on.boolVal = VARIANT_TRUE;
        Put(fixture.grid, 20, on);
        for (int row = 1; row <= kSortRows; ++row) {
            VARIANT text;
            VariantInit(&text);
            text.vt = VT_BSTR;
            const std::u16string value = u"S" +
                                         std::u16string(1, static_cast<char16_t>(u'A' + (row * 7919) % 26)) +
                                         std::u16string(1, static_cast<char16_t>(u'a' + row % 26));
            text.bstrVal = SysAllocString(value.c_str());
            CallMethod(fixture.grid, 35, {Short(row), Short(1), text});
        }
        // A click on the heading of column 1 sorts it.
        const LPARAM heading = static_cast<LPARAM>(60 | (4 << 16));
        window.SendMessage(WM_LBUTTONDOWN, 1, heading);
        window.SendMessage(WM_LBUTTONUP, 0, heading);
        CallMethod(fixture.grid, 47, {});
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
