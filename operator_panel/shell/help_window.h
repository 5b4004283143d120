#pragma once

// The panel's one help window: it keeps the folder and page of the last help
// request and starts the help viewer program ("peghelp.exe") with the page's
// full path. The window itself stays hidden; it holds a viewer host in the
// place of its template's placeholder.
#include "operator_panel/shell/grey_dialog.h"
#include "operator_panel/shell/html_viewer_host.h"

class CHelpWnd : public CGreyDialog {
public:
    static constexpr UINT IDD = 349;
    explicit CHelpWnd(CWnd* parent = nullptr) : CGreyDialog(IDD, parent) {}

    // The folder, kept with a trailing "\".
    void SetHelpFolder(const CString& folder) { m_strHelpFolder = folder + _T("\\"); }
    void SetHelpPage(const CString& page) { m_strHelpPage = page; }
    CString GetHelpFolder() const { return m_strHelpFolder; }
    CString GetHelpPage() const { return m_strHelpPage; }
    // Starts the viewer on folder + page; nothing while either is empty.
    void LaunchHelpViewer();

protected:
    BOOL OnInitDialog() override;
    // Enter, Escape, the caption's OK and closing only put the window away.
    void OnOK() override;
    void OnCancel() override;

private:
    HelpViewerHost m_viewer;
    CString m_strHelpPage;
    CString m_strHelpFolder;
};
