#pragma once

// The start of a bench of the panel's own code: an off-screen display, a
// flash-store root of its own, the socket module registered from beside the
// program and the panel's texts loaded. Ready() is false, the reason
// printed, when the texts could not be loaded.
#include "operator_panel/shell/operator_panel_app.h"
#include "platform/com/registration.h"
#include "platform/os/tests/scoped_temp_root.h"
#include "platform/ui/application.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

class PanelBench {
public:
    explicit PanelBench(const char* rootName)
        : m_root((setenv("QT_QPA_PLATFORM", "offscreen", 0), rootName)) {
        const std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
        platform::RegisterServer((folder / "libsocket_bridge.so").string());
        platform::ui::EnsureApplication();
        CString error;
        m_ready = COperatorPanelApp({}).LoadResourceLibrary(error);
        if (!m_ready) {
            std::fprintf(stderr, "%s\n", error.ToUtf8().c_str());
        }
    }
    bool Ready() const { return m_ready; }

private:
    platform::testing::ScopedTempRoot m_root;
    bool m_ready = false;
};
