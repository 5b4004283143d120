/*
 * Lets the operator pick a LIMS import file from the device and turns its contents into sequence
 * rows. Opening the dialog checks that the LIMS settings can be read, then fills the list with
 * file names and loads the method list. OK only records the chosen name and the append or insert
 * choice. ImportSamples does the actual reading, and it needs the method list that OnInitDialog
 * loaded into the same object.
 */
#include "operator_panel/editors/samples/import_samples_dlg.h"

#include "operator_panel/editors/samples/lims_rows.h"
#include "operator_panel/editors/samples/method_list_request.h"
#include "operator_panel/shell/busy_dialog.h"
#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/shell/ui_communication.h"
#include "platform/ui/message_box.h"
#include "shared_types/protocol/payload_types.h"
#include "shared_types/records/system_settings.h"

namespace {

using panel_text::Text;

// Values up to kHelp are controls of the dialog; the later ones select message texts.
enum : UINT {
    kFileList = 1046,
    kAppend = 1126,
    kInsert = 1127,
    kHelp = 1186,
    kUnableToRetrieveDefaults = 1618,
    kLoadingSamples = 2038,
    kLimsSettingsName = 2026,
    kLimsName = 2039,
    kFileNotFound = 1775,
    kNoInformation = 1776,
};

// Each number goes with one payload object: 18 with the file name array, 19 with the sequence row
// list.
constexpr int kFileNamesType = 18;
constexpr int kRowsType = 19;
// The device's codes for an import file that is not there and for one
// without a single character.
constexpr int kMissingFile = -15;
constexpr int kEmptyFile = -3;

// A "CORE" request's outcome; its answer texts are not used here.
struct CoreResult {
    bool failed = false;
    int result = 0;
    CString error;
};

// Fills the payload in place. key1 is empty except when rows are read, where it carries the file
// name.
CoreResult AskCore(LPCTSTR command, int type, const CString& key1, CObject* payload) {
    CoreResult outcome;
    CString out1, out2, out3, out4, out5;
    const int sent = CUICommunication::SendRequest(_T("CORE"), command, type, key1, CString(), CString(),
                                                   CString(), CString(), nullptr, payload, outcome.result,
                                                   outcome.error, out1, out2, out3, out4, out5);
    // A request fails either in the sending or by the device's own result, so result can still be
    // 0 when failed is true.
    outcome.failed = sent != 0 || outcome.result != 0;
    return outcome;
}

} // namespace

BEGIN_MESSAGE_MAP(CImportSamplesDlg, CGreyDialog)
ON_LBN_DBLCLK(kFileList, OnFileListDblClk)
ON_STN_CLICKED(kHelp, OnHelp)
END_MESSAGE_MAP()

CImportSamplesDlg::CImportSamplesDlg(CWnd* parent) : CGreyDialog(IDD, parent) {}

void CImportSamplesDlg::DoDataExchange(CDataExchange* dx) {
    CGreyDialog::DoDataExchange(dx);
    DDX_Control(dx, kFileList, m_files);
}

BOOL CImportSamplesDlg::OnInitDialog() {
    CGreyDialog::OnInitDialog();
    CheckRadioButton(kAppend, kInsert, kAppend);
    // Inserting needs a selected line. At -1 both buttons are disabled and Append stays checked,
    // so OnOK yields an append.
    const BOOL insertAllowed = m_selectedRow != -1 ? TRUE : FALSE;
    GetDlgItem(kAppend)->EnableWindow(insertAllowed);
    GetDlgItem(kInsert)->EnableWindow(insertAllowed);
    // LoadFileList has already told the operator what failed, so the dialog just closes as
    // cancelled.
    if (LoadFileList() != 0) {
        EndDialog(IDCANCEL);
        return TRUE;
    }
    for (INT_PTR i = 0; i < m_fileNames.GetSize(); ++i) {
        m_files.AddString(m_fileNames[i]);
    }
    // Without the method list every import fails on its first method name.
    sample_dialogs::LoadMethodList(_T("FindAllMethodKeyInfo"), m_methods);
    SetForegroundWindow();
    return TRUE;
}

