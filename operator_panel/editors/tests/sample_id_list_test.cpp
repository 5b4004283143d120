// The sample-ID picker against the fake device: it lists the stored table as
// it comes, whatever its size or texts, takes an entry by a double tap or OK,
// and tells a failed or unreadable answer with string 1588.
#include "operator_panel/editors/sequence/sample_id_list_dlg.h"
#include "operator_panel/shell/busy_dialog.h"
#include "operator_panel/shell/ui_communication.h"
#include "operator_panel/test_support/modal_run.h"
#include "platform/ui/key_state.h"
#include "platform/ui/message_box.h"
#include "shared_types/records/sequence.h"
#include "shared_types/records/system_settings.h"

#include <QListWidget>

#include <atomic>
#include <mutex>

namespace {

using panel_testing::Fault;
using panel_testing::PanelDriver;
using panel_testing::Reply;

// Opens the sample-ID picker as a modal dialog, lets a fake device answer its one request with a
// table or a fault, and checks what the operator sees and gets back. A test sets the answer before
// the picker opens, because the list is loaded as it comes up; the script starts once the busy
// window has gone. Controls are read and tapped on the GUI thread, and the chosen ID is read from
// the dialog after it has closed. The prepared answer is shared between the test and the device's
// handler, so a mutex guards it.
constexpr UINT kList = 1042;
// Sent with the table in each good reply. A readable record of another type is refused as an
// invalid response, as the last test shows.
constexpr int kSampleIdType = 40;

// No IDs give a table without rows, not a null one, which is how the empty list is tested. The
// rows keep the order of `ids`.
std::shared_ptr<CTOCSampleID> Table(const std::vector<CString>& ids) {
    auto table = std::make_shared<CTOCSampleID>();
    for (const CString& id : ids) {
        auto* row = new CTOCSampleIDRow;
        row->strSmplID = id;
        row->strDescription = _T("description of ") + id;
        table->lstRows.AddTail(row);
    }
    return table;
}

Reply TableReply(const std::vector<CString>& ids) {
    Reply reply;
    reply.payload = Table(ids);
    reply.payloadType = kSampleIdType;
    return reply;
}

// What the picker shows: its entries and whether OK may be pressed.
struct Shown {
    std::vector<CString> entries;
    // Starts as true so that a read which never reached the button cannot pass for a disabled OK.
    bool okEnabled = true;
};

class SampleIdListTest : public panel_testing::PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        ConnectLink();
    }
    // The device's answers to "GetSampleID" from now on.
    void AnswerWith(const Reply& reply) {
        // The handler takes the same lock when a request comes in, so it sees either the old reply
        // or the new one, whole.
        std::lock_guard held(m_answerLock);
        // The handler is registered on the first call alone. Later calls just replace m_answer,
        // which the handler looks up anew for each request.
        if (!m_answering) {
            m_answering = true;
            Device().On(_T("GetSampleID"), [this](const CTOCRequestPacket&) {
                std::lock_guard held(m_answerLock);
                return std::optional<Reply>(m_answer);
            });
        }
        m_answer = reply;
    }
    void TearDown() override {
        // The link is dropped before the base fixture is taken down, the reverse of SetUp.
        DisconnectLink();
        PanelFixture::TearDown();
    }

    // Runs the picker modally while `script` drives it from a thread of its own.
    INT_PTR Run(CSampleIDListDlg& dialog,
                const std::function<void(PanelDriver&, CSampleIDListDlg&)>& script) {
        return panel_testing::RunModal<CSampleIDListDlg>(
            dialog, [&](PanelDriver& driver, CSampleIDListDlg& shown) {
                // The operator taps once the busy window has gone.
                if (!driver.WaitUntil([] { return !IsBusyDialogShown(); })) {
                    ADD_FAILURE() << "the busy window stayed up";
                    return;
                }
                script(driver, shown);
            });
    }

    static Shown Read(PanelDriver& panel, CSampleIDListDlg& dialog) {
        Shown shown;
        panel.OnGui([&] {
            auto* list = dynamic_cast<CListBox*>(dialog.GetDlgItem(kList));
            // Leaves the inner lambda only; Read then returns the defaults, no entries and OK
            // enabled.
            ASSERT_NE(list, nullptr);
            for (int index = 0; index < list->GetCount(); ++index) {
                CString text;
                list->GetText(index, text);
                shown.entries.push_back(text);
            }
            shown.okEnabled = dialog.GetDlgItem(IDOK)->IsWindowEnabled() != FALSE;
        });
        return shown;
    }

    // The operator's choice of an entry (none: below the last), and a double
    // tap, as the list box takes it in: the window message of the tap.
    static void TapList(PanelDriver& panel, CSampleIDListDlg& dialog, int entry, bool twice) {
        panel.OnGui([&] {
            CWnd* list = dialog.GetDlgItem(kList);
            auto* widget = static_cast<QListWidget*>(list->Widget());
            if (entry >= 0) {
                widget->setCurrentRow(entry);
            }
            if (twice) {
                // An entry is tapped at its centre. For -1 the point is 5 pixels from the left and
                // 3 above the bottom edge, which lies below the entries only while the list is
                // short enough to leave room.
                const QPoint at = entry >= 0 ? widget->visualItemRect(widget->item(entry)).center()
                                             : QPoint(5, widget->viewport()->height() - 3);
                // The position is packed as Windows does it, y in the high 16 bits and x in the
                // low: (5, 97) becomes 97 * 65536 + 5 = 6356997. Posted and not sent, so that
                // OnGui returns before the tap opens a box or closes the dialog.
                list->PostMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, static_cast<LPARAM>((at.y() << 16) | at.x()));
            }
        });
    }

    // What the picker shows on the device's answer; then Cancel.
    Shown ShownFor(const Reply& reply) {
        // The answer has to be in place first, as opening the picker sends the request. Each call
        // uses a new dialog, so no entries are carried over.
        AnswerWith(reply);
        CSampleIDListDlg dialog;
        Shown shown;
        EXPECT_EQ(Run(dialog,
                      [&](PanelDriver& panel, CSampleIDListDlg& picker) {
                          shown = Read(panel, picker);
                          panel.Click(&picker, IDCANCEL);
                      }),
                  IDCANCEL);
        return shown;
    }

