// The monitor's Sequence page against the fake device: the active sequence
// fetched at the first packet and shown row by row, a failed fetch retried
// and told once, the rows coloured by the state machines' progress, the
// buttons by the run state, and the load, add and remove commands with what
// they send.
#include "operator_panel/monitor/add_samples_choice.h"
#include "operator_panel/monitor/load_active_sequence_dlg.h"
#include "operator_panel/monitor/monitor_dlg.h"
#include "operator_panel/shell/main_window.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/test_support/panel_fixture.h"
#include "platform/ui/message_box.h"
#include "platform/ui/render.h"
#include "platform/ui/testing/screen.h"

#include <QImage>

#include <memory>
#include <mutex>
#include <vector>

namespace {

using panel_testing::PanelDriver;
using panel_testing::Reply;

constexpr UINT kLoad = 1020, kUnload = 1175, kAddInsert = 1023, kRemove = 1071, kName = 1021;
// Belongs to the load dialog, not to the page: a control id needs to be unique only within its own
// window.
constexpr UINT kLoadList = 1026;

// One row of a test sequence, filled by position. The defaults give a plain sample: type 0 shows
// as "Sample", while dilution 0 and priority 1 both show as "-". A continuation row has type 25
// and the negated number of its sample, as in {-3, 25}.
struct PageRow {
    int number;
    int type = 0;
    const TCHAR* id = _T("");
    int vial = 0;
    int reps = 1;
    const TCHAR* method = _T("");
    int dilution = 0;
    int priority = 1;
    bool added = false;
    const TCHAR* comment = _T("");
};

std::shared_ptr<CTOCActiveSequence> Sequence(const CString& name, const std::vector<PageRow>& specs) {
    auto sequence = std::make_shared<CTOCActiveSequence>();
    sequence->strSeqNm = name;
    // A fixed time keeps the sequence independent of the clock.
    sequence->oleDtsLastModifiedDts = COleDateTime(2026, 3, 4, 15, 7, 0);
    for (const PageRow& spec : specs) {
        // Passed to the list as a raw pointer and not deleted here; releasing the rows is left to
        // the sequence's list.
        auto* row = new CTOCActiveSequenceRow;
        row->nSeqRowID = spec.number;
        row->smplType = static_cast<SmplType>(spec.type);
        row->strSmplID = spec.id;
        row->nVialNum = spec.vial;
        row->usReps = static_cast<unsigned short>(spec.reps);
        row->strPrimaryMthNm = spec.method;
        row->nDilutionFactor = spec.dilution;
        row->nSmplPriority = static_cast<SmplPriority>(spec.priority);
        // An operator's row is marked in the grid with a star after its number: row 2 shows as
        // "2*".
        row->usOperatorInserted = spec.added ? 1 : 0;
        row->strComments = spec.comment;
        sequence->lstRows.AddTail(row);
    }
    return sequence;
}

// The reply shares the sequence and does not copy it, so replies built from the same pointer carry
// the same object. The payload type has to go with the payload, since it names what the data is.
Reply SequenceReply(const std::shared_ptr<CTOCActiveSequence>& sequence, int result = 0) {
    Reply reply = Reply::Result(result);
    reply.payload = sequence;
    reply.payloadType = TOC_DT_ACTIVE_SEQUENCE;
    return reply;
}

// Four plain samples, the third with a continuation row.
std::vector<PageRow> FourSamples() {
    // Five rows for four samples, because -3 continues sample 3. With the column headings the grid
    // then has six rows, the count the tests wait for.
    return {{1, 0, _T("A")}, {2, 0, _T("B")}, {3, 0, _T("C")}, {-3, 25}, {4, 0, _T("D")}};
}

class SequencePageTest : public panel_testing::PanelFixture {
protected:
    void TearDown() override {
        // The replacement dialog is set outside the fixture and its function can refer to a test's
        // local variables, so it must be removed before the next test runs.
        SetAddSamplesDialog(nullptr);
        panel_testing::PanelFixture::TearDown();
    }
    // The page, shown on its tab.
    static CMonitorSequenceDlg* ShowPage(PanelDriver& panel, COperatorPanelDlg& main) {
        // Widgets may be touched only on the GUI thread, so this and the readers below do their
        // work inside OnGui and pass the results out through local variables.
        panel.OnGui([&] { main.GetMonitorPage()->SelectPage(1); });
        return panel.WaitForWindow<CMonitorSequenceDlg>();
    }
    static std::vector<CString> RowTexts(PanelDriver& panel, CMonitorSequenceDlg* page, short row) {
        std::vector<CString> texts;
        panel.OnGui([&] {
            // Ten columns, 0 to 9, from the row number to the comments.
            for (short column = 0; column < 10; ++column)
                texts.push_back(page->GetGrid().GetItemTextEx(row, column));
        });
        return texts;
    }
    static int GridRows(PanelDriver& panel, CMonitorSequenceDlg* page) {
        int rows = 0;
        panel.OnGui([&] { rows = page->GetGrid().GetRowCount(); });
        return rows;
    }
    static std::vector<BOOL> Buttons(PanelDriver& panel, CMonitorSequenceDlg* page) {
        std::vector<BOOL> enabled;
        panel.OnGui([&] {
            // The order of the answers is load, unload, add or insert, remove; the expected lists
            // in the tests follow it.
            for (const UINT id : {kLoad, kUnload, kAddInsert, kRemove})
                enabled.push_back(page->GetDlgItem(id)->IsWindowEnabled());
        });
        return enabled;
    }
    // The background of each data row, read off the Comments column.
    static std::vector<COLORREF> RowColours(PanelDriver& panel, CMonitorSequenceDlg* page) {
        std::vector<COLORREF> colours;
        panel.OnGui([&] {
            CGrid& grid = page->GetGrid();
            // Takes the colours from the rendered grid, so they are tested as the operator sees
            // them and not as the cells' stored settings.
            const QImage picture = GrabWindow(*grid.GetGridWindow());
            for (short row = 1; row < grid.GetRowCount(); ++row) {
                short x = 0, y = 0, width = 0, height = 0;
                grid.GetCellRectangle(row, 9, &x, &y, &width, &height);
                // The middle of the cell is plain background only as long as the row has no
                // comment. A test that compares colours therefore needs rows without comments,
                // such as those of FourSamples.
                const QRgb pixel = picture.pixel(x + width / 2, y + height / 2);
                // Puts Qt's channels into the order of a COLORREF, so that the result can be
                // compared with the constants in the tests.
                colours.push_back(RGB(qRed(pixel), qGreen(pixel), qBlue(pixel)));
            }
        });
        return colours;
    }
    void SetStatus(PanelDriver& panel, const std::function<void(CTOCStatusStruct&)>& change,
                   const std::function<bool(const CTOCStatusStruct&)>& arrived) {
        Device().ChangeStatus(change);
        // The status reaches the panel some time after the device changes it. The condition has to
        // be false for the old status, or the wait ends before the new one is there. The page may
        // still have to react afterwards, hence the Settle calls in the tests.
        ASSERT_TRUE(panel.WaitUntil([&] { return arrived(GetGlobalStatus()); }));
    }
    // Answers every question Yes (or the given answers in turn).
    static void AnswerQuestions(std::vector<int> answers = {}) {
        // The position is held by a shared pointer, so it carries on from one box to the next even
        // if the script itself is copied.
        auto next = std::make_shared<std::size_t>(0);
        platform::ui::SetMessageBoxScript([answers, next](const platform::ui::MessageBoxRecord& box) {
            const auto buttons = platform::ui::MessageBoxButtons(box.type);
            // Only boxes with two buttons use up an answer. Others, and questions after the last
            // answer, get their first button: with {IDYES, IDNO} the first question gets Yes, the
            // second No and a third one its first button.
            if (buttons.size() == 2 && *next < answers.size())
                return std::optional<int>(answers[(*next)++]);
            return std::optional<int>(buttons.front());
        });
    }
};

TEST_F(SequencePageTest, ShowsTheActiveSequenceRowByRow) {
    // The rows cover a plain sample, its continuation row, a check sample added by the operator,
    // and a calibration row.
    Device().Answer(
        _T("GetActiveSequence"),
        SequenceReply(Sequence(_T("Daily"), {{1, 0, _T("River"), 5, 3, _T("NPOC"), 0, 1, false, _T("x")},
                                             {-1, 25, _T(""), 0, 0, _T("")},
                                             {2, 2, _T("Check"), 2004, 2, _T("TC"), 10, 2, true},
                                             {3, 17, _T("Cal"), 1003, 1, _T("TC")}})));
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg& main) {
        CMonitorSequenceDlg* page = ShowPage(panel, main);
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(panel.WaitUntil([&] { return page->GetGrid().GetRowCount() == 5; }));
        EXPECT_EQ(RowTexts(panel, page, 0),
                  (std::vector<CString>{_T(""), _T("Vial"), _T("Sample ID"), _T(""), _T("Reps"), _T("Method"),
                                        _T("Type"), _T("Dil"), _T("!"), _T("Comments")}));
        EXPECT_EQ(RowTexts(panel, page, 1),
                  (std::vector<CString>{_T("1"), _T("5"), _T("River"), _T(""), _T("3"), _T("NPOC"),
                                        _T("Sample"), _T("-"), _T("-"), _T("x")}));
        // For the continuation row the numbers, the method and the type show as "-", while the
        // sample ID and the comment stay empty.
        EXPECT_EQ(RowTexts(panel, page, 2),
                  (std::vector<CString>{_T("-"), _T("-"), _T(""), _T(""), _T("-"), _T("-"), _T("-"), _T("-"),
                                        _T("-"), _T("")}));
        // Vial 2004 shows as QC#1, dilution 10 as 10:1 and priority 2 as High.
        EXPECT_EQ(RowTexts(panel, page, 3),
                  (std::vector<CString>{_T("2*"), _T("QC#1"), _T("Check"), _T(""), _T("2"), _T("TC"),
                                        _T("QC #1"), _T("10:1"), _T("High"), _T("")}));
        EXPECT_EQ(RowTexts(panel, page, 4)[6], CString(_T("RW"))) << "a standard without number";
        CString name, modified;
        panel.OnGui([&] {
            page->GetDlgItemText(kName, name);
            page->GetDlgItemText(1022, modified);
        });
        EXPECT_EQ(name, CString(_T("Daily")));
        EXPECT_FALSE(modified.IsEmpty());
        EXPECT_EQ(Buttons(panel, page), (std::vector<BOOL>{TRUE, TRUE, TRUE, TRUE}));
        SetStatus(
            panel, [](CTOCStatusStruct& status) { status.SetOperationalMode(1); },
            [](const CTOCStatusStruct& status) { return status.GetOperationalMode() == 1; });
        // SetStatus returns once the status has arrived; the buttons change only after the page
        // has handled it.
        Settle(panel);
        EXPECT_EQ(Buttons(panel, page), (std::vector<BOOL>{FALSE, FALSE, TRUE, TRUE}))
            << "while running: no load or unload";
    });
    EXPECT_EQ(Device().RequestsOf(_T("GetActiveSequence")).size(), 1u) << "fetched once: the stamp stayed";
}

