// The small advanced dialogs' own rules beside the shared life cycle: the
// defaults they show after a failed fetch and the texts they refuse.
#include "operator_panel/config_dialogs/co2_trap_dlg.h"
#include "operator_panel/config_dialogs/drain_settings_dlg.h"
#include "operator_panel/config_dialogs/epc_efc_module_dlg.h"
#include "operator_panel/config_dialogs/heated_zones_dlg.h"
#include "operator_panel/config_dialogs/peak_settings_dlg.h"
#include "operator_panel/config_dialogs/rwrb_settings_dlg.h"
#include "operator_panel/config_dialogs/tests/dialog_session.h"
#include "operator_panel/widgets/units/display_units.h"
#include "platform/ui/render.h"
#include "platform/ui/testing/goldens.h"
#include "shared_types/records/enums.h"

#include <QImage>

namespace {

using config_testing::PanelDriver;
using config_testing::Press;
using config_testing::Reply;
using config_testing::TextOf;

// Runs one dialog per call in a logged-in panel session and hands it to the test's script. A test
// first sets up a RecordDevice, which answers the dialog's fetch and store commands, then opens
// the dialog, and after it has closed reads Sent() for the records that reached the device. The
// order matters: the dialog fetches while it opens, so the stored record, the failures and the
// oxidation mode must be set before.
class AdvancedDialogsTest : public panel_testing::PanelFixture {
protected:
    // The caller passes the opening itself, so that a dialog can be built with a template
    // argument. Dialog has to be named at each call, because it cannot be deduced from a lambda
    // passed as a std::function.
    template <class Dialog>
    INT_PTR OpenWith(const std::function<INT_PTR()>& open,
                     const std::function<void(PanelDriver&, Dialog&)>& script) {
        // Neither IDOK nor IDCANCEL, so a session that never got as far as the dialog cannot pass
        // for one that closed.
        INT_PTR result = -2;
        RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg&) {
            config_testing::ApplyState(Device(), panel, {});
            // Emptied just before the dialog opens, so that BoxTexts()[0] in a test is the first
            // box of this opening and not one left from the login.
            platform::ui::ClearMessageBoxLog();
            result = config_testing::RunDialog<Dialog>(panel, open,
                                                       [&](Dialog& dialog) { script(panel, dialog); });
        });
        return result;
    }
    // For the dialogs whose default constructor is enough; the result is what DoModal returned.
    template <class Dialog> INT_PTR Open(const std::function<void(PanelDriver&, Dialog&)>& script) {
        return OpenWith<Dialog>([] { return Dialog().DoModal(); }, script);
    }
};

TEST_F(AdvancedDialogsTest, TheCO2TrapShowsItsDefaultsAfterAFailedFetchAndRefusesABadTime) {
    config_testing::RecordDevice<CTOCCnfgCO2Trap> device(Device(), _T("GetCO2Trap"), _T("SetCO2Trap"), 43);
    // The reply is unusable rather than a refusal with a result code, and the dialog must still
    // open with its defaults.
    device.FailFetch(Reply::Failing(panel_testing::Fault::garbage));
    using Dialog = CCnfgAdvCO2TrapDlg;
    Open<Dialog>([&](PanelDriver& panel, Dialog& dialog) {
        std::vector<CString> shown;
        for (const UINT id : {Dialog::kStandbyId, Dialog::kDesorbId, Dialog::kBakeId, Dialog::kDesorbTimeId,
                              Dialog::kDelayId, Dialog::kBakeTimeId})
            shown.push_back(TextOf(panel, dialog, id));
        EXPECT_EQ(shown, (std::vector<CString>{_T("30"), _T("180"), _T("200"), _T("00:30"), _T("00:15"),
                                               _T("00:30")}));
        // Four characters are no "mm:ss"; 03:00 is the longest bake.
        panel.Type(&dialog, Dialog::kBakeTimeId, _T("3:00"));
        // Drops whatever the failed fetch reported, so that the box read below belongs to the
        // refused store.
        platform::ui::ClearMessageBoxLog();
        Press(panel, dialog, IDOK);
        EXPECT_TRUE(panel.Exists(&dialog));
        // back() on an empty list is undefined, hence ASSERT. It returns from the script's lambda
        // only; the checks after Open still run.
        ASSERT_FALSE(BoxTexts().empty());
        EXPECT_EQ(BoxTexts().back(),
                  CString(_T("[E.02.0019] Unable to save CO2 Trap Configuration.\r\nReason(s):")
                          _T("\n\r  [E.02.0206] Bake Time should be a time between 00:00 and 03:00.")));
        // The limit itself is accepted: 03:00 stores where anything longer would not.
        panel.Type(&dialog, Dialog::kBakeTimeId, _T("03:00"));
        Press(panel, dialog, IDOK);
    });
    // One record from two presses of OK: the refused one sent nothing.
    ASSERT_EQ(device.Sent().size(), 1u);
    EXPECT_EQ(device.Sent()[0].ctspBakeTime.GetTotalSeconds(), 180);
    // This 180 is the desorb temperature, not the bake time's 180 seconds (3 x 60). Nobody typed
    // it, so it shows that the defaults on display are stored together with the edited field.
    EXPECT_EQ(device.Sent()[0].wCO2TrapDesorbTemp, 180);
}

