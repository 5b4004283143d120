// The EPC/EFC check settings on the fake device: what is fetched and what
// the save button sends (to the local database), the refusals that keep the
// dialog open (range, Config-Advanced right, the activity guard at opening
// and at saving), Enter and Cancel that store nothing, and a failed fetch.
#include "operator_panel/config_dialogs/tests/dialog_session.h"
#include "operator_panel/config_system/dialogs/epc_efc_settings_dlg.h"
#include "operator_panel/config_system/tests/system_settings_records.h"

namespace {

using config_testing::DeviceState;
using config_testing::PanelDriver;
using config_testing::Press;
using config_testing::Reply;
using config_testing::TextOf;
using Dialog = CCnfgSysEPCEFCSettingsDlg;

// A single bit, bit 20, so ~kAdvancedRight in the refusal test grants every right but this one. A
// refusal there can then only be owed to this right.
constexpr DWORD kAdvancedRight = 0x100000;
// Bit 30 of the 64-bit activity mask in DeviceState. The tests set it alone, so no other activity
// can be the cause of a refusal or a disabled button.
constexpr ULONGLONG kEpcEfcActivity = 1ull << 30;

class EpcEfcSettingsTest : public panel_testing::PanelFixture {
protected:
    // The base part runs first, as the record device is built on Device(). The record is stored
    // here because the dialog fetches it while opening. The 64 is the payload type that the first
    // test finds again in the sent request.
    void SetUp() override {
        PanelFixture::SetUp();
        m_record = std::make_unique<config_testing::RecordDevice<CTOCCnfgEPCEFCSettings>>(
            Device(), _T("GetEPCEFCSettings"), _T("SetEPCEFCSettings"), 64);
        m_record->SetStored(system_records::EpcEfc());
    }
    // The dialog is created inside the first lambda and lives only as long as DoModal, so a script
    // must not keep its reference. The result is DoModal's, which tells a save (IDOK) from a
    // cancel.
    static INT_PTR Run(const PanelDriver& panel, const std::function<void(Dialog&)>& script) {
        return config_testing::RunDialog<Dialog>(
            panel, [] { return Dialog().DoModal(); }, script);
    }
    // Takes the result code that the fetch fails with and the number of records that a Save
    // without edits must then send, 0 or 1.
    void ExpectFailedFetch(int failure, std::size_t stores);
    // Created anew in SetUp for each test, so Sent() holds only what that test stored.
    std::unique_ptr<config_testing::RecordDevice<CTOCCnfgEPCEFCSettings>> m_record;
};

TEST_F(EpcEfcSettingsTest, SaveSendsTheEditedLimitsToTheLocalDatabase) {
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg&) {
        const INT_PTR result = Run(panel, [&](Dialog& dialog) {
            EXPECT_EQ(TextOf(panel, dialog, Dialog::kAcceptanceId), CString(_T("40")));
            EXPECT_EQ(TextOf(panel, dialog, Dialog::kDelayId), CString(_T("20")));
            // Filling the fields from the fetched record must not count as an edit.
            EXPECT_FALSE(dialog.IsModified());
            // Only two of the three checked fields are edited. The delay is left alone, so the 20
            // found later in the sent record shows that an untouched field goes back as it was
            // fetched.
            panel.Type(&dialog, Dialog::kAcceptanceId, _T("75"));
            panel.Type(&dialog, Dialog::kHighLimitId, _T("500"));
            Press(panel, dialog, Dialog::kSaveId);
        });
        EXPECT_EQ(result, IDOK);
    });
    // An ASSERT, because the lines below index the first record. Exactly one is expected: a single
    // Save must not store twice.
    ASSERT_EQ(m_record->Sent().size(), 1u);
    EXPECT_EQ(m_record->Sent()[0].EPCEFCAcceptanceCriteriaInPct, 75);
    EXPECT_EQ(m_record->Sent()[0].CheckEFCDelayInSec, 20u);
    EXPECT_FLOAT_EQ(m_record->Sent()[0].fMinEFCHighErrorLimit, 500.0f);
    // The record alone does not tell where it went, so the request itself is read for its service
    // and payload type.
    const auto requests = Device().RequestsOf(_T("SetEPCEFCSettings"));
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].m_strService, CString(_T("LOCALDB")));
    EXPECT_EQ(static_cast<int>(requests[0].m_nPayloadType), 64);
    EXPECT_EQ(Device().RequestsOf(_T("GetEPCEFCSettings"))[0].m_strService, CString(_T("LOCALDB")));
    EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(EpcEfcSettingsTest, EachRefusalKeepsTheDialogOpenAndSendsNothing) {
    const CString blocked =
        _T("[E.02.0013] Unable to update EPC-EFC Settings Configuration.\n\rReason(s):\n\r")
        _T("[E.02.0435] System is presently performing following operation.\n");
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg&) {
        // One dialog goes through all the refusals in turn and would be gone if one of them closed
        // it. The result is ignored, as the script ends with Cancel.
        Run(panel, [&](Dialog& dialog) {
            // Both values lie just outside their ranges, 101 above 100 and 500.5 above 500, so a
            // single box has to list both reasons.
            panel.Type(&dialog, Dialog::kAcceptanceId, _T("101"));
            panel.Type(&dialog, Dialog::kHighLimitId, _T("500.5"));
            Press(panel, dialog, Dialog::kSaveId);
            // The field that lost the focus may tell its range as well.
            ASSERT_FALSE(BoxTexts().empty());
            EXPECT_EQ(BoxTexts().front(),
                      CString(_T("[E.02.0019] Unable to save EPC-EFC Settings Configuration.\r\n")
                              _T("Reason(s):\n\rEPC-EFC Acceptance Criteria should be a numeric value ")
                              _T("between 0 and 100.\n\rMinimum EFC High Error Limit should be a ")
                              _T("numeric value between 0 and 500.")));
            // The box log grows over the whole test. It is emptied before each further refusal so
            // that the next comparison sees only its own box.
            platform::ui::ClearMessageBoxLog();
            // Both values are back in range, which leaves the missing right as the only reason to
            // refuse.
            panel.Type(&dialog, Dialog::kAcceptanceId, _T("60"));
            panel.Type(&dialog, Dialog::kHighLimitId, _T("100"));
            // The Config-System right alone does not store.
            panel.OnGui([] { SetCurrentUserRights(~kAdvancedRight); });
            Press(panel, dialog, Dialog::kSaveId);
            EXPECT_EQ(BoxTexts(),
                      std::vector<CString>{
                          _T("[E.02.0180] You are not authorized to modify config-advanced settings. ")});
            platform::ui::ClearMessageBoxLog();
            // All rights return before the activity is set, so the next refusal can only come from
            // the activity guard.
            panel.OnGui([] { SetCurrentUserRights(~0u); });
            // The activity begins while the dialog is already open, so the guard has to act at the
            // moment of saving.
            DeviceState busy;
            busy.activities = kEpcEfcActivity;
            config_testing::ApplyState(Device(), panel, busy);
            Press(panel, dialog, Dialog::kSaveId);
            ASSERT_EQ(BoxTexts().size(), 1u);
            // Only the start is compared, cut to the length of the expected text; whatever the box
            // says after it is left open.
            EXPECT_EQ(BoxTexts()[0].Left(blocked.GetLength()), blocked);
            // Enter stores nothing and closes nothing.
            Press(panel, dialog, IDOK);
            EXPECT_TRUE(panel.Exists(&dialog));
            Press(panel, dialog, Dialog::kCancelId);
        });
    });
    // Checked once at the end, this covers each of the refusals as well as Enter and Cancel.
    EXPECT_TRUE(m_record->Sent().empty());
}

