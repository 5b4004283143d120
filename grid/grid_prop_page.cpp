/*
 * Carries a fixed set of properties between a control and an array of integers, reaching each by
 * name through IDispatch. Entry i of the binding table describes slot i of m_values, so the
 * table's order settles both storage and transfer. A caller loads with Exchange, reads or changes
 * slots through Value, and stores with Exchange again.
 */
#include "grid/grid_prop_page.h"

const std::array<CGridPropPage::Binding, 21>& CGridPropPage::Bindings() {
    // The order of the page's exchange. Box 238 edits the title tips and
    // box 241 the column hiding, by the names the interface has.
    static const std::array<Binding, 21> bindings = {{
        {240, u"SortAscending", false},
        {231, u"FixedColumnSelection", false},
        {232, u"FixedRowSelection", false},
        {237, u"HandleTabKey", false},
        {236, u"HeaderSort", false},
        {242, u"RowHideEnabled", false},
        {234, u"RowResize", false},
        {210, u"SingleColSelection", false},
        {209, u"SingleRowSelection", false},
        {239, u"SortColumn", true},
        {238, u"TitleTipsEnabled", false},
        {208, u"VirtualMode", false},
        {204, u"ColumnCount", true},
        {241, u"ColHideEnabled", false},
        {235, u"ColumnResize", false},
        {233, u"DragNDropEnabled", false},
        {229, u"Editable", false},
        {230, u"SelectionEnabled", false},
        {206, u"FixedColumnCount", true},
        {205, u"FixedRowCount", true},
        {203, u"RowCount", true},
    }};
    return bindings;
}

// An id outside the table yields the first slot, that of box 240, so pass only ids the table
// lists.
int& CGridPropPage::Value(UINT controlId) {
    for (std::size_t i = 0; i < Bindings().size(); ++i)
        if (Bindings()[i].controlId == controlId)
            return m_values[i];
    return m_values[0];
}

BOOL CGridPropPage::Exchange(IDispatch* control, BOOL save) {
    if (control == nullptr)
        return FALSE;
    // The first failure ends the exchange without undoing anything: if entry 5 fails, entries 0 to
    // 4 have already been transferred.
    for (std::size_t i = 0; i < Bindings().size(); ++i) {
        const Binding& binding = Bindings()[i];
        LPOLESTR name = const_cast<LPOLESTR>(binding.property);
        DISPID id = DISPID_UNKNOWN;
        if (FAILED(control->GetIDsOfNames(IID_NULL, &name, 1, 0, &id)))
            return FALSE;
        VARIANT value;
        VariantInit(&value);
        if (save) {
            value.vt = VT_I4;
            value.lVal = binding.number ? m_values[i] : (m_values[i] != 0 ? 1 : 0);
            // A property put must pass its new value as an argument named DISPID_PROPERTYPUT.
            DISPID named = DISPID_PROPERTYPUT;
            DISPPARAMS params{&value, &named, 1, 1};
            if (FAILED(control->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr,
                                       nullptr)))
                return FALSE;
        } else {
            DISPPARAMS none;
            VARIANT converted;
            VariantInit(&converted);
            if (FAILED(control->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &value, nullptr,
                                       nullptr)) ||
                FAILED(VariantChangeType(&converted, &value, 0, VT_I4))) {
                VariantClear(&value);
                return FALSE;
            }
            // A true VARIANT_BOOL converts to -1, so check boxes are brought to 0 or 1 while
            // numbers are kept as they come.
            m_values[i] = binding.number ? converted.lVal : (converted.lVal != 0 ? 1 : 0);
            // The fetched value may own a string or an interface and is cleared on both paths; the
            // converted VT_I4 owns nothing.
            VariantClear(&value);
        }
    }
    return TRUE;
}
