// The method editor page's commands: new, open, save, save as, delete and
// print, the active-sequence check, the dialogs opened on the method, and
// the notice that the device has just calibrated the method shown.
#include "operator_panel/editors/method/method_editor_dlg.h"

#include <thread>

#include "operator_panel/editors/method/analysis_modes.h"
#include "operator_panel/editors/method/method_dialog_hooks.h"
#include "operator_panel/editors/method/method_editor_ids.h"
#include "operator_panel/editors/method/method_open_dlg.h"
#include "operator_panel/editors/method/method_temps_dlg.h"
#include "operator_panel/shell/audit_comment.h"
#include "operator_panel/shell/busy_dialog.h"
#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/shell/ui_communication.h"
#include "operator_panel/widgets/pickers/save_as_dlg.h"
#include "operator_panel/widgets/units/display_units.h"
#include "platform/ui/draw/dc.h"
#include "platform/ui/message_box.h"
#include "shared_types/protocol/data_type.h"
#include "shared_types/records/active_sequence.h"
#include "shared_types/records/system_settings.h"

using namespace method_editor;
using panel_text::Text;

namespace {

constexpr UINT kStop = MB_ICONSTOP | MB_TOPMOST;
constexpr UINT kNotice = MB_ICONINFORMATION | MB_TOPMOST;
constexpr UINT kQuestion = MB_YESNO | MB_ICONQUESTION | MB_TOPMOST;

// The format text must hold exactly one string placeholder. The raw character pointer is passed,
// since Format takes variable arguments and reads them as the placeholders say.
CString Format1(UINT formatId, const CString& argument) {
    CString text;
    text.Format(Text(formatId).GetString(), argument.GetString());
    return text;
}

CString Format2(UINT formatId, const CString& first, const CString& second) {
    CString text;
    text.Format(Text(formatId).GetString(), first.GetString(), second.GetString());
    return text;
}

TOCOxidationMode OxidationMode() {
    return static_cast<TOCOxidationMode>(GetDeviceOxidationMode());
}

// The chase a new combustion method starts with, in microlitres. The
// record's own default is none, which the save refuses for every mode that
// burns the sample in the furnace (the new method's TIC & NPOC among them):
// it starts with the sample chase the solids module's settings start with.
constexpr double kNewCombustionChaseUl = 200.0;

// A row can name a method as its primary or as either of two alternates, and any one match counts
// as use. Empty row pointers are skipped.
bool UsesMethod(const CTOCActiveSequence& sequence, const CString& name) {
    for (POSITION at = sequence.lstRows.GetHeadPosition(); at != nullptr;) {
        const CTOCActiveSequenceRow* row = sequence.lstRows.GetNext(at);
        if (row != nullptr &&
            (row->strPrimaryMthNm == name || row->strAltMthNm1 == name || row->strAltMthNm2 == name)) {
            return true;
        }
    }
    return false;
}

} // namespace

// Set when the device reports that it calibrated the method shown; while it is set, OnSave
// refuses. OnNew clears it.
std::atomic<bool> CEditorMethodDlg::s_bMethodCalibratedOnDevice{false};
// Shared by the message threads, so that one box at most is open at a time.
std::atomic<bool> CEditorMethodDlg::s_bCalibMessageShown{false};

