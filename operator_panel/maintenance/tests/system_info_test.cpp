// The system information page against the fake device: versions shown as
// data, serial numbers stored under the service password, the TNb module's
// number kept outside combustion, and a record that could not be read never
// overwritten unseen.
#include "operator_panel/config_system/password_prompt.h"
#include "operator_panel/maintenance/sysinfo/maint_system_info_dlg.h"
#include "operator_panel/maintenance/tests/maint_test_support.h"
#include "platform/ui/message_box.h"

#include <mutex>
#include <vector>

namespace {

using maint_testing::Tap;
using maint_testing::TextOf;
using panel_testing::Reply;

// The device handler appends to m_stored and the test body reads it, possibly on different
// threads, so both go through m_lock. The records stay in the order the requests came in, which
// lets a test address an attempt by its index.
class SystemInfoTest : public panel_testing::PanelFixture {
protected:
    CMaintSystemInfoDlg* Open(panel_testing::PanelDriver& panel, COperatorPanelDlg& main) {
        return maint_testing::OpenScreen<CMaintSystemInfoDlg>(panel, main, 1029);
    }
    // A failed ASSERT leaves only this helper, not the calling test. The caller therefore goes on
    // and fails at its own next check, such as the wait for a message box or for the page to
    // close.
    static void Password(panel_testing::PanelDriver& panel, const CString& typed) {
        auto* prompt = panel.WaitForWindow<CPasswordAuthenticationDlg>();
        ASSERT_NE(prompt, nullptr);
        panel.Type(prompt, CPasswordAuthenticationDlg::kPassword, typed);
        panel.Click(prompt, IDOK);
    }
    // The handler keeps a reference to the flag, so the flag must outlive the run. It is read at
    // each request, which lets a test switch between failure and success without installing a new
    // handler.
    void RecordStores(const std::atomic<bool>& fail) {
        Device().On(_T("UpdateSystemInfo"), [this, &fail](const CTOCRequestPacket& request) {
            if (const auto* info = dynamic_cast<const CTOCSystemInfo*>(request.GetData())) {
                const std::lock_guard<std::mutex> hold(m_lock);
                // The record is kept before the answer is chosen, so a store that is then refused
                // counts in Stored() as well.
                m_stored.push_back(*info);
            }
            return std::optional<Reply>(fail ? Reply::Result(-1, _T("Flash store full")) : Reply::Result(0));
        });
    }
    std::vector<CTOCSystemInfo> Stored() {
        const std::lock_guard<std::mutex> hold(m_lock);
        return m_stored;
    }
    // Polls for the window itself instead of using the pointer from Open, which must not be used
    // once the dialog has closed.
    static bool Gone(panel_testing::PanelDriver& panel) {
        return panel.WaitUntil([] { return ui_testing::FindWindowOf<CMaintSystemInfoDlg>() == nullptr; });
    }
    std::mutex m_lock;
    std::vector<CTOCSystemInfo> m_stored;
};

// Three presses of OK on one open page: the prompt is cancelled, the store is refused, the store
// succeeds. Only the last two reach the device, so two records are expected, the refused one at
// index 0 and the accepted one at index 1.
TEST_F(SystemInfoTest, StoresTheSerialNumbersUnderTheServicePassword) {
    auto record = std::make_shared<CTOCSystemInfo>();
    // The trailing carriage return tests both directions: the page must show it as <CR>, yet the
    // stored record must hold the raw character again, not the shown text.
    record->m_strFirmwareVer = _T("PIC 3.1\r");
    record->m_strSyringePumpFirmwareVer = _T("SP 1.2");
    record->m_strTOCQ750Unit = _T("U-100");
    record->m_strTNbModule = _T("TN-7");
    Reply fetched;
    fetched.payload = record;
    fetched.payloadType = TOC_DT_SYSTEM_INFO;
    Device().Answer(_T("GetSystemInfo"), fetched);
    std::atomic<bool> fail{false};
    RecordStores(fail);
    RunLoggedIn([&](panel_testing::PanelDriver& panel, COperatorPanelDlg& main) {
        CMaintSystemInfoDlg* dialog = Open(panel, main);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(TextOf(panel, dialog, 1097), CString(_T("PIC 3.1<CR>")));
        EXPECT_EQ(TextOf(panel, dialog, 1267), CString(_T("SP 1.2")));
        EXPECT_EQ(TextOf(panel, dialog, 1099), CString(_T("U-100")));
        EXPECT_EQ(TextOf(panel, dialog, 1108), CString(_T("N/A")));
        // Starts as true, so the check below fails if the closure has not set it. The control is
        // queried through OnGui, as the other direct window calls are.
        bool tnbEnabled = true;
        panel.OnGui([&] { tnbEnabled = dialog->GetDlgItem(1108)->IsWindowEnabled() != FALSE; });
        EXPECT_FALSE(tnbEnabled);

        panel.Type(dialog, 1100, _T("ADS-42"));
        panel.Click(dialog, IDOK);
        auto* prompt = panel.WaitForWindow<CPasswordAuthenticationDlg>();
        ASSERT_NE(prompt, nullptr);
        // Cancelling must neither close the page nor lose the entry. That nothing was sent shows
        // at the end, where a third record would break the count.
        panel.OnGui([&] { prompt->EndDialog(IDCANCEL); });
        // The old prompt has to be gone before OK is pressed again, or the next wait for a prompt
        // could find this one.
        ASSERT_TRUE(panel.WaitUntil(
            [] { return ui_testing::FindWindowOf<CPasswordAuthenticationDlg>() == nullptr; }));
        EXPECT_TRUE(panel.Exists(dialog));
        EXPECT_EQ(TextOf(panel, dialog, 1100), CString(_T("ADS-42")));

        // The flag is set before the click because the handler reads it when the request arrives.
        // The log is emptied so that entry 0 is this attempt's message.
        fail = true;
        platform::ui::ClearMessageBoxLog();
        panel.Click(dialog, IDOK);
        Password(panel, kServicePassword);
        ASSERT_TRUE(panel.WaitUntil([&] { return !BoxTexts().empty(); }));
        EXPECT_EQ(
            BoxTexts()[0],
            CString(
                _T("[E.02.0013] Unable to update System Information.\n\rReason(s):\n\rFlash store full")));
        EXPECT_TRUE(panel.Exists(dialog)) << "a failed store keeps what was typed";
        EXPECT_EQ(TextOf(panel, dialog, 1100), CString(_T("ADS-42")));

        // Nothing is typed again: the third attempt sends what the failed one left in the field.
        fail = false;
        panel.Click(dialog, IDOK);
        Password(panel, kServicePassword);
        ASSERT_TRUE(Gone(panel));
    });
    const auto stored = Stored();
    // This must stop the test on a wrong count, since the lines below index the second record.
    ASSERT_EQ(stored.size(), 2U);
    EXPECT_EQ(stored[1].m_strADSBoard, CString(_T("ADS-42")));
    EXPECT_EQ(stored[1].m_strTOCQ750Unit, CString(_T("U-100")));
    EXPECT_EQ(stored[1].m_strTNbModule, CString(_T("TN-7"))) << "kept outside combustion";
    EXPECT_EQ(stored[1].m_strFirmwareVer, CString(_T("PIC 3.1\r"))) << "versions go back as received";
}

// The page is opened twice with different fetch failures. Result 1 means there is no record yet,
// so OK stores even an unchanged page; result -4 means one may exist unread, so OK without a
// change just closes.
TEST_F(SystemInfoTest, OnlyARecordNotStoredYetIsStoredWithoutAChange) {
    std::atomic<int> fetch{0};
    Device().On(_T("GetSystemInfo"), [&](const CTOCRequestPacket&) {
        // The counter is 0 at the first fetch only; every later one gets the read error.
        return std::optional<Reply>(fetch++ == 0
                                        ? Reply::Result(1, _T("[E.01.0806] File not found!"))
                                        : Reply::Result(-4, _T("[E.01.0801] Unable to read the file.")));
    });
    std::atomic<bool> fail{false};
    RecordStores(fail);
    Device().Answer(_T("PerformContextPrinting"), Reply::Result(0));
    RunLoggedIn([&](panel_testing::PanelDriver& panel, COperatorPanelDlg& main) {
        platform::ui::ClearMessageBoxLog();
        CMaintSystemInfoDlg* dialog = Open(panel, main);
        ASSERT_NE(dialog, nullptr);
        ASSERT_FALSE(BoxTexts().empty());
        EXPECT_EQ(BoxTexts()[0],
                  CString(_T("[E.02.0008] Unable to retrieve System Information.\nReason(s):\n\r")
                          _T("[E.01.0806] File not found!")));
        EXPECT_EQ(TextOf(panel, dialog, 1097), CString());
        Tap(panel, dialog, 1185);
        // Waits until the print request has arrived before going on to close the page, so that the
        // check of the prints at the end finds it.
        ASSERT_TRUE(Device().WaitForRequests(_T("PerformContextPrinting")));
        panel.Click(dialog, IDOK);
        Password(panel, kServicePassword);
        ASSERT_TRUE(Gone(panel));

        dialog = Open(panel, main);
        ASSERT_NE(dialog, nullptr);
        // No password is typed here. If a prompt did open, the page would stay behind it and the
        // wait below would fail.
        panel.Click(dialog, IDOK);
        ASSERT_TRUE(Gone(panel)) << "closed without the password, nothing stored";
    });
    // The one record comes from the first opening; a store at the second would make it two.
    EXPECT_EQ(Stored().size(), 1U);
    const auto prints = Device().RequestsOf(_T("PerformContextPrinting"));
    ASSERT_EQ(prints.size(), 1U);
    EXPECT_EQ(prints[0].m_strArg1, CString(_T("9")));
}

} // namespace
