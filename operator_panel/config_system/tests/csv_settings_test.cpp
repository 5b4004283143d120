// The CSV output settings on the fake device: what is fetched and sent, the
// box rules of the output's switch and of the frequency, and the file-name
// checks (blank, "_CRDS", trimming, the period refused). The life cycle it
// shares with the other data-sharing dialogs is in their common table.
#include "operator_panel/config_system/dialogs/csv_settings_dlg.h"
#include "operator_panel/config_system/tests/settings_dialog_fixture.h"
#include "operator_panel/config_system/tests/system_settings_records.h"
#include "platform/ui/testing/input.h"

namespace {

using config_testing::Checked;
using config_testing::Choose;
using config_testing::Enabled;
using config_testing::PanelDriver;
using config_testing::Press;
using config_testing::Selected;
using config_testing::Tap;
using config_testing::TextOf;
using Dialog = CCnfgSysCSVSettingsDlg;

// Plays the operator on the CSV dialog: a script taps, chooses and types while the dialog is open,
// and the record that reached the device is compared afterwards. The constructor names the two
// requests and the record the device starts with, and the expected values below rest on that
// record. m_record gathers what is sent for as long as one test runs, so a test that opens the
// dialog repeatedly has to count from where it stood. A script must end by closing the dialog,
// with an accepted OK or with Cancel.
class CsvSettingsTest : public config_testing::SettingsDialogTest<Dialog, CTOCCnfgCSVSettings> {
protected:
    // The 70 is the payload type that the first test expects on the store request.
    CsvSettingsTest()
        : SettingsDialogTest({_T("GetCSVSettingsCnfg"), _T("SetCSVSettingsCnfg"), 70},
                             system_records::Csv()) {}
};

// Changes just two controls, header and format, so that the other fields of the sent record show
// what passes through untouched.
TEST_F(CsvSettingsTest, TheFetchedSettingsAreShownAndOkSendsTheBoxesAsTheyStand) {
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg&) {
        const INT_PTR result = Run(panel, [&](Dialog& dialog) {
            EXPECT_EQ(Selected(panel, dialog, Dialog::kFormatId), CString(_T("Comma Delimited")));
            EXPECT_EQ(Selected(panel, dialog, Dialog::kFrequencyId), CString(_T("Once Per Replicate")));
            EXPECT_EQ(TextOf(panel, dialog, Dialog::kFileNameId), CString(_T("results")));
            EXPECT_TRUE(Checked(panel, dialog, Dialog::kEnableId));
            EXPECT_FALSE(Checked(panel, dialog, Dialog::kAppendId));
            EXPECT_TRUE(Checked(panel, dialog, Dialog::kOverwriteId));
            EXPECT_TRUE(Checked(panel, dialog, Dialog::kDateTimeStampId));
            EXPECT_TRUE(Checked(panel, dialog, Dialog::kHeaderId));
            EXPECT_TRUE(Checked(panel, dialog, Dialog::kStatisticsId));
            EXPECT_TRUE(Enabled(panel, dialog, Dialog::kStatisticsId));
            // The header box was fetched ticked, so this tap clears it and bIncludeHeader is
            // expected as 0.
            Tap(panel, dialog, Dialog::kHeaderId);
            Choose(panel, dialog, Dialog::kFormatId, DELIMITED_SPACE);
            Press(panel, dialog, IDOK);
        });
        EXPECT_EQ(result, IDOK);
    });
    // Stops the test here when nothing was sent, since the next line indexes the list.
    ASSERT_EQ(m_record->Sent().size(), 1u);
    const CTOCCnfgCSVSettings sent = m_record->Sent()[0];
    EXPECT_EQ(sent.nCSVOutputFormat, DELIMITED_SPACE);
    EXPECT_EQ(sent.bEnableCSVOutput, 1);
    EXPECT_EQ(sent.strCSVExportPath, CString(_T("\\Hard Disk\\CSV"))) << "the folder is kept as fetched";
    EXPECT_EQ(sent.strCSVFileName, CString(_T("results")));
    EXPECT_EQ(sent.nCSVOutputFrequency, EXPORT_ONCE_PER_REPLICATE);
    EXPECT_EQ(sent.bAppend, 0);
    // The field is the reverse of its box: the date-time box is ticked, so "without" is sent as 0.
    EXPECT_EQ(sent.bWithoutDateTimeStamp, 0);
    EXPECT_EQ(sent.bIncludeHeader, 0);
    EXPECT_EQ(sent.bIncludeStatistics, 1);
    const auto requests = Device().RequestsOf(_T("SetCSVSettingsCnfg"));
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].m_strService, CString(_T("CORE")));
    EXPECT_EQ(static_cast<int>(requests[0].m_nPayloadType), 70);
    // One fetch for the whole life of the dialog; storing does not read the settings again.
    EXPECT_EQ(Device().RequestsOf(_T("GetCSVSettingsCnfg")).size(), 1u);
}

