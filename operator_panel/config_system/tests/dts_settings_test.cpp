// The data transfer settings on the fake device: what is fetched and sent
// (with the success notice), the orientation kept as the operator set it,
// the connection radios, the service's box, the checks of address, name,
// port and intervals, and the address edit's refused characters. The life
// cycle it shares with the other data-sharing dialogs is in their common
// table.
#include "operator_panel/config_system/dialogs/dts_settings_dlg.h"
#include "operator_panel/config_system/tests/settings_dialog_fixture.h"
#include "operator_panel/config_system/tests/system_settings_records.h"
#include "platform/ui/testing/input.h"

namespace {

using config_testing::Checked;
using config_testing::Enabled;
using config_testing::PanelDriver;
using config_testing::Press;
using config_testing::Tap;
using config_testing::TextOf;
using Dialog = CCnfgSysDtsSettingsDlg;

// Edits the data transfer dialog as the operator would and checks both the message boxes and the
// records sent. Open runs a script on a newly opened dialog and returns the dialog's result, and
// the starting record is the one given to the fixture's constructor. A good OK stores, shows the
// success notice and closes; a failed check shows a box that begins with this text, sends nothing
// and leaves the dialog to be cancelled. Records sent pile up within a test, so a second opening
// is checked at index 1.
constexpr const TCHAR* kSaveFailed = _T("[E.02.0019] Unable to save DTS Settings.\r\nReason(s):\n\r  ");
constexpr const TCHAR* kSaved = _T("[N.02.0456] DTS Settings have been successfully saved.");

class DtsSettingsTest : public config_testing::SettingsDialogTest<Dialog, CTOCCnfgDTSSettings> {
protected:
    // The 59 is the payload type expected on the store request below.
    DtsSettingsTest()
        : SettingsDialogTest({_T("GetDTSConfiguration"), _T("SetDTSConfiguration"), 59},
                             system_records::Dts()) {}
};

// Also takes two values at the top of what is accepted: port 65535, where 65536 is refused in the
// table further down, and an interval of 3600 seconds.
TEST_F(DtsSettingsTest, TheFetchedSettingsAreShownAndOkStoresAndTellsIt) {
    const INT_PTR result = Open([&](PanelDriver& panel, Dialog& dialog) {
        EXPECT_EQ(TextOf(panel, dialog, Dialog::kIPAddressId), CString(_T("192.168.1.20")));
        EXPECT_EQ(TextOf(panel, dialog, Dialog::kPortId), CString(_T("2000")));
        EXPECT_EQ(TextOf(panel, dialog, Dialog::kFailedRetryId), CString(_T("120")));
        EXPECT_TRUE(Checked(panel, dialog, Dialog::kEnableId));
        EXPECT_TRUE(Checked(panel, dialog, Dialog::kLandscapeId));
        EXPECT_TRUE(Enabled(panel, dialog, Dialog::kIPAddressId));
        // The record connects by address, so the name edit starts disabled and swaps with the
        // address edit on the next tap.
        EXPECT_FALSE(Enabled(panel, dialog, Dialog::kPCNameId));
        Tap(panel, dialog, Dialog::kByNameId);
        EXPECT_FALSE(Checked(panel, dialog, Dialog::kByIPId));
        EXPECT_FALSE(Enabled(panel, dialog, Dialog::kIPAddressId));
        EXPECT_TRUE(Enabled(panel, dialog, Dialog::kPCNameId));
        panel.Type(&dialog, Dialog::kPortId, _T("65535"));
        panel.Type(&dialog, Dialog::kPollingId, _T("3600"));
        Press(panel, dialog, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    // The notice is the only box: a good save raises no other message.
    EXPECT_EQ(BoxTexts(), std::vector<CString>{kSaved});
    ASSERT_EQ(m_record->Sent().size(), 1u);
    const CTOCCnfgDTSSettings sent = m_record->Sent()[0];
    // The two connection flags are stored separately and have to change together.
    EXPECT_EQ(sent.bConnectByIPAddress, 0);
    EXPECT_EQ(sent.bConnectByName, 1);
    // The name was never typed; it is the fetched one, sent along once the connection goes by
    // name.
    EXPECT_EQ(sent.strRSXPCName, CString(_T("rsx-pc")));
    EXPECT_EQ(sent.dwRSXPort, 65535u);
    EXPECT_EQ(sent.dwPollingRetryInterval, 3600u);
    EXPECT_EQ(sent.dwFileCheckInterval, 30u);
    // Landscape is stored as 0, portrait as 1.
    EXPECT_EQ(sent.nAutoPrintOrientation, 0);
    const auto requests = Device().RequestsOf(_T("SetDTSConfiguration"));
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(static_cast<int>(requests[0].m_nPayloadType), 59);
    EXPECT_EQ(requests[0].m_strArg5, CString()) << "nothing is audited here";
}

// Stores twice. The first opening changes nothing but the orientation, and the second finds it as
// stored and puts it through other changes.
TEST_F(DtsSettingsTest, TheOrientationStaysAsSetAndAloneIsAChange) {
    Open([&](PanelDriver& panel, Dialog& dialog) {
        Tap(panel, dialog, Dialog::kPortraitId);
        EXPECT_TRUE(Checked(panel, dialog, Dialog::kByIPId)) << "the connection is a group of its own";
        Press(panel, dialog, IDOK);
    });
    // One record sent proves that the orientation by itself is enough for OK to store.
    ASSERT_EQ(m_record->Sent().size(), 1u);
    EXPECT_EQ(m_record->Sent()[0].nAutoPrintOrientation, 1);
    Open([&](PanelDriver& panel, Dialog& dialog) {
        EXPECT_TRUE(Checked(panel, dialog, Dialog::kPortraitId));
        panel.Type(&dialog, Dialog::kPortId, _T("3000"));
        // Two taps bring the automatic print box back to where it was; the orientation must not
        // fall back to landscape on the way.
        Tap(panel, dialog, Dialog::kAutoPrintId);
        Tap(panel, dialog, Dialog::kAutoPrintId);
        EXPECT_TRUE(Checked(panel, dialog, Dialog::kPortraitId));
        // The service switched off: everything disabled, the orientation kept.
        Tap(panel, dialog, Dialog::kEnableId);
        for (const UINT id :
             {Dialog::kIPAddressId, Dialog::kPortId, Dialog::kPollingId, Dialog::kFailedRetryId,
              Dialog::kFileCheckId, Dialog::kByIPId, Dialog::kByNameId, Dialog::kPCNameId,
              Dialog::kAutoPrintId, Dialog::kPortraitId, Dialog::kLandscapeId})
            EXPECT_FALSE(Enabled(panel, dialog, id)) << id;
        EXPECT_TRUE(Checked(panel, dialog, Dialog::kPortraitId));
        Press(panel, dialog, IDOK);
    });
    ASSERT_EQ(m_record->Sent().size(), 2u);
    EXPECT_EQ(m_record->Sent()[1].nAutoPrintOrientation, 1);
    EXPECT_EQ(m_record->Sent()[1].bEnableDTS, 0);
    // The port was typed before the service was switched off, and it is still sent although its
    // edit is disabled.
    EXPECT_EQ(m_record->Sent()[1].dwRSXPort, 3000u);
}

TEST_F(DtsSettingsTest, EachCheckKeepsTheDialogOpen) {
    // Each row spoils one field of an otherwise valid record, so the reason can come only from
    // that field. Both sides of a range are covered by 255 and 65536 for the port, and an empty
    // port gets the range message, not one of its own.
    const struct {
        bool byName;
        UINT id;
        const TCHAR* typed;
        const TCHAR* reason; // the start of the reason
    } cases[] = {
        {false, Dialog::kIPAddressId, _T(""), _T("[N.02.0457] RSX IP Address cannot be blank.")},
        {false, Dialog::kIPAddressId, _T("192.168.1.256"),
         _T("[N.02.0458] RSX IP Address is not in valid format.")},
        {false, Dialog::kIPAddressId, _T("1.2.3"), _T("[N.02.0458] RSX IP Address is not in valid format.")},
        {true, Dialog::kPCNameId, _T(""), _T("[N.02.0459] RSX PC Name cannot be blank.")},
        {false, Dialog::kPortId, _T("255"), _T("RSX Port")},
        {false, Dialog::kPortId, _T("65536"), _T("RSX Port")},
        {false, Dialog::kPortId, _T(""), _T("RSX Port")},
        {false, Dialog::kFileCheckId, _T("3601"), _T("DTS File Check Interval in seconds")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.typed).ToUtf8());
        Open([&](PanelDriver& panel, Dialog& dialog) {
            // The name edit is disabled while the connection goes by address, so the radio has to
            // be switched before typing.
            if (c.byName)
                Tap(panel, dialog, Dialog::kByNameId);
            panel.Type(&dialog, c.id, c.typed);
            // Cleared just before OK, so the last box in the log is the answer to this press.
            platform::ui::ClearMessageBoxLog();
            Press(panel, dialog, IDOK);
            ASSERT_FALSE(BoxTexts().empty());
            const CString expected = CString(kSaveFailed) + c.reason;
            // Compares only the start, because the reasons in the table stop before the end of the
            // message. Left gives back the whole text when the box is shorter, so a short box
            // simply fails to match.
            EXPECT_EQ(BoxTexts().back().Left(expected.GetLength()), expected);
            EXPECT_TRUE(panel.Exists(&dialog));
            Press(panel, dialog, IDCANCEL);
        });
    }
    // Checked once after the loop, which covers all the rows: no refused OK sent anything.
    EXPECT_TRUE(m_record->Sent().empty());
}

TEST_F(DtsSettingsTest, TheAddressTakesDigitsAndPointsOnly) {
    Open([&](PanelDriver& panel, Dialog& dialog) {
        // Empties the fetched address, so that only the characters sent next remain.
        panel.Type(&dialog, Dialog::kIPAddressId, _T(""));
        panel.OnGui(
            [&] { ui_testing::PostChars(*dialog.GetDlgItem(Dialog::kIPAddressId), _T("1a0.E0 .x0-.1")); });
        // Polled because the characters may still be waiting to be handled. Of the thirteen sent,
        // the three letters, the space and the hyphen are dropped, which leaves 10.0.0.1.
        EXPECT_TRUE(panel.WaitUntil(
            [&] {
                CString text;
                dialog.GetDlgItemText(Dialog::kIPAddressId, text);
                return text == CString(_T("10.0.0.1"));
            },
            5000))
            << TextOf(panel, dialog, Dialog::kIPAddressId).ToUtf8();
        Press(panel, dialog, IDCANCEL);
    });
}

} // namespace
