/*
 * Moves a vial type between a record and two radio buttons. Showing goes through ShowVialType,
 * while saving reads the first button alone, so a pair with neither button checked saves
 * VIAL_CLOSED.
 */
#include "operator_panel/config_dialogs/autosampler_fields.h"

#include "platform/ui/wnd.h"

void ShowVialType(CWnd& dialog, UINT openId, UINT closedId, VialType type) {
    const bool open = type == VIAL_OPEN;
    dialog.CheckDlgButton(static_cast<int>(openId), open ? BST_CHECKED : BST_UNCHECKED);
    dialog.CheckDlgButton(static_cast<int>(closedId), open ? BST_UNCHECKED : BST_CHECKED);
}

void DDX_VialType(CDataExchange* dx, UINT openId, UINT closedId, VialType& type) {
    if (!dx->m_bSaveAndValidate) {
        ShowVialType(*dx->m_pDlgWnd, openId, closedId, type);
        return;
    }
    type =
        dx->m_pDlgWnd->IsDlgButtonChecked(static_cast<int>(openId)) == BST_CHECKED ? VIAL_OPEN : VIAL_CLOSED;
}
