/*
 * Runs the leak test from the device's record, which decides the texts, buttons, sections and
 * progress bar; the panel keeps no sequence of steps itself. Opening sends a first request, hides
 * the controls and then registers the dialog for the life line. OnLifeLineUpdate draws what
 * differs from m_shown, the record drawn last. The step button returns values from that same
 * record to the device, so it does nothing until a first record has arrived.
 */
#include "operator_panel/maintenance/diagnostics/maint_leak_test_dlg.h"

#include <algorithm>

#include "operator_panel/maintenance/maint_common.h"
#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/shell/session_state.h"

namespace {

using panel_text::Text;

enum : UINT {
    kMessage = 1422,
    kSubMessage = 1423,
    kPressure = 1002,
    kProgress = 1378,
    kFirstSection = 1425,
    kLastSection = 1428,
    kStepButton = 1171,
    kLeaveButton = 1172,
    kHelp = 1186,
};

enum : UINT {
    kCannotStart = 57430,
    kPleaseWait = 57541,
    kLoadingStatus = 57509,
    kBusyRequest = 57424,
    kRequestFailed = 57423,
    kPressureText = 57882,
};

constexpr int kLeakTestActivity = 49;

// The record's fields by their place in its state array.
enum LeakField {
    kLeftType,
    kRightType,
    kProgressMaximum,
    kProgressPosition,
    kButtonsDisabled,
    kSectionsShown,
    kValue1,
    kValue2,
    kValue3,
    kNextState,
    kValue5,
    kStepParameter,
};

enum ButtonType { kHidden = 0, kStart = 1, kNext = 2, kExit = 4 };

// Gives the text id for a button type, or 0 for a type without a caption. kHidden would also give
// 0, but ApplyButton deals with it before asking.
UINT CaptionOf(int type) {
    switch (type) {
    case kStart:
        return 1786;
    case kNext:
        return 2556;
    case kExit:
        return 57421;
    default:
        return 0;
    }
}

} // namespace

BEGIN_MESSAGE_MAP(CMaintLeakTestDlg, CGreyDialog)
ON_BN_CLICKED(kStepButton, OnStep)
ON_BN_CLICKED(kLeaveButton, OnLeave)
ON_STN_CLICKED(kHelp, OnHelp)
ON_WM_DESTROY()
END_MESSAGE_MAP()

void CMaintLeakTestDlg::DoDataExchange(CDataExchange* dx) {
    CGreyDialog::DoDataExchange(dx);
    DDX_Control(dx, kMessage, m_message);
    DDX_Control(dx, kSubMessage, m_subMessage);
    DDX_Control(dx, kPressure, m_pressure);
    DDX_Control(dx, kProgress, m_progress);
}

BOOL CMaintLeakTestDlg::OnInitDialog() {
    CGreyDialog::OnInitDialog();
    SetDefID(kStepButton);
    if (RefuseOpening(*this, kLeakTestActivity, kCannotStart))
        return FALSE;
    // The opening request has its own values: -1 as the second and 1 as the last, where OnStep
    // sends 0 last. SendStep has already shown the error when it fails, so the dialog just ends.
    if (SendStep(0, -1, 0, 1) != 0) {
        EndDialog(IDCANCEL);
        return FALSE;
    }
    SetDlgItemText(kSubMessage, Text(kPleaseWait));
    SetDlgItemText(kMessage, Text(kLoadingStatus));
    // These controls stay hidden until a record asks for them, so no button can be pressed before
    // the device has given its state.
    for (const UINT id : {kProgress, kPressure, kStepButton, kLeaveButton})
        GetDlgItem(id)->ShowWindow(SW_HIDE);
    ShowSections(false);
    // Registered only after the first request has succeeded, so an opening that fails leaves no
    // entry behind.
    m_registration.emplace(CMaintPage::ms_pLeakTestDlg, this);
    SetForegroundWindow();
    return TRUE;
}

int CMaintLeakTestDlg::SendStep(int parameter, int value2, int state, int firstOpen) {
    // The choice counts only while the record shows the sections; otherwise 0 is sent. Ids 1425 to
    // 1428 become 0 to 3, so a checked 1427 sends 2.
    int section = 0;
    if (m_shown.has_value() && m_shown->anState[kSectionsShown] != 0)
        for (UINT id = kFirstSection; id <= kLastSection; ++id)
            if (IsDlgButtonChecked(static_cast<int>(id)) == BST_CHECKED)
                section = static_cast<int>(id - kFirstSection);
    CString arguments[5];
    // The device receives the values by position, so this order is part of the request.
    const int values[5] = {parameter, value2, state, section, firstOpen};
    for (int i = 0; i < 5; ++i)
        arguments[i].Format(_T("%d"), values[i]);
    ShowMaintBusy(Text(kBusyRequest));
    const MaintAnswer answer =
        SendMaintRequest(_T("EXECUITE_LEAK_TEST_STEP_STEP"),
                         {arguments[0], arguments[1], arguments[2], arguments[3], arguments[4]});
    HideMaintBusy(this);
    if (!answer.Failed())
        return 0;
    CString text;
    text.Format(Text(kRequestFailed), MaintReason(answer.error).GetString());
    ShowMaintError(text);
    return -1;
}