TEST_F(AdvancedDialogsTest, TheDrainStoresOnlyFromItsOwnButtonAndItsCancelClosesWithoutAQuestion) {
    config_testing::RecordDevice<CTOCCnfgDrainSettings> device(Device(), _T("GetDrainSettings"),
                                                               _T("SetDrainSettings"), 63);
    using Dialog = CCnfgAdvDrainSettingsDlg;
    const INT_PTR result = Open<Dialog>([&](PanelDriver& panel, Dialog& dialog) {
        EXPECT_EQ(TextOf(panel, dialog, Dialog::kTimeId), CString(_T("5")));
        // One above the limit of 30, so the store button must refuse it, and the edit is still
        // unsaved when the dialog is cancelled.
        panel.Type(&dialog, Dialog::kTimeId, _T("31"));
        Press(panel, dialog, IDOK); // Enter
        EXPECT_TRUE(panel.Exists(&dialog));
        Press(panel, dialog, Dialog::kStoreId);
        EXPECT_TRUE(panel.Exists(&dialog));
        // The field still holds the refused 31, yet this button ends the dialog without the script
        // having to answer anything.
        Press(panel, dialog, Dialog::kCancelId);
    });
    EXPECT_EQ(result, IDCANCEL);
    // Neither Enter, the refused store nor the cancel may reach the device.
    EXPECT_TRUE(device.Sent().empty());
    ASSERT_FALSE(BoxTexts().empty());
    EXPECT_EQ(BoxTexts()[0],
              CString(_T("[E.02.0019] Unable to save Drain Settings Configuration.\r\nReason(s):")
                      _T("\n\rDrain Pressurize Time should be a numeric value between 0 and 30.")));
}

