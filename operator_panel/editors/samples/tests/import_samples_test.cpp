// The LIMS import dialog opened as the sequence editor opens it, against the
// fake device: the file list, the insertion point, and the import of the
// chosen file, whose rows the device reads and the panel resolves and checks.
#include "operator_panel/editors/samples/import_samples_dlg.h"
#include "operator_panel/editors/samples/tests/sample_dialogs_fixture.h"
#include "operator_panel/test_support/fake_lims_import.h"
#include "shared_types/protocol/payload_types.h"

namespace {

using namespace sample_testing;

// The ids must match the controls of the dialog. kAppend and kInsert are also the first and last
// id of one radio group, so a test can pass them as the range to CheckRadioButton.
constexpr UINT kFiles = 1046;
constexpr UINT kAppend = 1126;
constexpr UINT kInsert = 1127;

// Each test runs in two stages, as the editor does: Run shows the dialog and lets a script choose
// and close it, then Import asks the closed dialog for the rows of the file it remembers. Two
// methods of different kinds are stored up front, so rows can resolve, fail to resolve, or clash
// with each other.
class ImportSamplesTest : public SampleDialogsTest {
protected:
    void SetUp() override {
        SampleDialogsTest::SetUp();
        StoreMethod(_T("TOC water"), AM_ALT_TC);
        StoreMethod(_T("Soil"), AM_SOLIDS_TC);
        // The fake is built on the base fixture's device, so the base SetUp has to come first.
        m_lims = std::make_unique<panel_testing::FakeLimsImport>(Device());
        Lims().ListFiles({_T("Batch1"), _T("Batch2")});
    }
    void TearDown() override {
        // The base is taken down while the fake still exists; resetting the fake first would leave
        // the base's teardown working with a device whose import answers are gone.
        SampleDialogsTest::TearDown();
        m_lims.reset();
    }
    panel_testing::FakeLimsImport& Lims() { return *m_lims; }