TEST_F(EpcEfcSettingsTest, WhileTheActivityIsBlockedSaveIsDisabledFromTheStart) {
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg&) {
        DeviceState busy;
        busy.activities = kEpcEfcActivity;
        // The state is applied before Run, so the dialog already finds the activity when it opens.
        // The test above sets it only afterwards.
        config_testing::ApplyState(Device(), panel, busy);
        Run(panel, [&](Dialog& dialog) {
            EXPECT_FALSE(config_testing::Enabled(panel, dialog, Dialog::kSaveId));
            Press(panel, dialog, IDCANCEL);
        });
    });
}

// A failed fetch shows the defaults; only a page the device never stored
// (-15) saves them unchanged, a transient failure never does.
void EpcEfcSettingsTest::ExpectFailedFetch(int failure, std::size_t stores) {
    // Must be set before the dialog opens, as the fetch happens then. The text "no page" comes
    // back below as the reason in the box.
    m_record->FailFetch(Reply::Result(failure, _T("no page")));
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg&) {
        Run(panel, [&](Dialog& dialog) {
            // The defaults 50 and 30 differ from the stored 40 and 20, so these lines also prove
            // that the stored record was not shown.
            EXPECT_EQ(TextOf(panel, dialog, Dialog::kAcceptanceId), CString(_T("50")));
            EXPECT_EQ(TextOf(panel, dialog, Dialog::kDelayId), CString(_T("30")));
            // Nothing is typed before Save: the point is whether untouched defaults are sent.
            Press(panel, dialog, Dialog::kSaveId);
        });
    });
    ASSERT_FALSE(BoxTexts().empty());
    EXPECT_EQ(BoxTexts().front(), CString(_T("[E.02.0008] Unable to retrieve EPC-EFC Settings ")
                                          _T("Configuration.\nReason(s):\n\rno page")));
    ASSERT_EQ(m_record->Sent().size(), stores);
    // With 0 expected stores there is no first record to look at.
    if (stores != 0) {
        EXPECT_EQ(m_record->Sent()[0].EPCEFCAcceptanceCriteriaInPct, 50);
    }
}

TEST_F(EpcEfcSettingsTest, AfterATransientFetchFailureTheDefaultsAreNotSavedUnchanged) {
    // With -1 the Save must leave Sent() empty, since the device may still hold a page that the
    // defaults would overwrite.
    ExpectFailedFetch(-1, 0);
}

TEST_F(EpcEfcSettingsTest, AfterTheFetchOfAPageNeverStoredTheDefaultsAreSaved) {
    // With -15 there is no stored page to lose, so one record goes out and carries the default 50.
    ExpectFailedFetch(-15, 1);
}

} // namespace
