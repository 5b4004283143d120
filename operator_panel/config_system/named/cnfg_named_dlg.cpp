/*
 * Edits one named configuration in a tabbed dialog and stores it through device requests. The
 * dialog owns the one record and the three pages hold a pointer to it, so loading and unit
 * conversion must be finished before the pages are created. A store first validates what the
 * controls hold, then takes it into the record, then sends a converted copy. The flag for a new
 * record decides between creating and updating, and Save As sets it for one store to create a
 * second record.
 */
#include "operator_panel/config_system/named/cnfg_named_dlg.h"

#include "operator_panel/config_system/named/active_sequence_guard.h"
#include "operator_panel/config_system/security_requests.h"
#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/widgets/pickers/save_as_dlg.h"
#include "operator_panel/widgets/units/display_units.h"
#include "platform/ui/message_box.h"
#include "shared_types/protocol/data_type.h"

using panel_text::Text;

namespace {

constexpr UINT kCaptions[] = {4, 5, 6};
constexpr UINT kBasicTitle = 1468, kBuiltInTitle = 2339, kExternalTitle = 2340;
constexpr COLORREF kTabBackground = RGB(230, 230, 230), kTabSelected = RGB(230, 230, 230);
constexpr COLORREF kTabOther = RGB(197, 197, 197);
constexpr UINT kNamePrompt = 1960;
constexpr int kNameEditLimit = 32;
// Checked in ValidatePages. Typing stops earlier, at kNameEditLimit, but LimitText does not cut a
// text set by code, such as a loaded name.
constexpr int kNameLimit = 50;
const TCHAR* const kRefusedInName = _T("\"|:?<>*\\");
constexpr UINT kLoading = 1972, kSaving = 1961;
constexpr UINT kLoadFailed = 1971, kConfigurationWord = 1962;
constexpr UINT kInvalidName = 1520, kBlankName = 1722, kLongName = 57754;
constexpr UINT kUnableToSave = 1640;
constexpr UINT kCreateVerb = 1969, kUpdateVerb = 1970, kCreated = 1965, kModified = 1967, kSaveFailed = 1963;
constexpr UINT kSaveAsCaption = 1975, kSaveAsPrompt = 1974;
constexpr UINT kSaveFirst = 57576;
constexpr UINT kPrintFailed = 2465, kPrinting = 2477;
constexpr int kContextPrinting = 6;
constexpr int kConfigReport = 29;

} // namespace

BEGIN_MESSAGE_MAP(CCnfgNamedDlg, CGreyDialog)
ON_BN_CLICKED(CCnfgNamedDlg::kSaveId, OnSave)
ON_BN_CLICKED(CCnfgNamedDlg::kSaveAsId, OnSaveAs)
ON_STN_CLICKED(CCnfgNamedDlg::kPrintId, OnPrint)
ON_STN_CLICKED(CCnfgNamedDlg::kHelpId, OnHelp)
END_MESSAGE_MAP()

CCnfgNamedDlg::CCnfgNamedDlg(const CString& name, CWnd* parent)
    : CGreyDialog(IDD, parent), m_editName(kNameEditLimit, kRefusedInName), m_pageBasic(&m_config, nullptr),
      m_pageBuiltInIO(&m_config, nullptr), m_pageExternalIO(&m_config, nullptr) {
    m_config.strName = name;
}

BOOL CCnfgNamedDlg::PreTranslateMessage(MSG* msg) {
    // Enter never ends the dialog; Escape cancels it from its own controls.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN)
        return TRUE;
    return CGreyDialog::PreTranslateMessage(msg);
}