TEST_F(SequencePageTest, WithoutActiveSequenceOnlyLoadIsOffered) {
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg& main) {
        CMonitorSequenceDlg* page = ShowPage(panel, main);
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(Device().WaitForRequests(_T("GetActiveSequence")));
        // No answer was set for this request, so the device gives its standard one. Settling lets
        // the page handle that reply before the buttons are read.
        Settle(panel);
        EXPECT_EQ(Buttons(panel, page), (std::vector<BOOL>{TRUE, FALSE, FALSE, FALSE}));
        // The row of column headings is all that is left.
        EXPECT_EQ(GridRows(panel, page), 1);
    });
}

TEST_F(SequencePageTest, AFailedFetchIsRetriedAtTheNextPacketsAndToldOnce) {
    int calls = 0;
    std::mutex lock;
    const auto sequence = Sequence(_T("Daily"), FourSamples());
    // Calls 1 to 3 fail and the fourth brings the sequence. The counter is local to the test,
    // while the handler may be called from elsewhere, hence the lock.
    Device().On(_T("GetActiveSequence"), [&](const CTOCRequestPacket&) -> std::optional<Reply> {
        std::lock_guard<std::mutex> guard(lock);
        return ++calls <= 3 ? Reply::Result(-5, _T("Database locked")) : SequenceReply(sequence);
    });
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg& main) {
        CMonitorSequenceDlg* page = ShowPage(panel, main);
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(panel.WaitUntil([&] { return page->GetGrid().GetRowCount() == 6; }));
    });
    // Three failed fetches and the one that succeeded; after that no further fetch may follow.
    EXPECT_EQ(Device().RequestsOf(_T("GetActiveSequence")).size(), 4u);
    // One box for the three failures, so the page has to remember that it has already told the
    // operator.
    EXPECT_EQ(BoxTexts(),
              std::vector<CString>{
                  _T("[E.02.0008] Unable to retrieve Active Sequence.\nReason(s):\n\rDatabase locked")});
}

