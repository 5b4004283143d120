// The sequence editor page loading a stored sequence of 500 rows into its
// grid, and the sample-ID page saving a list of 5,000 IDs (sort, blank and
// duplicate checks, the list's transfer and request, the grid written back),
// each against the grid's bare fill of the same cells from the same thread,
// with the fake DeviceHost on loop-back. p50 and p99 of each and their ratios.
#include "bench/latency_spread.h"
#include "bench/panel_bench.h"
#include "operator_panel/editors/editor_pages.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/shell/ui_communication.h"
#include "operator_panel/test_support/fake_sequence_store.h"
#include "platform/ui/message_box.h"
#include "platform/ui/testing/pump.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kRounds = 20;
constexpr int kSequenceRows = 500;
constexpr int kSequenceColumns = 10;
constexpr int kIds = 5000;
constexpr UINT kSaveIds = 1028;

// The cells written into a grid of the page's size, one by one.
bool BareFill(CWnd& screen, int rows, int columns) {
    CGrid grid;
    if (!grid.Create(u"", WS_CHILD | WS_VISIBLE, CRect(4, 60, 470, 360), &screen, 0xE901)) {
        return false;
    }
    grid.SetColumnCount(static_cast<short>(columns));
    // Row 0 is the fixed header, so the data fill rows 1 to `rows`: 500 rows make a grid of 501.
    // The counts and the loop's counter are shorts, so `rows` must stay below 32,767.
    grid.SetRowCount(static_cast<short>(rows + 1));
    grid.SetFixedRowCount(1);
    grid.SetFixedColumnCount(1);
    for (short row = 1; row <= rows; ++row) {
        for (short column = 0; column < columns; ++column) {
            grid.SetItemTextEx(row, column, u"Effluent 00042");
        }
    }
    // Only the row count is checked, not the cells' texts.
    const bool full = grid.GetRowCount() == rows + 1;
    grid.DestroyWindow();
    return full;
}

} // namespace

int main() {
    const PanelBench bench("qxctoc-sequence-bench");
    if (!bench.Ready()) {
        return 1;
    }
    panel_testing::FakeDeviceHost device;
    panel_testing::FakeSequenceStore store(device);
    CTOCSequence sequence;
    sequence.strSeqNm = _T("Large");
    for (int row = 0; row < kSequenceRows; ++row) {
        CString id;
        id.Format(_T("Effluent %05d"), row);
        sequence.lstRows.AddTail(
            new CTOCSequenceRow(panel_testing::SequenceRow(id, row % 3 == 0 ? 2 : 0, _T("Lake"), 3)));
    }
    store.Store(sequence);
    store.SetLastLoaded(sequence.strSeqNm);
    CTOCSampleID ids;
    for (int row = 0; row < kIds; ++row) {
        auto* entry = new CTOCSampleIDRow;
        // 7919 shares no factor with 5000, so each number from 0 to 4999 comes up exactly once,
        // but out of order: rows 0, 1 and 2 get 0, 2919 and 838. The save thus has a list to sort
        // and no duplicates to stumble on. A new kIds must keep this property.
        entry->strSmplID.Format(_T("Effluent %05d"), (row * 7919) % kIds);
        entry->strDescription = _T("basin outlet");
        ids.lstRows.AddTail(entry);
    }
    store.SetSampleIds(ids);
    if (!PanelBench::Connect(device.CommandPort(), device.LifeLinePort())) {
        return 1;
    }
    SetDeviceOxidationMode(1);
    CWnd screen;
    PanelBench::MakeScreen(screen);

    bool failed = false;
    const auto Time = [&failed](const std::function<bool()>& round) {
        // The round is called before `failed` is looked at, so every round runs in full after a
        // failure too, and a later success can't clear it.
        return TimeRounds(kRounds, [&] { failed = !round() || failed; });
    };
    // Each round makes and destroys its own page, so both are in the time, as the grid's making
    // and destruction are in BareFill's.
    const Spread pageLoad = Time([&] {
        CEditorSequencePage page;
        const bool loaded = page.CreatePage(&screen) && page.GetGrid().GetRowCount() == kSequenceRows + 1;
        page.DestroyWindow();
        return loaded;
    });
    const Spread bareSequence = Time([&] { return BareFill(screen, kSequenceRows, kSequenceColumns); });
    // Made once, outside the timing, so that the rounds measure the save alone.
    CEditorSampleIDPage idPage;
    failed = !idPage.CreatePage(&screen) || failed;
    const Spread idSave = Time([&] {
        // SendMessage returns only once the page has handled the click, so the handler's work
        // falls within the round.
        idPage.SendMessage(WM_COMMAND, MAKEWPARAM(kSaveIds, BN_CLICKED),
                           reinterpret_cast<LPARAM>(idPage.GetDlgItem(kSaveIds)->GetSafeHwnd()));
        // A count still at 5,000 shows that the save dropped no ID.
        return idPage.GetSampleIDs().lstRows.GetCount() == kIds;
    });
    // One list must have reached the store for each round; the page's own count would not reveal a
    // save that sent nothing.
    failed = store.SentSampleIds().size() != kRounds || failed;
    const Spread bareIds = Time([&] { return BareFill(screen, kIds, 3); });
    idPage.DestroyWindow();
    CUICommunication::Disconnect();
    CUICommunication::StopCOMThread();
    if (failed) {
        std::fprintf(stderr, "a load or a save failed\n");
        return 1;
    }
    std::printf("sequence of %d rows loaded by the page, %d rounds:\n", kSequenceRows, kRounds);
    PrintAgainstPeer("page made with the sequence", pageLoad, "grid's bare fill of its cells", bareSequence,
                     "ms");
    std::printf("sample-ID list of %d IDs saved, %d rounds:\n", kIds, kRounds);
    PrintAgainstPeer("page's Save", idSave, "grid's bare fill of its cells", bareIds, "ms");
    return 0;
}
