// The CO2 detector dialog's own rules: the detector present decides the
// type shown and stored, the fields enabled and the factory coefficients;
// the thresholds of a row must rise; and a mantissa typed on the keypad.
#include "operator_panel/config_dialogs/co2_detector_dlg.h"
#include "operator_panel/config_dialogs/tests/dialog_session.h"
#include "operator_panel/shell/audit_comment.h"
#include "operator_panel/widgets/keypad/keypad.h"
#include "operator_panel/widgets/keypad/keypad_instance.h"
#include "operator_panel/widgets/keypad/keypad_keys.h"

#include <limits>

namespace {

using config_testing::DeviceState;
using config_testing::PanelDriver;
using config_testing::Press;
using config_testing::Reply;
using config_testing::TextOf;
using Dialog = CCnfgAdvCO2DetectorDlg;

constexpr UINT kOk = IDOK;

// Opens the CO2 detector dialog with a chosen detector present and a chosen device state. Each
// test gets its own fake device in SetUp, gives it a record or a failure, then calls Open with a
// script. Tests that open the dialog more than once wrap the calls in InOneSession; the fake's
// Sent() then counts over all the openings.
class CO2DetectorTest : public config_testing::DialogFixture {
protected:
    void SetUp() override {
        // Must come first: the fake below attaches to Device(), which the base fixture prepares.
        // For the same reason the fake is held by pointer and built here.
        PanelFixture::SetUp();
        m_device = std::make_unique<config_testing::RecordDevice<CTOCCnfgCO2Detector>>(
            Device(), _T("GetCO2Detector"), _T("SetCO2Detector"), 30);
    }
    // The dialog opened with the solid-state module present or not.
    INT_PTR Open(bool solidState, const DeviceState& state,
                 const std::function<void(PanelDriver&, Dialog&)>& script) {
        INT_PTR result = -2;
        const auto open = [&](PanelDriver& panel) {
            config_testing::ApplyState(Device(), panel, state);
            // Set before the dialog exists, because the type shown, the enabled fields and the
            // defaults all follow from the detector present at opening.
            panel.OnGui([&] { SetSkateOkapiDetectorPresent(solidState ? 1 : 0); });
            platform::ui::ClearMessageBoxLog();
            result = config_testing::RunDialog<Dialog>(
                panel, [] { return Dialog().DoModal(); }, [&](Dialog& dialog) { script(panel, dialog); });
        };
        InPanel(open);
        return result;
    }
    // Mantissa and exponent texts of the six coefficients.
    static std::vector<CString> Coefficients(PanelDriver& panel, Dialog& dialog) {
        // Each entry joins the two fields as "mantissa/exponent": "3.5000000/-6" stands for 3.5 x
        // 10^-6. One comparison of the list then covers all twelve fields.
        std::vector<CString> texts;
        for (int i = 0; i < 6; ++i)
            texts.push_back(TextOf(panel, dialog, Dialog::kMantissaIds[i]) + _T("/") +
                            TextOf(panel, dialog, Dialog::kExponentIds[i]));
        return texts;
    }
    std::unique_ptr<config_testing::RecordDevice<CTOCCnfgCO2Detector>> m_device;
};

TEST_F(CO2DetectorTest, TheDetectorPresentDecidesTheTypeTheFieldsAndTheFactoryCoefficients) {
    // One row per detector. The defaults are in coefficient order from 0 to 5, as Coefficients()
    // reads them.
    const struct {
        bool solidState;
        const TCHAR* type;
        std::vector<CString> defaults;
    } rows[] = {
        {false,
         _T("Golay Cell NDIR"),
         {_T("3.5000000/-6"), _T("-2.0000000/-5"), _T("4.9000000/-11"), _T("1.5000000/-16"),
          _T("0.0000000/0"), _T("0.0000000/0")}},
        {true,
         _T("Solid-State NDIR"),
         {_T("1.5000000/1"), _T("9.0000000/5"), _T("4.0000000/4"), _T("1.3000000/0"), _T("4.5000000/0"),
          _T("1.1000000/0")}},
    };
    InOneSession([&] {
        for (const auto& row : rows) {
            SCOPED_TRACE(CString(row.type));
            CTOCCnfgCO2Detector stored;
            // The stored type agrees with the detector present, so no detector change is reported
            // and the modified mark seen later comes from the reset.
            stored.sDetectorType =
                row.solidState ? CTOCCnfgCO2Detector::kSolidState : CTOCCnfgCO2Detector::kGolayCell;
            stored.m_dLinearBreakpoint = 1200;
            m_device->SetStored(stored);
            Open(row.solidState, {}, [&](PanelDriver& panel, Dialog& dialog) {
                EXPECT_EQ(TextOf(panel, dialog, Dialog::kDetectorTypeId), CString(row.type));
                EXPECT_FALSE(dialog.IsDetectorChanged());
                // These fields can be edited only with the solid-state detector; with the Golay
                // cell each of them must be disabled.
                for (const UINT id : {1193u, 1194u, 1195u, 1196u, 1246u, 1259u})
                    EXPECT_EQ(config_testing::Enabled(panel, dialog, id), row.solidState) << id;
                // Here 1200 is a control's id, not the breakpoint value stored above. This field
                // is enabled with either detector.
                EXPECT_TRUE(config_testing::Enabled(panel, dialog, 1200));
                // Reset Defaults replaces the coefficients only, and discards
                // unsaved edits of the others.
                panel.Type(&dialog, Dialog::kBreakpointId, _T("77"));
                Press(panel, dialog, Dialog::kResetDefaultsId);
                EXPECT_EQ(Coefficients(panel, dialog), row.defaults);
                // The typed 77 is gone and the fetched 1200 is back. The reset starts from the
                // fetched record, not from a default record, whose breakpoint would be 0.
                EXPECT_EQ(TextOf(panel, dialog, Dialog::kBreakpointId), CString(_T("1200")));
                EXPECT_TRUE(dialog.IsModified());
                Press(panel, dialog, IDCANCEL);
            });
        }
    });
    EXPECT_TRUE(m_device->Sent().empty());
}

TEST_F(CO2DetectorTest, ARecordOfAnotherDetectorIsStoredWithTheDetectorPresentAfterItsNotice) {
    CTOCCnfgCO2Detector stored;
    // A solid-state record, while the dialog is opened below with the Golay cell present.
    stored.sDetectorType = CTOCCnfgCO2Detector::kSolidState;
    m_device->SetStored(stored);
    DeviceState notices;
    notices.notices = TRUE;
    const INT_PTR result = Open(false, notices, [&](PanelDriver& panel, Dialog& dialog) {
        EXPECT_TRUE(dialog.IsDetectorChanged());
        // Nothing was typed: the mismatch alone counts as a change, so OK stores the corrected
        // type.
        EXPECT_TRUE(dialog.IsModified());
        Press(panel, dialog, kOk);
    });
    EXPECT_EQ(result, IDOK);
    ASSERT_EQ(m_device->Sent().size(), 1u);
    EXPECT_EQ(m_device->Sent()[0].sDetectorType, CTOCCnfgCO2Detector::kGolayCell);
    // The whole list is compared, so the notice must appear exactly once and no other box with it.
    EXPECT_EQ(BoxTexts(),
              std::vector<CString>{_T("The Detector has been changed.\nPlease be sure that the ")
                                   _T("coefficients are correct for the current NDIR Detector Type.")});
}

TEST_F(CO2DetectorTest, AFailedFetchShowsTheDefaultsOfTheDetectorPresent) {
    m_device->FailFetch(Reply::Result(-15, _T("Not stored.")));
    Open(true, {}, [&](PanelDriver& panel, Dialog& dialog) {
        EXPECT_EQ(Coefficients(panel, dialog),
                  (std::vector<CString>{_T("1.5000000/1"), _T("9.0000000/5"), _T("4.0000000/4"),
                                        _T("1.3000000/0"), _T("4.5000000/0"), _T("1.1000000/0")}));
        EXPECT_EQ(TextOf(panel, dialog, Dialog::kBreakpointId), CString(_T("0")));
        std::vector<CString> thresholds;
        // Read in groups of four, the expected values rise within each group, such as 2, 5, 20,
        // 40, so the defaults pass the dialog's own check of their order.
        for (const UINT id : Dialog::kThresholdIds)
            thresholds.push_back(TextOf(panel, dialog, id));
        EXPECT_EQ(thresholds,
                  (std::vector<CString>{_T("2"), _T("5"), _T("20"), _T("40"), _T("0.1"), _T("0.2"), _T("25"),
                                        _T("30"), _T("5"), _T("10"), _T("50"), _T("60"), _T("5"), _T("10"),
                                        _T("40"), _T("50")}));
        // The defaults already carry the type of the detector present, so a failed fetch is not
        // taken for a changed detector.
        EXPECT_FALSE(dialog.IsDetectorChanged());
        Press(panel, dialog, kOk);
    });
    ASSERT_EQ(m_device->Sent().size(), 1u);
    EXPECT_EQ(m_device->Sent()[0].sDetectorType, CTOCCnfgCO2Detector::kSolidState);
    // The second coefficient, index 1 in the texts above: the mantissa 9 is stored apart from its
    // exponent 5.
    EXPECT_DOUBLE_EQ(m_device->Sent()[0].m_dMantissaCoeff1, 9.0);
}

TEST_F(CO2DetectorTest, TheThresholdsOfARowMustRiseWhereTheOperatorCanCorrectThem) {
    CTOCCnfgCO2Detector stored;
    // Out of order in fields that the detector present leaves disabled, or
    // that are never shown: they go back as fetched.
    stored.m_fDetectorTempWarningHigh = 70;
    stored.m_fRelativeHumidityAlarmLow = 9;
    m_device->SetStored(stored);
    InOneSession([&] {
        const INT_PTR golay = Open(false, {}, [&](PanelDriver& panel, Dialog& dialog) {
            // Any valid edit will do; it gives OK something to store while the thresholds stay out
            // of order.
            panel.Type(&dialog, 1201, _T("-8"));
            Press(panel, dialog, kOk);
        });
        EXPECT_EQ(golay, IDOK);
        ASSERT_EQ(m_device->Sent().size(), 1u);
        // Sent back as fetched, neither corrected nor refused, since the operator could not have
        // edited the disabled field.
        EXPECT_FLOAT_EQ(m_device->Sent()[0].m_fDetectorTempWarningHigh, 70);

        Open(true, {}, [&](PanelDriver& panel, Dialog& dialog) {
            panel.Type(&dialog, 1246, _T("40")); // relative humidity warning high equal to alarm high
            Press(panel, dialog, kOk);
            Press(panel, dialog, IDCANCEL);
        });
        // Still the one record of the first opening: the refused store added none.
        EXPECT_EQ(m_device->Sent().size(), 1u);
        // Two reasons in one box. Humidity fails because equal values, 40 and 40, do not rise; the
        // detector temperature fails on the stored 70, now that its field is enabled. The alarm
        // low of 9 is not mentioned, because it is never shown.
        EXPECT_EQ(BoxTexts(),
                  std::vector<CString>{_T("[E.02.0019] Unable to save CO2 Detector Configuration.\r\n")
                                       _T("Reason(s):Warning High is grater than Alarm High for Relative ")
                                       _T("Humidity\n\rWarning High is grater than Alarm High for Detector ")
                                       _T("Temp\n\r")});
    });
}

TEST_F(CO2DetectorTest, AMantissaTypedOnTheKeypadIsStoredWithTheAuditComment) {
    DeviceState audited;
    // With this level and mask the store asks for an audit comment before it sends the record.
    audited.auditLevel = 3;
    audited.auditMask = 0x100000;
    const INT_PTR result = Open(false, audited, [&](PanelDriver& panel, Dialog& dialog) {
        panel.OnGui([] { SetKeypadEnabled(TRUE); });
        CWnd* mantissa = nullptr;
        panel.OnGui([&] { mantissa = dialog.GetDlgItem(1187); });
        // The field's tap as it receives it: the focus, then the release.
        panel.OnGui([&] {
            mantissa->SetFocus();
            mantissa->SendMessage(WM_LBUTTONUP, 0, 0);
        });
        // The keypad does not appear at once, and keys tapped too early would miss the field. Both
        // the focus and a keypad of real height are waited for.
        ASSERT_TRUE(panel.WaitUntil([&] {
            CRect place;
            GetKeypadWindow()->GetWindowRect(&place);
            return CWnd::GetFocus() == mantissa && place.Height() > 1; // the keypad shown for the field
        }));
        // The operator clears the field (Home, then Delete to its end) and taps "5".
        // A key's tap as its button reports it to the keypad.
        const auto tap = [&](UINT key) { Press(panel, *GetKeypadWindow(), key); };
        tap(kHomeKey);
        // Nine presses clear a text of nine characters, one digit, the point and seven decimals,
        // as in "3.5000000".
        for (int i = 0; i < 9; ++i)
            tap(kDeleteKey);
        // The deletes must have reached the field before the digit is tapped, or the new text
        // would mix with the old.
        ASSERT_TRUE(panel.WaitUntil([&] { return GetWindowTextString(mantissa).IsEmpty(); }))
            << TextOf(panel, dialog, 1187);
        tap(31453); // "5"
        ASSERT_TRUE(panel.WaitUntil([&] { return GetWindowTextString(mantissa) == _T("5"); }))
            << TextOf(panel, dialog, 1187);
        panel.OnGui([&] { dialog.GetDlgItem(1201)->SetFocus(); });
        // Leaving the field formats its text to seven decimals, turning "5" into "5.0000000".
        // Waiting for this makes sure the typed value was taken before OK.
        ASSERT_TRUE(panel.WaitUntil([&] { return GetWindowTextString(mantissa) == _T("5.0000000"); }))
            << TextOf(panel, dialog, 1187);
        panel.Click(&dialog, kOk);
        // The store stops at this second dialog, so the script has to fill it in and confirm it
        // before the first one can close.
        auto* comment = panel.WaitForWindow<CAuditLogCommentDlg>();
        ASSERT_NE(comment, nullptr);
        panel.Type(comment, CAuditLogCommentDlg::kCommentId, _T("Recalibrated"));
        panel.Click(comment, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    const auto stores = Device().RequestsOf(_T("SetCO2Detector"));
    ASSERT_EQ(stores.size(), 1u);
    // The comment travels with the store request itself, in its fifth text argument, not in the
    // record.
    EXPECT_EQ(stores[0].m_strArg5, CString(_T("Recalibrated")));
    ASSERT_EQ(m_device->Sent().size(), 1u);
    EXPECT_DOUBLE_EQ(m_device->Sent()[0].m_dMantissaCoeff1, 5.0);
}

TEST_F(CO2DetectorTest, ARecordOutOfRangeIsShownAndNeverSentUncorrected) {
    CTOCCnfgCO2Detector stored;
    // The record mixes a value that is no number, an exponent beyond 50, an infinite threshold and
    // an unknown type. Opening the dialog must cope with all of them.
    stored.m_dMantissaCoeff0 = std::numeric_limits<double>::quiet_NaN();
    stored.m_nExponentCoeff1 = 400;
    stored.m_fGasTempAlarmHigh = std::numeric_limits<float>::infinity();
    stored.sDetectorType = 7; // no detector of this system
    m_device->SetStored(stored);
    Open(false, {}, [&](PanelDriver& panel, Dialog& dialog) {
        EXPECT_TRUE(dialog.IsDetectorChanged() == FALSE) << "an unknown type is no detector change";
        // The fetched value is shown as it is, not clipped to the range of -50 to 50, so the
        // operator can see what needs correcting.
        EXPECT_EQ(TextOf(panel, dialog, Dialog::kExponentIds[1]), CString(_T("400")));
        // This edit is valid in itself; the refusal that follows is about the fetched fields that
        // were left alone.
        panel.Type(&dialog, Dialog::kExponentIds[2], _T("-10"));
        Press(panel, dialog, kOk);
        EXPECT_TRUE(panel.Exists(&dialog));
        Press(panel, dialog, IDCANCEL);
    });
    EXPECT_TRUE(m_device->Sent().empty());
    ASSERT_FALSE(BoxTexts().empty());
    // The first 54 characters are exactly the headline; the reasons come after it.
    EXPECT_EQ(BoxTexts()[0].Left(54), CString(_T("[E.02.0019] Unable to save CO2 Detector Configuration.")));
    // Find gives the position, or -1 when the text is absent. Only this reason is looked for,
    // wherever it stands among the others.
    EXPECT_GE(BoxTexts()[0].Find(_T("Exponent of Coef #1 should be a numeric value between -50 and 50.")), 0);
}

} // namespace