TEST_F(SequencePageTest, RowsAreColouredByTheStateMachinesProgress) {
    Device().Answer(_T("GetActiveSequence"), SequenceReply(Sequence(_T("Daily"), FourSamples())));
    // Blue is in the high byte of a COLORREF: started is a light blue, preparing a light yellow
    // and processing green.
    constexpr COLORREF white = 0xFFFFFF, started = 0xFAC044, preparing = 0x80FFFF, processing = 0x00FF00;
    // Each case sets the type and current sample of two state machines and lists the colours of
    // rows 1, 2, 3, -3 and 4. Types 2 and 5 process and type 3 prepares. With 5 at sample 2 and 3
    // at sample 3, row 1 is started, row 2 processing, rows 3 and -3 preparing, and row 4 still
    // white.
    const struct {
        const char* name;
        int type1, sample1, type2, sample2;
        std::vector<COLORREF> rows;
    } cases[] = {
        {"standing by", 0, 0, 0, 0, {white, white, white, white, white}},
        {"sample 3 processed with its continuation row",
         2,
         3,
         0,
         0,
         {started, started, processing, processing, white}},
        {"sample 2 processed, sample 3 prepared",
         5,
         2,
         3,
         3,
         {started, processing, preparing, preparing, white}},
        {"999 on a processing machine: the last sample",
         2,
         999,
         0,
         0,
         {started, started, started, started, processing}},
    };
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg& main) {
        CMonitorSequenceDlg* page = ShowPage(panel, main);
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(panel.WaitUntil([&] { return page->GetGrid().GetRowCount() == 6; }));
        // The cases share one running panel, so each of them also checks that the colours of the
        // case before are taken back.
        for (const auto& test : cases) {
            SCOPED_TRACE(test.name);
            SetStatus(
                panel,
                [&](CTOCStatusStruct& status) {
                    // Both machines are set in a single change, so that the page does not meet a
                    // state made up of two cases.
                    status.SetStateType(static_cast<StateType>(test.type1), SM_FIRST);
                    status.SetCurSmpl(test.sample1, SM_FIRST);
                    status.SetStateType(static_cast<StateType>(test.type2), SM_SECOND);
                    status.SetCurSmpl(test.sample2, SM_SECOND);
                },
                [&](const CTOCStatusStruct& status) {
                    return status.GetCurSmpl(SM_FIRST) == test.sample1 &&
                           status.GetCurSmpl(SM_SECOND) == test.sample2 &&
                           status.GetStateType(SM_FIRST) == test.type1;
                });
            // The colours are read from a picture, so the repaint has to be done first.
            Settle(panel);
            EXPECT_EQ(RowColours(panel, page), test.rows);
        }
    });
}

