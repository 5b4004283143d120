// The calibration pass/fail criteria dialog, typed into as the operator
// types: what OK writes into the record, the reasons it refuses in their
// order, the rows and labels of solids and nitrogen methods, and the solids
// template's few rows.
#include "operator_panel/editors/method/pass_fail_dlg.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/test_support/modal_run.h"
#include "operator_panel/widgets/units/display_units.h"
#include "platform/ui/render.h"
#include "platform/ui/testing/goldens.h"

#include <QImage>

#include <vector>

namespace {

using panel_testing::PanelDriver;

// Runs the calibration pass/fail dialog on a record kept by the fixture and checks what OK refuses
// and what it writes. Run builds the dialog with a pointer to the record, a mode and a template,
// and a script then types into it and presses OK or Cancel. The record is examined after Run has
// returned, since edits stay in the dialog until an OK is accepted. Oxidation mode, rights and
// display units are session settings outside the dialog and must be in place before it is built.
enum : UINT {
    kRFCheck = 1062,
    kRFLow = 1063,
    kRFHigh = 1064,
    kR2High = 1068,
    kAreaCheck = 1070,
    kAreaLow = 1071,
    kAreaHigh = 1072,
    kQC1Target = 1095,
    kQC1Tolerance = 1097,
    kQC1Criterion = 1114,
    kQC1First = 1118,
    kQC2Tolerance = 1102,
    kSSTTarget = 1129,
    kSSTFirst = 1132,
    kBlankLow = 1079,
    kTargetUnit = 1082,
    kRFLabel = 1242,
    kOffsetMassLabel = 1240,
};

class PassFailTest : public panel_testing::PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        // These settings belong to the session and not to the dialog, so they are set afresh for
        // each test. The solids template test changes the oxidation mode and must then initialize
        // the record again to match.
        SetDeviceOxidationMode(OXIDATION_MODE_WET_CHEMISTRY);
        SetCurrentUserRights(kAllRights);
        SetDisplayUnits(FALSE, FALSE); // mL and PPM
        m_record.Initialize(OXIDATION_MODE_WET_CHEMISTRY);
    }

    // The dialog run on the record while `script` works it; its result.
    INT_PTR Run(int analysisMode,
                const std::function<void(PanelDriver&, CEditorMthCalibPassFailDlg&)>& script,
                UINT templateId = CEditorMthCalibPassFailDlg::IDD) {
        // The dialog gets the address of m_record, so an accepted OK changes the fixture's own
        // record. The template decides which controls exist, the mode how they are labelled and
        // enabled.
        CEditorMthCalibPassFailDlg dialog(templateId, &m_record, analysisMode);
        return panel_testing::RunModal(dialog, script);
    }

    // The control must exist on the template in use, as its pointer is used directly; where it may
    // be missing, ask Exists first.
    static CString TextOf(PanelDriver& panel, CWnd& dialog, UINT id) {
        CString text;
        panel.OnGui([&] { dialog.GetDlgItem(id)->GetWindowText(text); });
        return text;
    }
    static bool Exists(PanelDriver& panel, CWnd& dialog, UINT id) {
        bool exists = false;
        panel.OnGui([&] { exists = dialog.GetDlgItem(id) != nullptr; });
        return exists;
    }
    static bool IsEnabled(PanelDriver& panel, CWnd& dialog, UINT id) {
        bool enabled = false;
        panel.OnGui([&] { enabled = dialog.GetDlgItem(id)->IsWindowEnabled() != FALSE; });
        return enabled;
    }
    static void Click(PanelDriver& panel, CWnd& dialog, UINT id) {
        panel.OnGui([&] {
            // Sends the command a pressed button would send. SendMessage returns after the handler
            // has run, so what the click enables or disables can be read straight away.
            dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                               reinterpret_cast<LPARAM>(dialog.GetDlgItem(id)->GetSafeHwnd()));
        });
    }
    static void SetCheck(PanelDriver& panel, CWnd& dialog, UINT id, bool checked) {
        panel.OnGui(
            [&] { dialog.CheckDlgButton(static_cast<int>(id), checked ? BST_CHECKED : BST_UNCHECKED); });
        // CheckDlgButton changes the mark without notifying the dialog. The click follows it so
        // that the handler finds the new state and adjusts the fields.
        Click(panel, dialog, id);
    }

    TOCMthCalibPassFail m_record;
};

