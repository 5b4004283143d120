/*
 * Draws the pages of the EFC calibration and decides what Next, Reset and the gas choice send.
 * UpdateStepDisplay derives the whole page from the step in m_mirror, where 1 is the start page
 * and 201 to 212 are the calibration, and OnNext answers according to the same step. The gas mode
 * is kept twice: m_selectedMode follows the combo box, m_storedMode holds what was last loaded or
 * saved and travels with each step. A different gas is applied by resetting the defaults before
 * the first step.
 */
#include "operator_panel/maintenance/calibration/maint_efc_calib_dlg.h"

#include <algorithm>

#include "operator_panel/maintenance/maint_common.h"
#include "operator_panel/shell/panel_texts.h"
#include "shared_types/protocol/data_type.h"

namespace {

using panel_text::Text;

enum : UINT {
    kEntryLabel = 1199,
    kUnit = 1201,
    kProgress = 1378,
    kGas = 1152,
    kNext = 1171,
};

enum : UINT {
    kCannotStart = 57426,
    kN2O2 = 57804,
    kHe = 57805,
    kStarting = 57564,
    kEntryPrompt = 57389,
    kSettingFlow = 2541,
    kEquilibrate = 2543,
    kFlowSetpoint = 2544,
    kFlowAdc = 2545,
    kMeasure = 2546,
    kAverageAdc = 2547,
    kInputValidation = 2548,
    kValidation = 2549,
    kFlowReading = 2550,
    kValidationSetpoint = 2551,
    kCompleted = 2552,
    kBusy = 57444,
    kAskEnd = 57747,
    kAskReset = 57659,
    kLoading = 1986,
    kCannotRetrieve = 1618,
    kGasModeName = 57807,
    kContinueFailed = 57448,
    kErrorUnknown = 57447,
};

// Steps 201 to 209 are three rounds of settling, averaging and measuring; 210 takes the validation
// entry, 211 validates and 212 is the last page. 213 and 0 are sent on leaving and have no page
// here.
constexpr int kReady = 1, kFirstStep = 201, kCompletedStep = 212, kCancelStep = 213, kLeaveStep = 0;
constexpr int kValidationStep = 211;

// Filled by position, so the order must follow CalibWizardKind: neighbours of the same type can be
// swapped without an error from the compiler.
const CalibWizardKind kEfcKind = {
    _T("EFC_CALIBRATION_EXECUTE_STEP"),
    _T("EFC_CALIBRATION_GET_ERR"),
    42,
    kCannotStart,
    kBusy,
    kContinueFailed,
    kErrorUnknown,
    kNext,
    kProgress,
    kValidationStep,
    kCompletedStep,
    kReady,
    kCancelStep,
    kAskEnd,
};

} // namespace

BEGIN_MESSAGE_MAP(CMaintEFCCalibDlg, CMaintCalibWizard)
ON_BN_CLICKED(kNext, OnNext)
ON_BN_CLICKED(kReset, OnResetDefaults)
ON_CBN_SELCHANGE(kGas, OnCarrierGasSelected)
END_MESSAGE_MAP()

CMaintEFCCalibDlg::CMaintEFCCalibDlg() : CMaintCalibWizard(IDD, kEfcKind, CMaintPage::ms_pEFCCalibDlg) {
    CEFCCarrierGasMode::Initialize(m_storedMode);
    CEFCCarrierGasMode::Initialize(m_selectedMode);
}

void CMaintEFCCalibDlg::DoDataExchange(CDataExchange* dx) {
    CMaintCalibWizard::DoDataExchange(dx);
    DDX_Control(dx, kGas, m_gasCombo);
}

