// The life cycle the data-sharing settings dialogs (CSV output, LIMS, data
// transfer) have in common, on the fake device, one row per dialog: a
// transient fetch failure shows the defaults and never stores them
// unchanged, the Config-System right is asked at OK, a failed store keeps
// the operator's change for the next OK, an unchanged OK, and each
// dialog's picture. What only one of them does is tested in its own file.
#include "operator_panel/config_system/dialogs/csv_settings_dlg.h"
#include "operator_panel/config_system/dialogs/dts_settings_dlg.h"
#include "operator_panel/config_system/dialogs/lims_settings_dlg.h"
#include "operator_panel/config_system/tests/box_driver.h"
#include "operator_panel/config_system/tests/share_settings_records.h"
#include "operator_panel/config_system/tests/system_page_testing.h"

namespace {

using config_testing::Checked;
using config_testing::PanelDriver;
using config_testing::Press;
using config_testing::Probe;
using config_testing::RecordProbe;
using config_testing::Selected;
using config_testing::Tap;
using config_testing::TextOf;

// The one bit the right test takes away: ~0x200000 leaves every other bit set, so a refusal at OK
// can come from this right alone.
constexpr DWORD kSystemRight = 0x200000;

using Script = std::function<void(const PanelDriver&, CDialog&)>;

// One dialog's commands, texts and expected results; the test bodies are shared and read whatever
// differs from here. Rows() fills it by position, so a field added or moved here has to be added
// or moved in all three rows.
struct ShareRow {
    std::string name;
    // A factory rather than a probe, because the rows are built when the tests are registered and
    // the fake device is passed in only at SetUp.
    std::function<std::unique_ptr<Probe>(panel_testing::FakeDeviceHost&)> install;
    std::function<INT_PTR(const PanelDriver&, const Script&)> run;
    // The box of a fetch failing with "link down", the defaults then shown,
    // and what an OK without a change returns after it.
    CString fetchFailed;
    Script expectDefaults;
    // Kept apart from unchangedResult because the two can differ: the CSV dialog ends with IDOK
    // after a good fetch but with IDCANCEL here, where nothing is stored.
    INT_PTR okAfterFailedFetch;
    // The box of a store failing with "disk full".
    CString storeFailed;
    // A change the operator makes (the probe knows it in a sent record).
    Script change;
    // An OK without a change: whether it stores all the same, and what it returns.
    bool storesUnchanged;
    // The result alone does not tell whether a store was sent: the DTS dialog returns IDOK without
    // one, so the tests count the sent records as well.
    INT_PTR unchangedResult;
    // Whether OK asks for the Config-System right (else the page asked it).
    bool asksRight;
    const char* golden;
    // Empty unless a row sets it. It is last and has a default so that rows can leave it out, and
    // it must be tested before the call, since calling an empty std::function throws.
    Script prepareGolden = Script();
};

// Hides the dialog's type: each row gets the same signature, and the script sees the dialog as a
// plain CDialog and reaches its controls by id.
template <class Dialog> std::function<INT_PTR(const PanelDriver&, const Script&)> Runs() {
    return [](const PanelDriver& panel, const Script& script) {
        return config_testing::RunDialog<Dialog>(
            panel, [] { return Dialog().DoModal(); }, [&](Dialog& dialog) { script(panel, dialog); });
    };
}

// The text the CSV and LIMS rows share. The DTS row spells out its own, which has another message
// number and no line about defaults. Boxes are compared whole, so the line breaks count too.
CString DefaultsShown(const CString& name) {
    return _T("[W.02.0017] Unable to retrieve ") + name +
           _T(".\nReason(s):\n\rlink down\nDefault Values will be shown which can be modified and saved.");
}

std::vector<ShareRow> Rows() {
    using Csv = CCnfgSysCSVSettingsDlg;
    using Lims = CCnfgSysLIMSSettingsDlg;
    using Dts = CCnfgSysDtsSettingsDlg;
    return {
        {"Csv",
         [](panel_testing::FakeDeviceHost& device) -> std::unique_ptr<Probe> {
             // The stored file name is "results" and the row's change types "runs", so the
             // predicate holds only for a record that carries the operator's edit.
             return std::make_unique<RecordProbe<CTOCCnfgCSVSettings>>(
                 device, _T("GetCSVSettingsCnfg"), _T("SetCSVSettingsCnfg"), 70, share_records::Csv(),
                 [](const CTOCCnfgCSVSettings& sent) { return sent.strCSVFileName == CString(_T("runs")); });
         },
         Runs<Csv>(), DefaultsShown(_T("CSV Settings Configurations")),
         [](const PanelDriver& panel, CDialog& dialog) {
             // The stored record has comma, once per replicate and enabled, so these three values
             // can come only from the defaults.
             EXPECT_EQ(Selected(panel, dialog, Csv::kFormatId), CString(_T("Tab Delimited")));
             EXPECT_EQ(Selected(panel, dialog, Csv::kFrequencyId), CString(_T("Once Per Sample")));
             EXPECT_FALSE(Checked(panel, dialog, Csv::kEnableId));
         },
         IDCANCEL, _T("[E.02.0013] Unable to update CSV Settings Configurations.\n\rReason(s):\n\rdisk full"),
         [](const PanelDriver& panel, CDialog& dialog) { panel.Type(&dialog, Csv::kFileNameId, _T("runs")); },
         true, IDOK, true, "csv_settings.png"},
        {"Lims",
         [](panel_testing::FakeDeviceHost& device) -> std::unique_ptr<Probe> {
             return std::make_unique<RecordProbe<CTOCCnfgLIMSSettings>>(
                 device, _T("GetLIMSSettingsCnfg"), _T("SetLIMSSettingsCnfg"), 48, share_records::Lims(),
                 [](const CTOCCnfgLIMSSettings& sent) { return sent.bEnableLIMSExport != 0; });
         },
         Runs<Lims>(), DefaultsShown(_T("LIMS Settings Configurations")),
         [](const PanelDriver& panel, CDialog& dialog) {
             EXPECT_FALSE(Checked(panel, dialog, Lims::kEnableExportId));
             // This is the check that tells defaults from the stored record, which has import on;
             // export is off in both.
             EXPECT_FALSE(Checked(panel, dialog, Lims::kEnableImportId));
             EXPECT_EQ(TextOf(panel, dialog, Lims::kPasswordId), CString());
         },
         IDCANCEL,
         _T("[E.02.0013] Unable to update LIMS Settings Configurations.\n\rReason(s):\n\rdisk full"),
         [](const PanelDriver& panel, CDialog& dialog) { Tap(panel, dialog, Lims::kEnableExportId); }, false,
         IDCANCEL, true, "lims_settings.png",
         [](const PanelDriver& panel, CDialog& dialog) {
             // Fills the password field for the picture only; the golden test leaves with Cancel
             // afterwards.
             panel.Type(&dialog, Lims::kPasswordId, _T("secret"));
         }},
        {"Dts",
         [](panel_testing::FakeDeviceHost& device) -> std::unique_ptr<Probe> {
             return std::make_unique<RecordProbe<CTOCCnfgDTSSettings>>(
                 device, _T("GetDTSConfiguration"), _T("SetDTSConfiguration"), 59, share_records::Dts(),
                 [](const CTOCCnfgDTSSettings& sent) { return sent.dwRSXPort == 2001u; });
         },
         Runs<Dts>(), _T("[E.02.0008] Unable to retrieve DTS Settings.\nReason(s):link down"),
         [](const PanelDriver& panel, CDialog& dialog) {
             EXPECT_EQ(TextOf(panel, dialog, Dts::kIPAddressId), CString(_T("0.0.0.0")));
             // The stored port is 2000 too, so the address, the polling time and the enable box
             // are what prove that defaults are shown.
             EXPECT_EQ(TextOf(panel, dialog, Dts::kPortId), CString(_T("2000")));
             EXPECT_EQ(TextOf(panel, dialog, Dts::kPollingId), CString(_T("300")));
             EXPECT_FALSE(Checked(panel, dialog, Dts::kEnableId));
         },
         IDOK, _T("[E.02.0013] Unable to update DTS Settings.\n\rReason(s):disk full"),
         [](const PanelDriver& panel, CDialog& dialog) { panel.Type(&dialog, Dts::kPortId, _T("2001")); },
         false, IDOK, false, "dts_settings.png"},
    };
}

class ShareSettingsLifeCycleTest : public panel_testing::PanelFixture,
                                   public ::testing::WithParamInterface<ShareRow> {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        // Installed before any dialog opens, so that a test can still set failures for the fetch
        // that opening makes.
        m_probe = GetParam().install(Device());
    }
    // The dialog in a panel of its own, the boxes so far forgotten.
    INT_PTR Open(const Script& script) {
        // Neither IDOK, IDCANCEL nor DoModal's -1, so a dialog that never ran cannot pass for one
        // that was closed.
        INT_PTR result = -2;
        platform::ui::ClearMessageBoxLog();
        RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg&) { result = GetParam().run(panel, script); });
        return result;
    }
    // A reply the device gives instead of a record; the dialogs put the error text after
    // "Reason(s):" in their box.
    static panel_testing::Reply Failure(const TCHAR* error) {
        panel_testing::Reply failure;
        failure.result = -1;
        failure.error = error;
        return failure;
    }

    std::unique_ptr<Probe> m_probe;
};