    // The dialog run as the editor runs it; `script` works it and closes it.
    INT_PTR Run(CImportSamplesDlg& dialog,
                const std::function<void(PanelDriver&, CImportSamplesDlg&)>& script) {
        return panel_testing::RunModal<CImportSamplesDlg>(
            dialog, [&](PanelDriver& panel, CImportSamplesDlg& shown) {
                // The script starts only after the busy dialog has gone, when the list has been
                // filled. A failed ASSERT returns from this lambda alone, and the script is then
                // not run.
                ASSERT_TRUE(panel.WaitUntil([] { return !IsBusyDialogShown(); }));
                script(panel, shown);
            });
    }
    static std::vector<CString> Listed(PanelDriver& panel, CImportSamplesDlg& dialog) {
        std::vector<CString> names;
        // The list box is read on the GUI thread, while the script runs outside it. The names are
        // captured by reference and returned straight afterwards, which relies on OnGui coming
        // back only when the lambda has finished.
        panel.OnGui([&] {
            auto* list = static_cast<CListBox*>(dialog.GetDlgItem(kFiles));
            for (int i = 0; i < list->GetCount(); ++i) {
                CString name;
                list->GetText(i, name);
                names.push_back(name);
            }
        });
        return names;
    }
    static void Choose(PanelDriver& panel, CImportSamplesDlg& dialog, int index) {
        panel.OnGui([&] { static_cast<CListBox*>(dialog.GetDlgItem(kFiles))->SetCurSel(index); });
    }
    // The import of the chosen file after OK, as the editor asks it.
    int Import(CImportSamplesDlg& dialog, std::vector<CTOCSequenceRow>& rows, CString& error) {
        // The dialog object is still alive after its window has closed, so the file name chosen in
        // it can be read here.
        return dialog.ImportSamples(dialog.GetFileName(), rows, error);
    }

private:
    std::unique_ptr<panel_testing::FakeLimsImport> m_lims;
};

TEST_F(ImportSamplesTest, ListsTheFilesAndImportsTheChosenOneResolved) {
    // The root is written in another case than the stored "TOC water", and the second row in a
    // third one; both must resolve to the same full method name.
    CTOCSequenceRow row = SequenceRow(_T("S 1"), _T("toc water"));
    // A method name of a single blank counts as no method and has to come back empty, not as a
    // root that cannot be found.
    row.strAltMthNm1 = _T(" ");
    // This text has 38 characters and the import keeps the first 32, so it ends in "riv" below.
    row.strComments = _T("MDIL=5, from the LIMS of the river lab");
    Lims().GiveRows({row, SequenceRow(_T("S2"), _T("TOC WATER"))});
    CImportSamplesDlg dialog;
    // With -1 no line is selected, so there is no place to insert at: both radio buttons are
    // disabled and append stays checked.
    dialog.SetSelectedRow(-1);
    EXPECT_EQ(IDOK, Run(dialog, [](PanelDriver& panel, CImportSamplesDlg& shown) {
                  EXPECT_EQ(Listed(panel, shown), (std::vector<CString>{_T("Batch1"), _T("Batch2")}));
                  EXPECT_FALSE(IsEnabled(panel, shown, kAppend));
                  EXPECT_FALSE(IsEnabled(panel, shown, kInsert));
                  EXPECT_TRUE(IsChecked(panel, shown, kAppend));
                  Choose(panel, shown, 1);
                  panel.Click(&shown, IDOK);
              }));
    EXPECT_EQ(dialog.GetFileName(), _T("Batch2"));
    EXPECT_TRUE(dialog.IsAppendSelected());
    std::vector<CTOCSequenceRow> rows;
    CString error;
    ASSERT_EQ(0, Import(dialog, rows, error)) << error.ToUtf8();
    EXPECT_TRUE(error.IsEmpty());
    const auto asked = Device().RequestsOf(_T("GetSeqenceRowFromLIMSFile"));
    // Opening the dialog and choosing a file must not read it; the one request comes from Import
    // and carries the name as listed, without an extension.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].m_strArg1, _T("Batch2"));
    EXPECT_EQ(asked[0].m_strService, _T("CORE"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].strSmplID, _T("S 1"));
    EXPECT_EQ(rows[0].strPrimaryMthNm, MethodName(_T("TOC water")));
    EXPECT_TRUE(rows[0].strAltMthNm1.IsEmpty());
    EXPECT_EQ(rows[0].strComments, _T("MDIL=5, from the LIMS of the riv"));
    EXPECT_EQ(rows[1].strPrimaryMthNm, MethodName(_T("TOC water")));
    EXPECT_TRUE(platform::ui::MessageBoxLog().empty());
}

TEST_F(ImportSamplesTest, ASelectedLineAllowsInsertingAndOkWithoutAFileImportsNothing) {
    CImportSamplesDlg dialog;
    dialog.SetSelectedRow(3);
    EXPECT_EQ(IDOK, Run(dialog, [](PanelDriver& panel, CImportSamplesDlg& shown) {
                  EXPECT_TRUE(IsEnabled(panel, shown, kInsert));
                  panel.OnGui([&] { shown.CheckRadioButton(kAppend, kInsert, kInsert); });
                  panel.Click(&shown, IDOK);
              }));
    // OK is accepted without a choice, so IDOK alone does not mean there is a file: a caller has
    // to look for an empty name before importing.
    EXPECT_TRUE(dialog.GetFileName().IsEmpty());
    EXPECT_FALSE(dialog.IsAppendSelected());
}

TEST_F(ImportSamplesTest, ADoubleTapOnAFileActsAsOk) {
    CImportSamplesDlg dialog;
    EXPECT_EQ(IDOK, Run(dialog, [](PanelDriver& panel, CImportSamplesDlg& shown) {
                  Choose(panel, shown, 0);
                  panel.OnGui([&] {
                      // This is the notification a list box sends its parent: control id in the
                      // low word, code in the high word, window handle in lParam. It carries no
                      // index, which is why the file is selected first.
                      shown.SendMessage(WM_COMMAND, MAKEWPARAM(kFiles, LBN_DBLCLK),
                                        reinterpret_cast<LPARAM>(shown.GetDlgItem(kFiles)->GetSafeHwnd()));
                  });
              }));
    EXPECT_EQ(dialog.GetFileName(), _T("Batch1"));
}

TEST_F(ImportSamplesTest, TheDialogDoesNotOpenWithoutSettingsOrFiles) {
    Lims().Fail(_T("GetLIMSSettingsCnfg"), -31, CString());
    {
        CImportSamplesDlg dialog;
        // DoModal is called without a script because the dialog must end by itself; if it did
        // open, this call would wait for input.
        EXPECT_EQ(IDCANCEL, dialog.DoModal());
    }
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_EQ(BoxTexts()[0],
              _T("[W.02.0017] Unable to retrieve LIMS Settings Configurations.\nReason(s):\n\r[E.02.0007] An "
                 "unexpected error has occured.\nThe system will not be able to process the operation "
                 "requested.\nDefault Values will be shown which can be modified and saved."));
    EXPECT_TRUE(Device().RequestsOf(_T("GetAllLIMSImportFileNames")).empty());
}

TEST_F(ImportSamplesTest, TheDevicesRefusalOfTheListingIsShown) {
    Lims().Fail(_T("GetAllLIMSImportFileNames"), -1, _T("[E.01.0628] LIMS Import is not enabled"));
    CImportSamplesDlg dialog;
    EXPECT_EQ(IDCANCEL, dialog.DoModal());
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_EQ(
        BoxTexts()[0],
        _T("[E.02.0008] Unable to retrieve LIMS.\nReason(s):\n\r[E.01.0628] LIMS Import is not enabled"));
    // The dialog asks for the settings, then the file names, then the methods, and stops at the
    // first of the first two that fails. A refused listing therefore leaves the method list
    // unasked.
    EXPECT_TRUE(Device().RequestsOf(_T("FindAllMethodKeyInfo")).empty());
}

TEST_F(ImportSamplesTest, AFailedImportGivesItsReasonAndNoRows) {
    struct Failure {
        const char* name;
        std::function<void()> arrange;
        int result;
        CString text;
    };
    // For -15 and -3 the panel puts its own text in place of the device's, while the text of -1 is
    // passed on unchanged. In the last two cases the device delivers rows and the panel refuses
    // them: one bad row, such as "Lake", rejects the valid row before it too.
    const std::vector<Failure> failures = {
        {"missing file",
         [&] { Lims().Fail(_T("GetSeqenceRowFromLIMSFile"), -15, _T("Batch1.imp was not found")); }, -15,
         _T("[E.02.0062] The data file could not be found.")},
        {"file without a character",
         [&] {
             Lims().Fail(_T("GetSeqenceRowFromLIMSFile"), -3,
                         _T("[E.01.1426] The LIMS import file Batch1.imp does not contain any information."));
         },
         -3, _T("[E.02.0063] The data file does not contain any information.")},
        {"refused file",
         [&] {
             Lims().Fail(_T("GetSeqenceRowFromLIMSFile"), -1,
                         _T("Batch1.imp, line 3: the replicates are not a number"));
         },
         -1, _T("Batch1.imp, line 3: the replicates are not a number")},
        {"unknown root",
         [&] {
             Lims().GiveRows({SequenceRow(_T("A"), _T("TOC water")), SequenceRow(_T("B"), _T("Lake"))});
         },
         -1, _T("The method with root name 'Lake' not found.\n[E.02.0057] Invalid Data Format")},
        {"mixed rows",
         [&] {
             Lims().GiveRows({SequenceRow(_T("A"), _T("TOC water")), SequenceRow(_T("B"), _T("Soil"))});
         },
         -1, _T("[N.03.0469] Solids samples cannot be mixed with other sample types in a sequence")},
    };
    // The dialog runs once, and its chosen Batch1 serves all the imports below; only the fake's
    // answer changes between them.
    CImportSamplesDlg dialog;
    Run(dialog, [](PanelDriver& panel, CImportSamplesDlg& shown) {
        Choose(panel, shown, 0);
        panel.Click(&shown, IDOK);
    });
    for (const Failure& failure : failures) {
        failure.arrange();
        // One row and an old error text are put in beforehand, so the checks show that a failed
        // import clears the rows and replaces the text.
        std::vector<CTOCSequenceRow> rows(1);
        CString error = _T("old");
        EXPECT_EQ(failure.result, Import(dialog, rows, error)) << failure.name;
        EXPECT_EQ(error, failure.text) << failure.name;
        EXPECT_TRUE(rows.empty()) << failure.name;
    }
}

TEST_F(ImportSamplesTest, WithoutTheMethodListEveryImportFailsOnItsFirstMethod) {
    Store().SetFailure(_T("FindAllMethodKeyInfo"), _T("store closed"));
    Lims().GiveRows({SequenceRow(_T("A"), _T("TOC water"))});
    CImportSamplesDlg dialog;
    // Unlike a failure of the settings or the listing, a missing method list is only reported: the
    // dialog stays usable and closes with IDOK. The import then fails even though SetUp stored
    // "TOC water", as the dialog has no methods to match it against.
    EXPECT_EQ(IDOK, Run(dialog, [](PanelDriver& panel, CImportSamplesDlg& shown) {
                  Choose(panel, shown, 0);
                  panel.Click(&shown, IDOK);
              }));
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_EQ(BoxTexts()[0], _T("[E.02.0008] Unable to retrieve method list.\nReason(s):\n\rstore closed"));
    std::vector<CTOCSequenceRow> rows;
    CString error;
    EXPECT_EQ(-1, Import(dialog, rows, error));
    EXPECT_EQ(error, _T("The method with root name 'TOC water' not found.\n[E.02.0057] Invalid Data Format"));
}

} // namespace