// Covers both sides of the switch: how the boxes look while the output is off, and what is stored
// for them, which is not the same for append.
TEST_F(CsvSettingsTest, SwitchingTheOutputOffClearsTheBoxesAndStoresTheirNeutralValues) {
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg&) {
        Run(panel, [&](Dialog& dialog) {
            // The record arrives with the output on, so the first tap switches it off, the second
            // on and the third off again.
            Tap(panel, dialog, Dialog::kEnableId);
            for (const UINT id :
                 {Dialog::kFrequencyId, Dialog::kFileNameId, Dialog::kAppendId, Dialog::kOverwriteId,
                  Dialog::kDateTimeStampId, Dialog::kHeaderId, Dialog::kStatisticsId})
                EXPECT_FALSE(Enabled(panel, dialog, id)) << id;
            for (const UINT id : {Dialog::kAppendId, Dialog::kOverwriteId, Dialog::kDateTimeStampId,
                                  Dialog::kHeaderId, Dialog::kStatisticsId})
                EXPECT_FALSE(Checked(panel, dialog, id)) << id;
            // The format is the one setting here that stays open to the operator while the output
            // is off.
            EXPECT_TRUE(Enabled(panel, dialog, Dialog::kFormatId));
            // Switched on again: append, both radios enabled.
            Tap(panel, dialog, Dialog::kEnableId);
            // The fetched choice was overwrite. Switching on does not bring it back but starts
            // from append.
            EXPECT_TRUE(Checked(panel, dialog, Dialog::kAppendId));
            EXPECT_TRUE(Enabled(panel, dialog, Dialog::kAppendId));
            EXPECT_TRUE(Enabled(panel, dialog, Dialog::kOverwriteId));
            Tap(panel, dialog, Dialog::kEnableId);
            Press(panel, dialog, IDOK);
        });
    });
    ASSERT_EQ(m_record->Sent().size(), 1u);
    const CTOCCnfgCSVSettings sent = m_record->Sent()[0];
    EXPECT_EQ(sent.bEnableCSVOutput, 0);
    // With the output off neither radio is ticked, yet append goes out as 1; likewise the cleared
    // date-time box goes out as "without" = 1.
    EXPECT_EQ(sent.bAppend, 1);
    EXPECT_EQ(sent.bWithoutDateTimeStamp, 1);
    EXPECT_EQ(sent.bIncludeHeader, 0);
    EXPECT_EQ(sent.bIncludeStatistics, 0);
    EXPECT_EQ(sent.nCSVOutputFormat, DELIMITED_COMMA);
    // Frequency and file name are only disabled, not reset, so the fetched values are sent back.
    EXPECT_EQ(sent.nCSVOutputFrequency, EXPORT_ONCE_PER_REPLICATE);
    EXPECT_EQ(sent.strCSVFileName, CString(_T("results")));
}