TEST_P(ShareSettingsLifeCycleTest, ATransientFetchFailureShowsDefaultsThatAnUnchangedOkNeverStores) {
    m_probe->FailFetch(Failure(_T("link down")));
    const INT_PTR result = Open([&](const PanelDriver& panel, CDialog& dialog) {
        EXPECT_EQ(BoxTexts(), std::vector<CString>{GetParam().fetchFailed});
        GetParam().expectDefaults(panel, dialog);
        Press(panel, dialog, IDOK);
    });
    EXPECT_EQ(result, GetParam().okAfterFailedFetch);
    // Holds for the CSV row as well, although that dialog stores an unchanged record after a good
    // fetch.
    EXPECT_EQ(m_probe->SentCount(), 0u) << "defaults after a transient failure are no change";
}

TEST_P(ShareSettingsLifeCycleTest, WithoutTheRightOkIsRefusedWhereTheDialogAsksIt) {
    Open([&](const PanelDriver& panel, CDialog& dialog) {
        GetParam().change(panel, dialog);
        platform::ui::ClearMessageBoxLog();
        // Taken away only after the dialog is open and edited, so it is the check at OK that meets
        // the missing right, not one made on opening.
        panel.OnGui([] { SetCurrentUserRights(~kSystemRight); });
        Press(panel, dialog, IDOK);
        // A dialog that does not ask has stored and closed by now, so there is no box to compare
        // and nothing left to cancel.
        if (!GetParam().asksRight)
            return;
        EXPECT_EQ(BoxTexts(),
                  std::vector<CString>{
                      _T("[E.02.0180] You are not authorized to modify config-system settings. ")});
        EXPECT_TRUE(panel.Exists(&dialog));
        Press(panel, dialog, IDCANCEL);
    });
    // The DTS row expects 1: its OK goes through without the right. For the others the 0 also
    // covers the Cancel after the refusal.
    EXPECT_EQ(m_probe->SentCount(), GetParam().asksRight ? 0u : 1u);
}

