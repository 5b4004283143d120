#pragma once

// How the tests reach the System page's dialogs: the page's button clicked
// as the operator does and the dialog waited for; Cancel and the wait for
// the dialog to go; a dialog's golden picture.
#include "operator_panel/config_system/config_pages.h"
#include "operator_panel/test_support/panel_fixture.h"
#include "platform/ui/render.h"
#include "platform/ui/testing/goldens.h"

#include <QImage>

namespace system_page_testing {

template <class Dialog>
Dialog* OpenFromSystemPage(const panel_testing::PanelDriver& panel, UINT button, DWORD ms = 30000) {
    // The page exists once the main window does, shown or not.
    CConfigSystemPage* page = nullptr;
    if (!panel.WaitUntil([&] { return (page = ui_testing::FindWindowOf<CConfigSystemPage>()) != nullptr; },
                         ms))
        return nullptr;
    panel.Click(page, button);
    return panel.WaitForWindow<Dialog>(ms);
}

inline bool CancelAndWait(const panel_testing::PanelDriver& panel, CWnd* dialog) {
    panel.Click(dialog, IDCANCEL);
    return panel.WaitUntil([&] { return !panel.Exists(dialog); });
}

inline void ExpectGolden(const panel_testing::PanelDriver& panel, CWnd& dialog, const char* name) {
    QImage picture;
    panel.OnGui([&] { picture = GrabWindow(dialog); });
    ui_testing::GoldenFolder(CONFIG_GOLDEN_DIR).ExpectPng(name, picture);
}

} // namespace system_page_testing
