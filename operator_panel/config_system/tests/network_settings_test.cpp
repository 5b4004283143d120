// The network settings on the fake device: what the record shows in each
// address mode, the table of refusals of OK (addresses, name servers in both
// modes, ports 255 to 65536, equal ports, a blank machine name), the
// address edits' refused characters, the right and the activity, a failed
// fetch that counts as no change, the device's refusals keeping the dialog
// open, and the System page's button that opens it.
#include "operator_panel/config_dialogs/tests/dialog_session.h"
#include "operator_panel/config_system/dialogs/network_settings_dlg.h"
#include "operator_panel/config_system/tests/system_page_testing.h"
#include "operator_panel/config_system/tests/system_settings_records.h"
#include "platform/ui/testing/input.h"

#include <string>
#include <vector>

namespace {

using config_testing::DeviceState;
using config_testing::Enabled;
using config_testing::PanelDriver;
using config_testing::Press;
using config_testing::Reply;
using config_testing::TextOf;
using Dialog = CCnfgSysNetworkSettingsDlg;

// A single bit, used inverted: ~kSystemRight gives the user every right except this one, so a
// refusal can only come from it.
constexpr DWORD kSystemRight = 0x200000;
// Bit 24 of the activity mask. The 64-bit literal keeps the type of the mask it is assigned to.
constexpr ULONGLONG kNetworkActivity = 1ull << 24;
// Shown once after a store that succeeded. Tests compare the full list of boxes with it, so a
// second box of any kind would fail them.
const CString kNotice =
    _T("[N.03.0032]Network Settings have been changed.\nPlease press Exit and then press ")
    _T("Restart for the changes to take effect.");
// The common head of every refusal by OK. The reasons are appended to it, each beginning with its
// own line break.
const CString kValidation = _T("[E.02.0192] Validation failed!\nReason(s):");
// Both limits are accepted: 256 and 65535 pass, 255 and 65536 do not. An empty field gives this
// same reason.
const CString kCommandRange =
    _T("\n\rCommand Response Port should be a numeric value between 256 and 65535.");
const CString kLifeLineRange = _T("\n\rLifeline Port should be a numeric value between 256 and 65535.");

class NetworkSettingsTest : public panel_testing::PanelFixture {
protected:
    using Record = config_testing::RecordDevice<CNetworkSettings>;

