/*
 * Keeps a time as seconds since 1970 together with its display text, and edits it in a date and
 * time picker over the cell. SetTime splits the seconds into local fields and formats them by the
 * cell's style; Make splits them the same way to preset the picker. When the edit ends, the
 * picker's fields are turned back into seconds and stored in the cell found by row and column, and
 * the picker's text is reported to the grid. The picker deletes itself when its window is
 * destroyed.
 */
#include "grid/grid_cell_datetime.h"

#include "grid/grid_ctrl.h"
#include "grid/grid_inplace_end.h"

#include <ctime>

GRID_IMPLEMENT_DYNCREATE(CGridCellDateTime, CGridCell)

std::int64_t CGridCellDateTime::Now() {
    return platform::Clock::UnixTime();
}

// On failure `fields` is left untouched, so callers must test the result before reading it.
bool CGridCellDateTime::SplitLocal(std::int64_t time, platform::SystemTime& fields) {
    const std::time_t value = static_cast<std::time_t>(time);
    std::tm local{};
    if (localtime_r(&value, &local) == nullptr)
        return false;
    fields = platform::SystemTime{};
    // The C library counts years from 1900 and months from 0: a tm_year of 124 and a tm_mon of 2
    // become March 2024.
    fields.wYear = static_cast<WORD>(local.tm_year + 1900);
    fields.wMonth = static_cast<WORD>(local.tm_mon + 1);
    fields.wDay = static_cast<WORD>(local.tm_mday);
    fields.wHour = static_cast<WORD>(local.tm_hour);
    fields.wMinute = static_cast<WORD>(local.tm_min);
    fields.wSecond = static_cast<WORD>(local.tm_sec);
    return true;
}

CGridCellDateTime::CGridCellDateTime() : m_time(Now()) {}

CGridCellDateTime::CGridCellDateTime(DWORD style) : m_time(0) {
    InitStyle(style);
}

// The style has to be stored first, because SetTime picks the text format by it.
void CGridCellDateTime::InitStyle(DWORD style) {
    m_style = style;
    SetTime(Now());
    SetFormat(DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

// The style is compared as a whole; with any other value the time changes and the text stays. Five
// past two in the afternoon on 5 March 2024 reads "14:05:00" or "03/05/2024". A time that cannot
// be split reads "-1:-1:-1" or "00/00/00".
void CGridCellDateTime::SetTime(std::int64_t time) {
    m_time = time;
    platform::SystemTime fields;
    const bool split = SplitLocal(time, fields);
    if (m_style == DTS_TIMEFORMAT) {
        m_text.Format(u"%02d:%02d:%02d", split ? fields.wHour : -1, split ? fields.wMinute : -1,
                      split ? fields.wSecond : -1);
    } else if (m_style == DTS_SHORTDATEFORMAT) {
        m_text.Format(u"%02d/%02d/%02d", split ? fields.wMonth : 0, split ? fields.wDay : 0,
                      split ? fields.wYear : 0);
    }
}

// DTS_UPDOWN is added for the picker alone; the cell's own style must stay as it is for the
// comparisons in SetTime.
BOOL CGridCellDateTime::Edit(int row, int col, CRect rect, CPoint, UINT id, UINT character) {
    m_editing = TRUE;
    CGridInPlaceDateTime* picker =
        CGridInPlaceDateTime::Make(m_grid, rect, m_style | DTS_UPDOWN, id, row, col, m_time, character);
    m_editor = picker == nullptr ? nullptr : picker->m_hWnd;
    return TRUE;
}

void CGridCellDateTime::EndEdit() {
    if (auto* picker = dynamic_cast<CGridInPlaceDateTime*>(CWnd::FromHandle(m_editor)))
        picker->EndEdit();
}

CGridInPlaceDateTime* CGridInPlaceDateTime::Make(CWnd* grid, const CRect& rect, DWORD style, UINT id, int row,
                                                 int col, std::int64_t time, UINT firstCharacter) {
    if (grid == nullptr || grid->m_hWnd == nullptr)
        return nullptr;
    auto* picker = new CGridInPlaceDateTime(row, col);
    if (!picker->CreateEx(0, u"SysDateTimePick32", u"", style | WS_CHILD | WS_VISIBLE | WS_BORDER, rect, grid,
                          id)) {
        delete picker;
        return nullptr;
    }
    platform::SystemTime fields;
    if (CGridCellDateTime::SplitLocal(time, fields))
        picker->SetTime(fields);
    picker->SetFocus();
    if (TypesIntoEditor(firstCharacter))
        picker->SendMessage(WM_CHAR, firstCharacter, 0);
    return picker;
}

BOOL CGridInPlaceDateTime::PreTranslateMessage(MSG* msg) {
    if (msg->message != WM_KEYDOWN || CWnd::FromHandle(msg->hwnd) != this)
        return FALSE;
    const UINT key = static_cast<UINT>(msg->wParam);
    if (key == VK_ESCAPE || LeavesPicker(key)) {
        Leave(key);
        return TRUE;
    }
    return FALSE;
}

// The key is recorded before the focus moves, so that it is already there when EndEdit passes it
// on.
void CGridInPlaceDateTime::Leave(UINT key) {
    m_lastKey = key;
    if (FocusBackToGrid(*this))
        EndEdit();
}

void CGridInPlaceDateTime::EndEdit() {
    if (m_ended)
        return;
    m_ended = true;
    CString text;
    if (m_hWnd != nullptr) {
        GetWindowText(text);
        platform::SystemTime fields;
        GetTime(fields);
        std::tm local{};
        local.tm_year = fields.wYear - 1900;
        local.tm_mon = fields.wMonth - 1;
        local.tm_mday = fields.wDay;
        local.tm_hour = fields.wHour;
        local.tm_min = fields.wMinute;
        local.tm_sec = fields.wSecond;
        // Lets mktime work out whether daylight saving time applies on the picked date.
        local.tm_isdst = -1;
        const std::time_t value = mktime(&local);
        // The picked time goes into the cell at the edited place (the
        // picker keeps no pointer into a cell that may be gone).
        auto* grid = dynamic_cast<CGridCtrl*>(GetParent());
        auto* cell = grid == nullptr ? nullptr : dynamic_cast<CGridCellDateTime*>(grid->CellAt(m_row, m_col));
        // A result of -1 is how mktime reports failure, and the cell then keeps its old time. This
        // writes the seconds only; the text travels with SendEndOfEdit below.
        if (value != static_cast<std::time_t>(-1) && cell != nullptr)
            *cell->GetTime() = value;
    }
    SendEndOfEdit(*this, m_row, m_col, text, m_lastKey);
    if (m_hWnd != nullptr)
        PostMessage(WM_CLOSE, 0, 0);
}
