#include "operator_panel/shell/help_viewer_window.h"

namespace {
constexpr UINT kViewerId = 100;
} // namespace

HelpViewerWindow::HelpViewerWindow(CString path) : m_path(std::move(path)) {
    // 480 x 640 pixels with the caption, in dialog units of the screens'
    // font: the layer's smaller default font sets a blank between two words
    // ("show current") at a pixel or none.
    static const DialogTemplate window{0,  "Help",  0,       0,       210, 286, WS_POPUP | WS_CAPTION | WS_SYSMENU,
                                       WS_EX_CAPTIONOKBTN, 11, "Arial", nullptr, 0};
    InitModalIndirect(&window);
}

BOOL HelpViewerWindow::OnInitDialog() {
    CDialog::OnInitDialog();
    MoveWindow(0, 0, 480, 640);
    CRect client;
    GetClientRect(&client);
    m_viewer.Create(WS_CHILD | WS_VISIBLE, client, this, kViewerId);
    // The folder ends at the last backslash; the page keeps any "/".
    const int last = m_path.ReverseFind(_T('\\'));
    m_viewer.SetFolder(m_path.Left(last + 1));
    m_viewer.Navigate(m_path.Mid(last + 1), TRUE);
    return TRUE;
}
