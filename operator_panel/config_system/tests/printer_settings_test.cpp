// The printer settings on the fake device: what is fetched and what the
// save button sends (to the local database), stored codes that no list
// entry carries, the checks that keep the dialog open (ranges, a fraction
// the exchange refuses, the Config-Advanced right even without a change),
// and Enter that stores nothing.
#include "operator_panel/config_dialogs/tests/dialog_session.h"
#include "operator_panel/config_system/dialogs/printer_settings_dlg.h"
#include "operator_panel/config_system/tests/system_settings_records.h"

namespace {

using config_testing::PanelDriver;
using config_testing::Press;
using config_testing::TextOf;
using Dialog = CCnfgSysPrinterSettingsDlg;

// Cleared alone from the rights mask, so that the refusal can be pinned to this right.
constexpr DWORD kAdvancedRight = 0x100000;

// The dialog saves with a button of its own rather than with IDOK, so the tests press kSaveId and
// kCancelId. Run still returns the result of DoModal, which is IDOK after a save.
class PrinterSettingsTest : public panel_testing::PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        m_record = std::make_unique<config_testing::RecordDevice<CTOCCnfgPrinterSettings>>(
            Device(), _T("GetPrinterSettings"), _T("SetPrinterSettings"), 66);
        // The two arguments are the baud rate and the parity code; parity 2 is shown as Even.
        m_record->SetStored(system_records::Printer(9600, 2));
    }
    static INT_PTR Run(const PanelDriver& panel, const std::function<void(Dialog&)>& script) {
        return config_testing::RunDialog<Dialog>(
            panel, [] { return Dialog().DoModal(); }, script);
    }
    // The dialog has several lists, so the control is named by its id. It must exist as a
    // CComboBox, because the cast result is dereferenced unchecked.
    static CString Selected(const PanelDriver& panel, Dialog& dialog, UINT id) {
        CString text;
        panel.OnGui([&] { text = ComboGetSelectedText(*dynamic_cast<CComboBox*>(dialog.GetDlgItem(id))); });
        return text;
    }
    static void Choose(const PanelDriver& panel, Dialog& dialog, UINT id, DWORD data) {
        panel.OnGui([&] { ComboSelectByData(*dynamic_cast<CComboBox*>(dialog.GetDlgItem(id)), data); });
        // A selection made from code sends no notice, and without this one the dialog would not
        // learn of the choice.
        Press(panel, dialog, id, CBN_SELENDOK);
    }
    std::unique_ptr<config_testing::RecordDevice<CTOCCnfgPrinterSettings>> m_record;
};

TEST_F(PrinterSettingsTest, SaveSendsTheLineSettingsToTheLocalDatabase) {
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg&) {
        const INT_PTR result = Run(panel, [&](Dialog& dialog) {
            EXPECT_EQ(Selected(panel, dialog, Dialog::kBaudRateId), CString(_T("9600")));
            EXPECT_EQ(Selected(panel, dialog, Dialog::kParityId), CString(_T("Even")));
            EXPECT_EQ(Selected(panel, dialog, Dialog::kFlowControlId), CString(_T("None")));
            // The entry's data is the rate itself, so 19200 is both what is selected here and what
            // is expected in the sent record.
            Choose(panel, dialog, Dialog::kBaudRateId, 19200);
            Choose(panel, dialog, Dialog::kFlowControlId, 4);
            panel.Type(&dialog, Dialog::kDataBitsId, _T("7"));
            Press(panel, dialog, Dialog::kSaveId);
        });
        EXPECT_EQ(result, IDOK);
    });
    ASSERT_EQ(m_record->Sent().size(), 1u);
    const CTOCCnfgPrinterSettings sent = m_record->Sent()[0];
    EXPECT_EQ(sent.nBaudRate, 19200);
    // Parity was not touched: the save sends the full record, with the fetched 2 next to the
    // changed values.
    EXPECT_EQ(static_cast<int>(sent.nParity), 2);
    EXPECT_EQ(static_cast<int>(sent.nFlowControl), 4);
    EXPECT_EQ(sent.nDataBits, 7);
    const auto requests = Device().RequestsOf(_T("SetPrinterSettings"));
    ASSERT_EQ(requests.size(), 1u);
    // The store goes to LOCALDB, unlike the next boot option, whose store is addressed to CORE.
    EXPECT_EQ(requests[0].m_strService, CString(_T("LOCALDB")));
    EXPECT_EQ(static_cast<int>(requests[0].m_nPayloadType), 66);
}