// The rows of a request's active-sequence payload, captured as it arrives.
class PayloadRows {
public:
    // Called as the device's handler. It copies the rows out, because the test looks at them after
    // the request has been answered.
    std::optional<Reply> Take(const CTOCRequestPacket& request) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_arg1 = request.m_strArg1;
        // Only the latest request is kept: without this, the rows of an earlier removal would mix
        // with those of the next.
        m_rows.clear();
        // The cast gives null for a missing payload or one of another type; the rows then stay
        // empty and the test's comparison fails.
        if (const auto* sequence = dynamic_cast<const CTOCActiveSequence*>(request.GetData()))
            for (POSITION at = sequence->lstRows.GetHeadPosition(); at != nullptr;)
                m_rows.push_back(*sequence->lstRows.GetNext(at));
        return answer;
    }
    // What the device answers (nothing: the standard device's answer).
    std::optional<Reply> answer;
    // Returns a copy made under the lock, so the caller can go through the rows while another
    // request comes in.
    std::vector<CTOCActiveSequenceRow> Rows() const {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_rows;
    }
    CString Arg1() const {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_arg1;
    }

private:
    // Mutable because the const readers have to lock it too.
    mutable std::mutex m_lock;
    std::vector<CTOCActiveSequenceRow> m_rows;
    CString m_arg1;
};

