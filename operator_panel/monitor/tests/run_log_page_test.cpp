// The monitor's Run Log page: the fetch throttle on the platform's clock,
// the log followed incrementally and trimmed to its newest 300 entries, a
// failed fetch that leaves the log and an empty answer that empties it,
// clearing only what the device cleared, and reading one entry whole.
#include "operator_panel/monitor/run_log_throttle.h"
#include "operator_panel/monitor/tests/monitor_page_fixture.h"
#include "platform/core/number_parse.h"
#include "platform/os/clock.h"
#include "platform/ui/render.h"
#include "platform/ui/testing/goldens.h"
#include "platform/ui/testing/input.h"
#include "shared_types/protocol/data_type.h"
#include "shared_types/records/run_log.h"

#include <QImage>

#include <memory>
#include <mutex>
#include <vector>

namespace {

using namespace monitor_testing;

constexpr int kRunLogTab = 5;
constexpr UINT kClearLog = 1021;

// The interval must be exceeded, not just reached: counted from 1000, tick 6000 is refused at
// exactly 5000 ms and 6001 passes. The refusal does not restart the count. After a fetch at 5001
// the next may come at 10002.
TEST(RunLogThrottle, FetchesNoSoonerThanFiveSecondsAfterTheFirstPacketOrTheLastFetch) {
    const struct {
        const char* name;
        DWORD first;
        std::vector<std::pair<DWORD, BOOL>> calls; // tick, may fetch (then fetched)
    } cases[] = {
        {"the first packet only starts the count", 1000, {{1000, FALSE}, {6000, FALSE}, {6001, TRUE}}},
        {"two changes 2 seconds apart", 0, {{5001, TRUE}, {7001, FALSE}, {10001, FALSE}, {10002, TRUE}}},
        {"across the tick counter's wrap", 0xFFFFF000u, {{0xFFFFF000u, FALSE}, {0x00000389u, TRUE}}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        CRunLogThrottle throttle;
        // The first call only sets the start of the count, so its result is of no interest here.
        throttle.MayFetch(test.first);
        for (const auto& [tick, expected] : test.calls) {
            EXPECT_EQ(throttle.MayFetch(tick), expected) << tick;
            // Being allowed to fetch does not restart the interval; the caller has to report the
            // fetch, as done here.
            if (expected)
                throttle.Fetched(tick);
        }
    }
}

// The device's run log: "GetLogData" answers the entries after the id asked.
class RunLogSource {
public:
    // Both ends are included. The lock is needed because the test changes the log while the
    // device's handler may be answering from it.
    void Add(int first, int last, RunLogType type = RUNLOG_INFO) {
        std::lock_guard<std::mutex> guard(m_lock);
        for (int id = first; id <= last; ++id)
            m_entries.push_back({id, type});
    }
    void Clear() {
        std::lock_guard<std::mutex> guard(m_lock);
        m_entries.clear();
    }
    // Sets the number of failures still to come and does not add to it, so Fail(0) ends a failing
    // spell at once. The entries stay as they are.
    void Fail(int count) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_failures = count;
    }
    std::optional<Reply> Answer(const CTOCRequestPacket& request) {
        std::lock_guard<std::mutex> guard(m_lock);
        // A failing answer carries no log at all, unlike the successful answer with an empty list
        // that is given when nothing is newer.
        if (m_failures > 0) {
            --m_failures;
            return Reply::Result(-1, _T("Log busy"));
        }
        // Ids above the one asked are returned: asking after 310 with 312 entries brings 311 and
        // 312, and asking after 0 brings the whole log.
        const int after = _wtoi(request.m_strArg1);
        auto header = std::make_shared<CTOCRunLogHeader>();
        for (const auto& [id, type] : m_entries) {
            if (id <= after)
                continue;
            auto* entry = new CTOCRunLogStruct;
            CString text;
            text.Format(_T("Entry %d"), id);
            // The second is id % 60 so that it stays valid for ids above 59, and the fixed date
            // keeps texts and pictures the same on every run.
            entry->CreateLog(id, type, COleDateTime(2026, 3, 4, 15, 7, id % 60), _T("admin"), text);
            header->m_listRunLog.AddTail(entry);
        }
        return WithPayloadOf(header, TOC_DT_RUN_LOG);
    }

private:
    std::mutex m_lock;
    std::vector<std::pair<int, RunLogType>> m_entries;
    int m_failures = 0;
};

class RunLogPageTest : public MonitorPageTest {
protected:
    void SetUp() override {
        MonitorPageTest::SetUp();
        // The handler is in place before the stamp changes, so a fetch caused by the stamp already
        // finds this log. The tests use stamps from 2 upwards for later changes.
        Device().On(_T("GetLogData"),
                    [this](const CTOCRequestPacket& request) { return m_log.Answer(request); });
        Device().ChangeStatus([](CTOCStatusStruct& status) { status.SetRunLogChangeCnt(1); });
    }
    // Platform time moves on by `ms` at once.
    static void Advance(DWORD ms) {
        // Sets the clock ahead instead of sleeping, so the five seconds cost the test no real
        // time.
        platform::Clock::SetTickForTesting(platform::Clock::GetTickCount() + ms);
    }
    // Waits for the next fetch after five seconds of platform time; with a
    // stamp, after the device's log changed to it (the fetch may come at
    // once when the last one was long enough ago).
    void NextFetch(PanelDriver& panel, int stamp = 0) {
        // Counted before the stamp changes, since the fetch may follow the change immediately.
        // Counted later, it could be missed and the wait below would look for one more.
        const std::size_t fetched = Device().RequestsOf(_T("GetLogData")).size();
        // Zero stands for no change, so it cannot be used as a stamp.
        if (stamp != 0)
            SetStatus(
                panel, [&](CTOCStatusStruct& status) { status.SetRunLogChangeCnt(stamp); },
                [&](const CTOCStatusStruct& status) { return status.GetRunLogChangeCnt() == stamp; });
        // One more than the interval, because the throttle still refuses when exactly the interval
        // has passed.
        Advance(CRunLogThrottle::kIntervalMs + 1);
        // A request seen by the device says nothing yet about the rows, so Settle follows before a
        // test reads the grid.
        ASSERT_TRUE(Device().WaitForRequests(_T("GetLogData"), fetched + 1));
        Settle(panel);
    }
    // Needs at least one fetch to have been made, as back() must not be called on an empty list.
    CString LastAsked() { return Device().RequestsOf(_T("GetLogData")).back().m_strArg1; }
    CMonitorRunLogDlg* Open(PanelDriver& panel, COperatorPanelDlg& main) {
        auto* page = ShowPage<CMonitorRunLogDlg>(panel, main, kRunLogTab);
        if (page != nullptr)
            Settle(panel);
        return page;
    }
    // The page open with its first fetch drawn.
    CMonitorRunLogDlg* OpenFetched(PanelDriver& panel, COperatorPanelDlg& main) {
        // Null is passed on for the test to check: a googletest ASSERT returns without a value and
        // cannot be used in a function that returns a pointer.
        CMonitorRunLogDlg* page = Open(panel, main);
        if (page != nullptr)
            NextFetch(panel);
        return page;
    }
    // Row 0 is the heading, so entries begin at row 1. Of the columns the tests read, 0 is the
    // row's number, 3 the user and 4 the text.
    std::vector<CString> Cells(PanelDriver& panel, CMonitorRunLogDlg* page, short row) {
        return RowTexts(panel, page->GetGrid(), row);
    }