// Statistics can be ticked only with once per replicate; the other two frequencies clear and
// disable the box.
TEST_F(CsvSettingsTest, StatisticsFollowTheFrequency) {
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg&) {
        Run(panel, [&](Dialog& dialog) {
            for (const DWORD frequency : {EXPORT_ONCE_PER_SAMPLE, EXPORT_ONCE_PER_SEQUENCE}) {
                Choose(panel, dialog, Dialog::kFrequencyId, EXPORT_ONCE_PER_REPLICATE);
                // In the first round the box is still ticked from the fetched record. In the
                // second the previous frequency has cleared it, so it needs a tap; tapping
                // unconditionally would clear it in round one.
                if (!Checked(panel, dialog, Dialog::kStatisticsId))
                    Tap(panel, dialog, Dialog::kStatisticsId);
                EXPECT_TRUE(Checked(panel, dialog, Dialog::kStatisticsId));
                Choose(panel, dialog, Dialog::kFrequencyId, frequency);
                EXPECT_FALSE(Checked(panel, dialog, Dialog::kStatisticsId));
                EXPECT_FALSE(Enabled(panel, dialog, Dialog::kStatisticsId));
            }
            Choose(panel, dialog, Dialog::kFrequencyId, EXPORT_ONCE_PER_REPLICATE);
            EXPECT_TRUE(Enabled(panel, dialog, Dialog::kStatisticsId));
            // Going back to once per replicate enables the box but does not restore the tick.
            EXPECT_FALSE(Checked(panel, dialog, Dialog::kStatisticsId));
            Choose(panel, dialog, Dialog::kFrequencyId, EXPORT_ONCE_PER_SEQUENCE);
            Press(panel, dialog, IDOK);
        });
    });
    ASSERT_EQ(m_record->Sent().size(), 1u);
    EXPECT_EQ(m_record->Sent()[0].bIncludeStatistics, 0);
    EXPECT_EQ(m_record->Sent()[0].nCSVOutputFrequency, EXPORT_ONCE_PER_SEQUENCE);
}

TEST_F(CsvSettingsTest, TheFileNameIsCheckedAsTypedAndStoredTrimmed) {
    // The checks see the text as typed and trimming comes after them. "run_CRDS " ends in a space,
    // so it passes the suffix check and is stored as "run_CRDS"; three spaces are not blank and
    // are stored as an empty name. The suffix check minds case, so "run_crds" passes.
    const struct {
        const TCHAR* typed;
        const TCHAR* refusal; // null: stored as `stored`
        const TCHAR* stored;
    } cases[] = {
        {_T(""), _T("\n\r[E.02.0059] File name should not be blank"), nullptr},
        {_T("run_CRDS"), _T("\n\rFile name must not end with \"_CRDS\"."), nullptr},
        {_T("run_crds"), nullptr, _T("run_crds")},
        {_T("run_CRDS "), nullptr, _T("run_CRDS")},
        {_T("   "), nullptr, _T("")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.typed).ToUtf8());
        // The list keeps growing over the cases, so each one is measured against its own starting
        // count.
        const std::size_t before = m_record->Sent().size();
        // The refusal test compares the whole list of boxes, so one left from the case before
        // would fail it.
        platform::ui::ClearMessageBoxLog();
        RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg&) {
            Run(panel, [&](Dialog& dialog) {
                panel.Type(&dialog, Dialog::kFileNameId, c.typed);
                Press(panel, dialog, IDOK);
                if (c.refusal != nullptr) {
                    EXPECT_TRUE(panel.Exists(&dialog));
                    EXPECT_EQ(BoxTexts(),
                              std::vector<CString>{CString(_T("[E.02.0019] Unable to save CSV Settings "
                                                              "Configurations.\r\nReason(s):")) +
                                                   c.refusal});
                    // A refused OK leaves the dialog open, and the script has to close it; an
                    // accepted OK has already done so.
                    Press(panel, dialog, IDCANCEL);
                }
            });
        });
        if (c.refusal != nullptr) {
            EXPECT_EQ(m_record->Sent().size(), before);
        } else {
            ASSERT_EQ(m_record->Sent().size(), before + 1);
            EXPECT_EQ(m_record->Sent().back().strCSVFileName, CString(c.stored));
        }
    }
}

TEST_F(CsvSettingsTest, TheFileNameRefusesThePeriodAndThePathCharacters) {
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg&) {
        Run(panel, [&](Dialog& dialog) {
            // Empties the fetched "results" so that the final text consists of the characters sent
            // next.
            panel.Type(&dialog, Dialog::kFileNameId, _T(""));
            panel.OnGui(
                [&] { ui_testing::PostChars(*dialog.GetDlgItem(Dialog::kFileNameId), _T("a.b\\c:d*e")); });
            // The characters may not have been handled yet when OnGui returns, so the text is
            // polled. Of the nine sent, the period, backslash, colon and asterisk are dropped,
            // which leaves "abcde".
            EXPECT_TRUE(panel.WaitUntil(
                [&] {
                    CString text;
                    dialog.GetDlgItemText(Dialog::kFileNameId, text);
                    return text == CString(_T("abcde"));
                },
                5000))
                << TextOf(panel, dialog, Dialog::kFileNameId).ToUtf8();
            Press(panel, dialog, IDCANCEL);
        });
    });
    EXPECT_TRUE(m_record->Sent().empty());
}

} // namespace
