// The property exchange by name: saving writes the named values, loading
// reads those that are stored and then sets up the default cells, the row
// and column sizes and the background. Created without stored values, the
// control runs the loading half: the reset.
#include "grid/grid_ctrl.h"

namespace {

// One persisted value and the member it carries.
struct Persisted {
    const char* name;
    BOOL CGridCtrl::*flag;
    COLORREF CGridCtrl::*colour;
};

} // namespace

void CGridCtrl::ExchangeProperties(PropertyValues& values, bool loading) {
    // The names in the order of the exchange; "ColHideEnabled" and
    // "SortColumn" carry their own properties.
    static const Persisted kSwitches[] = {
        {"SortAscending", &CGridCtrl::m_sortAscending, nullptr},
        {"ColHideEnabled", &CGridCtrl::m_colHideEnabled, nullptr},
        {"ColumnResize", &CGridCtrl::m_columnResize, nullptr},
        {"DragNDropEnabled", &CGridCtrl::m_dragAndDrop, nullptr},
        {"Editable", &CGridCtrl::m_editable, nullptr},
        {"SelectionEnabled", &CGridCtrl::m_selectionEnabled, nullptr},
        {"FixedColumnSelection", &CGridCtrl::m_fixedColumnSelection, nullptr},
        {"FixedRowSelection", &CGridCtrl::m_fixedRowSelection, nullptr},
        {"HandleTabKey", &CGridCtrl::m_handleTabKey, nullptr},
        {"HeaderSort", &CGridCtrl::m_headerSort, nullptr},
        {"RowHideEnabled", &CGridCtrl::m_rowHideEnabled, nullptr},
        {"RowResize", &CGridCtrl::m_rowResize, nullptr},
        {"SingleColSelection", &CGridCtrl::m_singleColSelection, nullptr},
        {"SingleRowSelection", &CGridCtrl::m_singleRowSelection, nullptr},
        {"TitleTips", &CGridCtrl::m_titleTips, nullptr},
        {"VirtualMode", &CGridCtrl::m_virtualMode, nullptr},
        {"TitleTipBckClr", nullptr, &CGridCtrl::m_titleTipBackColor},
        {"TitleTipTextClr", nullptr, &CGridCtrl::m_titleTipTextColor},
        {"GridBkColor", nullptr, &CGridCtrl::m_gridBkColor},
        {"GridLineColor", nullptr, &CGridCtrl::m_gridLineColor},
        {"FixedBackColor", nullptr, &CGridCtrl::m_fixedBackColor},
        {"FixedTextColor", nullptr, &CGridCtrl::m_fixedTextColor},
    };
    struct Count {
        const char* name;
        short CGridCtrl::*count;
    };
    static const Count kCounts[] = {{"ColumnCount", &CGridCtrl::m_colCount},
                                    {"FixedRowCount", &CGridCtrl::m_fixedRows},
                                    {"FixedColumnCount", &CGridCtrl::m_fixedCols},
                                    {"RowCount", &CGridCtrl::m_rowCount}};
    values["Version"] = 0x00010000;
    // Until the window is set up again, the counts are only recorded.
    m_windowInitialised = false;
    const auto exchange = [&](const char* name, LONG current, auto&& store) {
        if (!loading) {
            values[name] = current;
        } else if (const auto found = values.find(name); found != values.end()) {
            store(found->second);
        }
    };
    for (const Persisted& entry : kSwitches) {
        if (entry.flag != nullptr)
            exchange(entry.name, this->*entry.flag, [&](LONG value) { this->*entry.flag = value != 0; });
        else
            exchange(entry.name, static_cast<LONG>(this->*entry.colour),
                     [&](LONG value) { this->*entry.colour = static_cast<COLORREF>(value); });
    }
    for (const Count& entry : kCounts)
        exchange(entry.name, this->*entry.count,
                 [&](LONG value) { this->*entry.count = static_cast<short>(std::max<LONG>(0, value)); });
    exchange("SortColumn", m_sortColumn, [&](LONG value) { m_sortColumn = value; });
    if (!loading)
        return;
    SetupDefaultCells();
    m_rowHeights.assign(static_cast<std::size_t>(std::max<int>(0, m_rowCount)), m_defaultNormal.GetHeight());
    m_colWidths.assign(static_cast<std::size_t>(std::max<int>(0, m_colCount)), m_defaultNormal.GetWidth());
    // A stored background does not survive loading.
    m_gridBkColor = m_sysShadow;
}
