// The help viewer ("peghelp.exe"): shows the help page whose full device path
// it is given, in a window of the whole 480x640 screen, and follows links to
// pages of the same folder. OK in the caption closes it.
#include <cstdio>
#include <string>

#include "operator_panel/shell/help_viewer_window.h"
#include "operator_panel/shell/operator_panel_app.h"
#include "platform/os/display.h"
#include "platform/ui/application.h"
#include "platform/ui/gui_sanitizer_defaults.h"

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