BEGIN_MESSAGE_MAP(CEditorMethodDlg, CEditorPage)
ON_BN_CLICKED(kNew, OnNew)
ON_BN_CLICKED(kOpen, OnOpen)
ON_BN_CLICKED(kSave, OnSave)
ON_BN_CLICKED(kSaveAs, OnSaveAs)
ON_BN_CLICKED(kDelete, OnDelete)
ON_BN_CLICKED(kTimes, OnTimes)
ON_BN_CLICKED(kTemps, OnTemps)
ON_BN_CLICKED(kCalibrations, OnCalibrations)
ON_STN_CLICKED(kPrint, OnPrint)
ON_STN_CLICKED(kHelp, OnHelp)
ON_EN_CHANGE(kName, OnFieldChanged)
ON_EN_CHANGE(kPreAcidVolume, OnFieldChanged)
ON_EN_CHANGE(kSpargeTime, OnFieldChanged)
ON_EN_CHANGE(kSampleVolume, OnFieldChanged)
ON_EN_CHANGE(kAcidVolume, OnFieldChanged)
ON_EN_CHANGE(kPersulfateVolume, OnFieldChanged)
ON_EN_CHANGE(kDilutionFactor, OnFieldChanged)
ON_EN_CHANGE(kAddlReplicates, OnFieldChanged)
ON_EN_CHANGE(kMaxStdDev, OnFieldChanged)
ON_EN_CHANGE(kMaxRSD, OnFieldChanged)
ON_EN_CHANGE(kRinseVolume, OnFieldChanged)
ON_EN_CHANGE(kRinsesPerSample, OnFieldChanged)
ON_EN_CHANGE(kRinsesPerReplicate, OnFieldChanged)
ON_EN_CHANGE(kChaseVolume, OnFieldChanged)
ON_EN_CHANGE(kDrainTime, OnFieldChanged)
ON_EN_CHANGE(kSystemPressure, OnFieldChanged)
ON_CBN_SELENDOK(kMode, OnSelEndOkMode)
ON_CBN_SELENDOK(kSparging, OnSelEndOkSparging)
ON_CBN_SELENDOK(kDilutionList, OnSelEndOkDilution)
ON_BN_CLICKED(kDilutionCheck, OnDilution)
ON_BN_CLICKED(kStirring, OnSampleStirring)
ON_BN_CLICKED(kUseStdDev, OnDeviationChoice)
ON_BN_CLICKED(kUseRSD, OnDeviationChoice)
ON_BN_CLICKED(kOutlierCheck, OnOutlierCheck)
END_MESSAGE_MAP()

CEditorMethodDlg::CEditorMethodDlg() : CEditorPage(TemplateByMode(327, 326, 328)) {}

CEditorMethodDlg::~CEditorMethodDlg() {
    m_method.CleanUp(OxidationMode());
}

BOOL CEditorMethodDlg::OnInitDialog() {
    CEditorPage::OnInitDialog();
    if (GetDeviceOxidationMode() == OXIDATION_MODE_SOLIDS) {
        // The solids template carries no settings of its own here.
        return FALSE;
    }
    SetupEditControls();
    m_grpOutlier.CreateCheckBox(kOutlierCheck);
    // The page is brought to its blank state before the last loaded method is looked up. If no
    // name is remembered, or the fetch fails, that blank page is what stays, and the failure is
    // not reported because nobody asked for the load.
    m_cbMode.ResetContent();
    ComboAddItemById(m_cbSparging, 1540, SPARGE_INTERNAL);
    ComboAddItemById(m_cbSparging, 1541, SPARGE_EXTERNAL);
    ComboAddItemById(m_cbDilution, 1542, PREPROC_DILUTION_AUTOMATIC);
    ComboAddItemById(m_cbDilution, 1543, PREPROC_DILUTION_MANUAL);
    ResetMethod(METHOD_STATE_NONE);
    CString name;
    if (SendRequest(_T("LOCALDB"), _T("GetLastLoadedMethodName"), 0, CString(), CString(), CString(), nullptr,
                    nullptr, &name) == 0 &&
        !name.IsEmpty()) {
        LoadMethod(name, FALSE);
    }
    return FALSE;
}

void CEditorMethodDlg::ClearFlags() {
    m_bModified = FALSE;
    m_bCalibChanged = FALSE;
}

// OnSave turns away a calibrated method whose calibration flag is not set, so an edit to such a
// method has to set both flags.
void CEditorMethodDlg::MarkModified() {
    m_bModified = TRUE;
    if (m_bCalibrated) {
        m_bCalibChanged = TRUE;
    }
}

