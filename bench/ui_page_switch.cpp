// A page switch through the layer's tab control, against a plain QTabWidget
// with as many pages and children in the same run: from the tap on a tab
// to the end of the repaint of the screen's 480x640 window, the tab control
// asking its class and its parent (TCN_SELCHANGING, TCN_SELCHANGE) and the
// pages hidden and shown as the panel's page tab control does, and the loop
// run until it would wait, so that what a switch posts is counted on both
// sides. Prints the 50th and 99th percentiles of each and their ratios; fails
// when a switch does not show its page or a ratio is over its goal of 1.5.
#include "bench/latency_spread.h"
#include "bench/ui_bench_templates.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog.h"
#include "platform/ui/gui_thread.h"
#include "platform/ui/tab_control.h"
#include "platform/ui/testing/input.h"
#include "platform/ui/testing/pump.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kPages = 6;
constexpr int kRowsOfControls = 6; // label, edit, check box, button per row: 24 children a page
constexpr int kSwitches = 600;
constexpr UINT kPageTemplate = 910;
constexpr UINT kTabsId = 1020;
constexpr double kGoal = 1.5;

const std::vector<DialogControlTemplate> kControls = RowsOfControls(kRowsOfControls);
const DialogTemplate kPage[] = {{kPageTemplate, "", 0, 0, 300, 380, WS_CHILD | DS_CONTROL, 0, 8,
                                 "Liberation Sans", kControls.data(), kControls.size()}};

extern "C" const DialogTemplate* BenchTable(std::size_t* count) {
    *count = 1;
    return kPage;
}

// The panel's page tab control in short: one page a tab, the selected one shown.
class PageTabs : public CTabCtrl {
public:
    std::vector<std::unique_ptr<CDialog>> pages;
    int shown = 0;

protected:
    BOOL OnChanged(NMHDR*, LRESULT*) {
        const int selected = GetCurSel();
        if (selected != shown) {
            pages[static_cast<std::size_t>(shown)]->ShowWindow(SW_HIDE);
            pages[static_cast<std::size_t>(selected)]->ShowWindow(SW_SHOW);
            shown = selected;
        }
        return FALSE;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(PageTabs, CTabCtrl)
ON_NOTIFY_REFLECT_EX(TCN_SELCHANGE, OnChanged)
END_MESSAGE_MAP()

Spread g_layer;
Spread g_qt;
// A window that never showed or a switch that did not show its page.
bool g_failed = false;

// Taps each next tab, runs the loop until it would wait and repaints the
// window, timing each switch in microseconds; `shown` tells the page shown.
template <class Tap, class Repaint, class Shown> Spread Switch(Tap tap, Repaint repaint, Shown shown) {
    std::vector<double> micros;
    for (int i = 0; i < kSwitches; ++i) {
        const int item = (i + 1) % kPages;
        const auto start = std::chrono::steady_clock::now();
        tap(item);
        ui_testing::PumpTurns(1);
        repaint();
        micros.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        g_failed = shown() != item || g_failed;
    }
    return SpreadOf(micros);
}

// Waits until the window is on the screen, where repaints are done at once.
void WaitShown(QWidget& window) {
    g_failed = !ui_testing::PumpUntil([&] { return window.windowHandle()->isExposed(); }) || g_failed;
    ui_testing::PumpTurns();
}

void BM_LayerTabControl(benchmark::State& state) {
    CWnd screen;
    screen.CreateEx(0, nullptr, u"Screen", WS_POPUP | WS_VISIBLE, CRect(0, 0, 480, 640), nullptr, 0);
    PageTabs tabs;
    tabs.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 480, 640), &screen, kTabsId);
    for (int i = 0; i < kPages; ++i) {
        tabs.InsertItem(i, CString(("Page " + std::to_string(i)).c_str()));
        auto page = std::make_unique<CDialog>();
        page->Create(kPageTemplate, &tabs);
        page->MoveWindow(4, 30, 470, 600);
        page->ShowWindow(i == 0 ? SW_SHOW : SW_HIDE);
        tabs.pages.push_back(std::move(page));
    }
    WaitShown(*screen.Widget()->window());
    for (auto _ : state) {
        g_layer = Switch(
            [&](int item) {
                CRect place;
                tabs.GetItemRect(item, &place);
                ui_testing::Tap(tabs, place.CenterPoint());
            },
            [&] { screen.Widget()->repaint(); }, [&] { return tabs.shown; });
    }
    state.counters["p50_us"] = g_layer.p50;
    state.counters["p99_us"] = g_layer.p99;
}

void BM_QtTabWidget(benchmark::State& state) {
    QWidget screen;
    screen.setGeometry(0, 0, 480, 640);
    auto* tabs = new QTabWidget(&screen);
    tabs->setGeometry(0, 0, 480, 640);
    for (int i = 0; i < kPages; ++i) {
        auto* page = new QWidget;
        for (int row = 0; row < kRowsOfControls; ++row) {
            const int y = 6 + row * 27;
            (new QLabel(QStringLiteral("Label"), page))->setGeometry(6, y, 90, 15);
            (new QLineEdit(QStringLiteral("12.5"), page))->setGeometry(102, y, 90, 21);
            (new QCheckBox(QStringLiteral("Check"), page))->setGeometry(198, y, 75, 15);
            (new QPushButton(QStringLiteral("Go"), page))->setGeometry(279, y, 60, 21);
        }
        tabs->addTab(page, QStringLiteral("Page %1").arg(i));
    }
    screen.show();
    WaitShown(screen);
    QTabBar* bar = tabs->tabBar();
    for (auto _ : state) {
        g_qt = Switch(
            [&](int item) {
                const QPointF at = bar->tabRect(item).center();
                QMouseEvent press(QEvent::MouseButtonPress, at, bar->mapToGlobal(at), Qt::LeftButton,
                                  Qt::LeftButton, Qt::NoModifier);
                QMouseEvent release(QEvent::MouseButtonRelease, at, bar->mapToGlobal(at), Qt::LeftButton,
                                    Qt::NoButton, Qt::NoModifier);
                QApplication::sendEvent(bar, &press);
                QApplication::sendEvent(bar, &release);
            },
            [&] { screen.repaint(); }, [&] { return tabs->currentIndex(); });
    }
    state.counters["p50_us"] = g_qt.p50;
    state.counters["p99_us"] = g_qt.p99;
}

BENCHMARK(BM_LayerTabControl)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtTabWidget)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    platform::ui::EnsureApplication();
    platform::ui::AddDialogTemplates(&BenchTable);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::printf("page switch, tap to repainted, %d switches over %d pages of %d children:\n", kSwitches,
                kPages, 4 * kRowsOfControls);
    std::printf("  tab control: p50 %.0f us, p99 %.0f us\n", g_layer.p50, g_layer.p99);
    std::printf("  QTabWidget:  p50 %.0f us, p99 %.0f us\n", g_qt.p50, g_qt.p99);
    const double p50 = g_layer.p50 / g_qt.p50;
    const double p99 = g_layer.p99 / g_qt.p99;
    std::printf("tab control / QTabWidget: p50 %.2f, p99 %.2f (goal: at most %.1f)\n", p50, p99, kGoal);
    benchmark::Shutdown();
    if (g_failed) {
        std::printf("FAILED: a switch did not show its page\n");
        return 1;
    }
    // A ratio that is not a number (no switch timed) is not within the goal either.
    if (!(p50 <= kGoal && p99 <= kGoal)) {
        std::printf("FAILED: a ratio is over its goal of %.1f\n", kGoal);
        return 1;
    }
    return 0;
}
