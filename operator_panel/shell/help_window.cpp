/*
 * Puts a viewer host where the template has its placeholder, and passes help requests on to a
 * separate viewer process. Folder and page must both be set before a launch. Closing only posts a
 * message with a zero argument, on which the main window hides this one.
 */
#include "operator_panel/shell/help_window.h"

#include "operator_panel/shell/registered_messages.h"
#include "operator_panel/shell/session_state.h"
#include "platform/os/process.h"

namespace {
constexpr UINT kPlaceholder = 1000;
constexpr UINT kViewerId = 100;
} // namespace

BOOL CHelpWnd::OnInitDialog() {
    CGreyDialog::OnInitDialog();
    CWnd* placeholder = GetDlgItem(kPlaceholder);
    if (placeholder == nullptr) {
        return FALSE;
    }
    CRect place;
    // Measured before the placeholder goes, then converted, since a child is placed in client
    // coordinates.
    placeholder->GetWindowRect(&place);
    ScreenToClient(&place);
    placeholder->DestroyWindow();
    const BOOL made = m_viewer.Create(WS_CHILD | WS_VISIBLE, place, this, kViewerId);
    if (!m_strHelpFolder.IsEmpty() && !m_strHelpPage.IsEmpty()) {
        m_viewer.SetFolder(m_strHelpFolder);
        m_viewer.Navigate(m_strHelpPage, TRUE);
    }
    return made;
}

void CHelpWnd::OnOK() {
    if (CWnd* main = GetPanelMainWindow(); main != nullptr) {
        main->PostMessage(SHOW_HELP, 0, 0);
    }
}

void CHelpWnd::OnCancel() {
    OnOK();
}

void CHelpWnd::LaunchHelpViewer() {
    if (m_strHelpFolder.IsEmpty() || m_strHelpPage.IsEmpty()) {
        return;
    }
    // The viewer lives on by itself; its end is not waited for.
    platform::Process::Start("peghelp.exe", (m_strHelpFolder + m_strHelpPage).ToUtf8());
}