// Writing to edit controls can raise their change notifications, which the message map routes to
// OnFieldChanged. The flags are therefore cleared after the transfer; the other way round, merely
// showing a method could count as an edit.
void CEditorMethodDlg::ShowMethod() {
    UpdateData(FALSE);
    ClearFlags();
}

void CEditorMethodDlg::ResetMethod(short state) {
    m_nState = state;
    m_method.CleanUp(OxidationMode());
    // The chase is set in microlitres and so must come before the conversion, which brings the
    // whole record to display units. From then on the page keeps its method in display units.
    if (state == METHOD_STATE_NEW && OxidationMode() == OXIDATION_MODE_COMBUSTION) {
        m_method.m_dChaseVolume = kNewCombustionChaseUl;
    }
    ConvertMethodUnits(&m_method, FALSE);
    RefreshControls();
    ShowMethod();
    ApplyCRDSOutlierRule(m_method.amActive);
    SelectAnalysisMode(m_method.amActive);
}

// Stores the name that OnInitDialog asks for at the next start. An empty name means that nothing
// is to be loaded then.
void CEditorMethodDlg::RememberLastLoaded(const CString& name) {
    SendRequest(_T("LOCALDB"), _T("SetMethodAsLastLoadedMethod"), 0, name, CString(), CString(), nullptr,
                nullptr);
}

// Fetches into a local record and touches the page's method only once the request has succeeded,
// so a failed load leaves the shown method as it was. Returns 0 or -1.
int CEditorMethodDlg::LoadMethod(const CString& name, BOOL showErrors) {
    TOCMethodStruct received;
    ShowBusyDialog(kOpening, FALSE);
    if (SendRequest(_T("LOCALDB"), _T("FindMethodByName"), 0, name, CString(), CString(), nullptr,
                    &received) != 0) {
        HideBusyDialog();
        if (showErrors) {
            AfxMessageBox(Format2(kUnableToRetrieve, Text(kMethodText), LastReason()), kStop);
        }
        return -1;
    }
    RememberLastLoaded(name);
    m_method.CleanUp(OxidationMode());
    m_method = received;
    ConvertMethodUnits(&m_method, FALSE);
    m_nState = METHOD_STATE_STORED;
    if (IsCleanUpMethod()) {
        ApplyCleanUpMethodRules();
        EnableGroupLabels();
    } else {
        RefreshControls();
    }
    ShowMethod();
    HideBusyDialog();
    return 0;
}

// TRUE means the caller may go on and replace the method. The question is asked for a stored
// method with changes; a new method that was never saved is not asked about, and answering no
// gives the changes up.
BOOL CEditorMethodDlg::OfferSave() {
    if (m_nState != METHOD_STATE_STORED || !m_bModified ||
        AfxMessageBox(Text(kSaveChanges), kQuestion) != IDYES) {
        return TRUE;
    }
    // A save that fails or is cancelled keeps the changes on the page.
    OnSave();
    return !m_bModified;
}

void CEditorMethodDlg::OnNew() {
    if (!CheckUserRight(RIGHT_METHOD_EDIT, TRUE, kModifySettingsVerb) || !OfferSave()) {
        return;
    }
    ResetMethod(METHOD_STATE_NEW);
    // The blank method is not the one the device calibrated, so saving is allowed again.
    s_bMethodCalibratedOnDevice = false;
    m_edtName.SetFocus();
}

void CEditorMethodDlg::OnOpen() {
    if (!CheckUserRight(RIGHT_METHOD_EDIT, TRUE, kModifySettingsVerb) || !OfferSave()) {
        return;
    }
    CEditorMethodOpenDlg list(FALSE, nullptr);
    if (list.DoModal() != IDOK) {
        return;
    }
    LoadMethod(list.GetSelectedName(), TRUE);
    ApplyCRDSOutlierRule(m_method.amActive);
    RefreshRinseRule();
    // Cleared last, so that nothing the two rules do to the fields counts as the operator's edit.
    m_bModified = FALSE;
}