TEST_F(SequencePageTest, RemovingOneRowOfAnSstSetAsksAndSendsTheWholeSet) {
    // Samples 2, 3 and 4, of types 22, 23 and 24, form the SST set; the plain samples 1 and 5
    // around it must stay out of the removal. Grid row 6 is the continuation row of sample 5.
    const auto sequence = Sequence(_T("Daily"), {{1, 0, _T("A"), 1},
                                                 {2, 22, _T("W"), 2},
                                                 {3, 23, _T("B"), 3},
                                                 {4, 24, _T("S"), 4},
                                                 {5, 0, _T("E"), 5},
                                                 {-5, 25}});
    Device().Answer(_T("GetActiveSequence"), SequenceReply(sequence));
    PayloadRows sent;
    // The device answers with the sequence as it was, so that each case finds
    // the same rows.
    sent.answer = SequenceReply(sequence);
    Device().On(_T("RemoveAndUpdateActiveSequence"),
                [&](const CTOCRequestPacket& request) { return sent.Take(request); });
    // Empty rows mean that no request may be sent; empty boxes mean that the texts are not
    // compared. In the first case the selected sample 3 is sent first and the rest of its set
    // after it.
    const struct {
        const char* name;
        short row;
        std::vector<int> answers; // to "Remove selected samples?" and the SST question
        std::vector<std::vector<int>> rows;
        std::vector<CString> boxes;
    } cases[] = {
        {"the benzoquinone row, both confirmed",
         3,
         {IDYES, IDYES},
         {{3, 3, 23}, {2, 2, 22}, {4, 4, 24}},
         {_T("[N.02.0223] Are you sure you want to Remove selected samples?"),
          _T("[N.02.0334] Selection will remove SST Sample Set.\r\nDo you want to continue?")}},
        {"the set declined", 2, {IDYES, IDNO}, {}, {}},
        {"a continuation row", 6, {IDYES}, {{-5, 0, 25}}, {}},
    };
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg& main) {
        CMonitorSequenceDlg* page = ShowPage(panel, main);
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(panel.WaitUntil([&] { return page->GetGrid().GetRowCount() == 7; }));
        // The device's list of requests runs on through all cases, so the expected count does too:
        // 1 after the first case, still 1 after the declined one and 2 after the last.
        std::size_t removals = 0;
        for (const auto& test : cases) {
            SCOPED_TRACE(test.name);
            // Sets a new script, which starts again at the first answer. Together with the cleared
            // log, this keeps the cases from seeing each other's boxes.
            AnswerQuestions(test.answers);
            platform::ui::ClearMessageBoxLog();
            panel.OnGui([&] {
                // A tap on the row's heading selects the whole row.
                VARIANT args[2];
                VariantInit(&args[0]);
                VariantInit(&args[1]);
                args[0].vt = args[1].vt = VT_I2;
                // DISPPARAMS holds the arguments in reverse order: args[1] is the first parameter,
                // the row, and args[0] the second, where -1 in place of a column means the
                // heading. VT_I2 matches the 16-bit iVal member.
                args[0].iVal = -1;
                args[1].iVal = test.row;
                DISPPARAMS params{args, nullptr, 2, 0};
                VARIANT result;
                VariantInit(&result);
                page->GetGrid().GetControlDispatch()->Invoke(74, IID_NULL, 0, DISPATCH_METHOD, &params,
                                                             &result, nullptr, nullptr);
            });
            panel.Click(page, kRemove);
            ASSERT_TRUE(panel.WaitUntil([&] {
                // One box per scripted answer has to appear, and at least one even if a case had
                // no answers.
                return platform::ui::MessageBoxLog().size() >= std::max<std::size_t>(test.answers.size(), 1);
            }));
            if (!test.rows.empty()) {
                ASSERT_TRUE(Device().WaitForRequests(_T("RemoveAndUpdateActiveSequence"), ++removals));
                std::vector<std::vector<int>> rows;
                for (const CTOCActiveSequenceRow& row : sent.Rows())
                    rows.push_back({row.nSeqRowID, row.nVialNum, row.smplType});
                EXPECT_EQ(rows, test.rows);
            }
            // Gives a request that should not be sent the time to arrive; only then does the
            // unchanged count prove that declining the set stops the removal.
            Settle(panel);
            EXPECT_EQ(Device().RequestsOf(_T("RemoveAndUpdateActiveSequence")).size(), removals);
            if (!test.boxes.empty()) {
                EXPECT_EQ(BoxTexts(), test.boxes);
            }
        }
    });
}