BOOL CCnfgNamedDlg::OnInitDialog() {
    CGreyDialog::OnInitDialog();
    const int mode = GetDeviceOxidationMode();
    // An empty name means a new record. A stored record's name is its key for loading and
    // updating, so it becomes read-only.
    if (!m_config.strName.IsEmpty()) {
        m_editName.SetReadOnly(TRUE);
        CString error;
        if (LoadConfig(error) != 0) {
            ShowStop(FormatText(kLoadFailed, Text(kConfigurationWord), ReasonLine(error)));
            // IDOK although nothing was stored: the General page reloads its list on IDOK, so an
            // entry the device no longer lists drops out.
            EndDialog(IDOK);
            return FALSE;
        }
        m_bNew = FALSE;
    } else {
        m_bNew = TRUE;
        m_config.Initialize(static_cast<TOCOxidationMode>(mode));
        // OnSaveAs relies on this when it puts m_bNew back to FALSE.
        GetDlgItem(kSaveAsId)->EnableWindow(FALSE);
    }
    // From here on m_config is in the shown units. This has to follow the load or Initialize and
    // come before the pages read the record.
    ConvertConfigUnits(&m_config, FALSE);
    // The check keeps the index inside kCaptions: mode 2 takes kCaptions[1], text 5, and a mode
    // outside 1 to 3 leaves the caption as it is.
    if (mode >= 1 && mode <= 3)
        SetWindowText(Text(kCaptions[mode - 1]));
    m_pageBasic.Create(&m_tabPages);
    m_pageBuiltInIO.Create(&m_tabPages);
    m_pageExternalIO.Create(&m_tabPages);
    m_tabs = {{&m_pageBasic, Text(kBasicTitle)},
              {&m_pageBuiltInIO, Text(kBuiltInTitle)},
              {&m_pageExternalIO, Text(kExternalTitle)}};
    // The list points into m_tabs, so m_tabs must not grow or be reassigned while the tab control
    // uses the list.
    m_tabList.clear();
    for (TabPageInfo& tab : m_tabs)
        m_tabList.push_back(&tab);
    m_tabPages.SetPages(&m_tabList, kTabBackground, kTabSelected, kTabOther);
    m_pageBasic.m_pExtIOPage = &m_pageExternalIO;
    SetupNameEdit();
    SetForegroundWindow();
    // A second exchange is needed: the basic page fills its combo boxes after the exchange of its
    // own initialisation, so their selections are set only here.
    UpdatePages(FALSE);
    return FALSE;
}

void CCnfgNamedDlg::SetupNameEdit() {
    m_editName.SetKeypadPrompt(Text(kNamePrompt));
    m_editName.LimitText(kNameEditLimit);
}

void CCnfgNamedDlg::DoDataExchange(CDataExchange* dx) {
    CGreyDialog::DoDataExchange(dx);
    DDX_Control(dx, kTabsId, m_tabPages);
    DDX_Control(dx, kNameId, m_editName);
    // A copy, so that a refused blank name leaves the record's name as it was.
    CString name = m_config.strName;
    DDX_Text(dx, kNameId, name);
    if (!dx->m_bSaveAndValidate)
        return;
    name.Trim();
    if (name.IsEmpty()) {
        ShowStop(Text(kInvalidName));
        dx->Fail();
        return;
    }
    m_config.strName = name;
}

int CCnfgNamedDlg::LoadConfig(CString& error) {
    DeviceRequest request;
    request.service = _T("LOCALDB");
    request.command = _T("FindConfigByName");
    request.args[0] = m_config.strName;
    request.payloadOut = &m_config;
    const DeviceAnswer answer = SendBehindBusy(kLoading, request);
    SetForegroundWindow();
    error = answer.error;
    return named_config::Failed(answer) ? -1 : 0;
}

int CCnfgNamedDlg::UpdatePages(BOOL save) {
    CDialog* const parts[] = {this, &m_pageBasic, &m_pageBuiltInIO, &m_pageExternalIO};
    // The tab to bring forward for each part: the dialog's own fields use 0, and a failure in
    // m_pageExternalIO, index 3, selects tab 2. The parts before it have already written to the
    // record by then.
    const int tabs[] = {0, 0, 1, 2};
    for (std::size_t i = 0; i < std::size(parts); ++i) {
        if (!parts[i]->UpdateData(save)) {
            m_tabPages.SelectPage(tabs[i]);
            return 0;
        }
    }
    return 1;
}

// Reads the controls and leaves the record alone, so it can run before the exchange. It goes on
// after a failure, to gather the reasons into one message.
int CCnfgNamedDlg::ValidatePages(CString& reasons) {
    int result = 0;
    CString name;
    GetDlgItemText(kNameId, name);
    name.Trim();
    if (name.IsEmpty()) {
        reasons += Text(panel_text::kSeparator) + Text(kBlankName);
        result = -1;
    } else if (name.GetLength() > kNameLimit) {
        reasons += Text(panel_text::kSeparator) + Text(kLongName);
        result = -1;
    }
    CString page;
    if (m_pageBasic.ValidatePage(page) < 0) {
        reasons += page;
        result = -1;
    }
    // Emptied because ValidatePage appends, and the basic page adds its heading even when it finds
    // nothing wrong.
    page.Empty();
    if (m_pageExternalIO.ValidatePage(page) < 0) {
        reasons += page;
        result = -1;
    }
    return result;
}

