/*
 * Lets the user pick a primary method and up to two alternates for a sequence row. Opening the
 * dialog fetches the method list from the device's database, fills the primary list and then
 * selects the names given beforehand. The lists form a chain: the primary choice decides what the
 * first alternate offers, and both decide the second. After each choice the lists behind it are
 * refilled and UpdateControls sets the enabled states. Those states matter for the result, since a
 * disabled alternate list is read as no alternate. GetMethods hands out the names once OK has
 * stored them.
 */
#include "operator_panel/editors/sequence/method_selection_dlg.h"

#include "operator_panel/editors/sequence/sequence_texts.h"
#include "operator_panel/shell/busy_dialog.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/shell/ui_communication.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/message_box.h"

using namespace sequence_editor;

namespace {

enum : UINT {
    kPrimaryList = 1133,
    kAlternate1List = 1134,
    kAlternate2List = 1135,
    kAlternate1Check = 1131,
    kAlternate2Check = 1132,
    kApplyToAll = 1113,
    kLoadingMethods = 1750,
    kMethodList = 1751,
};

bool IsSolids() {
    return GetDeviceOxidationMode() == 3;
}

// An empty text clears the selection without a search. A text that is not found gives -1 as well,
// which also clears it, so an old choice never stays behind.
int SelectByText(CComboBox& combo, const CString& text) {
    const int found = text.IsEmpty() ? -1 : combo.FindStringExact(-1, text);
    combo.SetCurSel(found);
    return found;
}

} // namespace

BEGIN_MESSAGE_MAP(CMethodSelectionDlg, CGreyDialog)
ON_BN_CLICKED(kAlternate1Check, UpdateControls)
ON_BN_CLICKED(kAlternate2Check, UpdateControls)
ON_CBN_SELENDOK(kPrimaryList, OnSelEndOkPrimary)
ON_CBN_SELENDOK(kAlternate1List, OnSelEndOkAlternate1)
ON_CBN_SELENDOK(kAlternate2List, OnSelEndOkAlternate2)
END_MESSAGE_MAP()

CMethodSelectionDlg::CMethodSelectionDlg(UINT templateId, int sampleType, const CString& primary)
    : CGreyDialog(templateId), m_strPrimaryMethod(primary), m_nSampleType(sampleType) {}

// To be called before the dialog runs, since the names are selected while it opens.
void CMethodSelectionDlg::SetMethods(const CString& primary, const CString& alternate1,
                                     const CString& alternate2) {
    m_strPrimaryMethod = primary;
    m_strAlternate1 = alternate1;
    m_strAlternate2 = alternate2;
}

void CMethodSelectionDlg::GetMethods(CString& primary, CString& alternate1, CString& alternate2) const {
    primary = m_strPrimaryMethod;
    // For solids the alternates come back empty, even if SetMethods was given some.
    alternate1 = HasAlternates() ? m_strAlternate1 : CString();
    alternate2 = HasAlternates() ? m_strAlternate2 : CString();
}

// The device's mode is asked anew on each call. The alternate controls are attached only when this
// is true, so code that uses them has to ask here first.
bool CMethodSelectionDlg::HasAlternates() const {
    return !IsSolids();
}

void CMethodSelectionDlg::DoDataExchange(CDataExchange* dx) {
    // The first exchange comes from the base OnInitDialog and attaches the controls, which
    // LoadMethodList needs. The lists are still empty then, so the selections take effect only in
    // the later exchange.
    CGreyDialog::DoDataExchange(dx);
    DDX_Control(dx, kPrimaryList, m_cbPrimaryMethod);
    const bool save = dx->m_bSaveAndValidate != FALSE;
    if (save) {
        m_strPrimaryMethod = ComboGetSelectedText(m_cbPrimaryMethod);
    } else {
        SelectByText(m_cbPrimaryMethod, m_strPrimaryMethod);
    }
    if (!HasAlternates()) {
        return;
    }
    DDX_Control(dx, kAlternate1Check, m_chkAlternate1);
    DDX_Control(dx, kAlternate2Check, m_chkAlternate2);
    DDX_Control(dx, kAlternate1List, m_cbAlternate1);
    DDX_Control(dx, kAlternate2List, m_cbAlternate2);
    if (save) {
        // A list can be disabled and still have an entry selected, so its state decides and not
        // its selection.
        m_strAlternate1 = m_cbAlternate1.IsWindowEnabled() ? ComboGetSelectedText(m_cbAlternate1) : CString();
        m_strAlternate2 = m_cbAlternate2.IsWindowEnabled() ? ComboGetSelectedText(m_cbAlternate2) : CString();
    } else {
        SelectByText(m_cbAlternate1, m_strAlternate1);
        SelectByText(m_cbAlternate2, m_strAlternate2);
    }
    // DDX_Check works on an int, so the flag goes through a local one in both directions.
    int apply = m_bApplyToAll;
    DDX_Check(dx, kApplyToAll, apply);
    m_bApplyToAll = apply;
}

