/*
 * Builds the table of counter rows and runs a grid page that shows one tab of it. The table is
 * indexed by counter id, and FillRows picks the slots that match the page's tab and the device's
 * oxidation mode. A hidden grid column carries each row's id, which ShowCounts uses to look up
 * values and CheckedIds uses to collect what is to be reset. The grid is made while the dialog is
 * created, so FillRows must come after that; the methods that use the rows check m_gridMade first.
 */
#include "operator_panel/maintenance/counters/counter_rows.h"

#include <iterator>

#include "operator_panel/maintenance/counters/maint_sys_counter_dlg.h"
#include "operator_panel/maintenance/maint_common.h"
#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/shell/session_state.h"
#include "platform/ui/message_box.h"
#include "shared_types/protocol/payload_types.h"
#include "shared_types/records/maintenance.h"

namespace {

using panel_text::Text;

enum : UINT {
    kGridPlace = 1017,
    kResetSelected = 1293,
    kEventHeader = 2315,
    kCountHeader = 2316,
    kGridFailed = 2036,
    kUpdating = 1927,
    kResetFailed = 2324,
};

constexpr int kCounterActivity = 44;
constexpr short kCentred = 1, kRight = 2;
constexpr short kCheckColumn = 0, kTextColumn = 1, kCountColumn = 2, kIdColumn = 3;

// One listed counter. The id doubles as the index into the counter table, so it must stay below
// kCounterSlots; the highest here is 52, in a table of 53.
struct CounterRow {
    int tab;
    int counterId;
    int textId;
};

// Listed in modes 1 and 2, except the TNb samples (mode 2 only).
constexpr CounterRow kRows[] = {
    {0, 0, 2250},   {0, 1, 2251},   {0, 2, 2252},   {0, 3, 2259},   {0, 4, 2260},   {0, 5, 2261},
    {0, 6, 2262},   {0, 7, 2263},   {1, 8, 2264},   {1, 9, 2268},   {1, 10, 2272},  {1, 12, 2280},
    {2, 13, 2284},  {2, 14, 2286},  {2, 15, 2287},  {2, 16, 2289},  {2, 17, 2290},  {2, 18, 2292},
    {2, 19, 2293},  {2, 20, 2295},  {2, 21, 2420},  {2, 22, 2416},  {2, 23, 2421},  {2, 24, 2417},
    {2, 25, 2422},  {2, 26, 2418},  {2, 28, 2419},  {3, 29, 2301},  {3, 30, 2424},  {4, 31, 2303},
    {4, 32, 2304},  {4, 33, 2305},  {4, 34, 2306},  {4, 35, 2307},  {4, 36, 2308},  {4, 37, 2309},
    {4, 38, 2310},  {5, 39, 2311},  {5, 40, 2415},  {5, 41, 2312},  {5, 42, 2313},  {6, 44, 57812},
    {6, 45, 57813}, {6, 46, 57814}, {6, 47, 57815}, {6, 48, 57816}, {6, 49, 57817}, {6, 50, 57821},
    {6, 51, 57819}, {6, 52, 57820},
};
constexpr int kTnbSamples = 12;

} // namespace

void BuildCounterTable(SysCounterRowTable& table) {
    // Resets the slots first, so ids without a row keep tab -1 even when the table was filled
    // before.
    table = {};
    for (const CounterRow& row : kRows) {
        SysCounterRowInfo& slot = table[static_cast<std::size_t>(row.counterId)];
        slot.tab = row.tab;
        slot.textId = row.textId;
        slot.counterId = row.counterId;
        slot.modes[0] = row.counterId == kTnbSamples ? 0 : 1;
        slot.modes[1] = 1;
        // No row is listed in mode 3, so a page filled in that mode has just its header.
        slot.modes[2] = 0;
    }
}

BEGIN_MESSAGE_MAP(CMaintCounterResetPage, CGreyDialog)
ON_WM_SIZE()
ON_BN_CLICKED(kResetSelected, OnResetSelected)
END_MESSAGE_MAP()

BOOL CMaintCounterResetPage::CreatePage(int tab, const SysCounterRowTable* table, CWnd* parent) {
    m_tab = tab;
    // Just the pointer is kept, so the table must outlive the page or at least its last FillRows.
    m_table = table;
    if (!Create(m_templateId, parent))
        return FALSE;
    // Create has run OnInitDialog by now, so the grid exists unless making it failed.
    FillRows();
    return TRUE;
}

BOOL CMaintCounterResetPage::OnInitDialog() {
    CGreyDialog::OnInitDialog();
    CRect place;
    if (CWnd* placeholder = GetDlgItem(kGridPlace); placeholder != nullptr) {
        placeholder->GetWindowRect(&place);
        // GetWindowRect gives screen coordinates, while a child window is placed in client
        // coordinates of its parent.
        ScreenToClient(&place);
    }
    m_gridMade = m_grid.Create(_T("COUNTER_GRID"), WS_CHILD | WS_VISIBLE, place, this, kGridId) != FALSE;
    // The dialog stays open without a grid; m_gridMade then turns the row methods into no-ops.
    if (!m_gridMade) {
        AfxMessageBox(Text(kGridFailed));
        return TRUE;
    }
    m_grid.SetColumnCount(4);
    m_grid.SetFixedColumnCount(0);
    m_grid.SetFixedRowCount(1);
    m_grid.SetRowCount(1);
    // The unit is rounded down. A place 370 wide gives 20, so widths of 2, 11 and 4 parts become
    // 40, 220 and 80, leaving 30 free.
    const int unit = static_cast<int>(place.Width() / 18.0);
    for (short column = 0; column < 3; ++column)
        m_grid.SetColumnWidth(column, static_cast<short>(m_widths[static_cast<std::size_t>(column)] * unit));
    // Zero width hides the column, but its cells can still be read to find a row's counter id.
    m_grid.SetColumnWidth(kIdColumn, 0);
    m_grid.SetItemTextEx(0, kTextColumn, Text(kEventHeader));
    m_grid.SetItemTextEx(0, kCountColumn, Text(kCountHeader));
    m_grid.SetTextAlignment(0, kTextColumn, kCentred);
    m_grid.SetTextAlignment(0, kCountColumn, kCentred);
    m_grid.SetEditable(FALSE);
    return TRUE;
}

