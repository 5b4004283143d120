#pragma once

// Check boxes, radio buttons and lists of a settings dialog, driven as the
// operator's taps would leave them.
#include "operator_panel/config_dialogs/tests/dialog_session.h"
#include "operator_panel/widgets/combo/data_combo.h"

namespace config_testing {

inline bool Checked(const PanelDriver& panel, CWnd& dialog, UINT id) {
    bool checked = false;
    panel.OnGui([&] { checked = dialog.IsDlgButtonChecked(static_cast<int>(id)) == BST_CHECKED; });
    return checked;
}

// A tap on a box toggles it; on a radio button it selects it.
inline void Tap(const PanelDriver& panel, CWnd& dialog, UINT id) {
    panel.OnGui([&] {
        auto* box = dynamic_cast<CButton*>(dialog.GetDlgItem(static_cast<int>(id)));
        const bool radio = (box->GetStyle() & 0x0F) == BS_AUTORADIOBUTTON;
        box->SetCheck(radio || box->GetCheck() != BST_CHECKED ? BST_CHECKED : BST_UNCHECKED);
    });
    Press(panel, dialog, id);
}

inline CString Selected(const PanelDriver& panel, CWnd& dialog, UINT id) {
    CString text;
    panel.OnGui([&] {
        text = ComboGetSelectedText(*dynamic_cast<CComboBox*>(dialog.GetDlgItem(static_cast<int>(id))));
    });
    return text;
}

inline void Choose(const PanelDriver& panel, CWnd& dialog, UINT id, DWORD data) {
    panel.OnGui(
        [&] { ComboSelectByData(*dynamic_cast<CComboBox*>(dialog.GetDlgItem(static_cast<int>(id))), data); });
    Press(panel, dialog, id, CBN_SELENDOK);
}

} // namespace config_testing