// The checks run from local to costly: state, right and field values first, then the active
// sequence, which needs a request and may end in unloading it. The fields reach the record only
// after all of these have passed, so a refused save leaves the record untouched.
void CEditorMethodDlg::OnSave() {
    if (s_bMethodCalibratedOnDevice) {
        AfxMessageBox(Text(kCalibratedNoSave), kStop);
        return;
    }
    if (!CheckUserRight(RIGHT_METHOD_EDIT, TRUE, kModifySettingsVerb)) {
        return;
    }
    const CString name = GetWindowTextString(&m_edtName);
    // A calibrated method without changes is not sent again. The clean-up method is exempt from
    // this.
    if (name != Text(kCleanUpName) && m_bCalibrated && !m_bCalibChanged) {
        AfxMessageBox(Text(kNoChange), kStop);
        return;
    }
    CString reasons;
    if (ValidateMethod(reasons, FALSE) != 0) {
        AfxMessageBox(Format2(kUnableToSave, Text(kMethodText), reasons), kStop);
        return;
    }
    if (CheckMethodNotInActiveSequence(name, kSaveVerb) == 0 || !UpdateData(TRUE)) {
        return;
    }
    const COleDateTime now = COleDateTime::GetCurrentTime();
    // The creator is stamped on the first save alone, the modifier on each one. SendMethod sets
    // the state to stored, so this must be decided before it is called.
    if (m_nState == METHOD_STATE_NEW) {
        m_method.strCreatedBy = GetCurrentUserId();
        m_method.oleDtsCreatedDts = now;
    }
    m_method.strLastModifiedBy = GetCurrentUserId();
    m_method.oleDtsLastModifiedDts = now;
    if (SendMethod() != 0) {
        return;
    }
    AfxMessageBox(Format1(kSaved, Text(kMethodText)), kNotice);
    m_nState = METHOD_STATE_STORED;
    RefreshControls();
    ShowMethod();
    ApplyCRDSOutlierRule(m_method.amActive);
    // Cleared once more, because the outlier rule runs after ShowMethod has already cleared the
    // flags.
    ClearFlags();
    RememberLastLoaded(m_method.strName);
}

// Stores the shown method under a new name and without its calibration. The page's own record is
// altered for this, so every failing path after the name dialog has to put the earlier record
// back.
void CEditorMethodDlg::OnSaveAs() {
    if (!CheckUserRight(RIGHT_METHOD_EDIT, TRUE, kModifySettingsVerb)) {
        return;
    }
    CSaveAsDlg saveAs(nullptr);
    saveAs.SetTitleAndName(Text(kSaveAsCaption), Format1(kSaveAsPrompt, m_method.strName));
    if (saveAs.DoModal() != IDOK) {
        return;
    }
    // Copied before the first change. The restore also resets the name field, since ValidateMethod
    // reads the name from the control and the new one was written there.
    const TOCMethodStruct before(m_method);
    const auto restore = [&] {
        m_method = before;
        m_edtName.SetWindowText(m_method.strName);
    };
    const CString newName = saveAs.GetNewName().Trim();
    m_method.strName = newName;
    m_edtName.SetWindowText(newName);
    const COleDateTime now = COleDateTime::GetCurrentTime();
    m_method.oleDtsCreatedDts = m_method.oleDtsLastModifiedDts = now;
    m_method.strCreatedBy = m_method.strLastModifiedBy = GetCurrentUserId();
    // Dropped before validation and sending, so the copy has to be calibrated itself; the closing
    // notice tells the operator so.
    m_method.CleanUpCalibData();
    CString reasons;
    if (ValidateMethod(reasons, TRUE) != 0) {
        AfxMessageBox(Format2(kUnableToSave, Text(kMethodText), reasons), kStop);
        restore();
        return;
    }
    if (!UpdateData(TRUE)) {
        restore();
        return;
    }
    // SendMethod chooses its command by this state: new makes it create a method, whereas stored
    // would make it update one under the new name. If sending fails, the state goes back to
    // stored.
    m_nState = METHOD_STATE_NEW;
    if (SendMethod() != 0) {
        restore();
        m_nState = METHOD_STATE_STORED;
        RefreshControls();
        return;
    }
    AfxMessageBox(Text(kSavedWithoutCalibration), kNotice);
    m_nState = METHOD_STATE_STORED;
    RefreshControls();
    ShowMethod();
    ApplyCRDSOutlierRule(m_method.amActive);
    ClearFlags();
    RememberLastLoaded(newName);
}

