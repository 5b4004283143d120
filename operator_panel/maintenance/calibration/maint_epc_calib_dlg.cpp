/*
 * Drives a pressure calibration dialog from the step number held in m_mirror. kPages supplies the
 * fixed texts and buttons of a step; UpdateStepDisplay adds the live readings and then uses
 * ShowEntry for the number field and ShowProgress for the bar. The button handlers work through
 * the wizard's and the maintenance helpers and do not change the step in m_mirror themselves.
 * OpenWizard must succeed before the dialog registers.
 */
#include "operator_panel/maintenance/calibration/maint_epc_calib_dlg.h"

#include <algorithm>

#include "operator_panel/maintenance/maint_common.h"
#include "operator_panel/shell/panel_texts.h"
#include "platform/ui/message_box.h"

namespace {

using panel_text::Text;

enum : UINT {
    kUnit = 1209,
    kAdcLine = 1210,
    kProgress = 1377,
    kNext = 1207,
};

enum : UINT {
    kCannotStart = 57425,
    kGaugePrompt = 57384,
    kValidationPrompt = 57385,
    kAdc = 57382,
    kBusy = 57445,
    kAskEnd = 57748,
    kReconnect = 57749,
    kAskReset = 57658,
    kContinueFailed = 57387,
    kErrorUnknown = 57386,
};

constexpr int kFirstPage = 101, kValidationStep = 111, kCompletedStep = 113, kCancelStep = 114,
              kLeaveStep = 0;

// The initialisers are positional, so their order must follow the fields of CalibWizardKind.
const CalibWizardKind kEpcKind = {
    _T("EPC_CALIBRATION_EXECUTE_STEP"),
    _T("EPC_CALIBRATION_GET_ERR"),
    41,
    kCannotStart,
    kBusy,
    kContinueFailed,
    kErrorUnknown,
    kNext,
    kProgress,
    kValidationStep,
    kCompletedStep,
    kFirstPage,
    kCancelStep,
    kAskEnd,
};

// A page of the wizard: its step, its instruction and first detail line
// (each a text and the fixed number a text with one number shows, such as
// the seconds a step waits), and its buttons; a text 0 leaves its line as it
// was.
struct EpcPage {
    // Matched against m_mirror.nCalibStep; the order of the table entries carries no meaning.
    int step;
    UINT instruction;
    int instructionValue;
    UINT detail1;
    int detail1Value;
    UINT next;
    UINT back;
};

// Pages 104, 105, 107, 108 (no buttons) and the plain ones.
constexpr EpcPage kPages[] = {
    {101, 2555, 0, 0, 0, CMaintCalibWizard::kStart, CMaintCalibWizard::kCancel},
    {102, 2557, 0, 2558, 0, CMaintCalibWizard::kNextText, CMaintCalibWizard::kCancel},
    {103, 2561, 0, 2562, 0, CMaintCalibWizard::kNextText, CMaintCalibWizard::kCancel},
    {104, 2563, 0, 2564, 20, 0, 0},
    {105, 2565, 0, 2564, 30, 0, 0},
    {106, 2567, 0, 2568, 0, CMaintCalibWizard::kNextText, CMaintCalibWizard::kCancel},
    {107, 2563, 25, 2564, 20, 0, 0},
    {108, 2565, 25, 2564, 30, 0, 0},
    {109, 2570, 0, 0, 0, CMaintCalibWizard::kNextText, CMaintCalibWizard::kCancel},
    {110, 2571, 0, 0, 0, CMaintCalibWizard::kNextText, CMaintCalibWizard::kCancel},
    {111, 2573, 0, 2574, 0, CMaintCalibWizard::kNextText, CMaintCalibWizard::kBackText},
    {112, 2576, 0, 2558, 0, CMaintCalibWizard::kNextText, CMaintCalibWizard::kCancel},
    {113, 2577, 0, CMaintCalibWizard::kClickExit, 0, CMaintCalibWizard::kExit, 0},
};

} // namespace