BOOL CMaintEFCCalibDlg::OnInitDialog() {
    CMaintCalibWizard::OnInitDialog();
    if (!OpenWizard())
        return FALSE;
    m_modeSaved = true;
    // Set by hand so that the start page can be drawn below before any record has arrived.
    m_mirror.nCalibStep = kReady;
    // The first update always draws.
    m_mirror.nUpdateCounter = -10000;
    for (const UINT id : std::initializer_list<UINT>{kNext, kBack, kReset})
        Hide(id);
    ComboAddItemById(m_gasCombo, kN2O2, CARRIER_GAS_N2_O2);
    ComboAddItemById(m_gasCombo, kHe, CARRIER_GAS_HE);
    LoadCarrierGasMode();
    ComboSelectByData(m_gasCombo, static_cast<DWORD>(m_storedMode.carrierGasMode));
    // Both modes start equal, so starting without touching the gas needs no reset.
    m_selectedMode = m_storedMode;
    UpdateStepDisplay();
    // Last, so that an update finds the combo box filled and the start page drawn.
    Register();
    return TRUE;
}

bool CMaintEFCCalibDlg::StepTakesEntry(int step) const {
    // These must be the steps for which UpdateStepDisplay shows the entry field, as ExecuteStep
    // reads and checks the field for them.
    return step == 203 || step == 206 || step == 209 || step == 210;
}

CObject* CMaintEFCCalibDlg::StepPayload(int& type) {
    type = TOC_DT_EFC_CARRIER_GAS_MODE;
    // Points into this dialog, which keeps ownership; the request gets the stored gas, not a
    // selection still to be saved.
    return &m_storedMode;
}