BOOL CMethodSelectionDlg::OnInitDialog() {
    CGreyDialog::OnInitDialog();
    if (!HasAlternates()) {
        // Solids take the primary method alone.
        for (const UINT id :
             {kAlternate1Check, kAlternate2Check, kAlternate1List, kAlternate2List, kApplyToAll}) {
            if (CWnd* control = GetDlgItem(id)) {
                control->ShowWindow(SW_HIDE);
            }
        }
    }
    // The user has already seen the error message, so the dialog just closes as cancelled, without
    // trying to select anything.
    if (LoadMethodList() != 0) {
        CDialog::OnCancel();
        return TRUE;
    }
    // Selects step by step, because each alternate list has entries only after the choice before
    // it is made.
    SelectMethods();
    UpdateData(FALSE);
    return TRUE;
}

// Returns 0, or -1 after telling the user. The lists are emptied together with m_methodList
// because their entries hold indexes into it; old entries would point to wrong methods.
int CMethodSelectionDlg::LoadMethodList() {
    m_methodList.clear();
    m_cbPrimaryMethod.ResetContent();
    if (HasAlternates()) {
        m_cbAlternate1.ResetContent();
        m_cbAlternate2.ResetContent();
    }
    CTOCMethodKeyInfoHeader received;
    int result = 0;
    CString error, out1, out2, out3, out4, out5;
    ShowBusyDialog(kLoadingMethods, FALSE);
    const int sent = CUICommunication::SendRequest(_T("LOCALDB"), _T("FindAllMethodKeyInfo"), 0, CString(),
                                                   CString(), CString(), CString(), CString(), nullptr,
                                                   &received, result, error, out1, out2, out3, out4, out5);
    // Taken down before the result is looked at, so the busy dialog is gone on success and on
    // failure, and before an error box opens.
    HideBusyDialog();
    // The request can fail on its way (sent) or be answered with an error (result); both end the
    // same way.
    if (sent != 0 || result != 0) {
        AfxMessageBox(Format2(kUnableToRetrieve, Text(kMethodList), Text(panel_text::kSeparator) + error),
                      kStop);
        return -1;
    }
    for (POSITION at = received.lstMethodKeyInfo.GetHeadPosition(); at != nullptr;) {
        if (const CTOCMethodKeyInfo* info = received.lstMethodKeyInfo.GetNext(at)) {
            // Copied, since the received header is gone when this method returns.
            m_methodList.push_back(*info);
        }
    }
    FillMethodLists(ListKind::primary);
    return 0;
}

bool CMethodSelectionDlg::SelectedMode(const CComboBox& combo, AnalysisMode& mode) const {
    const DWORD index = ComboGetSelectedData(combo);
    // Both tests come before the index is used. Without a usable selection the caller's mode stays
    // untouched.
    if (combo.GetCurSel() < 0 || index >= m_methodList.size()) {
        return false;
    }
    mode = m_methodList[index].anaMode;
    return true;
}

// Fills one list from m_methodList. Example: A, B and D share a mode and C has another, at the
// indexes 0, 1, 3 and 2. With A as primary, the first alternate offers B and D. Once B is chosen
// there, the second offers only D, whose entry carries the index 3.
void CMethodSelectionDlg::FillMethodLists(ListKind kind) {
    const CString cleanUp = Text(kDefaultCleanUpMethod);
    AnalysisMode mode{};
    if (kind == ListKind::primary) {
        m_cbPrimaryMethod.ResetContent();
        if (HasAlternates()) {
            m_cbAlternate1.ResetContent();
            m_cbAlternate2.ResetContent();
        }
        for (std::size_t i = 0; i < m_methodList.size(); ++i) {
            const bool isCleanUp = m_methodList[i].strName == cleanUp;
            // True when both sides agree: a clean-up sample is offered only the clean-up method,
            // and other types are offered everything except it.
            if (isCleanUp == (m_nSampleType == kCleanUpCode)) {
                ComboAddItem(m_cbPrimaryMethod, m_methodList[i].strName, static_cast<DWORD>(i));
            }
        }
        return;
    }
    CComboBox& source = kind == ListKind::alternate1 ? m_cbPrimaryMethod : m_cbAlternate1;
    // Without a choice in the list before, there is no mode to filter by, and the lists keep their
    // contents.
    if (!SelectedMode(source, mode)) {
        return;
    }
    const CString sourceName = ComboGetSelectedText(source);
    const CString primaryShown = ComboGetSelectedText(m_cbPrimaryMethod);
    if (kind == ListKind::alternate1) {
        m_cbAlternate1.ResetContent();
    }
    // The second alternate depends on both choices before it, so it is emptied whichever of them
    // has changed.
    m_cbAlternate2.ResetContent();
    CComboBox& target = kind == ListKind::alternate1 ? m_cbAlternate1 : m_cbAlternate2;
    for (std::size_t i = 0; i < m_methodList.size(); ++i) {
        const CTOCMethodKeyInfo& info = m_methodList[i];
        // The name from the list before is left out, and for the second alternate the primary's
        // name too, so no method can be picked twice.
        if (info.anaMode != mode || info.strName == sourceName ||
            (kind == ListKind::alternate2 && info.strName == primaryShown)) {
            continue;
        }
        ComboAddItem(target, info.strName, static_cast<DWORD>(i));
    }
}

