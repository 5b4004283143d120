#pragma once

// The exchange of a list whose entries carry the codes of a field: loading
// selects the field's entry, saving takes the selection's code. A stored
// code that no entry carries gets an entry of its own (its number), so that
// it is shown and goes back unchanged, never as "nothing selected".
#include "operator_panel/widgets/combo/data_combo.h"
#include "platform/ui/data_exchange.h"

void SelectCode(CComboBox& combo, int code);

template <class Field> void DDX_Code(CDataExchange* dx, CComboBox& combo, Field& field) {
    if (dx->m_bSaveAndValidate)
        field = static_cast<Field>(static_cast<int>(ComboGetSelectedData(combo)));
    else
        SelectCode(combo, static_cast<int>(field));
}
