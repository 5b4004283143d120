#pragma once

// What the maintenance screens' tests share: the page found in the running
// panel, taps on its pairs and on a screen's radios, the device's
// authentication answer with the solids module and NDIR detector flags, and
// a status record taken in by the panel.
#include <functional>
#include <vector>

#include "operator_panel/maintenance/maint_page.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/test_support/panel_fixture.h"
#include "platform/ui/testing/windows.h"

namespace maint_testing {

inline CMaintPage* Page() {
    return ui_testing::FindWindowOf<CMaintPage>();
}

// A tap on a control of a window, as the control notifies it (the window
// handles it before this returns).
inline void Tap(panel_testing::PanelDriver& panel, CWnd* window, UINT id) {
    panel.OnGui([&] {
        CWnd* control = window->GetDlgItem(static_cast<int>(id));
        window->PostMessage(WM_COMMAND, MAKEWPARAM(id, 0),
                            reinterpret_cast<LPARAM>(control != nullptr ? control->GetSafeHwnd() : nullptr));
    });
}

// A tap handled at once, for a tap that opens no window: the handler has
// run when this returns.
inline void TapAndWait(panel_testing::PanelDriver& panel, CWnd* window, UINT id) {
    panel.OnGui([&] {
        CWnd* control = window->GetDlgItem(static_cast<int>(id));
        window->SendMessage(WM_COMMAND, MAKEWPARAM(id, 0),
                            reinterpret_cast<LPARAM>(control != nullptr ? control->GetSafeHwnd() : nullptr));
    });
}

// The maintenance tab selected and the screen of a pair's caption opened:
// the screen once shown, else null.
template <class Screen>
Screen* OpenScreen(panel_testing::PanelDriver& panel, COperatorPanelDlg& main, UINT caption,
                   DWORD ms = 30000) {
    panel.Click(&main, 1010);
    panel.WaitUntil([] { return Page() != nullptr && Page()->IsWindowVisible(); });
    Tap(panel, Page(), caption);
    return panel.WaitForWindow<Screen>(ms);
}

// A radio touched: it checks itself, then notifies.
inline void TapRadio(panel_testing::PanelDriver& panel, CWnd* window, UINT id) {
    panel.OnGui([&] { window->CheckDlgButton(static_cast<int>(id), BST_CHECKED); });
    Tap(panel, window, id);
}

inline bool Checked(panel_testing::PanelDriver& panel, CWnd* window, UINT id) {
    bool checked = false;
    panel.OnGui([&] { checked = window->IsDlgButtonChecked(static_cast<int>(id)) == BST_CHECKED; });
    return checked;
}

inline CString TextOf(panel_testing::PanelDriver& panel, CWnd* window, UINT id) {
    CString text;
    panel.OnGui([&] { window->GetDlgItemText(static_cast<int>(id), text); });
    return text;
}

// The standard answer of authentication with the module flags of a device.
inline void AnswerAuthentication(panel_testing::FakeDeviceHost& device, int mode, bool solids, bool ndir) {
    device.SetOxidationMode(mode);
    device.On(_T("AuthenticateDevice"), [mode, solids, ndir](const CTOCRequestPacket& request) {
        panel_testing::Reply reply;
        reply.out[0].Format(_T("%d"), mode);
        reply.out[1] = _T("QXC-0001");
        reply.out[2] = _T("1");
        reply.out[3] = solids ? _T("1") : _T("0");
        reply.out[4] = ndir ? _T("1") : _T("0");
        (void)request;
        return std::optional<panel_testing::Reply>(reply);
    });
}

// The numbers of a request's value list; empty without one.
inline std::vector<int> ValueListOf(const CTOCRequestPacket& request) {
    std::vector<int> values;
    if (const auto* list = dynamic_cast<const CTOCValueList*>(request.GetData()); list != nullptr)
        for (POSITION at = list->GetHeadPosition(); at != nullptr;)
            values.push_back(list->GetNext(at));
    return values;
}

// Changes the device's status record and waits until the panel has it.
inline void Status(panel_testing::FakeDeviceHost& device, panel_testing::PanelDriver& panel,
                   const std::function<void(CTOCStatusStruct&)>& change,
                   const std::function<bool(const CTOCStatusStruct&)>& arrived) {
    device.ChangeStatus(change);
    panel.WaitUntil([&] { return arrived(GetGlobalStatus()); });
}

} // namespace maint_testing
