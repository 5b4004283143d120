/*
 * Declares cells in three layers: a base that draws and measures through virtual accessors, a text
 * cell that stores the values, and a default cell that supplies those left unset. The base holds
 * only the state word and reads the rest through its virtual getters, so another kind of cell can
 * store its contents differently and still use the shared drawing. A stored value of -1,
 * CLR_DEFAULT or a null font means "ask the default cell", which is found through the grid and the
 * state's fixed bits. The grid pointer therefore has to be set before such values can be resolved.
 */
#pragma once

// The cells of the grid: the abstract base with the state word and the
// drawing, measuring and editing shared by all cells, the plain text cell,
// and the default cells that supply what a cell leaves unset.
#include "grid/grid_types.h"
#include "platform/core/number_parse.h"
#include "platform/core/object.h"
#include "platform/ui/draw/dc.h"
#include "platform/ui/wnd.h"

#include <memory>
#include <new>

class CGridCtrl;
class CGridDefaultCell;
class CWnd;

// Run-time classes that create their objects (no archiving).
#define GRID_DECLARE_DYNCREATE(name)                                                                         \
public:                                                                                                      \
    static const CRuntimeClass class##name;                                                                  \
    static CObject* CreateObject();                                                                          \
    const CRuntimeClass* GetRuntimeClass() const override;

// Belongs in one source file for each class, whose base must have a run-time class too.
// CreateObject returns null when memory runs out instead of throwing, so callers must test it. The
// record is initialised at compile time and can be used by other static initialisers.
#define GRID_IMPLEMENT_DYNCREATE(name, base)                                                                 \
    CObject* name::CreateObject() {                                                                          \
        return new (std::nothrow) name;                                                                      \
    }                                                                                                        \
    constinit const CRuntimeClass name::class##name = {#name, static_cast<int>(sizeof(name)), 0xFFFF,        \
                                                       &name::CreateObject, RUNTIME_CLASS(base)};            \
    const CRuntimeClass* name::GetRuntimeClass() const {                                                     \
        return RUNTIME_CLASS(name);                                                                          \
    }

// A derived cell must supply storage and editing; drawing, measuring and copying come from here
// and can be overridden.
class CGridCellBase : public CObject {
public:
    static const CRuntimeClass classCGridCellBase;
    const CRuntimeClass* GetRuntimeClass() const override;
    ~CGridCellBase() override = default;

    virtual void SetText(LPCTSTR text) = 0;
    virtual void SetImage(int image) = 0;
    virtual void SetData(LPARAM data) = 0;
    // Replaces the whole word. To change one flag, combine it with GetState first, or the fixed,
    // selected and other bits are lost.
    virtual void SetState(DWORD state) { m_state = state; }
    virtual void SetFormat(DWORD format) = 0;
    virtual void SetTextColor(COLORREF colour) = 0;
    virtual void SetBackColor(COLORREF colour) = 0;
    virtual void SetFont(const LOGFONT* font) = 0;
    virtual void SetMargin(UINT margin) = 0;
    virtual void SetGrid(CGridCtrl* grid) = 0;
    // An empty hook for cells that need to know their place; the cells here do not store it.
    virtual void SetPosition(int, int) {}

    virtual CString GetText() const = 0;
    // The tip shows the cell's text unless a derived cell gives another.
    virtual CString GetTitleTipText() const { return GetText(); }
    virtual int GetImage() const = 0;
    virtual LPARAM GetData() const = 0;
    virtual DWORD GetState() const { return m_state; }
    virtual DWORD GetFormat() const = 0;
    virtual COLORREF GetTextColor() const = 0;
    virtual COLORREF GetBackColor() const = 0;
    virtual const LOGFONT* GetFont() const = 0;
    virtual CFont* GetFontObject() const = 0;
    virtual CGridCtrl* GetGrid() const = 0;
    virtual CWnd* GetEditor() const = 0;
    virtual UINT GetMargin() const = 0;
    virtual CGridDefaultCell* GetDefaultCell() const;
    // CopyFrom reads this to decide between passing on a font and passing null. A cell that stores
    // its own font must override it, or its copies lose that font.
    virtual BOOL HasDefaultFont() const { return TRUE; }
    virtual BOOL IsEditing() const = 0;
    // These tests go through the virtual GetState rather than m_state, so bits added by an
    // override count as well; that is how a default cell reports itself read-only.
    BOOL IsFocused() const { return (GetState() & GRID_CELL_FOCUSED) != 0; }
    BOOL IsFixed() const { return (GetState() & GRID_CELL_FIXED) != 0; }
    BOOL IsFixedColumn() const { return (GetState() & GRID_CELL_FIXED_COL) != 0; }
    BOOL IsFixedRow() const { return (GetState() & GRID_CELL_FIXED_ROW) != 0; }
    BOOL IsSelected() const { return (GetState() & GRID_CELL_SELECTED) != 0; }
    BOOL IsReadOnly() const { return (GetState() & GRID_CELL_READONLY) != 0; }
    BOOL IsModified() const { return (GetState() & GRID_CELL_MODIFIED) != 0; }
    BOOL IsDropTarget() const { return (GetState() & GRID_CELL_DROP_TARGET) != 0; }

