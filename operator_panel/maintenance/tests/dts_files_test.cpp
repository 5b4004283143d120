// The Files tab of the system counters screen against the fake device: the
// checked categories copied or removed while the progress dialog follows
// the life line, each error shown once, and the oldest pending
// data-transfer file removed.
#include "operator_panel/maintenance/counters/maint_sys_counter_dlg.h"
#include "operator_panel/maintenance/tests/maint_test_support.h"
#include "platform/ui/message_box.h"

#include <mutex>
#include <vector>

namespace {

using maint_testing::Tap;
using maint_testing::TextOf;
using panel_testing::Reply;

// Drives the counters screen's Files tab by taps and reads back what the panel sent and showed.
// The fake device answers commands through handlers, while Progress changes its status record, so
// one test controls both the reply to a command and the work that follows it. Handlers store the
// received category lists in m_lists under m_lock, and the tests read them under the same lock
// after the panel session has ended. Message boxes are checked by their position in the log, so a
// test that indexes them clears the log first and counts its confirmations too.
class DtsFilesTest : public panel_testing::PanelFixture {
protected:
    // Returns null when the screen does not open, so callers assert on the result before using it.
    // The tab is selected on the GUI thread, and the page belongs to the dialog, so the pointer is
    // good only as long as the dialog is.
    CMaintDTSFilesPage* Open(panel_testing::PanelDriver& panel, COperatorPanelDlg& main) {
        auto* dialog = maint_testing::OpenScreen<CMaintSysCounterDlg>(panel, main, 1031);
        if (dialog == nullptr)
            return nullptr;
        panel.OnGui([&] { dialog->Tabs().SelectPage(6); });
        return &dialog->FilesPage();
    }
    // A category is checked by writing the text "1" into column 0 of its row, not by a tap; "0" is
    // the unchecked text that CheckText reads back.
    static void Check(panel_testing::PanelDriver& panel, CMaintDTSFilesPage* page, short row) {
        panel.OnGui([&] { page->Grid().SetItemTextEx(row, 0, _T("1")); });
    }
    static CString CheckText(panel_testing::PanelDriver& panel, CMaintDTSFilesPage* page, short row) {
        CString text;
        panel.OnGui([&] { text = page->Grid().GetItemTextEx(row, 0); });
        return text;
    }
    // The category lists the device receives with a command, answered with `result`.
    void Record(const CString& command, const std::atomic<int>& result) {
        // The handler keeps a reference to `result` and reads it at each request, so a test can
        // change the answer between two taps. The atomic must therefore outlive the panel session.
        Device().On(command, [this, &result](const CTOCRequestPacket& request) {
            const std::vector<int> values = maint_testing::ValueListOf(request);
            const std::lock_guard<std::mutex> hold(m_lock);
            m_lists.push_back(values);
            return std::optional<Reply>(Reply::Result(result));
        });
    }
    static bool OkEnabled(panel_testing::PanelDriver& panel, CDialog* dialog) {
        bool enabled = false;
        panel.OnGui([&] { enabled = dialog->GetDlgItem(IDOK)->IsWindowEnabled() != FALSE; });
        return enabled;
    }
    // Sets either the copy or the remove counters, but state and error text are shared by both
    // kinds of work. The values stay in the device's status until the next change, so the same
    // error can reach the panel in several records.
    void Progress(int total, int done, CopyRemoveCompleted state, const CString& error, bool copy) {
        Device().ChangeStatus([=](CTOCStatusStruct& status) {
            if (copy) {
                status.SetNoOfFilesToCopy(total);
                status.SetNoOfFilesCopied(done);
            } else {
                status.SetNoOfFilesToRemove(total);
                status.SetNoOfFilesRemoved(done);
            }
            status.SetCopyRemoveCompleted(state);
            status.SetCopyRemoveErrorMessage(error);
        });
    }
    std::size_t Boxes() const { return BoxTexts().size(); }