    // Part of the fixture, which googletest builds anew for each test, so every test begins with
    // an empty log.
    RunLogSource m_log;
};

TEST_F(RunLogPageTest, FollowsTheLogIncrementallyAndKeepsTheNewest300) {
    m_log.Add(1, 310);
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg& main) {
        CMonitorRunLogDlg* page = Open(panel, main);
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(Device().RequestsOf(_T("GetLogData")).empty()) << "not before 5 seconds";
        NextFetch(panel);
        EXPECT_EQ(LastAsked(), CString(_T("0")));
        // The heading and 300 entries. Of the 310 sent, entries 1 to 10 are dropped, so row 1
        // holds entry 11 and row 300 entry 310, while the first column counts rows and not ids.
        ASSERT_EQ(GridRows(panel, page->GetGrid()), 301);
        EXPECT_EQ(Cells(panel, page, 1)[0], CString(_T("1")));
        EXPECT_EQ(Cells(panel, page, 1)[4], CString(_T("Entry 11")));
        EXPECT_EQ(Cells(panel, page, 300)[0], CString(_T("300")));
        EXPECT_EQ(Cells(panel, page, 300)[3], CString(_T("admin")));
        EXPECT_EQ(Cells(panel, page, 300)[4], CString(_T("Entry 310")));
        // Without a new stamp nothing is fetched; with one, only what is new.
        Advance(CRunLogThrottle::kIntervalMs + 1);
        Settle(panel);
        EXPECT_EQ(Device().RequestsOf(_T("GetLogData")).size(), 1u);
        m_log.Add(311, 312);
        // Two entries arrive and the two oldest shown, 11 and 12, go; row 1 then holds entry 13
        // but is still numbered 1.
        NextFetch(panel, 2);
        EXPECT_EQ(LastAsked(), CString(_T("310")));
        ASSERT_EQ(GridRows(panel, page->GetGrid()), 301);
        EXPECT_EQ(Cells(panel, page, 1)[4], CString(_T("Entry 13")));
        EXPECT_EQ(Cells(panel, page, 1)[0], CString(_T("1")));
        EXPECT_EQ(Cells(panel, page, 300)[4], CString(_T("Entry 312")));
    });
}