TEST_F(PassFailTest, OkWithoutAChangeLeavesTheRecordAlone) {
    // A value the dialog does not offer for this row: it shows Abort instead. Were OK to write the
    // record without a change by the operator, the re-run would be lost here.
    m_record.cfSST1stFailure = CALIB_FAILURE_RERUN;
    // OK with nothing edited ends as IDCANCEL, so a caller sees it as no update.
    EXPECT_EQ(Run(AM_ALT_TIC_AND_NPOC,
                  [&](PanelDriver& panel, CEditorMthCalibPassFailDlg& dialog) {
                      QImage picture;
                      panel.OnGui([&] { picture = GrabWindow(dialog); });
                      ui_testing::GoldenFolder(EDITORS_GOLDEN_DIR).ExpectPng("pass_fail.png", picture);
                      EXPECT_EQ(TextOf(panel, dialog, kSSTFirst), CString(_T("Abort")))
                          << "no re-run for the SST";
                      EXPECT_EQ(TextOf(panel, dialog, kTargetUnit), CString(_T("(PPM)")));
                      panel.Click(&dialog, IDOK);
                  }),
              IDCANCEL);
    EXPECT_EQ(m_record.cfSST1stFailure, CALIB_FAILURE_RERUN) << "changed on OK only";
}

TEST_F(PassFailTest, ReasonsComeInTheirOrderAndNothingIsWrittenUntilTheyAreMended) {
    const INT_PTR result =
        Run(AM_ALT_TIC_AND_NPOC, [&](PanelDriver& panel, CEditorMthCalibPassFailDlg& dialog) {
            // Three faults in four fields: 0.3 is above 0.2, an R² limit of 1.5 is too high, and
            // so is a recovery tolerance of 150.
            panel.Type(&dialog, kRFLow, _T("0.3"));
            panel.Type(&dialog, kRFHigh, _T("0.2"));
            panel.Type(&dialog, kR2High, _T("1.5"));
            panel.Type(&dialog, kQC1Tolerance, _T("150"));
            panel.Click(&dialog, IDOK);
            // The script runs beside the dialog, so the box has to be awaited before its text is
            // read.
            ASSERT_TRUE(panel.WaitUntil([] { return !platform::ui::MessageBoxLog().empty(); }));
            const CString text = BoxTexts()[0];
            // Position 0 means that the heading opens the text. Its line breaks are \r\n first and
            // \n\r after it, and both are compared as they stand.
            EXPECT_EQ(text.Find(_T("[E.02.0044] Could not update Pass Fail Criteria\r\nReason(s):\n\r")), 0)
                << text.ToUtf8();
            const int crossed = text.Find(_T("\n\rRF(ugc/k-cnt) Low should be less than RF(ugc/k-cnt) High"));
            const int r2 = text.Find(_T("\n\rR² High"));
            const int tolerance = text.Find(_T("\n\r#QC1 Threshold value for the criteria: Recovery(%)"));
            // Find gives -1 for a missing reason. As the first position must be above 0 and each
            // later one above the one before, one missing reason fails the check just as a wrong
            // order does.
            EXPECT_TRUE(crossed > 0 && r2 > crossed && tolerance > r2) << text.ToUtf8();
            // Unchecked, the crossed RF limits pass; equal limits pass; an empty
            // limit takes its default; the target is kept in the shown unit.
            SetCheck(panel, dialog, kRFCheck, false);
            EXPECT_FALSE(IsEnabled(panel, dialog, kRFLow));
            panel.Type(&dialog, kR2High, _T("1.0"));
            panel.Type(&dialog, kQC1Tolerance, _T("15"));
            SetCheck(panel, dialog, kAreaCheck, true);
            panel.Type(&dialog, kAreaLow, _T("700"));
            panel.Type(&dialog, kAreaHigh, _T("700"));
            panel.Type(&dialog, kQC1Target, _T("0.5"));
            panel.Type(&dialog, kRFHigh, _T(""));
            panel.Click(&dialog, IDOK);
        });
    EXPECT_EQ(result, IDOK);
    // The box of the first OK is still the only one, so the second OK was accepted without
    // complaint.
    EXPECT_EQ(BoxTexts().size(), 1u);
    EXPECT_FALSE(m_record.bRF);
    // The limits of an unchecked criterion are written all the same: low keeps the typed 0.3, and
    // high, emptied after holding 0.2, falls back to 0.3.
    EXPECT_FLOAT_EQ(m_record.fRFLow, 0.3f);
    EXPECT_FLOAT_EQ(m_record.fRFHigh, 0.3f) << "the default of the empty field";
    EXPECT_TRUE(m_record.bOffsetArea);
    EXPECT_EQ(m_record.nOffsetAreaLow, 700);
    EXPECT_EQ(m_record.nOffsetAreaHigh, 700);
    EXPECT_DOUBLE_EQ(m_record.dQC1Threshold, 15.0);
    EXPECT_DOUBLE_EQ(m_record.dQC1Target, 0.5) << "PPM, as the method holds it on screen";
}