    virtual void CopyFrom(const CGridCellBase& other);
    // Clears the flags only; a derived cell overrides this for its own values and calls it too.
    virtual void Reset() { m_state = 0; }

    // The rectangle is a copy that drawing may shrink. `erase` is only a request: a cell with its
    // own background or a selected one is filled regardless.
    virtual BOOL Draw(CDC* dc, int row, int col, CRect rect, BOOL erase = TRUE);
    virtual BOOL GetTextRect(LPRECT rect);
    virtual BOOL GetTitleTipRect(LPRECT rect) { return GetTextRect(rect); }
    virtual CSize GetTextExtent(LPCTSTR text, CDC* dc = nullptr);
    virtual CSize GetCellExtent(CDC* dc);

    virtual BOOL Edit(int row, int col, CRect rect, CPoint point, UINT id, UINT character) = 0;
    // Accepts any text; override to refuse an entry.
    virtual BOOL ValidateEdit(LPCTSTR) { return TRUE; }
    virtual void EndEdit() = 0;
    // Counterpart of Edit: the cell forgets its editor here, not in EndEdit.
    virtual void AfterEdit() = 0;

    // Mouse hooks, empty so that a plain cell need not override them.
    virtual void OnHover(CPoint) {}
    virtual void OnMouseUp(CPoint) {}
    virtual void OnMouseDown(CPoint) {}
    virtual void OnDoubleClick(CPoint) {}
    // The standard arrow over a cell.
    virtual BOOL OnSetCursor();

protected:
    CGridCellBase() = default;
    // Whether the grid's image list describes the cell's image, with its size.
    bool ImageSize(CSize& size) const;
    // Draws the sort mark at the right of `rect` (or centred for vertical
    // text) and takes its room from horizontal text.
    void DrawSortMark(CDC& dc, CRect& rect, UINT margin);

    // Combination of GRID_CELL_ flags; zero is an ordinary cell without focus or selection.
    DWORD m_state = 0;
};

// The text cell stores each value next to a marker for "unset". Format, margin and font are
// resolved by their getters, while the colours are returned as stored.
class CGridCell : public CGridCellBase {
    GRID_DECLARE_DYNCREATE(CGridCell)
public:
    CGridCell();
    ~CGridCell() override;

    void SetText(LPCTSTR text) override { m_text = text; }
    void SetImage(int image) override { m_image = image; }
    void SetData(LPARAM data) override { m_data = data; }
    void SetFormat(DWORD format) override { m_format = format; }
    void SetTextColor(COLORREF colour) override { m_textColor = colour; }
    void SetBackColor(COLORREF colour) override { m_backColor = colour; }
    void SetFont(const LOGFONT* font) override;
    void SetMargin(UINT margin) override { m_margin = margin; }
    void SetGrid(CGridCtrl* grid) override { m_grid = grid; }