void CMethodSelectionDlg::SelectMethods() {
    const bool primaryFound = SelectByText(m_cbPrimaryMethod, m_strPrimaryMethod) >= 0;
    if (HasAlternates()) {
        if (primaryFound) {
            FillMethodLists(ListKind::alternate1);
        }
        // If the primary was not found, this list is still empty and the search fails, so both
        // alternates drop out. The second one is tried only after the first was found.
        if (!m_strAlternate1.IsEmpty() && SelectByText(m_cbAlternate1, m_strAlternate1) >= 0) {
            FillMethodLists(ListKind::alternate2);
            m_chkAlternate1.SetCheck(BST_CHECKED);
            if (!m_strAlternate2.IsEmpty() && SelectByText(m_cbAlternate2, m_strAlternate2) >= 0) {
                m_chkAlternate2.SetCheck(BST_CHECKED);
            }
        }
    }
    UpdateControls();
}

void CMethodSelectionDlg::UpdateControls() {
    const bool primary = m_cbPrimaryMethod.GetCurSel() >= 0;
    if (m_nSampleType == kCleanUpCode) {
        if (CWnd* apply = GetDlgItem(kApplyToAll)) {
            apply->EnableWindow(FALSE);
        }
    }
    if (HasAlternates()) {
        // Alternates need a chosen primary and a plain sample. Otherwise the boxes are cleared and
        // the lists disabled, so both names are read as empty.
        if (!primary || m_nSampleType != kSampleCode) {
            for (CButton* check : {&m_chkAlternate1, &m_chkAlternate2}) {
                check->SetCheck(BST_UNCHECKED);
                check->EnableWindow(FALSE);
            }
            m_cbAlternate1.EnableWindow(FALSE);
            m_cbAlternate2.EnableWindow(FALSE);
            return;
        }
        m_cbAlternate1.EnableWindow(TRUE);
        m_chkAlternate1.EnableWindow(TRUE);
        const bool first = m_chkAlternate1.GetCheck() == BST_CHECKED;
        // The second alternate opens only when the first is ticked and has a selection. Unticking
        // the first box therefore also clears the second, which disables both lists, and OK then
        // stores two empty names.
        if (m_cbAlternate1.GetCurSel() >= 0 && first) {
            m_chkAlternate2.EnableWindow(TRUE);
        } else {
            m_chkAlternate2.SetCheck(BST_UNCHECKED);
            m_chkAlternate2.EnableWindow(FALSE);
        }
        m_cbAlternate1.EnableWindow(first);
        m_cbAlternate2.EnableWindow(m_chkAlternate2.GetCheck() == BST_CHECKED);
    }
    if (CWnd* ok = GetDlgItem(IDOK)) {
        ok->EnableWindow(primary);
    }
}

void CMethodSelectionDlg::OnSelEndOkPrimary() {
    // Refilling removes the old alternate choices. UpdateControls has to follow, as it sees the
    // empty first alternate and clears the second box.
    FillMethodLists(ListKind::alternate1);
    UpdateControls();
}

void CMethodSelectionDlg::OnSelEndOkAlternate1() {
    FillMethodLists(ListKind::alternate2);
    UpdateControls();
}

void CMethodSelectionDlg::OnSelEndOkAlternate2() {
    // No other list depends on the second alternate, so there is nothing to refill.
    UpdateControls();
}

void CMethodSelectionDlg::OnOK() {
    // The names are copied while the controls still exist, because GetMethods is meant to work
    // from the members alone.
    UpdateData(TRUE);
    if (HasAlternates()) {
        if (!m_cbAlternate1.IsWindowEnabled()) {
            m_strAlternate1.Empty();
        }
        if (!m_cbAlternate2.IsWindowEnabled()) {
            m_strAlternate2.Empty();
        }
    }
    CDialog::OnOK();
}
