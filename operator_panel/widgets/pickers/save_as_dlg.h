#pragma once

// Asks for the name a method, a sequence or a named configuration is saved
// under. The name becomes a file name: characters that a file name may not
// hold cannot be typed or pasted, and OK stays disabled for a blank name, a
// name that begins with "." or one that holds a control character. The name
// is returned as typed, blanks included.
#include "operator_panel/widgets/edits/edits.h"
#include "platform/ui/dialog.h"
#include "platform/ui/draw/gdi_object.h"

class CSaveAsDlg : public CDialog {
public:
    explicit CSaveAsDlg(CWnd* parent = nullptr);

    // The caption and the line that names what is saved; before DoModal.
    void SetTitleAndName(const CString& caption, const CString& currentName);
    // The name typed when OK closed the dialog.
    CString GetNewName() const { return m_newName; }

    // Whether OK may take the name.
    static bool IsAcceptableName(const CString& name);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnNameChange();
    HBRUSH OnCtlColor(CDC* dc, CWnd* window, UINT kind);
    DECLARE_MESSAGE_MAP()

private:
    CString m_caption;
    CString m_currentName;
    CString m_newName;
    CTextEdit m_name;
    CBrush m_background;
    CBrush m_field;
};