    CString GetText() const override { return m_text; }
    int GetImage() const override { return m_image; }
    LPARAM GetData() const override { return m_data; }
    DWORD GetFormat() const override;
    // May return CLR_DEFAULT: the caller has to resolve it, as Draw does for the text colour. For
    // the background Draw also needs to know that the cell has one of its own, since that forces
    // erasing.
    COLORREF GetTextColor() const override { return m_textColor; }
    COLORREF GetBackColor() const override { return m_backColor; }
    const LOGFONT* GetFont() const override;
    CFont* GetFontObject() const override;
    CGridCtrl* GetGrid() const override { return m_grid; }
    // Looked up from the handle at each call, so no pointer to a closed editor is kept.
    CWnd* GetEditor() const override { return CWnd::FromHandle(m_editor); }
    UINT GetMargin() const override;
    BOOL HasDefaultFont() const override { return m_font == nullptr; }
    BOOL IsEditing() const override { return m_editing; }

    void Reset() override;
    BOOL Edit(int row, int col, CRect rect, CPoint point, UINT id, UINT character) override;
    void EndEdit() override;
    // Only forgets the editor and does not close its window, so it can be called when the window
    // is already going away.
    void AfterEdit() override {
        m_editing = FALSE;
        m_editor = nullptr;
    }

protected:
    CString m_text;
    LPARAM m_data = 0;
    int m_image = -1;
    // All bits set marks "unset"; zero would not do, as it is a valid format meaning left and top.
    DWORD m_format = static_cast<DWORD>(-1);
    COLORREF m_textColor = CLR_DEFAULT;
    COLORREF m_backColor = CLR_DEFAULT;
    // Null while the cell follows the default font; otherwise an owned copy.
    std::unique_ptr<LOGFONT> m_font;
    UINT m_margin = static_cast<UINT>(-1);
    BOOL m_editing = FALSE;
    // Not owned. Null until SetGrid and again after Reset; without it there is no default cell to
    // fall back on.
    CGridCtrl* m_grid = nullptr;
    // The editor by handle: it may go away by itself.
    HWND m_editor = nullptr;
};

// Holds the look and standard size for cells that set none. It is itself a text cell, but its
// values must be real ones, since nothing stands behind it.
class CGridDefaultCell : public CGridCell {
    GRID_DECLARE_DYNCREATE(CGridDefaultCell)
public:
    CGridDefaultCell();

    void SetData(LPARAM) override {}
    // State and data are ignored, so CopyFrom into a default cell takes over the look but not
    // focus, selection or fixed bits.
    void SetState(DWORD) override {}
    // Read-only is added on reading, so no call can remove it.
    DWORD GetState() const override { return CGridCell::GetState() | GRID_CELL_READONLY; }
    void SetFont(const LOGFONT* font) override;
    // Returns its own font directly, without the search for a default cell that the base version
    // would make.
    const LOGFONT* GetFont() const override { return m_font.get(); }
    // A font built once in SetFont and kept, unlike the shared one of ordinary cells, so it stays
    // valid until the next SetFont. The cell owns it, and callers must not delete it.
    CFont* GetFontObject() const override { return const_cast<CFont*>(&m_fontObject); }

    DWORD GetStyle() const { return m_style; }
    void SetStyle(DWORD style) { m_style = style; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    void SetWidth(int width) { m_width = width; }
    void SetHeight(int height) { m_height = height; }

private:
    // Starting values only: the constructor calls SetFont, which replaces width and height with
    // measured ones.
    int m_width = 30;
    int m_height = 10;
    CFont m_fontObject;
    DWORD m_style = 0;
};

// The default sort comparison: the texts, case-sensitive; 0 when a cell is missing.
int CompareCellText(const CGridCellBase* first, const CGridCellBase* second, LPARAM parameter);

// The comparison for a column of whole numbers, which the texts would order
// "10" before "9": -1, 0 or 1 by the numbers the texts begin with (0 for a
// text without one); 0 when a cell is missing. Nothing in the control
// selects it by itself: a container sorts with it through
// SetCompareFunction(&CompareCellNumber<CGridCellBase>).
template <class Cell> int CompareCellNumber(const Cell* first, const Cell* second, LPARAM) {
    if (first == nullptr || second == nullptr)
        return 0;
    // Reading stops at the first character that is not part of the number, so "12 ml" counts as
    // 12.
    const LONG a = _wtol(first->GetText().GetString());
    const LONG b = _wtol(second->GetText().GetString());
    // Compared rather than subtracted, because a difference such as 2000000000 minus -2000000000
    // does not fit in a LONG.
    return a < b ? -1 : (a > b ? 1 : 0);
}
