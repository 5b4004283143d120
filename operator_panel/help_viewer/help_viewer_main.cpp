// The help viewer ("peghelp.exe"): shows the help page whose full device path
// it is given, in a window of the whole 480x640 screen, and follows links to
// pages of the same folder. OK in the caption closes it.
#include <cstdio>
#include <string>

#include "operator_panel/shell/html_viewer_host.h"
#include "operator_panel/shell/operator_panel_app.h"
#include "platform/os/display.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog.h"
#include "platform/ui/gui_sanitizer_defaults.h"

namespace {

constexpr UINT kViewerId = 100;

class HelpViewerWindow : public CDialog {
public:
    explicit HelpViewerWindow(CString path) : m_path(std::move(path)) {
        // 480 x 640 pixels with the caption; dialog units of the default font.
        static const DialogTemplate window{0,       "Help", 0, 0, 318, 412, WS_POPUP | WS_CAPTION | WS_SYSMENU,
                                           WS_EX_CAPTIONOKBTN, 0,       nullptr, nullptr, 0};
        InitModalIndirect(&window);
    }

protected:
    BOOL OnInitDialog() override {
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

private:
    CString m_path;
    HelpViewerHost m_viewer;
};

} // namespace

int main(int argc, char** argv) {
    if (!platform::DisplayAvailable()) {
        std::fprintf(stderr, "peghelp needs a display ($DISPLAY or $QT_QPA_PLATFORM)\n");
        return 1;
    }
    // The command line is the page's path; a path with blanks arrives in parts.
    std::string path;
    for (int i = 1; i < argc; ++i) {
        path += (i > 1 ? " " : "") + std::string(argv[i]);
    }
    platform::ui::EnsureApplication();
    CString error;
    COperatorPanelApp texts({});
    if (!texts.LoadResourceLibrary(error)) {
        std::fprintf(stderr, "%s\n", error.ToUtf8().c_str());
        return 1;
    }
    HelpViewerWindow window{CString(path.c_str())};
    window.DoModal();
    return 0;
}
