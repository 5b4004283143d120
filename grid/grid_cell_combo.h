#pragma once

// The combo-box cell and its in-place list: a combo box laid over the cell
// whose list drops down at once; a chosen entry goes into the grid's focus
// cell straight away, and the end of the edit is reported as for text.
#include "grid/grid_cell.h"
#include "platform/ui/controls.h"

#include <vector>

class CGridCellCombo : public CGridCell {
    GRID_DECLARE_DYNCREATE(CGridCellCombo)
public:
    void SetOptions(const std::vector<CString>& options) { m_options = options; }
    void AddOption(const CString& option) { m_options.push_back(option); }
    const std::vector<CString>& GetOptions() const { return m_options; }
    DWORD GetStyle() const { return m_style; }
    void SetStyle(DWORD style) { m_style = style; }
    CWnd* GetEditor() const override;
    CSize GetCellExtent(CDC* dc) override;
    BOOL Edit(int row, int col, CRect rect, CPoint point, UINT id, UINT character) override;
    void EndEdit() override;

private:
    std::vector<CString> m_options;
    DWORD m_style = CBS_DROPDOWN;
};

class CGridInPlaceList : public CComboBox {
public:
    static CGridInPlaceList* Make(CWnd* grid, const CRect& rect, DWORD style, UINT id, int row, int col,
                                  COLORREF textColor, COLORREF backColor, const std::vector<CString>& options,
                                  const CString& text, UINT firstCharacter);
    void EndEdit();
    // An entry of the list was accepted.
    void OnSelectionAccepted();
    int GetDropWidth() const;
    BOOL PreTranslateMessage(MSG* msg) override;
    DWORD ListStyle() const { return m_listStyle; }

protected:
    void PostNcDestroy() override { delete this; }

private:
    CGridInPlaceList(int row, int col, const CString& text) : m_row(row), m_col(col), m_initialText(text) {}
    void Leave(UINT key);

    int m_row;
    int m_col;
    CString m_initialText;
    UINT m_lastKey = 0;
    DWORD m_listStyle = CBS_DROPDOWN;
    bool m_ended = false;
};