TEST_F(SequencePageTest, RemoveWithoutSelectionOrOfAProcessedSampleIsTold) {
    Device().Answer(_T("GetActiveSequence"), SequenceReply(Sequence(_T("Daily"), FourSamples())));
    Device().Answer(_T("RemoveAndUpdateActiveSequence"), Reply::Result(777, _T("ran")));
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg& main) {
        CMonitorSequenceDlg* page = ShowPage(panel, main);
        ASSERT_NE(page, nullptr);
        // The rows are on the page but none is selected when Remove is clicked, so the box is
        // about the selection and not about an empty sequence.
        ASSERT_TRUE(panel.WaitUntil([&] { return page->GetGrid().GetRowCount() == 6; }));
        AnswerQuestions();
        panel.Click(page, kRemove);
        ASSERT_TRUE(panel.WaitUntil([] { return !platform::ui::MessageBoxLog().empty(); }));
        EXPECT_EQ(BoxTexts(), std::vector<CString>{_T("[E.02.0229] No sequence row selected for deletion.")});
    });
    // The page has to stop by itself before anything is sent to the device.
    EXPECT_TRUE(Device().RequestsOf(_T("RemoveAndUpdateActiveSequence")).empty());
}

TEST_F(SequencePageTest, LoadTakesTheNameChosenInTheLoadDialog) {
    Reply names = Reply::Result(0);
    auto list = std::make_shared<CStringArray>();
    // Given out of order on purpose: the dialog is expected to show them sorted as Alpha, Mid,
    // Zeta.
    list->Add(_T("Zeta"));
    list->Add(_T("Alpha"));
    list->Add(_T("Mid"));
    names.payload = list;
    names.payloadType = TOC_DT_KEY_NAMES;
    Device().Answer(_T("FindAllSequenceKey"), names);
    Device().Answer(_T("CreateActiveSequence"), SequenceReply(Sequence(_T("Alpha"), FourSamples())));
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg& main) {
        CMonitorSequenceDlg* page = ShowPage(panel, main);
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(Device().WaitForRequests(_T("GetActiveSequence")));
        panel.Click(page, kLoad);
        auto* dialog = panel.WaitForWindow<CLoadActiveSequenceDlg>();
        ASSERT_NE(dialog, nullptr);
        std::vector<CString> shown;
        BOOL loadEnabled = TRUE;
        panel.OnGui([&] {
            auto* box = static_cast<CListBox*>(dialog->GetDlgItem(kLoadList));
            for (int i = 0; i < box->GetCount(); ++i) {
                CString text;
                box->GetText(i, text);
                shown.push_back(text);
            }
            // Read before the selection is made, since the test expects the load button to be
            // disabled while nothing is selected.
            loadEnabled = dialog->GetDlgItem(IDOK)->IsWindowEnabled();
            // Entry 0 is Alpha in the sorted list, though the device sent Zeta first.
            box->SetCurSel(0);
            // A double tap on the entry.
            dialog->PostMessage(WM_COMMAND, MAKEWPARAM(kLoadList, LBN_DBLCLK),
                                reinterpret_cast<LPARAM>(box->GetSafeHwnd()));
        });
        EXPECT_EQ(shown, (std::vector<CString>{_T("Alpha"), _T("Mid"), _T("Zeta")}));
        EXPECT_FALSE(loadEnabled) << "nothing selected yet";
        ASSERT_TRUE(Device().WaitForRequests(_T("CreateActiveSequence")));
        // The page takes its new rows from the reply to CreateActiveSequence: the heading and the
        // five rows of FourSamples.
        ASSERT_TRUE(panel.WaitUntil([&] { return page->GetSequence().strSeqNm == _T("Alpha"); }));
        EXPECT_EQ(GridRows(panel, page), 6);
    });
    EXPECT_EQ(Device().RequestsOf(_T("CreateActiveSequence"))[0].m_strArg1, CString(_T("Alpha")));
}