// TRUE when the volume is high enough, is not compared for this mode, or is accepted by the
// operator despite being low. If the preferences cannot be read, the operator is told and the
// default values are used.
BOOL CEditorMethodDlg::AcceptSampleVolume() {
    CTOCCnfgPreferences preferences;
    ShowBusyDialog(kLoadingPreferences, FALSE);
    const int loaded = SendRequest(_T("CORE"), _T("GetPreferencesCnfg"), 0, CString(), CString(), CString(),
                                   nullptr, &preferences);
    HideBusyDialog();
    if (loaded != 0) {
        AfxMessageBox(Format2(kDefaultsShown, Text(kPreferencesName), LastReason()), kStop);
        CTOCCnfgPreferences::Initialize(preferences);
    }
    // The preference is in internal units and the method in display units, so it is divided by the
    // internal size of one display unit. With a factor of 1000, a preference of 500 becomes 0.5: a
    // volume of 0.5 passes, one of 0.4 brings up the question. The test for zero prevents a
    // division by zero.
    const double minimum = VolumeToInternal(1.0) != 0
                               ? preferences.dMinSmplVolWithReagents / VolumeToInternal(1.0)
                               : preferences.dMinSmplVolWithReagents;
    const std::optional<double> volume =
        method_modes::VolumeCompared(GetDeviceOxidationMode(), GetSelectedAnalysisMode(), m_method);
    return !volume || *volume >= minimum ||
           AfxMessageBox(Text(kMinimumVolume), MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
}

// Sends the record and replaces it with the one that comes back. Returns 0, or -1 when the
// operator cancels or the request fails, in which case the page's record is unchanged. The fields
// must have been transferred before, because the record is what gets sent.
int CEditorMethodDlg::SendMethod() {
    if (!AcceptSampleVolume()) {
        return -1;
    }
    LPCTSTR command = _T("CreateMethodAndGet");
    CString name, version;
    // A new method is created and needs no name argument. A stored one is updated by name, and a
    // calibrated one goes through the calibration command, whose version argument says whether
    // calibration pages changed.
    if (m_nState == METHOD_STATE_STORED) {
        name = m_method.strName;
        if (m_bCalibrated) {
            command = _T("SetMethodCalibVerAndGet");
            version = m_bCalibPagesChanged ? _T("1") : _T("0");
        } else {
            command = _T("UpdateMethodAndGet");
        }
    }
    CString comment;
    // The comment prompt comes up just for methods with a calibration summary; a result of 2 stops
    // the save before anything is sent.
    if (m_method.lstCalibSummary.GetCount() > 0 &&
        PromptAuditComment(RIGHT_METHOD_CALIBRATION, comment) == 2) {
        return -1;
    }
    // The conversion to internal units is done on a copy, so the page's record stays in display
    // units even if the request fails.
    TOCMethodStruct stored(m_method);
    ConvertMethodUnits(&stored, TRUE);
    TOCMethodStruct received;
    ShowBusyDialog(kSaving, FALSE);
    const int sent =
        SendRequest(_T("CORE"), command, TOC_DT_METHOD, name, version, comment, &stored, &received);
    HideBusyDialog();
    if (sent != 0) {
        AfxMessageBox(Format1(kModifyFailed, LastReason()), kStop);
        return -1;
    }
    // What the request returned becomes the page's method, so values set on the other side are
    // shown too. It arrives in internal units and is converted before it is taken over.
    m_method.CleanUp(OxidationMode());
    ConvertMethodUnits(&received, FALSE);
    m_method = received;
    m_nState = METHOD_STATE_STORED;
    RefreshControls();
    ShowMethod();
    m_bCalibPagesChanged = FALSE;
    return 0;
}

void CEditorMethodDlg::OnDelete() {
    if (!CheckUserRight(RIGHT_METHOD_DELETE, TRUE, kDeleteMethodVerb)) {
        return;
    }
    CString name;
    BOOL calibrated = FALSE;
    // A stored method on the page is the one to delete; in any other state the operator picks one
    // from the list.
    if (m_nState == METHOD_STATE_STORED) {
        name = m_method.strName;
        calibrated = m_method.lstCalibSummary.GetCount() > 0;
    } else {
        CEditorMethodOpenDlg list(TRUE, nullptr);
        if (list.DoModal() != IDOK) {
            return;
        }
        name = list.GetSelectedName();
        // The fetch serves to learn whether the picked method is calibrated, so it is left out
        // when no comment is required. If it fails, the method counts as not calibrated.
        if (IsAuditCommentRequired(RIGHT_METHOD_DELETE)) {
            TOCMethodStruct fetched;
            ShowBusyDialogText(Format1(kRetrieving, name), FALSE);
            calibrated = SendRequest(_T("LOCALDB"), _T("FindMethodByName"), 0, name, CString(), CString(),
                                     nullptr, &fetched) == 0 &&
                         fetched.lstCalibSummary.GetCount() > 0;
            HideBusyDialog();
        }
    }
    // The question is asked whatever the notice preference: a deletion is
    // never done unasked.
    if (AfxMessageBox(Format1(kDeleteQuestion, Text(kMethodText)), kQuestion) != IDYES) {
        return;
    }
    if (name == Text(kCleanUpName)) {
        AfxMessageBox(Text(kCleanUpUndeletable), kStop);
        return;
    }
    if (name == Text(kSstName)) {
        AfxMessageBox(Text(kSstUndeletable), kStop);
        return;
    }
    // This can unload the active sequence, so it comes after the question and the fixed names have
    // been dealt with.
    if (CheckMethodNotInActiveSequence(name, kDeleteVerb) == 0) {
        return;
    }
    CString comment;
    if (calibrated && PromptAuditComment(RIGHT_METHOD_DELETE, comment) == 2) {
        return;
    }
    ShowBusyDialogText(Format1(kDeleting, name), FALSE);
    const int deleted =
        SendRequest(_T("CORE"), _T("DeleteMethod"), 0, name, CString(), comment, nullptr, nullptr);
    HideBusyDialog();
    if (deleted != 0) {
        AfxMessageBox(Format1(kDeleteFailed, LastReason()), kStop);
        return;
    }
    AfxMessageBox(Text(kDeleted), kNotice);
    // With a new method on the page, the picked one was another and the page stays. With a blank
    // page, or when the shown method itself was deleted, the code goes on to the reset.
    if (m_nState != METHOD_STATE_NONE && (m_nState != METHOD_STATE_STORED || name != m_method.strName)) {
        // Another method than the one shown was deleted: the page keeps it.
        return;
    }
    ResetMethod(METHOD_STATE_NONE);
    ComboSelectByData(m_cbMode, AM_ALT_TIC_AND_NPOC);
    if (CWnd* open = GetDlgItem(kOpen)) {
        open->SetFocus();
    }
    // Forgets the deleted name, so the next start does not try to load it.
    RememberLastLoaded(CString());
}

// Returns 1 when the caller may go on and 0 when it must stop, the reverse of the 0 for success
// used by the other int methods here. The operator has already been told or asked, so callers just
// return.
int CEditorMethodDlg::CheckMethodNotInActiveSequence(const CString& name, UINT verbId) {
    CTOCActiveSequence sequence;
    ShowBusyDialogText(Text(kValidating), FALSE);
    const int loaded = SendRequest(_T("CORE"), _T("GetActiveSequence"), 0, CString(), CString(), CString(),
                                   nullptr, &sequence);
    HideBusyDialog();
    if (loaded != 0) {
        // Without the active sequence the method's use cannot be ruled out.
        AfxMessageBox(Format2(kUnableToRetrieve, Text(kActiveSequence), LastReason()),
                      MB_OK | MB_ICONQUESTION | MB_TOPMOST);
        return 0;
    }
    // The use must be determined before CleanUp, as it is read from the sequence's rows.
    const bool used = UsesMethod(sequence, name);
    sequence.CleanUp();
    if (!used) {
        return 1;
    }
    // While the device is in an operational mode other than 0, the sequence cannot be given up and
    // the answer is no. Otherwise the operator may agree to unload it, and the method is free once
    // that has succeeded.
    if (GetGlobalStatus().GetOperationalMode() != 0) {
        AfxMessageBox(Format1(kUsedWhileRunning, Text(verbId)), kStop);
        return 0;
    }
    return AfxMessageBox(Text(kUnloadQuestion), kQuestion) == IDYES && UnloadActiveSequence() == 0 ? 1 : 0;
}

// Unloading needs a right of its own; being allowed to edit or delete methods is not enough.
// Without it the result is -1, and the save or deletion that led here stops.
int CEditorMethodDlg::UnloadActiveSequence() {
    if (!CheckUserRight(RIGHT_ACTIVE_SEQUENCE, TRUE, kLoadActiveSequenceVerb)) {
        return -1;
    }
    ShowBusyDialogText(Text(kUnloading), FALSE);
    const int unloaded = SendRequest(_T("CORE"), _T("UnloadActiveSequence"), 0, GetCurrentUserId(), CString(),
                                     CString(), nullptr, nullptr);
    HideBusyDialog();
    if (unloaded != 0) {
        AfxMessageBox(Format2(kUnloadFailed, Text(kActiveSequence), LastReason()), kStop);
        return -1;
    }
    return 0;
}

void CEditorMethodDlg::OnPrint() {
    CString reason;
    if (CanPerformActivity(ACTIVITY_CONTEXT_PRINTING, reason) != 0) {
        AfxMessageBox(Format1(kPrintFailed, reason), kStop);
        return;
    }
    const CString name = GetWindowTextString(&m_edtName);
    if (m_nState == METHOD_STATE_NONE && name.IsEmpty()) {
        AfxMessageBox(Format1(kNothingToPrint, Text(kMethodText)), kStop);
        return;
    }
    // The print request carries the method's name and the display units, not the record, so a
    // method that has not been saved has nothing to print from.
    if (m_nState == METHOD_STATE_NEW) {
        AfxMessageBox(Format1(kSaveBeforePrint, Text(kMethodText)), kStop);
        return;
    }
    CString volume, concentration;
    volume.Format(_T("%d"), GetVolumeUnitMode());
    concentration.Format(_T("%d"), GetConcUnitMode());
    CString out1, out2, out3, out4, out5;
    ShowBusyDialog(kPrinting, FALSE);
    const int sent = CUICommunication::SendRequest(
        _T("CORE"), _T("PerformContextPrinting"), 0, _T("21"), name, volume, concentration, CString(),
        nullptr, nullptr, m_nLastResult, m_strLastError, out1, out2, out3, out4, out5);
    HideBusyDialog();
    // There are two ways to fail: the request itself may not get through, or it may come back with
    // a result other than 0.
    if (sent != 0 || m_nLastResult != 0) {
        AfxMessageBox(Format1(kPrintFailed, LastReason()), kStop);
    }
}

void CEditorMethodDlg::OnHelp() {
    ShowHelp(_T("Ed-Method.html"), Text(kHelpTitle));
}

void CEditorMethodDlg::OnTimes() {
    const int mode = GetDeviceOxidationMode();
    if (mode != OXIDATION_MODE_WET_CHEMISTRY && mode != OXIDATION_MODE_COMBUSTION) {
        return;
    }
    // The dialog works directly on the page's record, and the method counts as changed when it is
    // closed with OK.
    if (method_dialogs::RunTimesDialog(mode == OXIDATION_MODE_WET_CHEMISTRY ? 329 : 330, m_method) == IDOK) {
        MarkModified();
    }
}

void CEditorMethodDlg::OnTemps() {
    CEditorMethodTempsDlg temperatures(&m_method, nullptr);
    if (temperatures.DoModal() == IDOK) {
        MarkModified();
    }
}

void CEditorMethodDlg::OnCalibrations() {
    // The selected mode is written to the record first, because the dialog gets the record and not
    // the page's list. It stays there even if the dialog is cancelled.
    m_method.amActive = static_cast<AnalysisMode>(GetSelectedAnalysisMode());
    BOOL pagesChanged = FALSE;
    const UINT templateId = GetDeviceOxidationMode() == OXIDATION_MODE_SOLIDS ? 311 : 331;
    if (method_dialogs::RunCalibrationDialog(templateId, m_method, pagesChanged) == IDOK) {
        m_bCalibPagesChanged = pagesChanged;
        // Set directly rather than through MarkModified, which would leave the calibration flag
        // alone for a method that was not calibrated before.
        m_bCalibChanged = TRUE;
        m_bModified = TRUE;
    }
}

// Watches the status counter for calibrations finished on the device. If the first packet says 5,
// that is just noted; a further 5 does nothing, and a 6 leads to one comparison of names. A step
// that belongs to another method is noted as seen and otherwise ignored.
void CEditorMethodDlg::OnLifeLineUpdate(WPARAM, LPARAM) {
    const CTOCStatusStruct& status = GetGlobalStatus();
    const int counter = status.GetLastCalibratedMethodChangeCtr();
    if (!m_bCounterSeen) {
        // The first packet only tells where the counter stands: a method
        // calibrated before the panel started is no news.
        m_bCounterSeen = TRUE;
        m_nLastCalibCounter = counter;
        return;
    }
    if (counter == m_nLastCalibCounter) {
        return;
    }
    m_nLastCalibCounter = counter;
    if (GetSafeHwnd() != nullptr && status.GetLastCalibratedMethodName() == m_method.strName) {
        s_bMethodCalibratedOnDevice = true;
        // The message box blocks its thread until it is closed, so it gets one of its own and
        // status updates keep coming in.
        std::thread(ShowMethodCalibratedMessage).detach();
    }
}

void CEditorMethodDlg::ShowMethodCalibratedMessage() {
    // The exchange sets the flag and returns its old value in one step, so of two threads arriving
    // together one shows the box and the other leaves.
    if (s_bCalibMessageShown.exchange(true)) {
        return;
    }
    try {
        // A box of this thread's own, owned by no window: the GUI thread's
        // windows go on as they are.
        ::MessageBox(nullptr, Text(kJustCalibrated), nullptr, MB_ICONEXCLAMATION | MB_TOPMOST);
    } catch (...) {
        // An exception leaving a thread's function would end the whole program, so it is logged
        // here instead.
        WriteExceptionLog(_T("CEditorMethodDlg::ThreadProcMethodCalibratedMessageDisplayer"),
                          _T("MethodCalibratedMessageDisplayerThreadException"));
    }
    // Reached after an exception too; otherwise no later calibration could bring up the message
    // again.
    s_bCalibMessageShown = false;
}