private:
    std::mutex m_answerLock;
    bool m_answering = false;
    Reply m_answer;
};

TEST_F(SampleIdListTest, ListsTheTableUnderTheBusyWindowAndReturnsADoubleTappedEntry) {
    // Set while the request is being answered and read by the test after Run has returned.
    std::atomic<bool> busyShown{false};
    CString busyText;
    // Registers a handler of its own instead of using AnswerWith, because the busy window has to
    // be observed at the moment the request is answered.
    Device().On(_T("GetSampleID"), [&](const CTOCRequestPacket&) {
        busyShown = IsBusyDialogShown() != FALSE;
        busyText = GetBusyDialogText();
        return std::optional<Reply>(TableReply({_T("S-3"), _T("S-1"), _T("S-2")}));
    });
    CSampleIDListDlg dialog;
    const INT_PTR result = Run(dialog, [&](PanelDriver& panel, CSampleIDListDlg& shown) {
        const Shown before = Read(panel, shown);
        EXPECT_EQ(before.entries, (std::vector<CString>{_T("S-3"), _T("S-1"), _T("S-2")}))
            << "the record's order";
        EXPECT_FALSE(before.okEnabled);
        // Entry 1 is S-1, the second as sent. The double tap alone ends the dialog with IDOK; the
        // script presses no button.
        TapList(panel, shown, 1, true);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dialog.m_strSampleID, CString(_T("S-1")));
    EXPECT_TRUE(busyShown);
    EXPECT_EQ(busyText, CString(_T("Busy...\n\r[N.02.0129] Loading Sample ID list...")));
    const auto requests = Device().RequestsOf(_T("GetSampleID"));
    // Asserted before the first request is looked at; it also shows that the list is fetched once.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].m_strService, CString(_T("LOCALDB")));
    EXPECT_EQ(static_cast<int>(requests[0].m_nPayloadType), 0);
    for (const CString* argument : {&requests[0].m_strArg1, &requests[0].m_strArg2, &requests[0].m_strArg3,
                                    &requests[0].m_strArg4, &requests[0].m_strArg5}) {
        EXPECT_TRUE(argument->IsEmpty());
    }
    EXPECT_TRUE(platform::ui::MessageBoxLog().empty());
}

TEST_F(SampleIdListTest, OkWaitsForAnEntryAndADoubleTapBelowTheEntriesAsksForOne) {
    AnswerWith(TableReply({_T("Lake"), _T("River")}));
    CSampleIDListDlg dialog;
    const INT_PTR result = Run(dialog, [&](PanelDriver& panel, CSampleIDListDlg& shown) {
        // Nothing is selected, so the double tap brings a request to choose and the picker stays
        // open.
        TapList(panel, shown, -1, true);
        ASSERT_TRUE(panel.WaitUntil([] { return platform::ui::MessageBoxLog().size() == 1; }));
        const auto box = platform::ui::MessageBoxLog()[0];
        EXPECT_EQ(box.text, CString(_T("[N.02.0204] Please select a SampleID")));
        EXPECT_EQ(box.type & MB_ICONMASK, static_cast<UINT>(MB_ICONINFORMATION));
        EXPECT_TRUE(panel.Exists(&shown));
        // A single tap selects without closing, and the selection is what enables OK.
        TapList(panel, shown, 1, false);
        EXPECT_TRUE(Read(panel, shown).okEnabled);
        panel.Click(&shown, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dialog.m_strSampleID, CString(_T("River")));

    CSampleIDListDlg cancelled;
    EXPECT_EQ(Run(cancelled,
                  [&](PanelDriver& panel, CSampleIDListDlg& shown) {
                      TapList(panel, shown, 0, false);
                      panel.Click(&shown, IDCANCEL);
                  }),
              IDCANCEL);
    // An entry was selected before Cancel, yet the result stays empty.
    EXPECT_EQ(cancelled.m_strSampleID, CString());
}

// Whatever table the device sends is listed as it is, entry for entry.
TEST_F(SampleIdListTest, AnyTableFromTheDeviceIsListedWhole) {
    std::vector<CString> thousands;
    for (int index = 0; index < 5000; ++index) {
        CString id;
        // Padded to five digits, so index 42 becomes ID-00042 and all 5000 texts differ.
        id.Format(_T("ID-%05d"), index);
        thousands.push_back(id);
    }
    // An empty table, a long one, one with a text of 100000 characters, and one with tabs, line
    // breaks, control characters, an empty text and format signs, which must be listed as text and
    // not interpreted.
    const std::vector<std::vector<CString>> tables = {
        {},
        thousands,
        {CString(std::u16string(100000, u'W')), _T("short")},
        {_T("tab\there"), _T("line\r\nbreak"), CString(u"\x01\x1b[2J\x7f"), _T(""), _T("%s%n%d")},
    };
    for (const auto& ids : tables) {
        // The sizes 0, 5000, 2 and 5 all differ, so the number alone tells which table failed.
        SCOPED_TRACE(ids.size());
        const Shown shown = ShownFor(TableReply(ids));
        EXPECT_EQ(shown.entries, ids);
        EXPECT_FALSE(shown.okEnabled);
    }
    EXPECT_TRUE(platform::ui::MessageBoxLog().empty());
}

TEST_F(SampleIdListTest, AFailedOrUnreadableAnswerIsToldWithItsReasonAndLeavesOkDisabled) {
    // A proper record of the wrong kind: it can be read, but is not a sample-ID table, and so gets
    // the same reason as garbage.
    Reply otherRecord;
    otherRecord.payload = std::make_shared<CTOCCnfgPreferences>();
    otherRecord.payloadType = TOC_DT_CNFG_PREFERENCES;
    // The reason shown for result -31, which comes without a text of its own. Result -15 brings
    // one, and that is shown unchanged.
    const CString unexpected(
        _T("[E.02.0007] An unexpected error has occured.\nThe system will not be able to "
           "process the operation requested."));
    const struct {
        Reply reply;
        CString reason;
    } rows[] = {
        {Reply::Result(-15, _T("[E.01.0028] Could not find the record specified.")),
         _T("[E.01.0028] Could not find the record specified.")},
        {Reply::Result(-31), unexpected},
        {Reply::Failing(Fault::garbage), _T("[E.02.0429] Invalid response received from device.")},
        {Reply::Failing(Fault::truncated), _T("[E.02.0429] Invalid response received from device.")},
        {otherRecord, _T("[E.02.0429] Invalid response received from device.")},
        // Last: the device goes.
        {Reply::Failing(Fault::close), _T("[E.02.0423] Failed to receive response from the device.")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.reason.ToUtf8());
        // Cleared for each row, so that exactly one box is expected however many rows came before.
        platform::ui::ClearMessageBoxLog();
        const Shown shown = ShownFor(row.reply);
        EXPECT_TRUE(shown.entries.empty());
        EXPECT_FALSE(shown.okEnabled);
        const auto boxes = platform::ui::MessageBoxLog();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text,
                  _T("[E.02.0008] Unable to retrieve Sample ID.\nReason(s):\n\r") + row.reason);
        // The whole type is compared here, including the topmost flag, not just the icon.
        EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_ICONSTOP | MB_TOPMOST));
    }
}

} // namespace
