// The sample-ID picker filling its list with 5,000 stored IDs (the record's
// rows into the list box, then the list repainted), against the same texts
// added to a plain QListWidget and repainted, in the same run. Prints the
// 50th and 99th percentiles of each and their ratios.
#include "bench/latency_spread.h"
#include "bench/offscreen_bench.h"
#include "operator_panel/editors/sequence/sample_id_list_dlg.h"
#include "platform/ui/testing/pump.h"
#include "shared_types/records/sequence.h"

#include <QApplication>
#include <QListWidget>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kIds = 5000;
constexpr int kRounds = 30;

Spread g_picker;
Spread g_qt;

const CTOCSampleID& Table() {
    static const CTOCSampleID table = [] {
        CTOCSampleID made;
        for (int index = 0; index < kIds; ++index) {
            auto* row = new CTOCSampleIDRow;
            row->strSmplID.Format(_T("Effluent %05d"), index);
            row->strDescription = _T("basin outlet");
            made.lstRows.AddTail(row);
        }
        return made;
    }();
    return table;
}

// Times each fill, from an empty list to the repainted full one, in milliseconds.

void BM_PickerFill(benchmark::State& state) {
    CWnd screen;
    screen.CreateEx(0, nullptr, u"Screen", WS_POPUP | WS_VISIBLE, CRect(0, 0, 480, 640), nullptr, 0);
    CListBox list;
    list.Create(u"LISTBOX", u"", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_NOTIFY,
                CRect(10, 10, 230, 130), &screen, 1042);
    ui_testing::PumpTurns();
    for (auto _ : state) {
        g_picker = TimeRounds(kRounds, [&] {
            CSampleIDListDlg::FillList(list, Table());
            list.Widget()->repaint();
        });
    }
    if (list.GetCount() != kIds)
        state.SkipWithError("the list is not full");
    state.counters["p50_ms"] = g_picker.p50;
}

void BM_QListWidget(benchmark::State& state) {
    QWidget screen;
    screen.setGeometry(0, 0, 480, 640);
    auto* list = new QListWidget(&screen);
    list->setGeometry(10, 10, 220, 120);
    screen.show();
    ui_testing::PumpUntil([&] { return screen.windowHandle()->isExposed(); });
    for (auto _ : state) {
        g_qt = TimeRounds(kRounds, [&] {
            list->clear();
            for (POSITION at = Table().lstRows.GetHeadPosition(); at != nullptr;) {
                const CString& id = Table().lstRows.GetNext(at)->strSmplID;
                list->addItem(QString::fromUtf16(id.GetString(), id.GetLength()));
            }
            list->repaint();
        });
    }
    state.counters["p50_ms"] = g_qt.p50;
}

BENCHMARK(BM_PickerFill)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QListWidget)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunOffscreenBenchmarks(argc, argv, [] {
        std::printf("sample-ID list filled with %d IDs and repainted, %d rounds:\n", kIds, kRounds);
        PrintAgainstPeer("picker's list box", g_picker, "plain QListWidget", g_qt, "ms");
    });
}
