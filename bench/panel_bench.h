#pragma once

// The start of a bench of the panel's own code: an off-screen display, a
// flash-store root of its own, the socket module (and the grid control, when
// the bench was built with it) registered from beside the program and the
// panel's texts loaded. Ready() is false, the reason printed, when the texts
// could not be loaded.
#include "operator_panel/shell/operator_panel_app.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/shell/ui_communication.h"
#include "platform/com/registration.h"
#include "platform/os/tests/scoped_temp_root.h"
#include "platform/ui/application.h"
#include "platform/ui/message_box.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/wnd.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

class PanelBench {
public:
    explicit PanelBench(const char* rootName)
        : m_root((setenv("QT_QPA_PLATFORM", "offscreen", 0), rootName)) {
        const std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
        platform::RegisterServer((folder / "libsocket_bridge.so").string());
        if (std::filesystem::exists(folder / "libgrid.so")) {
            platform::RegisterServer((folder / "libgrid.so").string());
        }
        platform::ui::EnsureApplication();
        CString error;
        m_ready = COperatorPanelApp({}).LoadResourceLibrary(error);
        if (!m_ready) {
            std::fprintf(stderr, "%s\n", error.ToUtf8().c_str());
        }
    }
    bool Ready() const { return m_ready; }
    const std::filesystem::path& Root() const { return m_root.Path(); }

    // The panel's link to a device on loop-back, with every right and each
    // message box answered by its first button; false (the reason printed)
    // when the device cannot be reached.
    static bool Connect(unsigned short commandPort, unsigned short lifeLinePort) {
        CString message;
        if (CUICommunication::Connect(_T("OperatorPanel"), TRUE, _T("127.0.0.1"), commandPort, lifeLinePort,
                                      message) != 0) {
            std::fprintf(stderr, "%s\n", message.ToUtf8().c_str());
            return false;
        }
        SetCurrentUserRights(0xFFFFFFFF);
        platform::ui::SetMessageBoxScript([](const platform::ui::MessageBoxRecord& box) {
            return std::optional<int>(platform::ui::MessageBoxButtons(box.type).front());
        });
        return true;
    }

    // One request as a screen sends it, without the screen: whether it was
    // answered with success.
    static bool Bare(LPCTSTR service, LPCTSTR command, int type, const CString& argument, CObject* in,
                     CObject* out, const CString& argument2 = {}) {
        int result = 0;
        CString error, out1, out2, out3, out4, out5;
        return CUICommunication::SendRequest(service, command, type, argument, argument2, {}, {}, {}, in, out,
                                             result, error, out1, out2, out3, out4, out5) == 0 &&
               result == 0;
    }

    // A 480x640 window standing for the screen, the parent of the pages.
    static void MakeScreen(CWnd& screen) {
        screen.CreateEx(0, nullptr, u"Screen", WS_POPUP | WS_VISIBLE, CRect(0, 0, 480, 640), nullptr, 0);
        ui_testing::PumpTurns();
    }

private:
    platform::testing::ScopedTempRoot m_root;
    bool m_ready = false;
};