    std::mutex m_lock;
    std::vector<std::vector<int>> m_lists;
};

TEST_F(DtsFilesTest, CopiesTheCheckedCategoriesAndClosesWhenTheWorkIsDone) {
    std::atomic<int> result{0};
    Record(_T("CopySelectedFiles"), result);
    RunLoggedIn([&](panel_testing::PanelDriver& panel, COperatorPanelDlg& main) {
        CMaintDTSFilesPage* page = Open(panel, main);
        ASSERT_NE(page, nullptr);
        // With no row checked the tap must end without a request. The list count of one at the end
        // of the test confirms this again.
        maint_testing::TapAndWait(panel, page, 1294);
        EXPECT_TRUE(Device().RequestsOf(_T("CopySelectedFiles")).empty()) << "nothing checked, nothing sent";

        Check(panel, page, 1);
        Check(panel, page, 4);
        // Counted before the tap because opening the screen may have fetched already; the later
        // wait then asks for one fetch more than this.
        const std::size_t fetched = Device().RequestsOf(_T("GetCounterDataInfo")).size();
        Tap(panel, page, 1294);
        auto* progress = panel.WaitForWindow<CCopyFilesProgressDlg>();
        ASSERT_NE(progress, nullptr);
        EXPECT_FALSE(OkEnabled(panel, progress));
        Progress(3, 1, COPY_REMOVE_IN_PROGRESS, CString(), true);
        // The status reaches the dialog some time after the device changes, so the test waits for
        // the done count and only then reads the total and the button.
        ASSERT_TRUE(panel.WaitUntil([&] { return TextOf(panel, progress, 1158) == CString(_T("1")); }));
        EXPECT_EQ(TextOf(panel, progress, 1157), CString(_T("3")));
        EXPECT_FALSE(OkEnabled(panel, progress)) << "one file of three copied";
        // A done count above the total is shown as the total.
        Progress(3, 7, COPY_REMOVE_IN_PROGRESS, CString(), true);
        ASSERT_TRUE(panel.WaitUntil([&] { return TextOf(panel, progress, 1158) == CString(_T("3")); }));
        EXPECT_TRUE(OkEnabled(panel, progress));
        panel.Click(progress, IDOK);
        ASSERT_TRUE(
            panel.WaitUntil([] { return ui_testing::FindWindowOf<CCopyFilesProgressDlg>() == nullptr; }));
        // Closing the progress dialog makes the panel reset the device's progress status and fetch
        // the counters again, after which both rows are unchecked.
        ASSERT_TRUE(Device().WaitForRequests(_T("ResetCopyRemoveProgressStatus")));
        ASSERT_TRUE(Device().WaitForRequests(_T("GetCounterDataInfo"), fetched + 1));
        EXPECT_EQ(CheckText(panel, page, 1), CString(_T("0")));
        EXPECT_EQ(CheckText(panel, page, 4), CString(_T("0")));
    });
    const std::lock_guard<std::mutex> hold(m_lock);
    ASSERT_EQ(m_lists.size(), 1U);
    // The categories sent are not the row numbers: rows 1 and 4 go out as 44 and 47, which is the
    // row plus 43, in row order.
    EXPECT_EQ(m_lists[0], (std::vector<int>{44, 47}));
    EXPECT_EQ(Device().RequestsOf(_T("CopySelectedFiles"))[0].m_nPayloadType, TOC_DT_VALUE_LIST);
}

TEST_F(DtsFilesTest, ARemovalShowsEachErrorOnceAndARunningOneIsTold) {
    std::atomic<int> result{0};
    Record(_T("RemoveSelectedFiles"), result);
    RunLoggedIn([&](panel_testing::PanelDriver& panel, COperatorPanelDlg& main) {
        CMaintDTSFilesPage* page = Open(panel, main);
        ASSERT_NE(page, nullptr);
        platform::ui::ClearMessageBoxLog();
        // The first script answers No to a yes/no question and OK to other boxes, so the first tap
        // ends at the confirmation and sends no removal.
        platform::ui::SetMessageBoxScript([](const platform::ui::MessageBoxRecord& box) {
            return std::optional<int>((box.type & MB_TYPEMASK) == MB_YESNO ? IDNO : IDOK);
        });
        Check(panel, page, 2);
        Tap(panel, page, 1153);
        ASSERT_TRUE(panel.WaitUntil([&] { return Boxes() == 1; }));
        EXPECT_EQ(BoxTexts()[0], CString(_T("Are you sure you want to remove selected files?")));
        // From here each box gets its first button, which is Yes for the confirmation and lets the
        // removal start.
        platform::ui::SetMessageBoxScript([](const platform::ui::MessageBoxRecord& box) {
            return std::optional<int>(platform::ui::MessageBoxButtons(box.type).front());
        });
        Tap(panel, page, 1153);
        auto* progress = panel.WaitForWindow<CRemoveFilesProgressDlg>();
        ASSERT_NE(progress, nullptr);
        const CString first = _T("[E.01.1004] Can't remove file - a.dat");
        Progress(4, 1, COPY_REMOVE_FAILED, first, false);
        // Three boxes by now: the declined confirmation at index 0, the accepted one at 1 and the
        // device's error at 2.
        ASSERT_TRUE(panel.WaitUntil([&] { return Boxes() == 3; }));
        EXPECT_EQ(BoxTexts()[2], first);
        EXPECT_TRUE(OkEnabled(panel, progress)) << "a failure ends the work";
        // The same error comes again with a higher done count. Waiting for that count to show
        // proves the dialog has handled the record, so a repeated box would be found by the later
        // totals.
        Progress(4, 2, COPY_REMOVE_FAILED, first, false);
        ASSERT_TRUE(panel.WaitUntil([&] { return TextOf(panel, progress, 1163) == CString(_T("2")); }));
        // A text that differs, here in the file name, counts as a new error and gets its own box.
        // The trailing carriage return is made visible as <CR>.
        Progress(4, 2, COPY_REMOVE_FAILED, _T("[E.01.1004] Can't remove file - b.dat\r"), false);
        ASSERT_TRUE(panel.WaitUntil([&] { return Boxes() == 4; }));
        EXPECT_EQ(BoxTexts()[3], CString(_T("[E.01.1004] Can't remove file - b.dat<CR>")));
        panel.Click(progress, IDOK);
        ASSERT_TRUE(
            panel.WaitUntil([] { return ui_testing::FindWindowOf<CRemoveFilesProgressDlg>() == nullptr; }));
        EXPECT_EQ(Boxes(), 4U) << "the same error is shown once";

        // The device refuses a second removal while one runs, without a reason.
        result = 1;
        // The row is checked again for a new attempt. This adds a confirmation at index 4 and the
        // refusal at index 5, hence the wait for six boxes.
        Check(panel, page, 2);
        Tap(panel, page, 1153);
        ASSERT_TRUE(panel.WaitUntil([&] { return Boxes() == 6; }));
        EXPECT_EQ(BoxTexts()[5],
                  CString(_T("[E.05.0133] Unable to Remove Selected File(s).\n\rReason(s):\n\r")
                          _T("A copy or removal of files is still running.\n")));
        // A refused removal leaves the row checked, so the selection is kept for another try.
        EXPECT_EQ(CheckText(panel, page, 2), CString(_T("1")));
    });
    const std::lock_guard<std::mutex> hold(m_lock);
    // Three taps gave two lists, because the declined confirmation sent nothing. The refused
    // removal is in the count, since the handler records a list before it answers.
    ASSERT_EQ(m_lists.size(), 2U);
    EXPECT_EQ(m_lists[0], (std::vector<int>{45}));
}

TEST_F(DtsFilesTest, ResetDtsTellsWhetherAFileWasRemoved) {
    std::atomic<int> step{0};
    Device().On(_T("ResetDTSFile"), [&step](const CTOCRequestPacket&) {
        // Read once, so that the comparison and the result come from the same step. Step 0 fails
        // with -2 and a reason, step 1 answers 0 for no file removed, and step 2 answers 1 for a
        // removed file.
        const int now = step;
        return std::optional<Reply>(now == 0 ? Reply::Result(-2, _T("DTS folder missing"))
                                             : Reply::Result(now - 1));
    });
    RunLoggedIn([&](panel_testing::PanelDriver& panel, COperatorPanelDlg& main) {
        CMaintDTSFilesPage* page = Open(panel, main);
        ASSERT_NE(page, nullptr);
        const CString question = _T("Are you sure you want to remove oldest DTS file?");
        // Ordered by step, so results[i] is the text expected for the answer the device gives
        // while step is i.
        const CString results[] = {
            _T("[E.05.0133] Unable to Remove Selected File(s).\n\rReason(s):\n\rDTS folder missing\n"),
            _T("Data transfer is not running: no file was removed."),
            _T("The oldest DTS File has been removed successfully.")};
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            // The step is set before the tap, because the handler reads it when the request
            // arrives.
            step = i;
            platform::ui::ClearMessageBoxLog();
            const std::size_t fetched = Device().RequestsOf(_T("GetCounterDataInfo")).size();
            Tap(panel, page, 1310);
            // Each round shows two boxes, the question and then the outcome; the log was cleared,
            // so their indexes start at 0 again.
            ASSERT_TRUE(panel.WaitUntil([&] { return Boxes() == 2; }));
            EXPECT_EQ(BoxTexts()[0], question);
            EXPECT_EQ(BoxTexts()[1], results[i]);
            // Only an actual removal changes the counters, so only step 2 is followed by a new
            // fetch. The other two outcomes leave the request count as it was.
            if (i == 2)
                EXPECT_TRUE(Device().WaitForRequests(_T("GetCounterDataInfo"), fetched + 1));
            else
                EXPECT_EQ(Device().RequestsOf(_T("GetCounterDataInfo")).size(), fetched);
        }
    });
    EXPECT_EQ(Device().RequestsOf(_T("ResetDTSFile")).size(), 3U);
}

} // namespace
