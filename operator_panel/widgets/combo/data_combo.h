#pragma once

// Drop-down lists whose entries carry a 32-bit number, by which screens
// select and read them. The helpers take any combo box.
#include "platform/ui/controls.h"

class CDataComboBox : public CComboBox {};

// The new entry's index; the combo box's error value when adding fails, -1
// when the number cannot be kept with it.
int ComboAddItem(CComboBox& combo, LPCTSTR text, DWORD data);
// The same with a text of the string table.
int ComboAddItemById(CComboBox& combo, UINT stringId, DWORD data);
// Selects the first entry carrying the number: its index, or -1 (the
// selection unchanged) when no entry carries it.
int ComboSelectByData(CComboBox& combo, DWORD data);
// The selected entry's number or text; -1 or empty when none is selected.
DWORD ComboGetSelectedData(const CComboBox& combo);
CString ComboGetSelectedText(const CComboBox& combo);