TEST_F(AdvancedDialogsTest, TheEpcSetStaysOpenAndSendsTheSameRecordAgain) {
    config_testing::RecordDevice<CTOCCnfgEpcModules> device(Device(), _T("GetEPCSettings"),
                                                            _T("SetEPCSettings"), 31);
    // A failure code with no text; the dialog falls back on its own defaults, among them the
    // pressure of 20 checked below.
    device.FailFetch(Reply::Result(-3, CString()));
    using Dialog = CCnfgAdvEPCEFCModuleDlg;
    const INT_PTR result = Open<Dialog>([&](PanelDriver& panel, Dialog& dialog) {
        // The field shows decimals after the whole number, so only the first two characters are
        // compared.
        EXPECT_EQ(TextOf(panel, dialog, Dialog::kPressureId).Left(2), CString(_T("20")));
        panel.Type(&dialog, Dialog::kPressureId, _T("30"));
        Press(panel, dialog, Dialog::kSetId);
        // Nothing is edited between the two presses. The second must send the record again, so a
        // store may not be skipped for want of a new change.
        Press(panel, dialog, Dialog::kSetId);
        EXPECT_TRUE(panel.Exists(&dialog));
        // A successful Set leaves the dialog marked as modified, unlike a dialog that clears the
        // mark after its store.
        EXPECT_TRUE(dialog.IsModified());
        Press(panel, dialog, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    ASSERT_EQ(device.Sent().size(), 2u);
    // The second record is the one checked: it must still carry the typed 30, not the default of
    // 20.
    EXPECT_FLOAT_EQ(device.Sent()[1].fSystemPressure, 30);
}

TEST_F(AdvancedDialogsTest, HeatedZonesStoreTheFurnaceOffsetAsFetchedInWetChemistryAndEditItInCombustion) {
    config_testing::RecordDevice<CTOCCnfgHeatedZones> device(Device(), _T("GetHeatedZones"),
                                                             _T("SetHeatedZones"), 45);
    CTOCCnfgHeatedZones stored;
    // A value other than zero in a field that the wet chemistry template does not have, so that
    // losing it on the way would show.
    stored.m_sOffsetTempTCFurnace = 120;
    device.SetStored(stored);
    using Dialog = CCnfgAdvHeatedZonesDlg;
    OpenWith<Dialog>([] { return Dialog(Dialog::kWetChemistryTemplate).DoModal(); },
                     [&](PanelDriver& panel, Dialog& dialog) {
                         // GetDlgItem gives null for a control the template lacks; code shared by
                         // both templates has to allow for that.
                         EXPECT_EQ(dialog.GetDlgItem(Dialog::kFurnaceId), nullptr);
                         panel.Type(&dialog, Dialog::kPocReactorId, _T("200"));
                         Press(panel, dialog, IDOK);
                     });
    ASSERT_EQ(device.Sent().size(), 1u);
    // The whole record is sent, including what the dialog cannot show. The furnace offset must
    // therefore come from the fetched record and not from a default or an empty field.
    EXPECT_EQ(device.Sent()[0].m_sOffsetTempTCFurnace, 120);
    EXPECT_EQ(device.Sent()[0].m_sOffsetTempPOCReactor, 200);

    // Set before the second opening, so that the device's mode and the chosen template agree.
    Device().SetOxidationMode(OXIDATION_MODE_COMBUSTION);
    OpenWith<Dialog>([] { return Dialog(Dialog::kCombustionTemplate).DoModal(); },
                     [&](PanelDriver& panel, Dialog& dialog) {
                         EXPECT_EQ(TextOf(panel, dialog, Dialog::kFurnaceId), CString(_T("120")));
                         panel.Type(&dialog, Dialog::kFurnaceId, _T("250"));
                         Press(panel, dialog, IDOK);
                     });
    // Sent() keeps counting over both openings, so the combustion store is the second entry, index
    // 1.
    ASSERT_EQ(device.Sent().size(), 2u);
    EXPECT_EQ(device.Sent()[1].m_sOffsetTempTCFurnace, 250);
}

TEST_F(AdvancedDialogsTest, TheBlankVolumeIsShownInMillilitresAndStoredInMicrolitres) {
    config_testing::RecordDevice<CTOCCnfgRWRBSettings> device(Device(), _T("GetRWRBSettings"),
                                                              _T("SetRWRBSettings"), 68);
    // Only the first store that reaches the device is answered with this failure; the next one
    // succeeds and closes the dialog with IDOK.
    device.QueueStoreReplies({Reply::Result(-1, _T("busy"))});
    using Dialog = CCnfgAdvRWRBSettingsDlg;
    // The shipped preferences show millilitres.
    const INT_PTR result = Open<Dialog>([&](PanelDriver& panel, Dialog& dialog) {
        EXPECT_EQ(TextOf(panel, dialog, Dialog::kVolumeLabelId),
                  CString(_T("Reagent Blank Fixed Volume (mL)")));
        EXPECT_EQ(GetVolumeUnitMode(), 0);
        EXPECT_EQ(TextOf(panel, dialog, Dialog::kVolumeId), CString(_T("5")));
        // Just over the limit of 15 mL. The refusal happens in the dialog, so this press uses up
        // none of the queued replies and adds no record to Sent().
        panel.Type(&dialog, Dialog::kVolumeId, _T("15.1"));
        Press(panel, dialog, IDOK);
        EXPECT_TRUE(panel.Exists(&dialog)) << "above 15 mL";
        panel.Type(&dialog, Dialog::kVolumeId, _T("7.5"));
        Press(panel, dialog, IDOK);
        // The store failed: the field keeps the shown value.
        EXPECT_EQ(TextOf(panel, dialog, Dialog::kVolumeId), CString(_T("7.5")));
        // Pressed again without retyping, to show that the failed store left both the field and
        // the record fit for another try.
        Press(panel, dialog, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    ASSERT_EQ(device.Sent().size(), 2u);
    EXPECT_DOUBLE_EQ(device.Sent()[0].dReagentBlankFixedVolume, 7500);
    // 7.5 mL times 1000 is 7500 microlitres in both records. Had the first store's conversion been
    // applied twice, the second would hold 7500000.
    EXPECT_DOUBLE_EQ(device.Sent()[1].dReagentBlankFixedVolume, 7500);
}

TEST_F(AdvancedDialogsTest, InCombustionTheFailedFetchAndResetDefaultsShowTheCombustionDefaults) {
    config_testing::RecordDevice<CTOCCnfgPeakSettings> device(Device(), _T("GetPeakSettings"),
                                                              _T("SetPeakSettings"), 65);
    device.FailFetch(Reply::Result(-4, CString()));
    // The mode has to be known before the dialog opens, since the defaults shown after the failed
    // fetch are those of combustion.
    Device().SetOxidationMode(OXIDATION_MODE_COMBUSTION);
    using Dialog = CCnfgAdvPeakSettingsDlg;
    // Runs parallel to the expected texts below, index by index: kMinReturnId pairs with 90 and
    // kTcWindowEndId, the last, with 240. A change to one list needs the same change in the other.
    const std::vector<UINT> shownIds{
        Dialog::kMinReturnId,       Dialog::kPeakStartId,   Dialog::kWindowStartId,   Dialog::kWindowEndId,
        Dialog::kNoiseMultiplierId, Dialog::kTcPeakStartId, Dialog::kTcWindowStartId, Dialog::kTcWindowEndId};
    const std::vector<CString> combustion{_T("90"), _T("10"), _T("30"), _T("180"),
                                          _T("2"),  _T("30"), _T("50"), _T("240")};
    OpenWith<Dialog>([] { return Dialog(Dialog::kCombustionTemplate).DoModal(); },
                     [&](PanelDriver& panel, Dialog& dialog) {
                         std::vector<CString> shown;
                         for (const UINT id : shownIds)
                             shown.push_back(TextOf(panel, dialog, id));
                         EXPECT_EQ(shown, combustion);
                         // Closes the first opening without a store, which is why a single record
                         // is expected at the end.
                         Press(panel, dialog, IDCANCEL);
                     });
    ASSERT_FALSE(BoxTexts().empty());
    EXPECT_EQ(BoxTexts()[0],
              CString(_T("[E.02.0008] Unable to retrieve Peak Settings Configuration.\nReason(s):")
                      _T("\n\r[E.02.0007] An unexpected error has occured.\nThe system will not ")
                      _T("be able to process the operation requested.")));

    CTOCCnfgPeakSettings stored;
    stored.Initialize();
    // Two values that differ from the combustion defaults (10 and 5), so that the reset has
    // something visible to replace.
    stored.nPeakStartMinimum = 7;
    stored.fSignalToNoiseRatio = 3;
    device.SetStored(stored);
    // Ends the failure set above; without it the second opening would show defaults again instead
    // of the stored record.
    device.AnswerFetch();
    OpenWith<Dialog>([] { return Dialog(Dialog::kCombustionTemplate).DoModal(); },
                     [&](PanelDriver& panel, Dialog& dialog) {
                         EXPECT_EQ(TextOf(panel, dialog, Dialog::kPeakStartId), CString(_T("7")));
                         // A good fetch leaves nothing to save, so the mark checked after the
                         // reset can only come from the reset.
                         EXPECT_FALSE(dialog.IsModified());
                         Press(panel, dialog, Dialog::kResetDefaultsId);
                         std::vector<CString> shown;
                         for (const UINT id : shownIds)
                             shown.push_back(TextOf(panel, dialog, id));
                         EXPECT_EQ(shown, combustion);
                         EXPECT_EQ(TextOf(panel, dialog, Dialog::kSignalToNoiseId).Left(1), CString(_T("5")));
                         EXPECT_TRUE(dialog.IsModified());
                         Press(panel, dialog, Dialog::kStoreId);
                     });
    ASSERT_EQ(device.Sent().size(), 1u);
    EXPECT_EQ(device.Sent()[0].nTCPeakMaxWindowEnd, 240);
    // The reset values are really stored, not just shown: 90 and 240 are the first and last of the
    // expected texts.
    EXPECT_EQ(device.Sent()[0].nMinReturnToBaseline, 90);
}

TEST_F(AdvancedDialogsTest, InWetChemistryResetDefaultsComparesOnlyItsFieldsAndTheTcFieldsGoBackAsFetched) {
    config_testing::RecordDevice<CTOCCnfgPeakSettings> device(Device(), _T("GetPeakSettings"),
                                                              _T("SetPeakSettings"), 65);
    CTOCCnfgPeakSettings stored;
    stored.Initialize();
    // Differs from the default, but the reset's comparison in wet chemistry does not look at it;
    // nor does it look at the two fields set next.
    stored.fSignalToNoiseRatio = 3;
    stored.bUseReturnToNoise = FALSE;
    // A TC field, for which the wet template has no control. It must survive the resets and the
    // store unchanged.
    stored.nTCPeakStartMinimum = 44;
    device.SetStored(stored);
    using Dialog = CCnfgAdvPeakSettingsDlg;
    OpenWith<Dialog>([] { return Dialog(Dialog::kWetChemistryTemplate).DoModal(); },
                     [&](PanelDriver& panel, Dialog& dialog) {
                         EXPECT_EQ(dialog.GetDlgItem(Dialog::kTcPeakStartId), nullptr);
                         // The stored record has bUseReturnToNoise off, so the multiplier opens
                         // disabled.
                         EXPECT_FALSE(config_testing::Enabled(panel, dialog, Dialog::kNoiseMultiplierId));
                         Press(panel, dialog, Dialog::kResetDefaultsId);
                         EXPECT_FALSE(dialog.IsModified()) << "only uncompared fields differ";
                         // The comparison found no difference, so the reset did nothing at all:
                         // even the differing 3 stays and is not replaced by a default.
                         EXPECT_EQ(TextOf(panel, dialog, Dialog::kSignalToNoiseId).Left(1), CString(_T("3")));
                         // Unchecking "Use D1V" disables its field.
                         panel.OnGui([&] { dialog.CheckDlgButton(Dialog::kUseD1VId, BST_UNCHECKED); });
                         // CheckDlgButton changes the box without telling the dialog. The press
                         // delivers the click, on which the dialog updates the enabling.
                         Press(panel, dialog, Dialog::kUseD1VId);
                         EXPECT_FALSE(config_testing::Enabled(panel, dialog, Dialog::kMinReturnId));
                         // A reset that changes the box leaves the enabling as it was.
                         Press(panel, dialog, Dialog::kResetDefaultsId);
                         // The unchecked box is a field the comparison does look at, so this time
                         // the reset takes effect and marks a change.
                         EXPECT_TRUE(dialog.IsModified());
                         EXPECT_FALSE(config_testing::Enabled(panel, dialog, Dialog::kMinReturnId));
                         // Enter does not store here.
                         Press(panel, dialog, IDOK);
                         EXPECT_TRUE(panel.Exists(&dialog));
                         // The wet template's peak-max window start is checked as well.
                         panel.Type(&dialog, Dialog::kWindowStartId, _T("101"));
                         // Leaves only the box of the store that follows for the check at index 0.
                         platform::ui::ClearMessageBoxLog();
                         Press(panel, dialog, Dialog::kStoreId);
                         ASSERT_FALSE(BoxTexts().empty());
                         EXPECT_EQ(BoxTexts()[0],
                                   CString(_T("[E.02.0019] Unable to save Peak Settings Configuration.\r\n")
                                           _T("Reason(s):\n\rPeak Start Window should be a numeric value ")
                                           _T("between 1 and 100.")));
                         // The upper limit is included: 101 was refused, 100 is stored.
                         panel.Type(&dialog, Dialog::kWindowStartId, _T("100"));
                         Press(panel, dialog, Dialog::kStoreId);
                     });
    ASSERT_EQ(device.Sent().size(), 1u);
    EXPECT_EQ(device.Sent()[0].nTCPeakStartMinimum, 44);
    EXPECT_EQ(device.Sent()[0].nPeakMaxWindowStart, 100);
    // The script unchecked this box and the second reset checked it again; the store sends the
    // state after the reset.
    EXPECT_EQ(device.Sent()[0].bUseD1V, TRUE);
}

TEST_F(AdvancedDialogsTest, TheCombustionPeakSettingsLookAsTheirGoldenAfterAFetch) {
    config_testing::RecordDevice<CTOCCnfgPeakSettings> device(Device(), _T("GetPeakSettings"),
                                                              _T("SetPeakSettings"), 65);
    // A combustion device's settings, with the TC/TNb column of its own.
    CTOCCnfgPeakSettings stored;
    // Fills the stored record from the dialog's own defaults, so the picture depends on known
    // values. Changing a default therefore also changes the golden picture.
    CCnfgAdvPeakSettingsDlg::SetCombustionDefaults(stored);
    device.SetStored(stored);
    Device().SetOxidationMode(OXIDATION_MODE_COMBUSTION);
    using Dialog = CCnfgAdvPeakSettingsDlg;
    OpenWith<Dialog>([] { return Dialog(Dialog::kCombustionTemplate).DoModal(); },
                     [&](PanelDriver& panel, Dialog& dialog) {
                         // Declared outside the GUI call because it is filled there and compared
                         // afterwards.
                         QImage picture;
                         // The focus on the storing button: no caret blinks in the picture.
                         panel.OnGui([&] {
                             dialog.GetDlgItem(Dialog::kStoreId)->SetFocus();
                             picture = GrabWindow(dialog);
                         });
                         ui_testing::GoldenFolder(CONFIG_DIALOGS_GOLDEN_DIR)
                             .ExpectPng("PeakSettingsCombustion.png", picture);
                         Press(panel, dialog, IDCANCEL);
                     });
    // Taking the picture and cancelling must not store anything.
    EXPECT_TRUE(device.Sent().empty());
}

} // namespace