    // Ties the record to its fetch and store requests, both with payload type 7. The caller owns
    // the result and has to keep it for the whole session, since it answers the dialog's requests.
    std::unique_ptr<Record> Install(const CNetworkSettings& stored) {
        auto device =
            std::make_unique<Record>(Device(), _T("GetNetworkSettings"), _T("UpdateNetworkSettings"), 7);
        device->SetStored(stored);
        return device;
    }
    // Opens the dialog without the System page. The result matters to the tests: IDOK means that a
    // record was stored, IDCANCEL that the dialog closed without storing.
    static INT_PTR Run(const PanelDriver& panel, const std::function<void(Dialog&)>& script) {
        return config_testing::RunDialog<Dialog>(
            panel, [] { return Dialog().DoModal(); }, script);
    }
    static bool Checked(const PanelDriver& panel, Dialog& dialog, UINT id) {
        bool checked = false;
        panel.OnGui([&] { checked = dialog.IsDlgButtonChecked(static_cast<int>(id)) == BST_CHECKED; });
        return checked;
    }
};

// Opens the dialog once for each of three address modes and presses OK unchanged, then changes
// only the mode. Only the last run may send a record and show the notice.
TEST_F(NetworkSettingsTest, ShowsTheRecordInEachAddressModeAndStoresAModeChange) {
    auto device = Install(system_records::Network(1));
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg&) {
        // 1 alone means DHCP.
        for (const DWORD dhcp : {1u, 0u, 2u}) {
            // Set before the dialog opens, because it fetches the record on opening. The value 2
            // checks that anything other than 1 is shown as a fixed address.
            device->SetStored(system_records::Network(dhcp));
            const INT_PTR result = Run(panel, [&](Dialog& dialog) {
                const bool isDhcp = dhcp == 1;
                EXPECT_EQ(Checked(panel, dialog, Dialog::kDHCPId), isDhcp) << dhcp;
                EXPECT_EQ(Checked(panel, dialog, Dialog::kFixedAddressId), !isDhcp) << dhcp;
                for (const UINT id : {Dialog::kIPAddressId, Dialog::kGatewayId, Dialog::kSubnetMaskId})
                    EXPECT_EQ(Enabled(panel, dialog, id), !isDhcp) << id;
                for (const UINT id : {Dialog::kWINSId, Dialog::kDNSId})
                    EXPECT_TRUE(Enabled(panel, dialog, id)) << "name servers in both modes " << id;
                EXPECT_EQ(TextOf(panel, dialog, Dialog::kMachineNameId), CString(_T("QXLAB-7")));
                EXPECT_EQ(TextOf(panel, dialog, Dialog::kIPAddressId), CString(_T("192.168.10.20")));
                EXPECT_EQ(TextOf(panel, dialog, Dialog::kCommandPortId), CString(_T("5001")));
                EXPECT_EQ(TextOf(panel, dialog, Dialog::kLifeLinePortId), CString(_T("5002")));
                bool readOnly = false;
                panel.OnGui([&] {
                    readOnly = (dialog.GetDlgItem(Dialog::kMachineNameId)->GetStyle() & ES_READONLY) != 0;
                });
                EXPECT_TRUE(readOnly);
                Press(panel, dialog, IDOK);
            });
            // OK on an unchanged record ends like a cancel, so a caller can tell from the result
            // that nothing was stored.
            EXPECT_EQ(result, IDCANCEL) << "unchanged, OK closes without a request";
        }
        EXPECT_TRUE(device->Sent().empty());
        // Only toggling the mode sends the record.
        device->SetStored(system_records::Network(0));
        const INT_PTR result = Run(panel, [&](Dialog& dialog) {
            // CheckRadioButton moves the mark without a click, so the Press that follows is what
            // makes the dialog disable the address fields.
            panel.OnGui(
                [&] { dialog.CheckRadioButton(Dialog::kDHCPId, Dialog::kFixedAddressId, Dialog::kDHCPId); });
            Press(panel, dialog, Dialog::kDHCPId);
            EXPECT_FALSE(Enabled(panel, dialog, Dialog::kIPAddressId));
            Press(panel, dialog, IDOK);
        });
        EXPECT_EQ(result, IDOK);
    });
    ASSERT_EQ(device->Sent().size(), 1u);
    // The expected record differs from the stored one in the mode alone: the fixed addresses are
    // sent along even though their fields are disabled under DHCP.
    CNetworkSettings expected = system_records::Network(0);
    expected.dwEnableDHCP = 1;
    EXPECT_TRUE(device->Sent()[0] == expected);
    const auto stores = Device().RequestsOf(_T("UpdateNetworkSettings"));
    ASSERT_EQ(stores.size(), 1u);
    EXPECT_EQ(static_cast<int>(stores[0].m_nPayloadType), 7);
    EXPECT_TRUE(stores[0].m_strArg1.IsEmpty() && stores[0].m_strArg5.IsEmpty());
    EXPECT_EQ(static_cast<int>(Device().RequestsOf(_T("GetNetworkSettings"))[0].m_nPayloadType), 7);
    // One notice for four runs: the three that closed unchanged said nothing.
    EXPECT_EQ(BoxTexts(), std::vector<CString>{kNotice});
}

// Each row types some fields and presses OK. A refused row must give all its reasons in one box
// and leave the dialog open; an accepted row must add exactly one stored record.
TEST_F(NetworkSettingsTest, OkRefusesEveryBadFieldInOneMessageAndSendsNothing) {
    const struct {
        const char* name;
        bool dhcp;
        // Control ids and the text typed into them: 1050 machine address, 1051 gateway, 1052
        // subnet mask, 1053 WINS, 1054 DNS, 1055 command port, 1056 life-line port.
        std::vector<std::pair<UINT, const TCHAR*>> typed;
        CString reasons; // empty: accepted
    } cases[] = {
        {"ports at their limits", false, {{1055, _T("256")}, {1056, _T("65535")}}, CString()},
        {"ports beyond", false, {{1055, _T("255")}, {1056, _T("65536")}}, kCommandRange + kLifeLineRange},
        {"an empty port", false, {{1055, _T("")}}, kCommandRange},
        {"equal ports",
         false,
         {{1055, _T("6000")}, {1056, _T("6000")}},
         _T("\n\r[E.02.0031] Two ports cannot have the same port number.")},
        {"fixed addresses",
         false,
         {{1050, _T("256.1.1.1")}, {1051, _T("10.0.0")}, {1052, _T("")}, {1054, _T("1.2.3.4.5")}},
         _T("\n\r[E.02.0024] The Machine IP address is invalid.\n\r[E.02.0025] The Gateway IP address is ")
         _T("invalid.\n\r[E.02.0026] Invalid subnet mask provided\n\r[E.02.0028] The DNS IP address is ")
         _T("invalid.")},
        {"name servers with a fixed address",
         false,
         {{1053, _T("")}, {1054, _T("0.0.0.0")}},
         _T("\n\r[E.02.0027] The WINS IP address is invalid.")},
        {"DHCP leaves the fixed addresses unchecked",
         true,
         {{1050, _T("1.2.3")}, {1051, _T("")}, {1052, _T("999.0.0.0")}},
         CString()},
        {"DHCP checks the name servers",
         true,
         {{1053, _T("10.0.0.256")}, {1054, _T("")}},
         _T("\n\r[E.02.0027] The WINS IP address is invalid.\n\r[E.02.0028] The DNS IP address is invalid.")},
    };
    auto device = Install(system_records::Network(0));
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg&) {
        std::size_t stores = 0;
        for (const auto& test : cases) {
            device->SetStored(system_records::Network(test.dhcp ? 1 : 0));
            // An accepted row leaves the notice in the log, which would otherwise spoil the exact
            // comparison in the next row.
            platform::ui::ClearMessageBoxLog();
            Run(panel, [&](Dialog& dialog) {
                for (const auto& [id, text] : test.typed)
                    panel.Type(&dialog, id, text);
                Press(panel, dialog, IDOK);
                // Only a refused row needs the cancel below; after an accepted one the dialog has
                // already closed by OK.
                if (!test.reasons.IsEmpty()) {
                    EXPECT_TRUE(panel.Exists(&dialog)) << test.name;
                    EXPECT_EQ(BoxTexts(), std::vector<CString>{kValidation + test.reasons}) << test.name;
                    Press(panel, dialog, IDCANCEL);
                }
            });
            if (test.reasons.IsEmpty())
                ++stores;
            EXPECT_EQ(device->Sent().size(), stores) << test.name;
        }
    });
    // What DHCP leaves unchecked goes as it stands.
    ASSERT_EQ(device->Sent().size(), 2u);
    // The first accepted row is the one with both ports at their limits; the second is the DHCP
    // row with unusable fixed addresses.
    EXPECT_EQ(device->Sent()[0].nCRSLPort, 256);
    EXPECT_EQ(device->Sent()[0].nLLSLPort, 65535);
    EXPECT_EQ(device->Sent()[1].strIPAddress, CString(_T("1.2.3")));
    EXPECT_EQ(device->Sent()[1].strSubnetMask, CString(_T("999.0.0.0")));
}