BEGIN_MESSAGE_MAP(CMaintEPCCalibDlg, CMaintCalibWizard)
ON_BN_CLICKED(kNext, OnNext)
ON_BN_CLICKED(kReset, OnResetDefaults)
END_MESSAGE_MAP()

CMaintEPCCalibDlg::CMaintEPCCalibDlg() : CMaintCalibWizard(IDD, kEpcKind, CMaintPage::ms_pEPCCalibDlg) {
    // Gives the display a step that has an entry in kPages, so a refresh from this value shows
    // page 101.
    m_mirror.nCalibStep = kFirstPage;
    m_mirror.nUpdateCounter = -100;
}

void CMaintEPCCalibDlg::DoDataExchange(CDataExchange* dx) {
    CMaintCalibWizard::DoDataExchange(dx);
    DDX_Control(dx, kInstruction, m_instruction);
    DDX_Control(dx, kDetail1, m_detail1);
    DDX_Control(dx, kDetail2, m_detail2);
    DDX_Control(dx, kCounter, m_counter);
}

BOOL CMaintEPCCalibDlg::OnInitDialog() {
    CMaintCalibWizard::OnInitDialog();
    // When the wizard does not open, registration is skipped. The FALSE result does not close the
    // dialog by itself; it tells Windows not to set the default focus.
    if (!OpenWizard())
        return FALSE;
    Register();
    return TRUE;
}

// Redraws the page from m_mirror. A step without an entry in kPages keeps the previous texts and
// button captions, but the progress bar and the enabled state of the buttons are still brought up
// to date.
void CMaintEPCCalibDlg::UpdateStepDisplay() {
    const int step = m_mirror.nCalibStep;
    // Steps 101 to 113 count as 1 to 13, so step 104 is passed on as 4 of 13. Outside that range
    // the counter is blank.
    SetDlgItemText(kCounter, step >= 101 && step <= 113 ? StepCounter(step - 100, 13) : CString());
    const auto* page = std::find_if(std::begin(kPages), std::end(kPages),
                                    [step](const EpcPage& candidate) { return candidate.step == step; });
    if (page != std::end(kPages)) {
        const CString failure = m_failure;
        // On the completed page a stored failure text takes the place of the normal closing
        // instruction.
        ShowLine(kInstruction, step == kCompletedStep && !failure.IsEmpty()
                                   ? failure
                                   : Formatted(page->instruction, page->instructionValue));
        const int adc = m_mirror.nLastReading, samples = m_mirror.byReadingCount;
        // Steps 106 and 111 also have a detail text in the table, so they must be tested before
        // the general branch. Otherwise step 106 would show the table's fixed 0 instead of the
        // last reading.
        if (step == 106)
            ShowLine(kDetail1, Formatted(page->detail1, adc));
        else if (step == kValidationStep)
            ShowLine(kDetail1, Formatted(page->detail1, static_cast<double>(m_mirror.fStepValue1)));
        else if (page->detail1 != 0)
            ShowLine(kDetail1, Formatted(page->detail1, page->detail1Value));
        else if (step >= 109 && step <= 110)
            Hide(kDetail1);
        // The second detail line has no column in kPages and is chosen here. Steps 107 and 112
        // hide what steps 106 and 111 put there; a step not named keeps the line as it was.
        if (step == 105 || step == 108) {
            CString text;
            text.Format(Text(2566), samples, adc);
            ShowLine(kDetail2, text);
        } else if (step == 106) {
            ShowLine(kDetail2, Text(2569));
        } else if (step == kValidationStep) {
            ShowLine(kDetail2, Formatted(2575, static_cast<double>(m_mirror.fStepValue2)));
        } else if (step == 107 || (step >= 109 && step <= 110) || step == 112) {
            Hide(kDetail2);
        }
        ShowEntry(step);
        SetButton(kNext, page->next);
        SetButton(kBack, page->back);
        if (step == kFirstPage)
            GetDlgItem(kReset)->ShowWindow(SW_SHOW);
        else
            Hide(kReset);
    }
    ShowProgress(step);
    // The buttons stay disabled while a step runs, so the operator cannot start another one from
    // here.
    EnableButtons(m_mirror.nStepRunning == 0 ? TRUE : FALSE, {kNext, kBack, kReset});
}