TEST_F(RunLogPageTest, AFailedFetchLeavesTheLogAndOnlyAnEmptyAnswerEmptiesIt) {
    m_log.Add(1, 3);
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg& main) {
        CMonitorRunLogDlg* page = OpenFetched(panel, main);
        ASSERT_NE(page, nullptr);
        ASSERT_EQ(GridRows(panel, page->GetGrid()), 4);
        m_log.Add(4, 4);
        // Every fetch fails until the test lets one through (on a busy host
        // the retry may come before the rows are read).
        m_log.Fail(1000);
        NextFetch(panel, 2);
        EXPECT_EQ(GridRows(panel, page->GetGrid()), 4) << "the failed fetch left the rows";
        m_log.Fail(0);
        // No new stamp is set: the failed fetch remains due, so passing time alone must bring the
        // retry.
        Advance(CRunLogThrottle::kIntervalMs + 1);
        ASSERT_TRUE(panel.WaitUntil([&] { return page->GetGrid().GetRowCount() == 5; }));
        // The failure did not move the last received id, which is why entry 4 is not lost.
        EXPECT_EQ(LastAsked(), CString(_T("3"))) << "asked again for what is new";
        // The log is cleared elsewhere: the answer is empty, the grid empties,
        // and the next fetch asks for every entry.
        m_log.Clear();
        NextFetch(panel, 3);
        // Waits on the rows and not only on the request, since the page may ask once more before
        // it takes the log as cleared.
        ASSERT_TRUE(panel.WaitUntil([&] { return page->GetGrid().GetRowCount() == 1; }));
        m_log.Add(1, 1);
        NextFetch(panel, 4);
        // The page must forget the last id when it empties. Had it kept 4, the new entry with id 1
        // would be passed over as already received.
        EXPECT_EQ(LastAsked(), CString(_T("0")));
        EXPECT_EQ(GridRows(panel, page->GetGrid()), 2);
    });
    EXPECT_TRUE(BoxTexts().empty());
}

// A packet's stamp may count entries that an earlier answer already brought
// (they were written between that packet and its fetch): nothing is new, and
// the page keeps its rows rather than taking the empty answer for a cleared
// log, which would leave it empty after a run's last entry.
TEST_F(RunLogPageTest, AStampForEntriesAlreadyShownKeepsTheRows) {
    m_log.Add(1, 3);
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg& main) {
        CMonitorRunLogDlg* page = OpenFetched(panel, main);
        ASSERT_NE(page, nullptr);
        ASSERT_EQ(GridRows(panel, page->GetGrid()), 4);
        NextFetch(panel, 3);
        // The opening fetch is the first and the stamp's fetch, with its empty answer, the second.
        // The third follows without the clock being moved again, and the rows are judged only
        // after it.
        ASSERT_TRUE(Device().WaitForRequests(_T("GetLogData"), 3));
        Settle(panel);
        EXPECT_EQ(GridRows(panel, page->GetGrid()), 4);
        EXPECT_EQ(Cells(panel, page, 3)[4], CString(_T("Entry 3")));
        m_log.Add(4, 4);
        NextFetch(panel, 4);
        EXPECT_EQ(LastAsked(), CString(_T("3"))) << "the rows still count as received";
        EXPECT_EQ(GridRows(panel, page->GetGrid()), 5);
    });
}