TEST_P(ShareSettingsLifeCycleTest, AFailedStoreKeepsTheChangeForTheNextOk) {
    // Only one failure is queued, so the first OK is refused and the second is stored.
    m_probe->QueueStoreReplies({Failure(_T("disk full"))});
    const INT_PTR result = Open([&](const PanelDriver& panel, CDialog& dialog) {
        GetParam().change(panel, dialog);
        platform::ui::ClearMessageBoxLog();
        Press(panel, dialog, IDOK);
        EXPECT_EQ(BoxTexts(), std::vector<CString>{GetParam().storeFailed});
        EXPECT_TRUE(panel.Exists(&dialog));
        // Nothing is typed in between. If the dialog had taken the failed store for a saved one,
        // LIMS and DTS would see no change here and the count would stay at 1.
        Press(panel, dialog, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(m_probe->SentCount(), 2u) << "the refused store and the one after it";
    // Needed above all for CSV, which would send a second record even if the change had been lost.
    EXPECT_TRUE(m_probe->LastSentHasEdit());
}

TEST_P(ShareSettingsLifeCycleTest, AnUnchangedOkStoresOnlyWhereTheDialogAlwaysStores) {
    const INT_PTR result =
        Open([&](const PanelDriver& panel, CDialog& dialog) { Press(panel, dialog, IDOK); });
    EXPECT_EQ(result, GetParam().unchangedResult);
    // CSV expects one record, LIMS and DTS none.
    EXPECT_EQ(m_probe->SentCount(), GetParam().storesUnchanged ? 1u : 0u);
}

TEST_P(ShareSettingsLifeCycleTest, LooksAsItsGolden) {
    Open([&](const PanelDriver& panel, CDialog& dialog) {
        if (GetParam().prepareGolden)
            GetParam().prepareGolden(panel, dialog);
        system_page_testing::ExpectGolden(panel, dialog, GetParam().golden);
        Press(panel, dialog, IDCANCEL);
    });
}

// The row's name becomes the end of the test's name, as in LooksAsItsGolden/Csv, so it must be
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Dialogs, ShareSettingsLifeCycleTest, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<ShareRow>& row) { return row.param.name; });

} // namespace