// Prepares the number field for steps 109 and 110 and removes it at 111 and 113. Other steps leave
// these controls alone, so step 112 relies on 111 having hidden them.
void CMaintEPCCalibDlg::ShowEntry(int step) {
    if (StepTakesEntry(step)) {
        for (const UINT id : std::initializer_list<UINT>{kEntry, kUnit})
            GetDlgItem(id)->ShowWindow(SW_SHOW);
        m_entry.SetWindowText(_T("0"));
        m_entry.SetRange(0, 30);
        m_entry.ModifyFlags(0xF0, 0);
        m_entry.SetKeypadPrompt(Text(step == 109 ? kGaugePrompt : kValidationPrompt));
        // Step 109 shows the last reading beside the field; step 110 uses the same field with the
        // other prompt and no reading.
        if (step == 109) {
            CString text;
            text.Format(Text(kAdc), m_mirror.nLastReading);
            ShowLine(kAdcLine, text);
        } else {
            Hide(kAdcLine);
        }
        m_entry.SetFocus();
    } else if (step == kValidationStep || step == kCompletedStep) {
        for (const UINT id : std::initializer_list<UINT>{kEntry, kUnit, kAdcLine})
            Hide(id);
        SetDlgItemText(kAdcLine, _T(""));
    }
}

void CMaintEPCCalibDlg::ShowProgress(int step) {
    const bool busy = m_mirror.nStepRunning != 0;
    const int samples = m_mirror.byReadingCount;
    if (step == 104 || step == 107) {
        // The range is set as the bar appears. Step 106 hides the bar, so step 107 gets 0 to 20
        // again after step 105 had changed it to 30.
        if (!m_progressBar.IsWindowVisible())
            m_progressBar.SetRange32(0, 20);
        m_progressBar.ShowWindow(SW_SHOW);
        // Step 107 runs one ahead of the sample count: 12 samples give position 13, and 19 or more
        // give 20. With no step running the bar is full.
        m_progressBar.SetPos(busy ? std::min(step == 104 ? samples : samples + 1, 20) : 20);
    } else if (step == 105 || step == 108) {
        m_progressBar.ShowWindow(SW_SHOW);
        m_progressBar.SetRange32(0, 30);
        // With no step running the position is left where the last sample put it.
        if (busy)
            m_progressBar.SetPos(std::min(samples, 30));
    } else {
        m_progressBar.ShowWindow(SW_HIDE);
    }
}

// Acts on the step currently in m_mirror: 113 ends the wizard, the other pages execute their step,
// and a number below 2 has nothing to execute and closes the dialog.
void CMaintEPCCalibDlg::OnNext() {
    const int step = m_mirror.nCalibStep;
    if (step == kCompletedStep)
        EndWith(kCompletedStep);
    else if (step >= 2)
        ExecuteStep(step, 0);
    else
        Close();
}

void CMaintEPCCalibDlg::BeforeCancel() {
    // The box is modal, so the cancel sequence waits here until the operator has acknowledged it.
    AfxMessageBox(Text(kReconnect), MB_OK | MB_ICONINFORMATION);
}

void CMaintEPCCalibDlg::OnResetDefaults() {
    if (!Ask(kAskReset))
        return;
    ShowMaintBusy(Text(kBusy));
    const MaintAnswer answer = SendMaintRequest(_T("EPC_CALIBRATION_RESET_DEFAULT"), {});
    // The busy window is taken down before the answer is examined, so it does not stay up behind
    // the error message.
    HideMaintBusy(this);
    if (answer.Failed()) {
        EnableButtons(TRUE, {kNext, kBack});
        ShowMaintError(Text(kResetFailed));
    }
}