// The machine name is read-only in the dialog, so the blank one has to come from the stored
// record. Three spaces count as blank.
TEST_F(NetworkSettingsTest, ABlankMachineNameAndABadPortAreToldTogether) {
    CNetworkSettings stored = system_records::Network(0);
    stored.strDeviceName = _T("   ");
    auto device = Install(stored);
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg&) {
        Run(panel, [&](Dialog& dialog) {
            // 70000 lies above 65535. It is wrong on purpose, so that OK has two reasons to
            // report.
            panel.Type(&dialog, Dialog::kLifeLinePortId, _T("70000"));
            Press(panel, dialog, IDOK);
            Press(panel, dialog, IDCANCEL);
        });
    });
    // The machine name's reason comes first, then the port's, both under one heading.
    EXPECT_EQ(BoxTexts(),
              std::vector<CString>{kValidation + _T("\n\r[E.02.0022] Machine name should not be blank.") +
                                   kLifeLineRange});
    EXPECT_TRUE(device->Sent().empty());
}

// Sends single characters to an address field and expects only digits and dots to remain.
TEST_F(NetworkSettingsTest, AddressEditsRefuseLettersAndSigns) {
    auto device = Install(system_records::Network(0));
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg&) {
        Run(panel, [&](Dialog& dialog) {
            // The field is emptied first, so what remains afterwards comes from the characters
            // sent and not from the stored address.
            panel.Type(&dialog, Dialog::kDNSId, CString());
            // From this sequence the edit keeps 1, 0, dot, 0, dot, 0, dot and 7, which reads
            // 10.0.0.7. Letters, the minus, backslash, underscore, blank and semicolon are
            // dropped.
            panel.OnGui(
                [&] { ui_testing::PostChars(*dialog.GetDlgItem(Dialog::kDNSId), _T("1E0.R0e.-0\\_.x7 ;")); });
            // The characters are posted and handled later, so the text is polled until it is
            // complete.
            EXPECT_TRUE(panel.WaitUntil(
                [&] { return TextOf(panel, dialog, Dialog::kDNSId) == CString(_T("10.0.0.7")); }, 5000))
                << TextOf(panel, dialog, Dialog::kDNSId).ToUtf8();
            Press(panel, dialog, IDCANCEL);
        });
    });
    EXPECT_TRUE(device->Sent().empty());
}

