/*
 * Attaches a 32-bit number to each combo box entry it adds and later finds or reads entries by
 * that number, so that callers need not depend on an entry's position or wording.
 */
#include "operator_panel/widgets/combo/data_combo.h"

#include "shared_types/util/toc_gen_util.h"

int ComboAddItem(CComboBox& combo, LPCTSTR text, DWORD data) {
    const int index = combo.AddString(text);
    if (index < 0)
        return index;
    return combo.SetItemData(index, data) == CB_ERR ? -1 : index;
}

int ComboAddItemById(CComboBox& combo, UINT stringId, DWORD data) {
    return ComboAddItem(combo, TOCGenUtil::LoadStringW(stringId), data);
}

int ComboSelectByData(CComboBox& combo, DWORD data) {
    for (int i = 0; i < combo.GetCount(); ++i)
        if (static_cast<DWORD>(combo.GetItemData(i)) == data)
            return combo.SetCurSel(i) == CB_ERR ? -1 : i;
    return -1;
}

DWORD ComboGetSelectedData(const CComboBox& combo) {
    const int selected = combo.GetCurSel();
    // With nothing selected the result is 0xFFFFFFFF, the same as for an entry that carries that
    // number.
    return selected < 0 ? static_cast<DWORD>(-1) : static_cast<DWORD>(combo.GetItemData(selected));
}

CString ComboGetSelectedText(const CComboBox& combo) {
    CString text;
    if (const int selected = combo.GetCurSel(); selected >= 0)
        combo.GetLBText(selected, text);
    return text;
}