void CMaintEFCCalibDlg::UpdateStepDisplay() {
    const int step = m_mirror.nCalibStep;
    // Step 205 is shown as 5 of 12; outside the calibration the counter is empty.
    SetDlgItemText(kCounter, step >= 201 && step <= 212 ? StepCounter(step - 200, 12) : CString());
    if (step == kReady) {
        m_gasCombo.ShowWindow(SW_SHOW);
        Hide(kCounter);
        ShowLine(kInstruction, Text(kStarting));
        ShowLine(kDetail1, CString());
        for (const UINT id : std::initializer_list<UINT>{kDetail2, kEntryLabel, kEntry, kUnit})
            Hide(id);
        m_progressBar.ShowWindow(SW_HIDE);
        m_progressBar.SetPos(0);
        SetButton(kNext, kStart);
        SetButton(kBack, kCancel);
        GetDlgItem(kReset)->ShowWindow(SW_SHOW);
    } else {
        m_gasCombo.ShowWindow(SW_HIDE);
        GetDlgItem(kCounter)->ShowWindow(SW_SHOW);
    }
    // For a step that is neither 1 nor in this range the lines and buttons stay as last drawn;
    // just the gas box, the counter and the enabling change.
    if (step >= 201 && step <= 212) {
        Hide(kReset);
        // From here on Next on the start page closes the wizard instead of starting again, see
        // OnNext.
        m_firstStart = false;
        const double value1 = m_mirror.fStepValue1, value2 = m_mirror.fStepValue2;
        const int adc = m_mirror.nLastReading, samples = m_mirror.byReadingCount;
        bool entry = false;
        int progress = -1; // none; 0: unchanged
        UINT next = 0, back = 0;
        // The remainder picks the phase within a round: 205 gives 4 % 3 = 1, averaging. From 210
        // the added 10 moves the value past the three cases, so 210, 211 and 212 give 10, 11 and
        // 12 and reach the default.
        switch ((step - 201) % 3 + (step >= 210 ? 10 : 0)) {
        case 0: // settling: 201, 204, 207
            ShowLine(kInstruction, Formatted(kSettingFlow, value1));
            ShowLine(kDetail1, Text(kEquilibrate));
            Hide(kDetail2);
            progress = 10;
            break;
        case 1: // averaging: 202, 205, 208
            ShowLine(kInstruction, Formatted(kFlowSetpoint, value1));
            ShowLine(kDetail1, Formatted(kFlowAdc, adc));
            Hide(kDetail2);
            progress = 32;
            break;
        case 2: // measuring: 203, 206, 209
            ShowLine(kInstruction, Text(kMeasure));
            Hide(kDetail1);
            ShowLine(kDetail2, Formatted(kAverageAdc, adc));
            entry = true;
            next = kNextText;
            back = kCancel;
            break;
        default:
            if (step == 210) {
                ShowLine(kInstruction, Text(kInputValidation));
                Hide(kDetail1);
                Hide(kDetail2);
                entry = true;
                next = kNextText;
                back = kCancel;
            } else if (step == kValidationStep) {
                ShowLine(kInstruction, Text(kValidation));
                ShowLine(kDetail1, Formatted(kFlowReading, value1));
                ShowLine(kDetail2, Formatted(kValidationSetpoint, value2));
                next = kNextText;
                back = kBackText;
            } else {
                // A failure the device reported ends on a page that says so.
                ShowLine(kInstruction, m_failure.IsEmpty() ? Text(kCompleted) : m_failure);
                ShowLine(kDetail1, Text(kClickExit));
                Hide(kDetail2);
                // 0 passes both tests of the progress bar below, so the last page leaves the bar
                // as it was. Back stays 0 too, which hides that button.
                progress = 0;
                next = kExit;
                m_completed = true;
            }
            break;
        }
        if (entry) {
            if (step != 210)
                GetDlgItem(kEntryLabel)->ShowWindow(SW_SHOW);
            else
                Hide(kEntryLabel);
            m_entry.ShowWindow(SW_SHOW);
            m_entry.EnableWindow(TRUE);
            m_entry.SetKeypadPrompt(Text(kEntryPrompt));
            m_entry.SetRange(0, 2000);
            // Matches the two decimals with which ExecuteStep sends the entry.
            m_entry.SetMaxDecimalPlaces(2);
            m_entry.ModifyFlags(0xF0, 0);
            GetDlgItem(kUnit)->ShowWindow(SW_SHOW);
            m_entry.SetFocus();
        } else {
            for (const UINT id : std::initializer_list<UINT>{kEntryLabel, kEntry, kUnit})
                Hide(id);
        }
        if (progress > 0) {
            m_progressBar.ShowWindow(SW_SHOW);
            m_progressBar.SetRange32(0, progress);
            // One ahead of the readings taken, so the bar moves at once: 0 readings show 1 and 9
            // fill the range of 10. The minimum keeps further readings within the range.
            m_progressBar.SetPos(std::min(samples + 1, progress));
        } else if (progress < 0) {
            m_progressBar.ShowWindow(SW_HIDE);
            m_progressBar.SetPos(0);
        }
        SetButton(kNext, next);
        SetButton(kBack, back);
    }
    // Releases the buttons that ExecuteStep locked, once the device reports no step running. It
    // follows SetButton, which changes caption and visibility but not the enabled state.
    EnableButtons(m_mirror.nStepRunning == 0 ? TRUE : FALSE, {kNext, kBack, kReset});
}

void CMaintEFCCalibDlg::OnNext() {
    const int step = m_mirror.nCalibStep;
    if (step == kCompletedStep) {
        EndWith(kCompletedStep);
    } else if (step == kReady && m_firstStart) {
        // The device's gas mode must be known before a calibration starts.
        if (!m_modeKnown) {
            LoadCarrierGasMode();
            if (!m_modeKnown)
                return;
        }
        m_firstStart = false;
        // Needs both a choice made in the combo box and a gas that differs from the stored one;
        // choosing another gas and then the first again causes no reset.
        if (!m_modeSaved && m_selectedMode.carrierGasMode != m_storedMode.carrierGasMode) {
            // Pressing Start already is the decision, so the question is left out for this one
            // reset and switched on again whatever it gave.
            m_confirmReset = false;
            const bool reset = ResetDefaults();
            m_confirmReset = true;
            if (!reset) {
                m_firstStart = true;
                return;
            }
        }
        // A refused first step puts the flag back; without it the next press would take the branch
        // that closes the wizard.
        if (ExecuteStep(kFirstStep, 0) != 0)
            m_firstStart = true;
        m_modeSaved = true;
    } else if (step == kReady) {
        Close();
    } else if (step != kLeaveStep && ExecuteStep(step, 0) == 0 && StepTakesEntry(step)) {
        m_entry.SetWindowText(_T(""));
    }
}