// Presses OK five times in one dialog: without the right, during a blocking activity, twice
// against a refusal by the device, and at last with success. The typed port has to survive the
// four failures.
TEST_F(NetworkSettingsTest, TheRightTheActivityAndTheDevicesRefusalsKeepTheDialogOpen) {
    auto device = Install(system_records::Network(0));
    // Each store request uses up one of these replies. The third request finds none left and is
    // accepted.
    device->QueueStoreReplies(
        {Reply::Result(-2, _T("\nThe ports requested for CRSL and LLSL must differ and must ")
                           _T("not be 0")),
         Reply::Result(-1, _T("Unable to update the registry value DNS."))});
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg&) {
        const INT_PTR result = Run(panel, [&](Dialog& dialog) {
            // The record has to differ from the stored one; unchanged, OK would close the dialog
            // at once and none of the refusals would be reached.
            panel.Type(&dialog, Dialog::kCommandPortId, _T("7001"));
            panel.OnGui([] { SetCurrentUserRights(~kSystemRight); });
            Press(panel, dialog, IDOK);
            EXPECT_EQ(BoxTexts(),
                      std::vector<CString>{
                          _T("[E.02.0180] You are not authorized to modify config-system settings. ")});
            // Gives all rights back, so the next refusal can only be due to the activity.
            panel.OnGui([] { SetCurrentUserRights(~0u); });
            DeviceState busy;
            busy.activities = kNetworkActivity;
            config_testing::ApplyState(Device(), panel, busy);
            platform::ui::ClearMessageBoxLog();
            Press(panel, dialog, IDOK);
            ASSERT_EQ(BoxTexts().size(), 1u);
            // Compares the first 52 characters, which end inside the word "Reason(s)". The reason
            // itself is left open here.
            EXPECT_EQ(BoxTexts()[0].Left(52),
                      CString(_T("[E.02.0013] Unable to update Network Settings.\n\rReas")));
            // A default state clears the activity, so the next two presses get through to the
            // device.
            config_testing::ApplyState(Device(), panel, DeviceState());
            platform::ui::ClearMessageBoxLog();
            // The device's -2 and a failed registry write: told, and the dialog stays.
            Press(panel, dialog, IDOK);
            EXPECT_TRUE(panel.Exists(&dialog));
            Press(panel, dialog, IDOK);
            EXPECT_TRUE(panel.Exists(&dialog));
            ASSERT_EQ(BoxTexts().size(), 2u);
            // The device's own text begins with a line break, which is kept after the one the
            // panel puts before each reason.
            EXPECT_EQ(BoxTexts()[0],
                      CString(_T("[E.02.0013] Unable to update Network Settings.\n\rReason(s):")
                              _T("\n\r\nThe ports requested for CRSL and LLSL must differ and ")
                              _T("must not be 0")));
            platform::ui::ClearMessageBoxLog();
            Press(panel, dialog, IDOK);
        });
        EXPECT_EQ(result, IDOK);
    });
    // Two refused stores and the accepted one. The presses stopped by the right and by the
    // activity sent nothing.
    EXPECT_EQ(device->Sent().size(), 3u);
    EXPECT_EQ(BoxTexts(), std::vector<CString>{kNotice});
}

// When the record cannot be fetched, the dialog still opens with its initial values and treats
// them as the stored ones. OK then closes it, so those values are not written to the device.
TEST_F(NetworkSettingsTest, AFailedFetchShowsTheInitialValuesAsNoChange) {
    auto device = Install(system_records::Network(0));
    // The fetch fails although a record is installed, so the values shown cannot have come from
    // it.
    device->FailFetch(Reply::Result(-1, _T("registry unavailable")));
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg&) {
        const INT_PTR result = Run(panel, [&](Dialog& dialog) {
            EXPECT_EQ(TextOf(panel, dialog, Dialog::kCommandPortId), CString(_T("0")));
            EXPECT_EQ(TextOf(panel, dialog, Dialog::kGatewayId), CString(_T("0.0.0.0")));
            EXPECT_TRUE(Checked(panel, dialog, Dialog::kFixedAddressId));
            Press(panel, dialog, IDOK);
        });
        // Port 0 is outside the accepted range, yet no validation message appears: with nothing
        // changed, OK closes before it would report the fields.
        EXPECT_EQ(result, IDCANCEL);
    });
    EXPECT_TRUE(device->Sent().empty());
    // The failed fetch is the only box of the session; neither a refusal nor the notice follows.
    EXPECT_EQ(BoxTexts(),
              std::vector<CString>{_T("[E.02.0020] Failed to retrieve Network Settings from device\n")
                                   _T("Reason(s): \n\rregistry unavailable")});
}

// Checks only the way in: the button on the System page opens this dialog, and cancelling closes
// it again.
TEST_F(NetworkSettingsTest, TheSystemPagesButtonOpensIt) {
    auto device = Install(system_records::Network(0));
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg&) {
        // Here 1050 is the id of the button on the System page; within the dialog the same number
        // belongs to the machine address field.
        auto* dialog = system_page_testing::OpenFromSystemPage<Dialog>(panel, 1050);
        ASSERT_NE(dialog, nullptr);
        // Waits until the dialog is gone, so the session does not end with a modal window still
        // open.
        EXPECT_TRUE(system_page_testing::CancelAndWait(panel, dialog));
    });
}

} // namespace