TEST_F(PassFailTest, SolidsAndNitrogenMethodsShowTheirOwnRowsAndUnits) {
    // Uses the standard template, where the rows that a solids method has no use for are disabled
    // but present. On the solids template they do not exist.
    Run(AM_SOLIDS_TC, [&](PanelDriver& panel, CEditorMthCalibPassFailDlg& dialog) {
        EXPECT_FALSE(IsEnabled(panel, dialog, kSSTTarget));
        EXPECT_FALSE(IsEnabled(panel, dialog, kSSTFirst));
        EXPECT_FALSE(IsEnabled(panel, dialog, 1078)) << "reagent blank row";
        EXPECT_FALSE(IsEnabled(panel, dialog, 1081)) << "QC blank row";
        EXPECT_EQ(TextOf(panel, dialog, kTargetUnit), CString(_T("(mgC)")));
        EXPECT_EQ(TextOf(panel, dialog, kRFLabel), CString(_T("RF(mgC/k-cnt)")));
        EXPECT_EQ(TextOf(panel, dialog, kOffsetMassLabel), CString(_T("Offset(mass)(mgC)")));
        panel.Click(&dialog, IDCANCEL);
    });
    // Runs on the same record as before, which the Cancel above left as it was. For nitrogen the
    // SST row is enabled and the units change from mgC to ugN.
    Run(AM_TNB, [&](PanelDriver& panel, CEditorMthCalibPassFailDlg& dialog) {
        EXPECT_TRUE(IsEnabled(panel, dialog, kSSTTarget));
        EXPECT_EQ(TextOf(panel, dialog, kRFLabel), CString(_T("RF(ugN/k-cnt)")));
        EXPECT_EQ(TextOf(panel, dialog, kOffsetMassLabel), CString(_T("Offset(mass) (ugN)")));
        panel.Click(&dialog, IDCANCEL);
    });
}

