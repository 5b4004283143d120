// The system counters screen against the fake device: the rows of each
// oxidation mode, counts as unsigned numbers, resets of the checked
// counters, printing, and the Files tab's copy, removal and oldest-file
// removal with the progress the life line brings.
#include "operator_panel/maintenance/counters/maint_sys_counter_dlg.h"
#include "operator_panel/maintenance/tests/maint_test_support.h"
#include "operator_panel/test_support/modal_run.h"
#include "platform/ui/message_box.h"
#include "shared_types/records/maintenance.h"

#include <mutex>
#include <vector>

namespace {

using maint_testing::Tap;
using maint_testing::TextOf;
using panel_testing::Reply;

// Builds the device's answer from pairs of counter id and value. An id left out keeps the record's
// own starting value, which the screen shows as 0.
Reply Counts(const std::vector<std::pair<int, DWORD>>& values) {
    auto record = std::make_shared<CTOCCounterData>();
    for (const auto& [id, value] : values)
        record->SetCounterVal(static_cast<TOCCounterTypes>(id), value);
    Reply reply;
    reply.payload = record;
    reply.payloadType = TOC_DT_COUNTER_DATA;
    return reply;
}

// A grid row as the tests see it: columns 1, 2 and 3. Column 0, the check mark, is read separately
// through CheckText.
struct Row {
    CString text;
    CString count;
    int id;
};

// Reads and marks the grids of the counters screen on the GUI thread, and keeps the id lists of
// the reset requests for comparison.
class CountersTest : public panel_testing::PanelFixture {
protected:
    CMaintSysCounterDlg* Open(panel_testing::PanelDriver& panel, COperatorPanelDlg& main) {
        return maint_testing::OpenScreen<CMaintSysCounterDlg>(panel, main, 1031);
    }
    static std::vector<Row> Rows(panel_testing::PanelDriver& panel, CMaintCounterResetPage& page) {
        std::vector<Row> rows;
        panel.OnGui([&] {
            CGrid& grid = page.Grid();
            // Row 0 is the header, so grid row n ends up at index n - 1 of the result.
            for (short row = 1; row < grid.GetRowCount(); ++row)
                rows.push_back(
                    {grid.GetItemTextEx(row, 1), grid.GetItemTextEx(row, 2), grid.GetItemIntEx(row, 3)});
        });
        return rows;
    }
    static std::vector<int> Ids(const std::vector<Row>& rows) {
        std::vector<int> ids;
        for (const Row& row : rows)
            ids.push_back(row.id);
        return ids;
    }
    // Marks a counter by writing "1" into its check column; "0" is unmarked. The row is the grid's
    // own number, with the header as 0.
    static void Check(panel_testing::PanelDriver& panel, CMaintCounterResetPage& page, short row) {
        panel.OnGui([&] { page.Grid().SetItemTextEx(row, 0, _T("1")); });
    }
    static CString CheckText(panel_testing::PanelDriver& panel, CMaintCounterResetPage& page, short row) {
        CString text;
        panel.OnGui([&] { text = page.Grid().GetItemTextEx(row, 0); });
        return text;
    }
    std::vector<std::vector<int>> Lists() {
        const std::lock_guard<std::mutex> hold(m_lock);
        return m_lists;
    }
    // Guards the two lists below, which the device's handler fills while the test body reads them.
    std::mutex m_lock;
    std::vector<std::vector<int>> m_lists;
    // The payload type of each reset request, at the same index as its ids in m_lists.
    std::vector<int> m_types;
};

// What one oxidation mode must show: the ids on the samples tab in order, and the number of rows
// on the files tab and on the counter tabs together.
struct ModeCase {
    int mode;
    std::vector<int> samples; // tab 1
    std::size_t files;        // tab 6
    std::size_t counters;     // tabs 0 to 5
};

// The screen run on its own: the solids mode ends at the login.
class CountersModeTest : public CountersTest, public ::testing::WithParamInterface<ModeCase> {
protected:
    void SetUp() override {
        CountersTest::SetUp();
        ConnectLink();
    }
    // Undoes SetUp in reverse: the link goes down while the base fixture is still there.
    void TearDown() override {
        DisconnectLink();
        CountersTest::TearDown();
    }
};

TEST_P(CountersModeTest, ListsTheRowsOfTheModeWithUnsignedCounts) {
    const ModeCase& c = GetParam();
    // Set before the screen is built, because the mode decides which rows it lists.
    SetDeviceOxidationMode(c.mode);
    // 4294967295 is the largest 32-bit count and would appear as -1 if it were read as signed. Ids
    // 11, 27 and 43 get counts although no counter tab may list them, so a row for one of them
    // can't go unnoticed. Id 45 belongs to the files tab.
    Device().Answer(_T("GetCounterDataInfo"),
                    Counts({{8, 4294967295U}, {9, 17}, {11, 5}, {27, 6}, {43, 7}, {45, 3}}));
    CMaintSysCounterDlg screen;
    panel_testing::RunModal<CMaintSysCounterDlg>(
        screen, [&](panel_testing::PanelDriver& panel, CMaintSysCounterDlg& shown) {
            CMaintSysCounterDlg* dialog = &shown;
            const std::vector<Row> samples = Rows(panel, dialog->CounterPage(1));
            EXPECT_EQ(Ids(samples), c.samples);
            // Mode 3 has no sample rows, so the first row may be read only after this check.
            if (!samples.empty()) {
                EXPECT_EQ(samples[0].text, CString(_T("TIC Samples")));
                EXPECT_EQ(samples[0].count, CString(_T("4294967295")));
                EXPECT_EQ(samples[1].count, CString(_T("17")));
                // Id 10 wasn't in the device's answer and so counts as 0, not as unknown.
                EXPECT_EQ(samples[2].count, CString(_T("0")));
            }
            std::vector<int> all;
            for (int tab = 0; tab < CMaintSysCounterDlg::kCounterPages; ++tab)
                for (const int id : Ids(Rows(panel, dialog->CounterPage(tab))))
                    all.push_back(id);
            // Looks at the rows of all the counter tabs together: the three ids left out must not
            // turn up on any of them, nor may ids from 44 up.
            for (const int id : all)
                EXPECT_TRUE(id != 11 && id != 27 && id != 43 && id < 44) << id;
            EXPECT_EQ(all.size(), c.counters);
            const std::vector<Row> files = Rows(panel, dialog->FilesPage());
            // An ASSERT, since the rows are indexed up to 3 below.
            ASSERT_EQ(files.size(), c.files);
            if (!files.empty()) {
                EXPECT_EQ(files[1].text, CString(_T("DTS Buffer Files Pending (Wet)")));
                EXPECT_EQ(files[1].count, CString(_T("3")));
                EXPECT_EQ(files[3].text, CString(_T("CO2 Peak Log Size in Kb ")));
            }
            CString header;
            panel.OnGui([&] { header = dialog->CounterPage(0).Grid().GetItemTextEx(0, 1); });
            EXPECT_EQ(header, CString(_T("Event\\Action")));
            // Ends the modal screen from within, so that the run can return.
            panel.OnGui([&] { shown.EndDialog(IDCANCEL); });
        });
}

// Mode 2 adds one sample counter, id 12, to those of mode 1, which accounts for 41 rows against
// 40. Mode 3 lists nothing on either kind of tab.
INSTANTIATE_TEST_SUITE_P(Modes, CountersModeTest,
                         ::testing::Values(ModeCase{1, {8, 9, 10}, 9, 40}, ModeCase{2, {8, 9, 10, 12}, 9, 41},
                                           ModeCase{3, {}, 0, 0}));

TEST_F(CountersTest, ResetsTheCheckedCountersAndFetchesTheCountsAgain) {
    // The test switches the counts itself; the fake device doesn't work them out from the ids it
    // is sent. What was sent is compared separately at the end.
    std::atomic<bool> reset{false};
    Device().On(_T("GetCounterDataInfo"), [&reset](const CTOCRequestPacket&) {
        return std::optional<Reply>(reset ? Counts({{0, 0}, {1, 3}, {2, 0}})
                                          : Counts({{0, 12}, {1, 3}, {2, 4}}));
    });
    std::atomic<bool> refuse{false};
    Device().On(_T("ResetCountersValue"), [&](const CTOCRequestPacket& request) -> std::optional<Reply> {
        const std::vector<int> values = maint_testing::ValueListOf(request);
        const std::lock_guard<std::mutex> hold(m_lock);
        // Recorded before the answer is chosen, so a refused request is in the list too. That is
        // why two lists are expected at the end.
        m_lists.push_back(values);
        m_types.push_back(static_cast<int>(request.m_nPayloadType));
        return refuse ? Reply::Result(-1, _T("Counter file locked")) : Reply::Result(0);
    });
    RunLoggedIn([&](panel_testing::PanelDriver& panel, COperatorPanelDlg& main) {
        CMaintSysCounterDlg* dialog = Open(panel, main);
        ASSERT_NE(dialog, nullptr);
        CMaintCounterResetPage& page = dialog->CounterPage(0);
        platform::ui::ClearMessageBoxLog();
        maint_testing::TapAndWait(panel, &page, 1293);
        EXPECT_TRUE(Lists().empty()) << "nothing checked, nothing sent";
        EXPECT_TRUE(BoxTexts().empty());

        Check(panel, page, 1);
        // Grid rows 1 and 3 are counters 0 and 2. The one between them stays unmarked and must
        // keep its count of 3.
        Check(panel, page, 3);
        refuse = true;
        Tap(panel, &page, 1293);
        ASSERT_TRUE(panel.WaitUntil([&] { return !BoxTexts().empty(); }));
        EXPECT_EQ(BoxTexts()[0],
                  CString(_T("[E.02.0224] Unable to reset System Counter(s).\n\rReason(s):\n\r")
                          _T("Counter file locked")));
        // Since the marks are still there, the second tap below sends the same two counters
        // without marking them again.
        EXPECT_EQ(CheckText(panel, page, 1), CString(_T("1"))) << "the marks stay after a failure";

        refuse = false;
        // Taken before the tap, so that the wait is for the fetch that follows the reset and not
        // for the one made on opening.
        const std::size_t fetched = Device().RequestsOf(_T("GetCounterDataInfo")).size();
        reset = true;
        Tap(panel, &page, 1293);
        ASSERT_TRUE(Device().WaitForRequests(_T("GetCounterDataInfo"), fetched + 1));
        // The request arriving doesn't mean the grid has been redrawn, so the new count is waited
        // for before the marks are checked.
        ASSERT_TRUE(panel.WaitUntil([&] { return Rows(panel, page)[0].count == CString(_T("0")); }));
        EXPECT_EQ(CheckText(panel, page, 1), CString(_T("0")));
        EXPECT_EQ(CheckText(panel, page, 3), CString(_T("0")));
        EXPECT_EQ(Rows(panel, page)[1].count, CString(_T("3")));
        CString header;
        panel.OnGui([&] { header = page.Grid().GetItemTextEx(0, 2); });
        EXPECT_EQ(header, CString(_T("Count")));
    });
    const std::lock_guard<std::mutex> hold(m_lock);
    ASSERT_EQ(m_lists.size(), 2U);
    // The second list is the accepted one; it names counters by id, not by grid row.
    EXPECT_EQ(m_lists[1], (std::vector<int>{0, 2}));
    EXPECT_EQ(m_types[1], 53);
}

TEST_F(CountersTest, AFailedFetchStillOpensAndPrintingSaysWhyItFailed) {
    // The error text is empty, so the message gives the general E.02.0007 text as its reason.
    Device().Answer(_T("GetCounterDataInfo"), Reply::Result(-3, CString()));
    Device().Answer(_T("PerformContextPrinting"), Reply::Result(-1, _T("Printer offline")));
    RunLoggedIn([&](panel_testing::PanelDriver& panel, COperatorPanelDlg& main) {
        // Cleared before the screen opens, because the failed fetch is reported during opening.
        platform::ui::ClearMessageBoxLog();
        CMaintSysCounterDlg* dialog = Open(panel, main);
        ASSERT_NE(dialog, nullptr);
        ASSERT_FALSE(BoxTexts().empty());
        EXPECT_EQ(BoxTexts()[0],
                  CString(_T("[E.02.0008] Unable to retrieve System Counters.\nReason(s):\n\r[E.02.0007] An ")
                          _T("unexpected error has occured.\nThe system will not be able to process the ")
                          _T("operation requested.")));
        // Counts that could not be fetched are shown as "-", so they can't be taken for real
        // zeros.
        for (const Row& row : Rows(panel, dialog->CounterPage(2)))
            EXPECT_EQ(row.count, CString(_T("-")));
        platform::ui::ClearMessageBoxLog();
        Tap(panel, dialog, 1185);
        ASSERT_TRUE(panel.WaitUntil([&] { return !BoxTexts().empty(); }));
        EXPECT_EQ(BoxTexts()[0],
                  CString(_T("[E.02.0320] Unable to print.\r\nReason(s):\n\rPrinter offline")));
    });
    const auto prints = Device().RequestsOf(_T("PerformContextPrinting"));
    ASSERT_EQ(prints.size(), 1U);
    // The print request names what to print in its first argument; the second and fifth stay
    // empty.
    EXPECT_EQ(prints[0].m_strArg1 + _T("|") + prints[0].m_strArg2 + _T("|") + prints[0].m_strArg5,
              CString(_T("52||")));
}

} // namespace