void CMaintCounterResetPage::FillRows() {
    if (!m_gridMade)
        return;
    // Drops the old data rows and keeps the header, so filling again does not append duplicates.
    m_grid.SetRowCount(1);
    if (m_table == nullptr)
        return;
    const int mode = GetDeviceOxidationMode();
    short row = 0;
    for (const SysCounterRowInfo& slot : *m_table) {
        // The range check on the mode must come before modes[mode - 1] is read. An unlisted slot
        // has tab -1 and so does not match a tab numbered from 0.
        if (slot.tab != m_tab || mode < 1 || mode > 3 || slot.modes[mode - 1] == 0)
            continue;
        ++row;
        // The header counts as a row: the first data row is row 1 and needs a row count of 2.
        m_grid.SetRowCount(static_cast<short>(row + 1));
        m_grid.SetCellType(row, kCheckColumn, kGridCheckBox);
        m_grid.SetItemTextEx(row, kTextColumn, Text(static_cast<UINT>(slot.textId)));
        m_grid.SetItemTextEx(row, kCountColumn, _T("-"));
        m_grid.SetTextAlignment(row, kCountColumn, kRight);
        m_grid.SetItemIntEx(row, kIdColumn, static_cast<short>(slot.counterId));
    }
}

void CMaintCounterResetPage::ShowCounts(const CTOCCounterData& counts) {
    if (!m_gridMade)
        return;
    const int rows = m_grid.GetRowCount();
    for (short row = 1; row < rows; ++row) {
        // The id comes from the row itself, so the counts stay right whatever tab or mode decided
        // which rows are present.
        const auto id = static_cast<TOCCounterTypes>(m_grid.GetItemIntEx(row, kIdColumn));
        CString text;
        text.Format(_T("%u"), static_cast<unsigned>(counts.GetCounterVal(id)));
        m_grid.SetItemTextEx(row, kCountColumn, text);
        m_grid.SetTextAlignment(row, kCountColumn, kRight);
    }
    m_grid.RedrawCellRange(0, kCountColumn, static_cast<short>(rows - 1), kCountColumn);
}

std::vector<int> CMaintCounterResetPage::CheckedIds() {
    std::vector<int> ids;
    if (!m_gridMade)
        return ids;
    const int rows = m_grid.GetRowCount();
    for (short row = 1; row < rows; ++row) {
        int checked = 0;
        // The check box state is read as text. A nonzero number means checked; text that does not
        // parse counts as unchecked.
        if (ParseAnswerNumber(m_grid.GetItemTextEx(row, kCheckColumn), -2147483647LL, 2147483647LL,
                              checked) &&
            checked != 0)
            ids.push_back(m_grid.GetItemIntEx(row, kIdColumn));
    }
    return ids;
}

MaintAnswer CMaintCounterResetPage::SendIds(LPCTSTR command, const std::vector<int>& ids) {
    CTOCValueList list;
    for (const int id : ids)
        list.AddTail(id);
    ShowMaintBusy(Text(kUpdating));
    const MaintAnswer answer = SendMaintRequest(command, {}, TOC_DT_VALUE_LIST, &list);
    // Hidden before returning, so a caller can show an error without the busy window still up.
    HideMaintBusy(this);
    return answer;
}

void CMaintCounterResetPage::ClearChecks() {
    const int rows = m_gridMade ? m_grid.GetRowCount() : 0;
    for (short row = 1; row < rows; ++row)
        m_grid.SetItemTextEx(row, kCheckColumn, _T("0"));
}

// Resets the checked counters if the activity is allowed. With nothing checked it returns without
// a request or a message. A refusal and a failed request both fall through to the same error text,
// each with its own reason.
void CMaintCounterResetPage::OnResetSelected() {
    CString reason;
    if (CanPerformActivity(kCounterActivity, reason) == 0) {
        const std::vector<int> ids = CheckedIds();
        if (ids.empty())
            return;
        const MaintAnswer answer = SendIds(_T("ResetCountersValue"), ids);
        if (!answer.Failed()) {
            // The checks are cleared only after success; after a failure the selection remains for
            // another try.
            ClearChecks();
            RefreshSystemCounters();
            return;
        }
        reason = answer.error;
    }
    CString text;
    text.Format(Text(kResetFailed), MaintReason(reason).GetString());
    ShowMaintError(text);
}

void CMaintCounterResetPage::OnSize(UINT type, int cx, int cy) {
    CGreyDialog::OnSize(type, cx, cy);
    // A size message can arrive while the dialog is still being created, before there is a grid to
    // place.
    if (m_gridMade)
        Layout(cx, cy);
}

// Keeps the button below the grid at the right edge. For 600 by 400 the grid ends at y 355, and
// the button spans x 380 to 595 and y 360 to 385.
void CMaintCounterResetPage::Layout(int cx, int cy) {
    if (CWnd* grid = m_grid.GetGridWindow(); grid != nullptr)
        grid->MoveWindow(5, 5, cx - 10, cy - 50);
    if (CWnd* button = GetDlgItem(kResetSelected); button != nullptr)
        button->MoveWindow(cx - 220, cy - 40, 215, 25);
}
