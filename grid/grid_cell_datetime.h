#pragma once

// The date/time cell: a time shown as a short date or a time of day and
// edited with an in-place date and time picker.
#include "grid/grid_cell.h"
#include "platform/ui/datetime_ctrl.h"

#include <cstdint>

class CGridCellDateTime : public CGridCell {
    GRID_DECLARE_DYNCREATE(CGridCellDateTime)
public:
    CGridCellDateTime();
    explicit CGridCellDateTime(DWORD style);
    void InitStyle(DWORD style);
    // Seconds since 1 January 1970; the text follows.
    void SetTime(std::int64_t time);
    std::int64_t* GetTime() { return &m_time; }
    DWORD GetStyle() const { return m_style; }
    BOOL Edit(int row, int col, CRect rect, CPoint point, UINT id, UINT character) override;
    void EndEdit() override;

    // The local calendar fields of a time; false when it cannot be split.
    static bool SplitLocal(std::int64_t time, platform::SystemTime& fields);
    static std::int64_t Now();

private:
    std::int64_t m_time;
    DWORD m_style = DTS_SHORTDATEFORMAT;
};

class CGridInPlaceDateTime : public CDateTimeCtrl {
public:
    static CGridInPlaceDateTime* Make(CWnd* grid, const CRect& rect, DWORD style, UINT id, int row, int col,
                                      std::int64_t time, UINT firstCharacter);
    void EndEdit();
    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    void PostNcDestroy() override { delete this; }

private:
    CGridInPlaceDateTime(int row, int col) : m_row(row), m_col(col) {}
    void Leave(UINT key);

    int m_row;
    int m_col;
    UINT m_lastKey = 0;
    bool m_ended = false;
};
