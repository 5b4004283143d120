// The method calibration dialog and its mode pages, worked as the operator
// works them: the pages of the method's modes, the standards typed and
// checked, a dilution series generated, a calibrated page's replicates
// excluded with the figures recalculated, and what OK and Cancel leave in
// the method.
#include "operator_panel/editors/calibration/method_calib_dlg.h"
#include "operator_panel/editors/method/pass_fail_dlg.h"
#include "operator_panel/editors/tests/grid_keypad_input.h"
#include "operator_panel/shell/busy_dialog.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/test_support/calib_records.h"
#include "operator_panel/test_support/modal_run.h"
#include "operator_panel/widgets/edits/edits.h"
#include "operator_panel/widgets/keypad/keypad.h"
#include "operator_panel/widgets/keypad/keypad_instance.h"
#include "operator_panel/widgets/keypad/keypad_keys.h"
#include "operator_panel/widgets/units/display_units.h"
#include "platform/ui/message_box.h"
#include "platform/ui/render.h"
#include "platform/ui/testing/goldens.h"
#include "platform/ui/testing/input.h"
#include "shared_types/records/method.h"

#include <QImage>

#include <deque>
#include <vector>

namespace calib_dialog_test {

const ui_testing::GoldenFolder kGoldens(EDITORS_GOLDEN_DIR);

using panel_testing::MakeCalibRecord;
using panel_testing::PanelDriver;

// An id has a meaning only together with its window. kStock and kRF are looked up on a mode page,
// kPrimary and the generation controls on the dialog, and 1063 is a low-limit edit in the criteria
// dialog.
enum : UINT {
    kPrimary = 1063,
    kAuto = 1057,
    kManual = 1058,
    kStandards = 1059,
    kFactor = 1043,
    kGenerate = 1062,
    kStock = 1072,
    kRF = 1075,
    kExclude = 1069,
    kInclude = 1068,
};

// A message on one line, for the test's output.
std::string Flat(CString text) {
    // The messages separate their lines with "\n\r", so turning the line feed into a bar and
    // dropping the carriage return leaves one bar for each break.
    text.Replace(_T("\n"), _T("|"));
    text.Replace(_T("\r"), _T(""));
    return text.ToUtf8();
}

// Each test runs the dialog modally with a script that plays the operator. The scripts reach the
// windows through OnGui and wait with WaitUntil for what a click or key brings about, while the
// stored result is checked on the method after the dialog has closed.
class CalibDialogTest : public panel_testing::PanelFixture {
protected:
    // These settings live outside the dialog and decide much of what it shows, so each test starts
    // from the same ones. The expected "PPM" texts and the limits 0.001 to 35000.000 hold for
    // these units. A test that needs other settings changes them after this.
    void SetUp() override {
        PanelFixture::SetUp();
        SetDeviceOxidationMode(OXIDATION_MODE_WET_CHEMISTRY);
        SetCurrentUserRights(kAllRights);
        SetDisplayUnits(FALSE, FALSE); // mL and PPM
        GetGlobalStatus().SetPrefCalibRepl(3);
        ConnectLink();
    }
    // The link, the units and the box script are put back before the base class ends its part. The
    // oxidation mode and the rights are not restored here; SetUp sets both again before the next
    // test.
    void TearDown() override {
        EndBusyDialog();
        DisconnectLink();
        ResetDisplayUnits();
        platform::ui::SetMessageBoxScript(nullptr);
        PanelFixture::TearDown();
    }
    // Yes/No questions answered in turn (Yes when none is left), other boxes
    // with their first button.
    static void Answer(std::deque<bool> answers) {
        // The script is still called after this function has returned, so the queue cannot be a
        // local. Sharing it also lets copies of the lambda draw from the same answers.
        auto queue = std::make_shared<std::deque<bool>>(std::move(answers));
        platform::ui::SetMessageBoxScript([queue](const platform::ui::MessageBoxRecord& box) {
            const auto buttons = platform::ui::MessageBoxButtons(box.type);
            // Only a box with exactly two buttons, Yes first, uses up an answer. With
            // Answer({false}) the first such question gets No and later ones Yes, while a plain
            // notice in between takes nothing from the queue.
            if (buttons.size() == 2 && buttons.front() == IDYES) {
                const bool yes = queue->empty() || queue->front();
                if (!queue->empty())
                    queue->pop_front();
                return std::optional<int>(yes ? IDYES : IDNO);
            }
            return std::optional<int>(buttons.front());
        });
    }
    // An uncalibrated method with mode 2 as its primary one, the number under which the tests also
    // ask for the TOC page. CleanUp comes first so that it cannot undo the fields set after it. It
    // is given wet chemistry even in the tests that switch the device to another oxidation mode.
    static TOCMethodStruct Method(int analysisMode) {
        TOCMethodStruct method;
        method.CleanUp(OXIDATION_MODE_WET_CHEMISTRY);
        method.strName = _T("Cal");
        method.amActive = static_cast<AnalysisMode>(analysisMode);
        method.dSmplVolumePerRepl = 0.5; // mL
        method.dDilutionVol = 1.0;       // mL
        method.bUseForAllModes = FALSE;
        method.pamAnaMode = static_cast<PrimaryAnalysisMode>(2);
        return method;
    }
    // Returns the id the dialog closed with. The dialog works on the caller's method through a
    // pointer and is gone when this returns, so a script must not keep its pages. A failed ASSERT
    // inside a script leaves the script alone; the test goes on after Run.
    static INT_PTR Run(TOCMethodStruct& method,
                       const std::function<void(PanelDriver&, CEditorMthCalibDlg&)>& script) {
        CEditorMthCalibDlg dialog(CEditorMthCalibDlg::IDD, &method);
        return panel_testing::RunModal(dialog, script);
    }
    // Row 0 holds the headers and row 1 the reagent water, so standard n is in row n + 1. Column 0
    // names the standard, column 1 holds its concentration or mass and column 2 its replicates.
    // The text is captured by reference, which relies on OnGui finishing the lambda before it
    // returns.
    static CString Cell(PanelDriver& panel, CCalibModePage* page, short row, short column) {
        CString text;
        panel.OnGui([&] { text = page->GetGrid().GetItemTextEx(row, column); });
        return text;
    }
    // Writes straight into the grid, past the keypad and any editing of the cell. Text that is no
    // number can be placed this way and is met by the checks of OK.
    static void SetCell(PanelDriver& panel, CCalibModePage* page, short row, short column,
                        const CString& text) {
        panel.OnGui([&] { page->GetGrid().SetItemTextEx(row, column, text); });
    }
    // Starts at row 1, leaving the header out, so the first text belongs to the reagent water.
    static std::vector<CString> Column(PanelDriver& panel, CCalibModePage* page, short column, short rows) {
        std::vector<CString> texts;
        for (short row = 1; row <= rows; ++row)
            texts.push_back(Cell(panel, page, row, column));
        return texts;
    }
    // The id must belong to the window given: the control found is used without a check for null.
    static CString TextOf(PanelDriver& panel, CWnd* window, UINT id) {
        CString text;
        panel.OnGui([&] { window->GetDlgItem(id)->GetWindowText(text); });
        return text;
    }
    static bool IsEnabled(PanelDriver& panel, CWnd* window, UINT id) {
        bool enabled = false;
        panel.OnGui([&] { enabled = window->GetDlgItem(id)->IsWindowEnabled() != FALSE; });
        return enabled;
    }
};

TEST_F(CalibDialogTest, TypedStandardsAreCheckedAndStoredOnOk) {
    TOCMethodStruct method = Method(0); // TIC and TOC
    Answer({});
    EXPECT_EQ(Run(method,
                  [&](PanelDriver& panel, CEditorMthCalibDlg& dialog) {
                      CCalibModePage* tic = dialog.GetPage(1);
                      CCalibModePage* toc = dialog.GetPage(2);
                      ASSERT_NE(tic, nullptr);
                      ASSERT_NE(toc, nullptr);
                      // Analysis mode 0 asks for two pages, so a page of another mode must not
                      // exist.
                      EXPECT_EQ(dialog.GetPage(4), nullptr);
                      EXPECT_EQ(Cell(panel, toc, 1, 0), CString(_T("RW")));
                      EXPECT_EQ(Cell(panel, toc, 0, 1), CString(_T("Conc (PPM)")));
                      // Three equal rows, a bad number and replicates without a concentration.
                      SetCell(panel, tic, 1, 2, _T("1"));
                      SetCell(panel, toc, 1, 2, _T("2"));
                      // The leading blank and the fraction are there to be normalised: " 1.5"
                      // becomes "1.500", and "2.9" becomes "2", cut off and not rounded to 3.
                      for (short row = 2; row <= 4; ++row) {
                          SetCell(panel, toc, row, 1, _T(" 1.5"));
                          SetCell(panel, toc, row, 2, _T("2.9"));
                      }
                      SetCell(panel, toc, 5, 1, _T("12abc"));
                      SetCell(panel, toc, 5, 2, _T("3"));
                      panel.Type(toc, kStock, _T("100"));
                      panel.Click(&dialog, IDOK);
                      // The click's effect is waited for, not taken for granted. One box is
                      // expected, because the errors of a page are gathered into a single message.
                      ASSERT_TRUE(panel.WaitUntil([] { return BoxTexts().size() == 1; }));
                      // Three equal rows are reported as their three pairs, 2-3, 2-4 and 3-4. Text
                      // that is not a number is told as a value out of range. The TIC page, which
                      // has just a replicate count for its reagent water, adds no line.
                      EXPECT_EQ(BoxTexts()[0],
                                CString(_T("[E.02.0013] Unable to update Calibration.\n\rReason(s):")
                                        _T("\n\rTOC[E.02.0100] Page Contains Following Error(s) ...")
                                        _T("\n\r  [E.02.0148] Duplicate Conc. value at row 2 and 3.")
                                        _T("\n\r  [E.02.0148] Duplicate Conc. value at row 2 and 4.")
                                        _T("\n\r  [E.02.0148] Duplicate Conc. value at row 3 and 4.")
                                        _T("\n\r  [E.02.0104] Row 5 contains invalid PPM value. This value ")
                                        _T("should be between 0.001 and 35000.000.")))
                          << Flat(BoxTexts()[0]);
                      EXPECT_EQ(Cell(panel, toc, 2, 1), CString(_T("1.500"))) << "normalised";
                      EXPECT_EQ(Cell(panel, toc, 2, 2), CString(_T("2")));
                      EXPECT_EQ(Cell(panel, toc, 5, 1), CString()) << "not a number: emptied";
                      // Repairs what was refused: rows 3 and 4 get values of their own, and row 5,
                      // whose concentration was emptied, loses its replicates too. A row with both
                      // cells empty counts as unused, so the second OK goes through.
                      SetCell(panel, toc, 3, 1, _T("3"));
                      SetCell(panel, toc, 4, 1, _T("6"));
                      SetCell(panel, toc, 5, 2, _T(""));
                      panel.Click(&dialog, IDOK);
                  }),
              IDOK);
    const TOCMthCalibAnaStruct* toc = method.GetMthCalibAnaStruct(static_cast<PrimaryAnalysisMode>(2));
    ASSERT_NE(toc, nullptr);
    std::vector<std::vector<double>> standards;
    for (POSITION position = toc->lstStandards.GetHeadPosition(); position != nullptr;) {
        const TOCMthCalibAnaStd* standard = toc->lstStandards.GetNext(position);
        standards.push_back({static_cast<double>(standard->nStdNo), standard->dConc,
                             static_cast<double>(standard->nNoOfRepls)});
    }
    // Each entry is standard number, concentration, replicates. Grid row 1 is stored as standard
    // 0, the reagent water, and row 4 as standard 3 with 6 PPM; the emptied row 5 leaves no
    // standard behind.
    EXPECT_EQ(standards, (std::vector<std::vector<double>>{{0, 0, 2}, {1, 1.5, 2}, {2, 3, 2}, {3, 6, 2}}));
    EXPECT_EQ(toc->dStockConcDilution, 100.0);
    EXPECT_NE(method.GetMthCalibAnaStruct(static_cast<PrimaryAnalysisMode>(1)), nullptr)
        << "the TIC page too";
}

TEST_F(CalibDialogTest, ATappedCellIsTypedOnTheKeypadAndItsRangeChecked) {
    CKeyPadDlg keypad;
    ASSERT_TRUE(keypad.CreateKeyPad(nullptr));
    // The panel now points at a window that is local to this test, so the pointer has to be
    // cleared before the test ends.
    SetKeypadWindow(&keypad);
    SetKeypadEnabled(TRUE);
    TOCMethodStruct method = Method(3); // TOC
    Answer({});
    EXPECT_EQ(Run(method,
                  [&](PanelDriver& panel, CEditorMthCalibDlg& dialog) {
                      CCalibModePage* toc = dialog.GetPage(2);
                      ASSERT_NE(toc, nullptr);
                      const auto tap = [&](short row, short column, bool twice) {
                          calib_keypad_input::TapCell(panel, *toc, row, column, twice);
                      };
                      const auto caption = [&] {
                          CString text;
                          panel.OnGui([&] { keypad.GetWindowText(text); });
                          return text;
                      };
                      // The two kinds of title count differently. For a concentration the row is
                      // the standard's number, so grid row 3 reads "row 2"; for replicates it is
                      // the grid row itself, so the same line reads "row 3".
                      tap(3, 1, true);
                      ASSERT_TRUE(panel.WaitUntil([&] {
                          return keypad.GetShowState() != 0 && keypad.IsNumeric() &&
                                 caption() == _T("Conc(PPM) for row 2");
                      })) << caption().ToUtf8();
                      // Placed clear of the table it types into.
                      panel.OnGui([&] {
                          CRect table, pad, overlap;
                          toc->GetDlgItem(1017)->GetWindowRect(&table);
                          keypad.GetWindowRect(&pad);
                          EXPECT_FALSE(overlap.IntersectRect(table, pad));
                      });
                      // 40000 lies above the limit of 35000, yet the cell takes it. The range is
                      // not enforced while typing; it is told when OK is pressed.
                      calib_keypad_input::TypeDigits(panel, *toc, keypad, "40000");
                      ASSERT_TRUE(panel.WaitUntil([&] { return Cell(panel, toc, 3, 1) == _T("40000"); }))
                          << Cell(panel, toc, 3, 1).ToUtf8();
                      tap(3, 2, false);
                      ASSERT_TRUE(panel.WaitUntil([&] { return caption() == _T("Reps for row 3"); }))
                          << "one selected cell retargets it: " << caption().ToUtf8();
                      tap(3, 2, false);
                      calib_keypad_input::TypeDigits(panel, *toc, keypad, "1");
                      ASSERT_TRUE(panel.WaitUntil([&] { return Cell(panel, toc, 3, 2) == _T("1"); }))
                          << Cell(panel, toc, 3, 2).ToUtf8();
                      // The reagent water's concentration and the standard numbers take no typing.
                      for (const auto& [row, column] : {std::pair<short, short>{1, 1}, {4, 0}}) {
                          tap(row, column, true);
                          // An emptied title is how the test sees that the keypad no longer has a
                          // cell to type into.
                          EXPECT_TRUE(panel.WaitUntil([&] { return caption().IsEmpty(); }))
                              << row << "," << column << ": " << caption().ToUtf8();
                      }
                      // In the reagent water's row the concentration is fixed but the replicates
                      // can be typed, so the keypad turns back to the grid here.
                      tap(1, 2, true);
                      EXPECT_TRUE(panel.WaitUntil([&] { return caption() == _T("Reps for row 1"); }));
                      panel.Click(&dialog, IDOK);
                      ASSERT_TRUE(panel.WaitUntil([] { return BoxTexts().size() == 1; }));
                      // Row 1 is named because its count was pointed at but left empty, and an
                      // empty count is not taken as 0, although 0 is within the range. Row 3 is
                      // named for its 40000; its single replicate is accepted.
                      EXPECT_EQ(BoxTexts()[0],
                                CString(_T("[E.02.0013] Unable to update Calibration.\n\rReason(s):")
                                        _T("\n\rTOC[E.02.0100] Page Contains Following Error(s) ...")
                                        _T("\n\r  [E.02.0105] Row 1 contains invalid Reps value.This value ")
                                        _T("should be between 0 and 15.")
                                        _T("\n\r  [E.02.0104] Row 3 contains invalid PPM value. This value ")
                                        _T("should be between 0.001 and 35000.000.")))
                          << Flat(BoxTexts()[0]);
                      // A refused OK must leave the dialog open with the typed cells in it. It is
                      // then left by Cancel, which is why the method must hold no record
                      // afterwards.
                      EXPECT_TRUE(panel.Exists(&dialog));
                      panel.Click(&dialog, IDCANCEL);
                  }),
              IDCANCEL);
    // The window goes first and the panel's pointer to it right after, before the local object
    // goes out of scope.
    keypad.DestroyWindow();
    SetKeypadWindow(nullptr);
    SetKeypadEnabled(FALSE);
    EXPECT_EQ(method.GetMthCalibAnaStruct(static_cast<PrimaryAnalysisMode>(2)), nullptr) << "nothing stored";
}

// The keypad its Exit hid comes back with the next cell selected, and Tab
// from a row's replicates goes on to the next row's concentration, past the
// area and %RSD that take no typing.
TEST_F(CalibDialogTest, TheKeypadComesBackAfterItsExitAndTabGoesOnToTheNextTypedCell) {
    CKeyPadDlg keypad;
    ASSERT_TRUE(keypad.CreateKeyPad(nullptr));
    SetKeypadWindow(&keypad);
    SetKeypadEnabled(TRUE);
    TOCMethodStruct method = Method(3); // TOC
    Answer({});
    Run(method, [&](PanelDriver& panel, CEditorMthCalibDlg& dialog) {
        CCalibModePage* toc = dialog.GetPage(2);
        ASSERT_NE(toc, nullptr);
        const auto tap = [&](short row, short column, bool twice) {
            calib_keypad_input::TapCell(panel, *toc, row, column, twice);
        };
        // Both the show state and the title are checked. The keypad window lives on while it is
        // hidden, so a matching title alone would not prove that the operator can see it.
        const auto shownFor = [&](const CString& prompt) {
            return panel.WaitUntil([&] {
                CString text;
                panel.OnGui([&] { keypad.GetWindowText(text); });
                return keypad.GetShowState() != 0 && text == prompt;
            });
        };
        tap(3, 1, true);
        ASSERT_TRUE(shownFor(_T("Conc(PPM) for row 2")));
        calib_keypad_input::TapKey(panel, keypad, kExitKey);
        // The hidden state has to be seen before the next tap; otherwise a keypad that had not
        // closed yet would pass for one that came back.
        ASSERT_TRUE(panel.WaitUntil([&] { return keypad.GetShowState() == 0; }));
        tap(4, 1, false);
        EXPECT_TRUE(shownFor(_T("Conc(PPM) for row 3"))) << "one tap brings the keypad back";
        tap(4, 2, false);
        ASSERT_TRUE(shownFor(_T("Reps for row 4")));
        tap(4, 2, false);
        // "2" typed, then Tab instead of Enter.
        constexpr UINT kDigitTwo = 31450;
        calib_keypad_input::TapKey(panel, keypad, kDigitTwo);
        // Focus leaving the grid's own window shows that the digit has started an entry in the
        // cell. A Tab sent before that would have no entry to finish.
        ASSERT_TRUE(panel.WaitUntil([&] { return CWnd::GetFocus() != toc->GetGrid().GetGridWindow(); }));
        calib_keypad_input::TapKey(panel, keypad, kTabKey);
        // Tab does two things, checked in turn: it stores the typed "2" in the cell being left,
        // and then it moves on.
        ASSERT_TRUE(panel.WaitUntil([&] { return Cell(panel, toc, 4, 2) == _T("2"); }));
        EXPECT_TRUE(shownFor(_T("Conc(PPM) for row 4"))) << "Tab goes on to the next row's concentration";
        // The grid's selection has to move along with the keypad: from the replicates in row 4 to
        // the concentration in row 5, which the title calls row 4 because that is the standard's
        // number.
        panel.OnGui([&] { EXPECT_TRUE(toc->GetGrid().IsCellSelectedEx(5, 1)); });
        // No cell is tapped before this digit, so it lands in row 5 only if the keypad was really
        // pointed there by Tab.
        calib_keypad_input::TypeDigits(panel, *toc, keypad, "7");
        EXPECT_TRUE(panel.WaitUntil([&] { return Cell(panel, toc, 5, 1) == _T("7"); }))
            << Cell(panel, toc, 5, 1).ToUtf8();
        panel.Click(&dialog, IDCANCEL);
    });
    keypad.DestroyWindow();
    SetKeypadWindow(nullptr);
    SetKeypadEnabled(FALSE);
}

TEST_F(CalibDialogTest, GenerationWritesTheSeriesAndCancelLeavesTheMethod) {
    TOCMethodStruct method = Method(3); // TOC
    // Differs from the 4, 1 and 15 typed below, so a count written to the method before OK would
    // show at the end.
    method.sNumberOfStd = 5;
    Answer({});
    EXPECT_EQ(Run(method,
                  [&](PanelDriver& panel, CEditorMthCalibDlg& dialog) {
                      CCalibModePage* toc = dialog.GetPage(2);
                      ASSERT_NE(toc, nullptr);
                      panel.Click(&dialog, kAuto);
                      panel.OnGui([&] {
                          dialog.CheckDlgButton(kAuto, BST_CHECKED);
                          dialog.CheckDlgButton(kManual, BST_UNCHECKED);
                      });
                      // CheckDlgButton changes the marks without sending a click, so the click is
                      // sent once more for the dialog to act on Auto and enable Generate.
                      panel.Click(&dialog, kAuto);
                      ASSERT_TRUE(panel.WaitUntil([&] { return IsEnabled(panel, &dialog, kGenerate); }));
                      panel.Type(toc, kStock, _T("1000"));
                      panel.Type(&dialog, kStandards, _T("4"));
                      panel.Type(&dialog, kFactor, _T("10"));
                      panel.Click(&dialog, kGenerate);
                      // Row 6 takes the last value of the series, so it is the one waited for
                      // before the whole column is read.
                      ASSERT_TRUE(panel.WaitUntil([&] { return Cell(panel, toc, 6, 1) == _T("1000.000"); }));
                      // The stock of 1000 is divided by 10 four times, giving 100, 10, 1 and 0.1,
                      // and is written in rising order below the reagent water's zero. Four
                      // standards thus fill five rows, as the stock has a row of its own, and row
                      // 7 stays empty.
                      EXPECT_EQ(Column(panel, toc, 1, 7),
                                (std::vector<CString>{_T("0.000"), _T("0.100"), _T("1.000"), _T("10.000"),
                                                      _T("100.000"), _T("1000.000"), _T("")}));
                      EXPECT_EQ(Column(panel, toc, 2, 6), (std::vector<CString>(6, CString(_T("3")))))
                          << "the preferred replicate count";
                      // A stock of 2.5 keeps its decimals.
                      panel.Type(toc, kStock, _T("2.5"));
                      // The factor of 10 still stands, so one standard gives 2.5 / 10 = 0.250 in
                      // row 2 and the stock itself in row 3.
                      panel.Type(&dialog, kStandards, _T("1"));
                      panel.Click(&dialog, kGenerate);
                      ASSERT_TRUE(panel.WaitUntil([&] { return Cell(panel, toc, 3, 1) == _T("2.500"); }));
                      EXPECT_EQ(Cell(panel, toc, 2, 1), CString(_T("0.250")));
                      // 15 standards: the limit named is 14.
                      platform::ui::ClearMessageBoxLog();
                      panel.Type(&dialog, kStandards, _T("15"));
                      panel.Click(&dialog, kGenerate);
                      // The message is searched for among the boxes shown since the log was
                      // cleared, so another box coming first does not matter. The last box must
                      // then name the limit.
                      ASSERT_TRUE(panel.WaitUntil([] {
                          for (const CString& text : BoxTexts())
                              if (text.Find(_T("[E.02.0042]")) == 0)
                                  return true;
                          return false;
                      }));
                      EXPECT_GE(BoxTexts().back().Find(_T("exceeds the maximum limit of 14.")), 0)
                          << Flat(BoxTexts().back());
                      panel.Click(&dialog, IDCANCEL);
                  }),
              IDCANCEL);
    EXPECT_EQ(method.sNumberOfStd, 5) << "Generate's values are the dialog's until OK";
    EXPECT_TRUE(method.lstCalibAna.IsEmpty());
}

// A new method holds no calibration: its manual table waits for typed
// replicate counts, the reagent water's too, whatever the preferred count
// (which only generation writes); the blanks' keypad keeps its own title.
TEST_F(CalibDialogTest, ANewMethodsTableWaitsForTypedReplicates) {
    // Built without Method(), so the analysis mode is whatever CleanUp leaves; that mode must
    // bring up pages 1 and 2.
    TOCMethodStruct method;
    method.CleanUp(OXIDATION_MODE_WET_CHEMISTRY);
    method.strName = _T("New");
    Answer({});
    EXPECT_EQ(Run(method,
                  [&](PanelDriver& panel, CEditorMthCalibDlg& dialog) {
                      for (const int mode : {1, 2}) {
                          CCalibModePage* page = dialog.GetPage(mode);
                          ASSERT_NE(page, nullptr) << mode;
                          // Sixteen empty texts are expected in rows 1 to 16. If the preferred
                          // count reached a manual table, a "3" would show up here.
                          EXPECT_EQ(Column(panel, page, 2, 16), std::vector<CString>(16)) << mode;
                          EXPECT_EQ(Cell(panel, page, 1, 1), CString(_T("0.000"))) << mode;
                      }
                      CString prompt;
                      panel.OnGui([&] {
                          // If the control is not a CNumberEdit the cast gives null and the prompt
                          // stays empty, so the comparison below fails instead of the test
                          // crashing.
                          auto* blanks = dynamic_cast<CNumberEdit*>(dialog.GetPage(2)->GetDlgItem(1055));
                          if (blanks != nullptr)
                              prompt = blanks->GetKeypadPrompt();
                      });
                      EXPECT_EQ(prompt, CString(_T("# of Reagent bank")));
                      panel.Click(&dialog, IDCANCEL);
                  }),
              IDCANCEL);
}

TEST_F(CalibDialogTest, ACalibratedPageExcludesAndRecalculates) {
    TOCMethodStruct method = Method(3);
    // Each standard is given as number, concentration and replicate areas. The 5000 of standard 2
    // is the outlier that gets excluded below.
    auto record = MakeCalibRecord({{0, 0, {100, 100}}, {1, 1, {1000, 1000}}, {2, 2, {2000, 2000, 5000}}});
    record->amaMode = static_cast<PrimaryAnalysisMode>(2);
    record->strRegressionType = 1;
    record->dRF = 0.0012345;
    // The list takes a plain pointer, so the unique pointer has to let go of the record; otherwise
    // it would delete one the method still lists.
    method.lstCalibAna.AddTail(record.release());
    method.lstCalibSummary.AddTail(new TOCMthCalibSummary);
    Answer({});
    EXPECT_EQ(Run(method,
                  [&](PanelDriver& panel, CEditorMthCalibDlg& dialog) {
                      CCalibModePage* toc = dialog.GetPage(2);
                      ASSERT_NE(toc, nullptr);
                      // The factor is shown per thousand counts, so the stored 0.0012345 reads
                      // 1.2345.
                      EXPECT_EQ(TextOf(panel, toc, kRF), CString(_T("1.2345")));
                      EXPECT_FALSE(IsEnabled(panel, &dialog, kPrimary)) << "locked";
                      EXPECT_FALSE(IsEnabled(panel, &dialog, kAuto));
                      // Standard 2's third replicate excluded in the replicate view.
                      panel.OnGui([&] { toc->SendMessage(WM_COMMAND, MAKEWPARAM(1090, BN_CLICKED), 0); });
                      // SendMessage returns after the page has handled the click, so the view can
                      // be checked without waiting. The same click is sent again further down to
                      // return to the summary.
                      ASSERT_FALSE(toc->IsSummaryView());
                      short third = 0;
                      panel.OnGui([&] {
                          // The replicate is found by its area text and not by a fixed row. The
                          // header is skipped, so a result of 0 means that it was not found.
                          for (short row = 1; row < toc->GetGrid().GetRowCount(); ++row)
                              if (toc->GetGrid().GetItemTextEx(row, 3) == _T("5000"))
                                  third = row;
                      });
                      ASSERT_GT(third, 0);
                      bool changed = false;
                      // FALSE asks for exclusion. The result tells whether anything changed, and
                      // it must, since the replicate counted until now.
                      panel.OnGui([&] { changed = toc->IncludeExcludeRows({third}, FALSE) != FALSE; });
                      EXPECT_TRUE(changed);
                      QImage picture;
                      // Taken before the view is switched back, so that both views are compared
                      // after the exclusion.
                      panel.OnGui([&] { picture = GrabWindow(dialog); });
                      kGoldens.ExpectPng("calibration_replicates.png", picture);
                      panel.OnGui([&] { toc->SendMessage(WM_COMMAND, MAKEWPARAM(1090, BN_CLICKED), 0); });
                      panel.OnGui([&] { picture = GrabWindow(dialog); });
                      kGoldens.ExpectPng("calibration_summary.png", picture);
                      // Unweighted through (0, 100), (1, 1000), (2, 2000), each twice.
                      EXPECT_NEAR(toc->GetRecord().dRF, 0.5 / 950.0, 1e-12);
                      panel.Click(&dialog, IDOK);
                  }),
              IDOK);
    const TOCMthCalibAnaStruct* toc = method.GetMthCalibAnaStruct(static_cast<PrimaryAnalysisMode>(2));
    ASSERT_NE(toc, nullptr);
    // The middle standard lies at the mean concentration, so the slope is (2000 - 100) / (2 - 0) =
    // 950 counts per PPM. With the method's 0.5 mL per replicate that makes 0.5 / 950, about
    // 0.000526, as mass per count. OK must store the recalculated factor, not the one the record
    // came with.
    EXPECT_NEAR(toc->dRF, 0.5 / 950.0, 1e-12);
    const TOCMthCalibAnaStd* two = toc->lstStandards.GetTail();
    // An excluded replicate stays in the record with its flag set. The average leaves it out:
    // (2000 + 2000) / 2 = 2000, where counting the 5000 would give 3000.
    EXPECT_EQ(two->lstReplicates.GetTail()->bExcluded, TRUE);
    EXPECT_NEAR(two->dAvgArea, 2000.0, 1e-9);
}

TEST_F(CalibDialogTest, ACalibratedMethodsCriteriaAreShownOnly) {
    TOCMethodStruct method = Method(3);
    method.calibPassFail.fRFLow = 0.2F;
    // The summary alone makes the method count as calibrated here; no calibration record is added.
    method.lstCalibSummary.AddTail(new TOCMthCalibSummary);
    // A copy, because the dialog is given the method itself and could change the criteria in
    // place.
    const TOCMthCalibPassFail before = method.calibPassFail;
    // Without the right to change criteria: shown, OK asks for no right.
    SetCurrentUserRights(kAllRights & ~0x800U);
    Answer({});
    EXPECT_EQ(Run(method,
                  [&](PanelDriver& panel, CEditorMthCalibDlg& dialog) {
                      panel.Click(&dialog, 1074);
                      auto* criteria = panel.WaitForWindow<CEditorMthCalibPassFailDlg>();
                      ASSERT_NE(criteria, nullptr);
                      EXPECT_EQ(TextOf(panel, criteria, 1063), CString(_T("0.2000")));
                      // A check box, a low edit, a failure list, a target, a tolerance, an action.
                      for (const UINT id : {1062u, 1063u, 1108u, 1095u, 1097u, 1118u})
                          EXPECT_FALSE(IsEnabled(panel, criteria, id)) << id;
                      EXPECT_TRUE(IsEnabled(panel, criteria, IDOK));
                      panel.Click(criteria, IDOK);
                      // The criteria window must be gone before the dialog beneath it is clicked
                      // again.
                      ASSERT_TRUE(panel.WaitUntil(
                          [] { return ui_testing::FindWindowOf<CEditorMthCalibPassFailDlg>() == nullptr; }));
                      panel.Click(&dialog, IDCANCEL);
                  }),
              IDCANCEL)
        << "unchanged: Cancel closes at once";
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(BoxTexts().empty()) << Flat(BoxTexts().front());
    EXPECT_EQ(method.calibPassFail.fRFLow, before.fRFLow);
    EXPECT_EQ(method.calibPassFail.bRF, before.bRF);
}

// The solids template holds the pages and the criteria alone: its table is
// typed, its criteria open on their own solids template, and what it does
// not show (the primary mode, use for all, generation, the records'
// pass/fail flags) stays as the method holds it.
TEST_F(CalibDialogTest, TheSolidsTemplateTypesItsPagesAndKeepsWhatItDoesNotShow) {
    SetDeviceOxidationMode(OXIDATION_MODE_SOLIDS);
    TOCMethodStruct method = Method(AM_SOLIDS_NPOC); // TOC
    // This flag, the one below and the record's pass/fail flag are set on purpose, so that a
    // dialog writing defaults for controls it does not have would be noticed.
    method.bUseForAllModes = TRUE;
    method.bIsAutoGenerated = TRUE;
    auto stored = std::make_unique<TOCMthCalibAnaStruct>();
    stored->amaMode = static_cast<PrimaryAnalysisMode>(2);
    stored->bEnableCalibPassFail = TRUE;
    method.lstCalibAna.AddTail(stored.release());
    Answer({});
    // Made by hand because Run uses the other template.
    CEditorMthCalibDlg dialog(CEditorMthCalibDlg::kSolidsIDD, &method);
    const INT_PTR result = panel_testing::RunModal<CEditorMthCalibDlg>(
        dialog, [&](PanelDriver& panel, CEditorMthCalibDlg& shown) {
            CCalibModePage* toc = shown.GetPage(2);
            ASSERT_NE(toc, nullptr);
            EXPECT_EQ(Cell(panel, toc, 0, 1), CString(_T("Mass (mgC)")));
            QImage picture;
            panel.OnGui([&] { picture = GrabWindow(shown); });
            kGoldens.ExpectPng("calibration_solids.png", picture);
            panel.Click(&shown, 1074);
            auto* criteria = panel.WaitForWindow<CEditorMthCalibPassFailDlg>();
            ASSERT_NE(criteria, nullptr);
            bool solidsCriteria = false;
            panel.OnGui([&] {
                // The template is told by its controls: 1105 must be there and 1129 must not.
                solidsCriteria =
                    criteria->GetDlgItem(1105) != nullptr && criteria->GetDlgItem(1129) == nullptr;
            });
            EXPECT_TRUE(solidsCriteria) << "QC #2 but no SST";
            panel.Click(criteria, IDCANCEL);
            ASSERT_TRUE(panel.WaitUntil(
                [] { return ui_testing::FindWindowOf<CEditorMthCalibPassFailDlg>() == nullptr; }));
            SetCell(panel, toc, 2, 1, _T("1.5"));
            SetCell(panel, toc, 2, 2, _T("2"));
            panel.Click(&shown, IDOK);
        });
    EXPECT_EQ(result, IDOK) << (BoxTexts().empty() ? std::string() : Flat(BoxTexts().back()));
    const TOCMthCalibAnaStruct* toc = method.GetMthCalibAnaStruct(static_cast<PrimaryAnalysisMode>(2));
    ASSERT_NE(toc, nullptr);
    std::vector<std::vector<double>> standards;
    for (POSITION position = toc->lstStandards.GetHeadPosition(); position != nullptr;) {
        const TOCMthCalibAnaStd* standard = toc->lstStandards.GetNext(position);
        // A solids page stores the typed value of column 1 as dMass1, where the wet page above
        // stores it as dConc.
        standards.push_back({static_cast<double>(standard->nStdNo), standard->dMass1,
                             static_cast<double>(standard->nNoOfRepls)});
    }
    // Nothing was typed into the reagent water's row, which is stored as standard 0 without
    // replicates. The 1.5 mg in row 2 becomes standard 1.
    EXPECT_EQ(standards, (std::vector<std::vector<double>>{{0, 0, 0}, {1, 1.5, 2}}));
    // OK stores new standards in the record but has to carry over the flag it came with.
    EXPECT_TRUE(toc->bEnableCalibPassFail);
    EXPECT_EQ(method.pamAnaMode, static_cast<PrimaryAnalysisMode>(2));
    EXPECT_TRUE(method.bUseForAllModes);
    EXPECT_TRUE(method.bIsAutoGenerated);
}

TEST_F(CalibDialogTest, ThePrimaryModeFollowsTheAnalysisMode) {
    // Mode 12 allows just primary mode 4, so the list is locked on it; mode 9 starts at 2 and
    // leaves the choice to the operator.
    const struct {
        int analysisMode;
        DWORD primary;
        bool listEnabled;
    } cases[] = {{12, 4, false}, {9, 2, true}};
    for (const auto& test : cases) {
        TOCMethodStruct method = Method(test.analysisMode);
        // The stored primary mode, 1, fits neither case, so the dialog has to replace it and
        // cannot pass by showing what the method held.
        method.pamAnaMode = static_cast<PrimaryAnalysisMode>(1);
        Answer({});
        Run(method, [&](PanelDriver& panel, CEditorMthCalibDlg& dialog) {
            DWORD primary = 0;
            panel.OnGui([&] {
                // The item's data is read, not its text, so the check does not depend on how the
                // mode is worded.
                primary = ComboGetSelectedData(*static_cast<CComboBox*>(dialog.GetDlgItem(kPrimary)));
            });
            EXPECT_EQ(primary, test.primary) << test.analysisMode;
            EXPECT_EQ(IsEnabled(panel, &dialog, kPrimary), test.listEnabled) << test.analysisMode;
            panel.Click(&dialog, IDCANCEL);
        });
    }
}

TEST_F(CalibDialogTest, PageLabelsAndBlanksFollowTheModes) {
    SetDeviceOxidationMode(OXIDATION_MODE_COMBUSTION);
    // The unit follows the page and the mode, not the device alone: page 16 counts nitrogen, and
    // mode 29, a solids mode, is in milligrams even though the device is set to combustion.
    const struct {
        int analysisMode;
        int page;
        const TCHAR* rfLabel;
        const TCHAR* massLabel;
        bool blanksReadOnly;
    } cases[] = {
        {1, 1, _T("RF(ugC/k-cnt)"), _T("Offset(mass) (ugc)"), true},
        {13, 16, _T("RF(ugN/k-cnt)"), _T("Offset(mass) (ugN)"), false},
        {29, 4, _T("RF(mgC/k-cnt)"), _T("Offset(mass)(mgC)"), false},
    };
    for (const auto& test : cases) {
        TOCMethodStruct method = Method(test.analysisMode);
        Answer({});
        Run(method, [&](PanelDriver& panel, CEditorMthCalibDlg& dialog) {
            CCalibModePage* page = dialog.GetPage(test.page);
            ASSERT_NE(page, nullptr) << test.analysisMode;
            EXPECT_EQ(TextOf(panel, page, 1239), CString(test.rfLabel)) << test.analysisMode;
            EXPECT_EQ(TextOf(panel, page, 1238), CString(test.massLabel)) << test.analysisMode;
            bool readOnly = false;
            // Read-only is a style bit of the edit, apart from its enabled state, so IsEnabled
            // would not tell the cases apart.
            panel.OnGui([&] { readOnly = (page->GetDlgItem(1055)->GetStyle() & ES_READONLY) != 0; });
            EXPECT_EQ(readOnly, test.blanksReadOnly) << test.analysisMode;
            if (test.analysisMode == 29) {
                EXPECT_EQ(TextOf(panel, page, 1072), CString(_T("0"))) << "no stock for solids";
                EXPECT_FALSE(IsEnabled(panel, &dialog, kAuto)) << "no generation for solids";
            }
            panel.Click(&dialog, IDCANCEL);
        });
    }
}

TEST_F(CalibDialogTest, OkRefusesWhatCannotBeStoredAndUnchangedIsCancel) {
    TOCMethodStruct method = Method(3);
    Answer({});
    // Starts as true so that the check after the run also proves that the script got as far as
    // setting it.
    bool changed = true;
    EXPECT_EQ(Run(method,
                  [&](PanelDriver& panel, CEditorMthCalibDlg& dialog) {
                      panel.Click(&dialog, IDOK);
                      // The dialog object lives until Run returns, so it can still be asked after
                      // OK has closed its window.
                      changed = dialog.IsCalibrationChanged() != FALSE;
                  }),
              IDCANCEL)
        << "nothing changed";
    EXPECT_FALSE(changed);
    EXPECT_TRUE(method.lstCalibAna.IsEmpty());
    EXPECT_EQ(Run(method,
                  [&](PanelDriver& panel, CEditorMthCalibDlg& dialog) {
                      CCalibModePage* toc = dialog.GetPage(2);
                      ASSERT_NE(toc, nullptr);
                      // "RW" with no reagent-water replicates falls back to Offset.
                      SetCell(panel, toc, 1, 2, _T("0"));
                      // The grid holds 0 replicates at this moment, and the click on the option is
                      // checked against that, not against what the method stores.
                      panel.Click(toc, 1111);
                      ASSERT_TRUE(panel.WaitUntil([] { return BoxTexts().size() == 1; }));
                      EXPECT_EQ(BoxTexts()[0],
                                CString(_T("[W.03.0442] This option cannot be set as number of RW ")
                                        _T("replicates is specified as 0.")));
                      // Auto-generation chosen without Generate.
                      panel.OnGui([&] {
                          dialog.CheckDlgButton(kAuto, BST_CHECKED);
                          dialog.CheckDlgButton(kManual, BST_UNCHECKED);
                      });
                      panel.Click(&dialog, kManual);
                      // The marks are set once more after the click on Manual, so that OK finds
                      // Auto chosen whatever the click did to them.
                      panel.OnGui([&] {
                          dialog.CheckDlgButton(kAuto, BST_CHECKED);
                          dialog.CheckDlgButton(kManual, BST_UNCHECKED);
                      });
                      panel.Click(&dialog, IDOK);
                      // The refused reagent-water option left the first box in the log, so the
                      // answer to OK is the second or a later one.
                      ASSERT_TRUE(panel.WaitUntil([] { return BoxTexts().size() >= 2; }));
                      EXPECT_EQ(BoxTexts().back().Find(_T("[W.02.0269]")), 0) << Flat(BoxTexts().back());
                      // Moving the marks back without any click is enough: OK goes by the marks it
                      // finds when it is pressed.
                      panel.OnGui([&] {
                          dialog.CheckDlgButton(kAuto, BST_UNCHECKED);
                          dialog.CheckDlgButton(kManual, BST_CHECKED);
                      });
                      panel.Click(&dialog, IDOK);
                  }),
              IDOK);
    const TOCMthCalibAnaStruct* toc = method.GetMthCalibAnaStruct(static_cast<PrimaryAnalysisMode>(2));
    ASSERT_NE(toc, nullptr);
    // The refused choice must not be stored; the option the page fell back to is.
    EXPECT_EQ(toc->strSubtractionOption, 1) << "Offset";
    // A count of 0 is valid for the reagent water, so its row is stored although no other standard
    // was typed.
    EXPECT_EQ(toc->lstStandards.GetCount(), 1) << "the reagent water alone";
}

} // namespace calib_dialog_test