TEST_F(RunLogPageTest, ClearLogEmptiesThePageOnlyAfterTheDeviceCleared) {
    m_log.Add(1, 3);
    int clears = 0;
    std::mutex lock;
    // Only the first request fails. That ties the table's order to this count: the No sends
    // nothing, the second case gets the failure and the third succeeds.
    Device().On(_T("ClearLog"), [&](const CTOCRequestPacket&) -> std::optional<Reply> {
        std::lock_guard<std::mutex> guard(lock);
        return ++clears == 1 ? Reply::Result(-4, _T("Busy")) : Reply::Result(0);
    });
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg& main) {
        CMonitorRunLogDlg* page = OpenFetched(panel, main);
        ASSERT_NE(page, nullptr);
        ASSERT_EQ(GridRows(panel, page->GetGrid()), 4);
        // The expected number of requests is a running total over the cases: 0, then 1, then 2.
        const struct {
            const char* name;
            int answer;
            std::size_t clears;
            int rows;
            std::vector<CString> boxes;
        } cases[] = {
            {"answered No", IDNO, 0, 4, {_T("[N.02.0236] Are you sure you want to clear the Run Log?")}},
            {"the device fails",
             IDYES,
             1,
             4,
             {_T("[N.02.0236] Are you sure you want to clear the Run Log?"),
              _T("[E.02.0221] Failed to clear Run Log.\n\rReason(s):\n\r  Busy")}},
            {"cleared", IDYES, 2, 1, {_T("[N.02.0236] Are you sure you want to clear the Run Log?")}},
        };
        for (const auto& test : cases) {
            SCOPED_TRACE(test.name);
            AnswerQuestions(test.answer);
            platform::ui::ClearMessageBoxLog();
            panel.Click(page, kClearLog);
            // The last case shows its only box before the device is asked, so the box count alone
            // would be too early; Settle below leaves time for the rest.
            ASSERT_TRUE(
                panel.WaitUntil([&] { return platform::ui::MessageBoxLog().size() >= test.boxes.size(); }));
            Settle(panel);
            EXPECT_EQ(Device().RequestsOf(_T("ClearLog")).size(), test.clears);
            // The simulated log keeps its three entries even on success, so an empty grid after
            // the last case is the page's own doing and not the result of a fetch.
            EXPECT_EQ(GridRows(panel, page->GetGrid()), test.rows);
            EXPECT_EQ(BoxTexts(), test.boxes);
        }
        EXPECT_EQ(page->GetLastEntryId(), 0) << "the next fetch asks for every entry";
    });
}

TEST_F(RunLogPageTest, ADoubleClickShowsTheWholeEntry) {
    m_log.Add(1, 2, RUNLOG_WARNING);
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg& main) {
        CMonitorRunLogDlg* page = OpenFetched(panel, main);
        ASSERT_NE(page, nullptr);
        ASSERT_EQ(GridRows(panel, page->GetGrid()), 3);
        platform::ui::ClearMessageBoxLog();
        panel.OnGui([&] {
            CGrid& grid = page->GetGrid();
            short x = 0, y = 0, width = 0, height = 0;
            // Row 2 is the second entry, below the heading. The middle of the cell is used so that
            // neither click lands on a border.
            ASSERT_TRUE(grid.GetCellRectangle(2, 3, &x, &y, &width, &height));
            ui_testing::Input input(*grid.GetGridWindow());
            input.Click(x + width / 2, y + height / 2);
            input.DoubleClick(x + width / 2, y + height / 2);
        });
        ASSERT_TRUE(panel.WaitUntil([] { return !platform::ui::MessageBoxLog().empty(); }));
        const platform::ui::MessageBoxRecord box = platform::ui::MessageBoxLog().back();
        // The time comes from entry 2's stamp of 15:07:02 and the icon from its warning type.
        EXPECT_EQ(box.text, CString(_T("[Mar 04, 2026; 03:07:02 PM] - admin\nEntry 2\n")));
        EXPECT_EQ(box.type, static_cast<UINT>(MB_TOPMOST | MB_ICONEXCLAMATION));
    });
}

TEST_F(RunLogPageTest, LooksAsItsGoldenWithTheTypeIcons) {
    m_log.Add(1, 2, RUNLOG_INFO);
    m_log.Add(3, 3, RUNLOG_ERROR);
    m_log.Add(4, 4, RUNLOG_WARNING);
    // A type given by number, so that the picture also covers an entry that is not information,
    // error or warning.
    m_log.Add(5, 5, static_cast<RunLogType>(5));
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg& main) {
        CMonitorRunLogDlg* page = OpenFetched(panel, main);
        ASSERT_NE(page, nullptr);
        ASSERT_EQ(GridRows(panel, page->GetGrid()), 6);
        QImage picture;
        // The window is grabbed on the GUI thread, while the comparison with the stored picture
        // runs outside it.
        panel.OnGui([&] { picture = GrabWindow(main); });
        ui_testing::GoldenFolder(MONITOR_GOLDEN_DIR).ExpectPng("run_log_page.png", picture);
    });
    EXPECT_TRUE(BoxTexts().empty());
}

} // namespace