// The settings themselves are dropped; only whether they could be read matters to LoadFileList.
int CImportSamplesDlg::LoadLIMSSettings(CString& error) {
    CTOCCnfgLIMSSettings settings;
    const CoreResult answer = AskCore(_T("GetLIMSSettingsCnfg"), 0, CString(), &settings);
    error = answer.error;
    return answer.failed ? -1 : 0;
}

int CImportSamplesDlg::LoadFileList() {
    ShowBusyDialog(kLoadingSamples, FALSE);
    CString error;
    if (LoadLIMSSettings(error) != 0) {
        // The busy dialog is taken down before the message box, on this path as on the later ones.
        HideBusyDialog();
        CString text;
        text.Format(
            Text(kUnableToRetrieveDefaults).GetString(), Text(kLimsSettingsName).GetString(),
            (Text(panel_text::kSeparator) + (error.IsEmpty() ? Text(panel_text::kUnexpectedError) : error))
                .GetString());
        AfxMessageBox(text, MB_ICONSTOP | MB_TOPMOST);
        return -1;
    }
    m_fileNames.RemoveAll();
    const CoreResult answer =
        AskCore(_T("GetAllLIMSImportFileNames"), kFileNamesType, CString(), &m_fileNames);
    HideBusyDialog();
    if (answer.failed) {
        sample_dialogs::ShowRetrieveFailure(kLimsName, answer.error);
        return -1;
    }
    return 0;
}

void CImportSamplesDlg::OnOK() {
    const int selected = m_files.GetCurSel();
    // Cleared first, so OK without a selection leaves an empty name rather than an earlier one.
    m_fileName.Empty();
    if (selected >= 0) {
        m_files.GetText(selected, m_fileName);
    }
    // Append wins unless Insert alone is checked.
    m_append = IsDlgButtonChecked(kAppend) == BST_CHECKED || IsDlgButtonChecked(kInsert) != BST_CHECKED;
    CGreyDialog::OnOK();
}

void CImportSamplesDlg::OnFileListDblClk() {
    OnOK();
}

void CImportSamplesDlg::OnHelp() {
    CString caption;
    GetWindowText(caption);
    ShowHelp(_T("Rd-Seq-ImportSample.html"), caption);
}

int CImportSamplesDlg::ImportSamples(const CString& fileName, std::vector<CTOCSequenceRow>& rows,
                                     CString& error) {
    // Cleared up front and filled only on success, so a failed import leaves the caller no rows.
    rows.clear();
    CTOCSequenceRowList read;
    ShowBusyDialog(kLoadingSamples, FALSE);
    const CoreResult answer = AskCore(_T("GetSeqenceRowFromLIMSFile"), kRowsType, fileName, &read);
    HideBusyDialog();
    if (answer.failed) {
        error = answer.result == kMissingFile ? Text(kFileNotFound)
                : answer.result == kEmptyFile ? Text(kNoInformation)
                                              : answer.error;
        // Keeps a failure from looking like success: -15 is returned as it is, but a failed send
        // with result 0 becomes -1.
        return answer.result < 0 ? answer.result : -1;
    }
    std::vector<CTOCSequenceRow> parsed;
    POSITION position = read.GetHeadPosition();
    while (position != nullptr) {
        if (const CTOCSequenceRow* row = read.GetNext(position)) {
            parsed.push_back(*row);
        }
    }
    error.Empty();
    // Works on the local copy, so rows that fail the check never reach the caller.
    const int result = lims_rows::ResolveAndCheck(parsed, lims_rows::MethodList(m_methods), error);
    if (result == lims_rows::kOk) {
        rows = std::move(parsed);
    }
    return result;
}
