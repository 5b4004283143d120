#pragma once

// The security screens' tests: the panel's link connected to the fake
// DeviceHost, a dialog run modally on the GUI thread while a script drives
// it from a thread of its own, and what the script reads off the screen.
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "operator_panel/shell/busy_dialog.h"
#include "operator_panel/test_support/modal_run.h"
#include "operator_panel/test_support/panel_fixture.h"
#include "platform/ui/message_box.h"

namespace security_testing {

using panel_testing::PanelDriver;

// No file below the root holds the secret, as UTF-8 or UTF-16.
inline void ExpectNoFileHolds(const std::filesystem::path& root, const std::string& secret) {
    std::u16string wide(CString(secret.c_str()).Utf16());
    const std::string utf16(reinterpret_cast<const char*>(wide.data()), wide.size() * 2);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) {
            continue;
        }
        std::ifstream file(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes.find(secret), std::string::npos) << entry.path();
        EXPECT_EQ(bytes.find(utf16), std::string::npos) << entry.path();
    }
}

class SecurityFixture : public panel_testing::PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        ConnectLink();
    }
    void TearDown() override {
        DisconnectLink();
        PanelFixture::TearDown();
    }

    // Runs the dialog modally while `script` drives it once it is shown and
    // no busy window is up; a dialog the script left open is cancelled (and
    // fails the test).
    template <class Dialog> INT_PTR Run(Dialog& dialog, const std::function<void(PanelDriver&)>& script) {
        return panel_testing::RunModal<Dialog>(dialog, [&](PanelDriver& driver, Dialog&) {
            if (!Idle(driver)) {
                ADD_FAILURE() << "the dialog was not shown";
                return;
            }
            script(driver);
        });
    }

    // Waits until no busy window is up.
    static bool Idle(const PanelDriver& panel) {
        return panel.WaitUntil([] { return !IsBusyDialogShown(); });
    }
    // Presses a button and waits until what it started is over (its busy
    // window gone and its message boxes, if any, answered).
    static void Press(const PanelDriver& panel, CWnd* dialog, UINT id, std::size_t boxesAfter = 0) {
        panel.Click(dialog, id);
        EXPECT_TRUE(panel.WaitUntil([&] { return platform::ui::MessageBoxLog().size() >= boxesAfter; }))
            << "the boxes did not come";
        Idle(panel);
        // The click's own handler has run once a later task comes through.
        panel.OnGui([] {});
    }
    static bool Enabled(const PanelDriver& panel, CWnd* dialog, UINT id) {
        bool enabled = false;
        panel.OnGui([&] { enabled = dialog->GetDlgItem(static_cast<int>(id))->IsWindowEnabled() != FALSE; });
        return enabled;
    }
    static CString TextOf(const PanelDriver& panel, CWnd* window, int id = -1) {
        CString text;
        panel.OnGui([&] {
            if (id < 0) {
                window->GetWindowText(text);
            } else {
                window->GetDlgItemText(id, text);
            }
        });
        return text;
    }
    static CString LastBox() {
        const auto boxes = platform::ui::MessageBoxLog();
        return boxes.empty() ? CString() : boxes.back().text;
    }
};

} // namespace security_testing