void CMaintEFCCalibDlg::OnCarrierGasSelected() {
    m_selectedMode.carrierGasMode = static_cast<CarrierGasMode>(ComboGetSelectedData(m_gasCombo));
    // Nothing is sent on a selection; the new gas takes effect with the reset, from Start or from
    // the reset button.
    m_modeSaved = false;
}

void CMaintEFCCalibDlg::OnResetDefaults() {
    ResetDefaults();
}

bool CMaintEFCCalibDlg::ResetDefaults() {
    // Declining the question leaves the gas as it was stored.
    if (m_confirmReset && !Ask(kAskReset))
        return false;
    ShowMaintBusy(Text(kBusy));
    // Carries the selected gas, so the defaults are reset for the new choice and not for the
    // stored one.
    const MaintAnswer answer = SendMaintRequest(_T("EFC_CALIBRATION_RESET_DEFAULT"), {},
                                                TOC_DT_EFC_CARRIER_GAS_MODE, &m_selectedMode);
    HideMaintBusy(this);
    if (answer.Failed()) {
        EnableButtons(TRUE, {kNext, kBack});
        ShowMaintError(Text(kResetFailed));
        return false;
    }
    // Saved after the reset was accepted: a failed reset returns above with the stored mode
    // unchanged.
    SaveCarrierGasMode();
    return true;
}

void CMaintEFCCalibDlg::SaveCarrierGasMode() {
    ShowMaintBusy(Text(kLoading));
    const MaintAnswer answer = SendMaintRequest(_T("SetEFCCarrierGasMode"), {}, TOC_DT_EFC_CARRIER_GAS_MODE,
                                                &m_selectedMode, nullptr, _T("LOCALDB"));
    HideMaintBusy(this);
    if (answer.Failed()) {
        // The device keeps the mode it had: so does the wizard.
        ShowGasModeFailure(answer.error);
        return;
    }
    // Taken over after the answer, so m_storedMode never holds a gas whose saving failed.
    m_storedMode = m_selectedMode;
    m_modeSaved = true;
    m_modeKnown = true;
}

void CMaintEFCCalibDlg::LoadCarrierGasMode() {
    ShowMaintBusy(Text(kLoading));
    // Read into a local first, so a failed or unknown answer cannot leave a partly filled
    // m_storedMode.
    CEFCCarrierGasMode loaded;
    const MaintAnswer answer = SendMaintRequest(_T("GetEFCCarrierGasMode"), {}, TOC_DT_EFC_CARRIER_GAS_MODE,
                                                nullptr, &loaded, _T("LOCALDB"));
    HideMaintBusy(this);
    // An answer that succeeds with a gas other than the two in the combo box is treated as a
    // failed load.
    const bool known = loaded.carrierGasMode == CARRIER_GAS_N2_O2 || loaded.carrierGasMode == CARRIER_GAS_HE;
    if (answer.Failed() || !known) {
        CEFCCarrierGasMode::Initialize(m_storedMode);
        // Makes OnNext load again before it starts a calibration.
        m_modeKnown = false;
        ShowGasModeFailure(answer.error);
        return;
    }
    m_storedMode = loaded;
    m_modeKnown = true;
}

void CMaintEFCCalibDlg::ShowGasModeFailure(const CString& error) {
    CString text;
    // The text takes two values in this order: the name of the setting, then the reason.
    text.Format(Text(kCannotRetrieve), Text(kGasModeName).GetString(), MaintReason(error, true).GetString());
    ShowMaintError(text);
}
