#pragma once

// The help viewer's window ("peghelp.exe"): the help page whose full device
// path it is given, over the whole 480x640 screen, in the font of the
// panel's own screens; it follows links to pages of the same folder. OK in
// the caption closes it.
#include "operator_panel/shell/html_viewer_host.h"
#include "platform/ui/dialog.h"

class HelpViewerWindow : public CDialog {
public:
    explicit HelpViewerWindow(CString path);
    HelpViewerHost& GetViewer() { return m_viewer; }

protected:
    BOOL OnInitDialog() override;

private:
    CString m_path;
    HelpViewerHost m_viewer;
};
