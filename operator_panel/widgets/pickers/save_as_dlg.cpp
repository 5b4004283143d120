/*
 * Runs a prompt for a new file name, with the checking split in two. The edit control gets the
 * list of refused characters and the length limit, while IsAcceptableName judges the whole text
 * after each change and switches OK. SetTitleAndName only stores its texts; OnInitDialog and the
 * data exchange put them into the window.
 */
#include "operator_panel/widgets/pickers/save_as_dlg.h"

#include "platform/ui/draw/dc.h"

namespace {

constexpr UINT kTemplate = 167;
constexpr int kCurrentNameText = 1027;
constexpr int kNameEdit = 1050;
constexpr int kMaxNameCharacters = 32;
constexpr COLORREF kBackground = 0xE6E6E6;
constexpr COLORREF kBlack = 0x000000;
constexpr COLORREF kWhite = 0xFFFFFF;

// What a file name may not hold, "/" with the others.
CString RefusedCharacters() {
    return u"\"|:?<>*\\/";
}

bool IsControl(TCHAR ch) {
    return ch < 0x20 || ch == 0x7F;
}

} // namespace

BEGIN_MESSAGE_MAP(CSaveAsDlg, CDialog)
ON_EN_CHANGE(kNameEdit, OnNameChange)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CSaveAsDlg::CSaveAsDlg(CWnd* parent)
    : CDialog(kTemplate, parent), m_name(kMaxNameCharacters, RefusedCharacters()), m_background(kBackground),
      m_field(kWhite) {}

void CSaveAsDlg::SetTitleAndName(const CString& caption, const CString& currentName) {
    m_caption = caption;
    m_currentName = currentName;
}

bool CSaveAsDlg::IsAcceptableName(const CString& name) {
    CString trimmed = name;
    trimmed.Trim();
    // Trimming serves only the blank test; the dot is looked for in the untrimmed name, so " .a"
    // passes and ".a" does not. An empty name ends at the first test, which keeps name[0] valid.
    if (trimmed.IsEmpty() || name[0] == u'.')
        return false;
    for (int i = 0; i < name.GetLength(); ++i)
        if (IsControl(name[i]))
            return false;
    return true;
}

void CSaveAsDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kNameEdit, m_name);
    DDX_Text(dx, kCurrentNameText, m_currentName);
    DDX_Text(dx, kNameEdit, m_newName);
}

BOOL CSaveAsDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The base call has run the data exchange, so m_name is attached to its window by now.
    m_name.SetInvalidCharacters(RefusedCharacters());
    m_name.SetMaxCharacters(kMaxNameCharacters);
    SetWindowText(m_caption);
    GetDlgItem(IDOK)->EnableWindow(FALSE);
    return TRUE;
}

void CSaveAsDlg::OnNameChange() {
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(IsAcceptableName(GetWindowTextString(&m_name)) ? TRUE : FALSE);
}

// The light-grey look of the panel's dialogs; texts black, the name's field white.
HBRUSH CSaveAsDlg::OnCtlColor(CDC* dc, CWnd*, UINT kind) {
    dc->SetTextColor(kBlack);
    if (kind == CTLCOLOR_EDIT)
        return m_field;
    if (kind == CTLCOLOR_STATIC)
        dc->SetBkMode(TRANSPARENT);
    return m_background;
}