void CMaintLeakTestDlg::OnStep() {
    if (!m_shown.has_value())
        return;
    // The right button serves for start, next and exit, and the record drawn last tells which.
    // Exit closes the dialog without a request.
    if (m_shown->anState[kRightType] == kExit) {
        Close();
        return;
    }
    // The return value is not needed: SendStep reports a failure itself, and the display changes
    // only when the device publishes a new record.
    SendStep(m_shown->anState[kStepParameter], m_shown->anState[kValue2], m_shown->anState[kNextState], 0);
}

void CMaintLeakTestDlg::Close() {
    // Updates run on this thread: none is half done here.
    m_registration.reset();
    EndDialog(IDCANCEL);
}

void CMaintLeakTestDlg::OnDestroy() {
    // Covers a window destroyed without going through Close; after Close the registration is
    // already empty and this has no effect.
    m_registration.reset();
    CGreyDialog::OnDestroy();
}

void CMaintLeakTestDlg::OnHelp() {
    CString caption;
    GetWindowText(caption);
    ShowHelp(_T("Maint-Diag-LeakTest.html"), caption);
}

void CMaintLeakTestDlg::ShowSections(bool shown) {
    for (UINT id = kFirstSection; id <= kLastSection; ++id)
        GetDlgItem(id)->ShowWindow(shown ? SW_SHOW : SW_HIDE);
    GetDlgItem(kSubMessage)->ShowWindow(shown ? SW_HIDE : SW_SHOW);
    // Each time the sections appear the first one is selected, so SendStep finds a choice even if
    // the operator makes none.
    if (shown)
        CheckRadioButton(kFirstSection, kLastSection, kFirstSection);
}

void CMaintLeakTestDlg::ApplyButton(UINT id, int type, bool disabled) {
    CWnd* button = GetDlgItem(id);
    if (type == kHidden) {
        button->ShowWindow(SW_HIDE);
        return;
    }
    // A type the panel does not know draws nothing.
    const UINT caption = CaptionOf(type);
    if (caption == 0)
        return;
    button->ShowWindow(SW_SHOW);
    button->EnableWindow(disabled ? FALSE : TRUE);
    button->SetWindowText(Text(caption));
}

LRESULT CMaintLeakTestDlg::OnLifeLineUpdate() {
    if (GetSafeHwnd() == nullptr)
        return 0;
    const CTOCStatusStruct& status = GetGlobalStatus();
    const LeakTestStatusStruct record = status.GetLeakTestStatusStruct();
    // Without an earlier record every field counts as changed, so the first update draws the
    // complete state.
    const auto changed = [&](int field) {
        return !m_shown.has_value() || m_shown->anState[field] != record.anState[field];
    };
    const int* now = record.anState;
    if (changed(kSectionsShown))
        ShowSections(now[kSectionsShown] != 0);
    if (!m_shown.has_value() || m_shown->nShowSystemPressure != record.nShowSystemPressure)
        GetDlgItem(kPressure)->ShowWindow(record.nShowSystemPressure == 1 ? SW_SHOW : SW_HIDE);
    // The text is renewed only while the pressure is shown. If it changed while hidden, it still
    // differs from m_lastPressure and is written when the field appears again.
    if (record.nShowSystemPressure == 1 && status.GetEPC() != m_lastPressure) {
        m_lastPressure = status.GetEPC();
        CString text;
        text.Format(Text(kPressureText), static_cast<double>(m_lastPressure));
        SetDlgItemText(kPressure, text);
    }
    if (!m_shown.has_value() || m_shown->strTitle != record.strTitle) {
        m_message.SetMode(CBlinkLabel::kPlain);
        SetDlgItemText(kMessage, record.strTitle);
    }
    if (!m_shown.has_value() || m_shown->strInstruction != record.strInstruction)
        SetDlgItemText(kSubMessage, record.strInstruction);
    const bool disabled = now[kButtonsDisabled] != 0;
    // One field disables both buttons, so a change of it applies both again even when their types
    // are the same.
    if (changed(kLeftType) || changed(kButtonsDisabled))
        ApplyButton(kLeaveButton, now[kLeftType], disabled);
    if (changed(kRightType) || changed(kButtonsDisabled))
        ApplyButton(kStepButton, now[kRightType], disabled);
    if (changed(kProgressMaximum) || changed(kProgressPosition)) {
        const int maximum = now[kProgressMaximum];
        // A maximum of 0 or less means no bar. Testing it first also keeps the limits of
        // std::clamp in order: with a maximum of 4, a position of 6 is drawn as 4 and -1 as 0.
        if (maximum <= 0) {
            m_progress.ShowWindow(SW_HIDE);
        } else {
            if (!m_progress.IsWindowVisible())
                m_progress.ShowWindow(SW_SHOW);
            m_progress.SetRange32(0, maximum);
            m_progress.SetPos(std::clamp(now[kProgressPosition], 0, maximum));
        }
    }
    // Stored last, because the comparisons above need the earlier record.
    m_shown = record;
    return 0;
}