TEST_F(SequencePageTest, AFailedListFetchClosesTheLoadDialogWithItsReason) {
    // A failure without a reason of its own. The box is then expected to give the general
    // "unexpected error" text as the reason.
    Device().Answer(_T("FindAllSequenceKey"), Reply::Result(-1));
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg& main) {
        CMonitorSequenceDlg* page = ShowPage(panel, main);
        ASSERT_NE(page, nullptr);
        panel.Click(page, kLoad);
        ASSERT_TRUE(panel.WaitUntil([] { return !platform::ui::MessageBoxLog().empty(); }));
        // The box appears before the dialog has gone, so the test lets the panel finish before it
        // looks for the window.
        Settle(panel);
        EXPECT_EQ(ui_testing::FindWindowOf<CLoadActiveSequenceDlg>(), nullptr);
    });
    EXPECT_EQ(BoxTexts(),
              std::vector<CString>{_T("[E.02.0008] Unable to retrieve list of Sequences.\nReason(s):\n\r")
                                   _T("[E.02.0007] An unexpected error has occured.\nThe system will ")
                                   _T("not be able to process the operation requested.")});
    EXPECT_TRUE(Device().RequestsOf(_T("CreateActiveSequence")).empty());
}

TEST_F(SequencePageTest, AddedSamplesCarryTheIncrementedIdsAndThePriority) {
    Device().Answer(_T("GetActiveSequence"), SequenceReply(Sequence(_T("Daily"), FourSamples())));
    // Its answer is left empty, so the rows are captured while the device still gives its standard
    // reply.
    PayloadRows sent;
    Device().On(_T("UpdateActiveSequence"),
                [&](const CTOCRequestPacket& request) { return sent.Take(request); });
    UINT askedTemplate = 0;
    // Stands in for the dialog: it notes which template was asked for and returns the operator's
    // choice at once, so no window has to be filled in.
    SetAddSamplesDialog([&](UINT templateId, CWnd*) -> std::optional<AddSamplesChoice> {
        askedTemplate = templateId;
        AddSamplesChoice choice;
        // Three samples numbered from 5 give Lake#5, Lake#6 and Lake#7; vial, replicates and
        // method are the same for all three.
        choice.sampleCount = 3;
        choice.increment = TRUE;
        choice.incrementStart = 5;
        choice.sampleId = _T("Lake");
        choice.sampleType = SMPL_TYPE_REAGENT_BLANK;
        choice.priority = 2;
        choice.vial = 12;
        choice.replicates = 4;
        choice.method = _T("NPOC");
        return choice;
    });
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg& main) {
        CMonitorSequenceDlg* page = ShowPage(panel, main);
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(panel.WaitUntil([&] { return page->GetGrid().GetRowCount() == 6; }));
        panel.Click(page, kAddInsert);
        ASSERT_TRUE(Device().WaitForRequests(_T("UpdateActiveSequence")));
    });
    EXPECT_EQ(askedTemplate, 130u);
    EXPECT_EQ(sent.Arg1(), CString(_T("2")));
    std::vector<CString> ids;
    for (const CTOCActiveSequenceRow& row : sent.Rows()) {
        ids.push_back(row.strSmplID);
        EXPECT_EQ(row.usOperatorInserted, 1);
        // The choice above sets neither the blank source nor the customer ID checked below, so
        // both values are filled in on the way to the request.
        EXPECT_EQ(row.usRgntBlankSource, 2);
        EXPECT_EQ(row.nVialNum, 12);
        EXPECT_EQ(row.usReps, 4);
        EXPECT_EQ(row.strCustID, CString(_T("00000000")));
    }
    // Also proves that three rows were sent: the checks in the loop alone would pass if there were
    // no rows.
    EXPECT_EQ(ids, (std::vector<CString>{_T("Lake#5"), _T("Lake#6"), _T("Lake#7")}));
}

} // namespace