TEST_F(PrinterSettingsTest, StoredCodesNoEntryCarriesShowAndGoBackUnchanged) {
    // Neither the rate 12345 nor the parity 7 has a list entry. The dialog shows the bare number
    // instead of falling back to a listed value, which a save would then write over the stored
    // one.
    m_record->SetStored(system_records::Printer(12345, 7));
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg&) {
        Run(panel, [&](Dialog& dialog) {
            EXPECT_EQ(Selected(panel, dialog, Dialog::kBaudRateId), CString(_T("12345")));
            EXPECT_EQ(Selected(panel, dialog, Dialog::kParityId), CString(_T("7")));
            // Another field is changed, so that a store takes place and carries the two unlisted
            // codes along untouched.
            panel.Type(&dialog, Dialog::kSleepId, _T("300"));
            Press(panel, dialog, Dialog::kSaveId);
        });
    });
    ASSERT_EQ(m_record->Sent().size(), 1u);
    EXPECT_EQ(m_record->Sent()[0].nBaudRate, 12345);
    EXPECT_EQ(static_cast<int>(m_record->Sent()[0].nParity), 7);
    EXPECT_EQ(m_record->Sent()[0].nSleepValue, 300);
}

// One dialog stays open through the whole sequence, so each step also proves that the refusal
// before it did not close it.
TEST_F(PrinterSettingsTest, ChecksKeepTheDialogOpenAndSendNothing) {
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg&) {
        Run(panel, [&](Dialog& dialog) {
            // The right is asked even when nothing changed.
            panel.OnGui([] { SetCurrentUserRights(~kAdvancedRight); });
            Press(panel, dialog, Dialog::kSaveId);
            EXPECT_EQ(BoxTexts(),
                      std::vector<CString>{
                          _T("[E.02.0180] You are not authorized to modify config-advanced settings. ")});
            panel.OnGui([] { SetCurrentUserRights(~0u); });
            // The nearest whole numbers outside the accepted range of 1 to 8.
            for (const TCHAR* bad : {_T("0"), _T("9")}) {
                platform::ui::ClearMessageBoxLog();
                panel.Type(&dialog, Dialog::kDataBitsId, bad);
                Press(panel, dialog, Dialog::kSaveId);
                // The list must not be empty before front() is read; a failure here leaves the
                // script.
                ASSERT_FALSE(BoxTexts().empty());
                EXPECT_EQ(
                    BoxTexts().front(),
                    CString(_T("[E.02.0019] Unable to save Printer Settings Configuration.\r\nReason(s):")
                            _T("\n\rData Bits Value should be a numeric value between 1 and 8.")));
            }
            platform::ui::ClearMessageBoxLog();
            // 7.5 lies between 1 and 8, so the range check alone would let it pass; it is refused
            // because the field is read as a whole number.
            panel.Type(&dialog, Dialog::kDataBitsId, _T("7.5"));
            Press(panel, dialog, Dialog::kSaveId);
            EXPECT_TRUE(panel.Exists(&dialog)) << "a fraction is refused by the exchange";
            // Enter reaches a dialog as IDOK, and MFC's default handling would close it. This
            // dialog has to ignore it.
            Press(panel, dialog, IDOK);
            EXPECT_TRUE(panel.Exists(&dialog)) << "Enter stores nothing";
            Press(panel, dialog, Dialog::kCancelId);
        });
    });
    // Covers four refused saves (the missing right, 0, 9 and 7.5) as well as the Enter and the
    // Cancel.
    EXPECT_TRUE(m_record->Sent().empty());
}

} // namespace
