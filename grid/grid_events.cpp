// The automation events, fired synchronously on the grid's thread through
// the object's connection point, with 16-bit positions.
#include "grid/grid_ctrl.h"

using platform::VariantBorrowedString;
using platform::VariantI2;
using platform::VariantI4;

namespace {

// Sends grid happenings to the listeners of the control's connection point, packing the arguments
// into variants. Rows and columns pass through this narrowing cast, so values from -32768 to 32767
// arrive unchanged. Events with a text wrap it in an EventText, which owns the BSTR while Fire
// runs.
SHORT Short(int value) {
    return static_cast<SHORT>(value);
}

// A BSTR copy of a text for the length of one event.
class EventText {
public:
    // A null text becomes an empty BSTR, so listeners get a string either way.
    explicit EventText(LPCTSTR text) : m_text(SysAllocString(text == nullptr ? u"" : text)) {}
    ~EventText() { SysFreeString(m_text); }
    // Copying is barred because two owners would free the same BSTR twice.
    EventText(const EventText&) = delete;
    EventText& operator=(const EventText&) = delete;
    BSTR Get() const { return m_text; }

private:
    BSTR m_text;
};

} // namespace

// Does nothing while there is no connection point, as do the other events here.
void CGridCtrl::FireCellEvent(GridEvent event, int row, int col) {
    if (m_events != nullptr)
        m_events->Fire(event, {VariantI2(Short(row)), VariantI2(Short(col))});
}

void CGridCtrl::FireRangeSelected(int fromRow, int fromCol, int toRow, int toCol) {
    if (m_events != nullptr)
        m_events->Fire(GridEventRangeSelected, {VariantI2(Short(fromRow)), VariantI2(Short(fromCol)),
                                                VariantI2(Short(toRow)), VariantI2(Short(toCol))});
}

void CGridCtrl::FireCheckBoxClicked(int row, int col, LONG value, LPCTSTR text) {
    // Leaves before the text is copied, so an event without a connection point costs no
    // allocation.
    if (m_events == nullptr)
        return;
    // The variant merely borrows the string, so this local must outlive the Fire call; it is freed
    // on return.
    const EventText copy(text);
    m_events->Fire(GridEventCheckBoxClicked, {VariantI2(Short(row)), VariantI2(Short(col)), VariantI4(value),
                                              VariantBorrowedString(copy.Get())});
}

void CGridCtrl::FireComboValueChanged(int row, int col, LPCTSTR text) {
    if (m_events == nullptr)
        return;
    const EventText copy(text);
    m_events->Fire(GridEventComboValueChanged,
                   {VariantI2(Short(row)), VariantI2(Short(col)), VariantBorrowedString(copy.Get())});
}