// The solids template shows the first four limits and the check standard
// with two QCs, each with its criterion and a first failure that only
// prompts; OK checks and writes those alone and keeps the rest of the record.
TEST_F(PassFailTest, TheSolidsTemplateWritesItsRowsAndKeepsTheRest) {
    SetDeviceOxidationMode(OXIDATION_MODE_SOLIDS);
    m_record.Initialize(OXIDATION_MODE_SOLIDS);
    // Marks for fields without a control on the solids template; the end of the test looks for the
    // same values, to catch an OK that overwrites them with blanks or defaults.
    m_record.nRgntBlankHigh = 123;
    m_record.dQC3Threshold = 42.0;
    m_record.cfQC12ndFailure = CALIB_FAILURE_ABORT;
    m_record.cfSST1stFailure = CALIB_FAILURE_RERUN;
    const INT_PTR result = Run(
        AM_SOLIDS_TC,
        [&](PanelDriver& panel, CEditorMthCalibPassFailDlg& dialog) {
            QImage picture;
            panel.OnGui([&] { picture = GrabWindow(dialog); });
            ui_testing::GoldenFolder(EDITORS_GOLDEN_DIR).ExpectPng("pass_fail_solids.png", picture);
            // A braced list in a range-for needs one element type, hence the UINT around the
            // enumerator among unsigned literals.
            for (const UINT absent : {1078u, 1081u, 1106u, 1119u, UINT{kSSTTarget}})
                EXPECT_FALSE(Exists(panel, dialog, absent)) << absent;
            EXPECT_EQ(panel.ListItems(dialog, kQC1Criterion),
                      (std::vector<CString>{_T("Recovery (%)"), _T("Std. Deviation")}));
            // The list offers a single entry, so it is also the one shown, and OK writes it as
            // CALIB_FAILURE_PROMPT.
            EXPECT_EQ(panel.ListItems(dialog, kQC1First), std::vector<CString>{_T("Prompt")});
            EXPECT_EQ(TextOf(panel, dialog, kQC1First), CString(_T("Prompt")));
            EXPECT_EQ(TextOf(panel, dialog, kRFLabel), CString(_T("RF(mgC/k-cnt)")));
            SetCheck(panel, dialog, kRFCheck, true);
            // The RF limits cross and 150 is too high for the second QC, so OK is refused for two
            // reasons, in the order of the rows.
            panel.Type(&dialog, kRFLow, _T("0.3"));
            panel.Type(&dialog, kRFHigh, _T("0.2"));
            panel.Type(&dialog, kQC2Tolerance, _T("150"));
            panel.Click(&dialog, IDOK);
            ASSERT_TRUE(panel.WaitUntil([] { return !platform::ui::MessageBoxLog().empty(); }));
            const CString text = BoxTexts()[0];
            const int crossed = text.Find(_T("\n\rRF(ugc/k-cnt) Low should be less than RF(ugc/k-cnt) High"));
            const int tolerance = text.Find(_T("\n\r#QC2 Threshold"));
            EXPECT_TRUE(crossed > 0 && tolerance > crossed) << text.ToUtf8();
            // Lowering the low limit to 0.1 is enough to uncross the pair, so high keeps its 0.2
            // and is expected so in the record.
            panel.Type(&dialog, kRFLow, _T("0.1"));
            panel.Type(&dialog, kQC2Tolerance, _T("20"));
            panel.Click(&dialog, IDOK);
        },
        CEditorMthCalibPassFailDlg::kSolidsIDD);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(BoxTexts().size(), 1u);
    EXPECT_TRUE(m_record.bRF);
    EXPECT_FLOAT_EQ(m_record.fRFLow, 0.1f);
    EXPECT_FLOAT_EQ(m_record.fRFHigh, 0.2f);
    EXPECT_DOUBLE_EQ(m_record.dQC2Threshold, 20.0);
    EXPECT_EQ(m_record.cfQC11stFailure, CALIB_FAILURE_PROMPT);
    // Not on the template: as the record held them.
    EXPECT_EQ(m_record.nRgntBlankHigh, 123);
    EXPECT_DOUBLE_EQ(m_record.dQC3Threshold, 42.0);
    EXPECT_EQ(m_record.cfQC12ndFailure, CALIB_FAILURE_ABORT);
    EXPECT_EQ(m_record.cfSST1stFailure, CALIB_FAILURE_RERUN);
}

} // namespace
