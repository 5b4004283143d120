#pragma once

// A settings dialog on the fake device: its record answered and kept by the
// fake, and the dialog opened as its page opens it.
#include "operator_panel/config_system/tests/box_driver.h"

namespace config_testing {

template <class Dialog, class Record> class SettingsDialogTest : public panel_testing::PanelFixture {
protected:
    struct Commands {
        const TCHAR* fetch;
        const TCHAR* store;
        int payloadType;
    };
    SettingsDialogTest(Commands commands, Record stored) : m_commands(commands), m_stored(stored) {}

    void SetUp() override {
        PanelFixture::SetUp();
        m_record = std::make_unique<RecordDevice<Record>>(Device(), m_commands.fetch, m_commands.store,
                                                          m_commands.payloadType);
        m_record->SetStored(m_stored);
    }
    // The dialog in the panel the test drives.
    static INT_PTR Run(const PanelDriver& panel, const std::function<void(Dialog&)>& script) {
        return RunDialog<Dialog>(
            panel, [] { return Dialog().DoModal(); }, script);
    }
    // The dialog in a panel of its own, the boxes so far forgotten.
    INT_PTR Open(const std::function<void(PanelDriver&, Dialog&)>& script) {
        INT_PTR result = -2;
        platform::ui::ClearMessageBoxLog();
        RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg&) {
            result = Run(panel, [&](Dialog& dialog) { script(panel, dialog); });
        });
        return result;
    }
    std::unique_ptr<RecordDevice<Record>> m_record;

private:
    Commands m_commands;
    Record m_stored;
};

} // namespace config_testing
