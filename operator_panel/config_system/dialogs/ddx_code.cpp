/*
 * Selects the entry for a code, first adding one labelled with its number when none matches.
 */
#include "operator_panel/config_system/dialogs/ddx_code.h"

void SelectCode(CComboBox& combo, int code) {
    const DWORD data = static_cast<DWORD>(code);
    if (ComboSelectByData(combo, data) >= 0)
        return;
    CString text;
    text.Format(_T("%d"), code);
    ComboAddItem(combo, text, data);
    ComboSelectByData(combo, data);
}