BOOL CCnfgNamedDlg::CheckAndTakePages() {
    CString reasons;
    if (ValidatePages(reasons) < 0) {
        ShowStop(FormatText(kUnableToSave, Text(kConfigurationWord), reasons));
        return FALSE;
    }
    return UpdatePages(TRUE) != 0;
}

void CCnfgNamedDlg::OnSave() {
    if (!CheckAndTakePages())
        return;
    CString name;
    GetDlgItemText(kNameId, name);
    // The sequence has to go only if a sample device was picked and this is the active
    // configuration. Asking after the validation means that a refused entry does not cost the
    // operator the loaded sequence.
    if (m_pageBasic.m_bSampleIntroChanged && name.CompareNoCase(GetGlobalStatus().GetActvCnfgNm()) == 0 &&
        named_config::ConfirmUnloadActiveSequence() == 0)
        return;
    if (SaveConfig() == 0)
        EndDialog(IDOK);
}

int CCnfgNamedDlg::SaveConfig() {
    DeviceRequest request;
    request.command = m_bNew ? _T("CreateConfig") : _T("UpdateConfig");
    request.payloadType = TOC_DT_CONFIG;
    // Only an update names the record in the arguments; for a create the name travels inside the
    // payload.
    if (!m_bNew)
        request.args[0] = m_config.strName;
    // Converting m_config itself would leave it in the stored units, and another try after a
    // failed store would convert it twice.
    TOCConfigStruct copy(m_config);
    ConvertConfigUnits(&copy, TRUE);
    request.payloadIn = &copy;
    const DeviceAnswer answer = SendBehindBusy(kSaving, request);
    SetForegroundWindow();
    if (named_config::Failed(answer)) {
        AfxMessageBox(
            FormatText(kSaveFailed, Text(m_bNew ? kCreateVerb : kUpdateVerb), ReasonLine(answer.error)),
            MB_ICONSTOP);
        return -1;
    }
    AfxMessageBox(FormatText(m_bNew ? kCreated : kModified, Text(kConfigurationWord)), MB_ICONINFORMATION);
    return 0;
}

void CCnfgNamedDlg::OnSaveAs() {
    if (!CheckAndTakePages())
        return;
    CSaveAsDlg saveAs(this);
    saveAs.SetTitleAndName(Text(kSaveAsCaption), FormatText(kSaveAsPrompt, m_config.strName));
    if (saveAs.DoModal() != IDOK)
        return;
    // SaveConfig takes the name from the record, so the old one is kept for going on with the
    // original after a failed store.
    const CString oldName = m_config.strName;
    m_config.strName = saveAs.GetNewName();
    // Makes SaveConfig send CreateConfig; it is reset whatever the result, so that a later Save
    // updates again.
    m_bNew = TRUE;
    const int saved = SaveConfig();
    m_bNew = FALSE;
    if (saved != 0) {
        m_config.strName = oldName;
        return;
    }
    SetDlgItemText(kNameId, m_config.strName);
    EndDialog(IDOK);
}

void CCnfgNamedDlg::OnPrint() {
    CString reason;
    // Zero allows printing. A refusal skips the request and reaches the message at the end with
    // the reason filled here.
    if (CanPerformActivity(kContextPrinting, reason) == 0) {
        if (m_bNew) {
            AfxMessageBox(Text(kSaveFirst), MB_ICONSTOP);
            return;
        }
        DeviceRequest request;
        request.command = _T("PerformContextPrinting");
        request.args[0].Format(_T("%d"), kConfigReport);
        // Only the name is sent, so the print shows the stored record, not edits still open in the
        // dialog.
        request.args[1] = m_config.strName;
        request.args[2].Format(_T("%d"), GetConcUnitMode());
        const DeviceAnswer answer = SendBehindBusy(kPrinting, request);
        SetForegroundWindow();
        if (!named_config::Failed(answer))
            return;
        reason = answer.error;
    }
    ShowStop(FormatText(kPrintFailed, ReasonLine(reason)));
}

void CCnfgNamedDlg::OnHelp() {
    CString caption;
    GetWindowText(caption);
    ShowHelp(_T("Cnfg-Named.html"), caption);
}
