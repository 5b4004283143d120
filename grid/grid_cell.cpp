/*
 * Paints and measures a grid cell, looks up the values it leaves unset, and opens its in-place
 * editor. Draw works in a fixed order: background and focus frame, edge of a fixed cell, image,
 * sort mark, then the text in the room that is left. An unset format, margin or font comes from
 * the default cell the grid names, so a cell needs its grid set before it can be drawn. Measuring
 * selects the same font as drawing and adds margins. Edit keeps only the editor's window handle,
 * and AfterEdit later clears the editing state.
 */
#include "grid/grid_cell.h"

#include "grid/grid_ctrl.h"
#include "grid/grid_inplace_edit.h"
#include "platform/ui/cursor.h"
#include "platform/ui/draw/system_metrics.h"

#include <cstring>

// The creation function is null because the class is abstract; the derived cells get one from
// GRID_IMPLEMENT_DYNCREATE.
constinit const CRuntimeClass CGridCellBase::classCGridCellBase = {
    "CGridCellBase", static_cast<int>(sizeof(CGridCellBase)), 0xFFFF, nullptr, RUNTIME_CLASS(CObject)};

const CRuntimeClass* CGridCellBase::GetRuntimeClass() const {
    return RUNTIME_CLASS(CGridCellBase);
}

GRID_IMPLEMENT_DYNCREATE(CGridCell, CGridCellBase)
GRID_IMPLEMENT_DYNCREATE(CGridDefaultCell, CGridCell)

namespace {

// The one font object of all cells with a font of their own; valid until the
// next cell asks (GUI thread only).
CFont& SharedCellFont() {
    // Allocated once and not deleted, so no destructor touches the font while the process exits.
    static auto* font = new CFont;
    return *font;
}

} // namespace

int CompareCellText(const CGridCellBase* first, const CGridCellBase* second, LPARAM) {
    if (first == nullptr || second == nullptr)
        return 0;
    return first->GetText().Compare(second->GetText());
}

// The fixed-row and fixed-column bits of the state choose which default cell applies, so changing
// the state can change every value the cell leaves unset. Null without a grid, which callers must
// handle.
CGridDefaultCell* CGridCellBase::GetDefaultCell() const {
    CGridCtrl* grid = GetGrid();
    if (grid == nullptr)
        return nullptr;
    return grid->DefaultCellFor(IsFixedRow(), IsFixedColumn());
}

// Copies through the virtual accessors, so it works between different kinds of cell. Format and
// margin arrive already resolved: a source that leaves them unset hands over its default cell's
// values, and a CGridCell then holds them as its own. Unset colours stay CLR_DEFAULT, and a
// default font is passed as null so that the copy goes on following its default cell.
void CGridCellBase::CopyFrom(const CGridCellBase& other) {
    if (&other == this)
        return;
    SetGrid(other.GetGrid());
    SetText(other.GetText());
    SetImage(other.GetImage());
    SetData(other.GetData());
    SetState(other.GetState());
    SetFormat(other.GetFormat());
    SetTextColor(other.GetTextColor());
    SetBackColor(other.GetBackColor());
    SetFont(other.HasDefaultFont() ? nullptr : other.GetFont());
    SetMargin(other.GetMargin());
}

bool CGridCellBase::ImageSize(CSize& size) const {
    CGridCtrl* grid = GetGrid();
    const int image = GetImage();
    CImageList* list = grid == nullptr ? nullptr : grid->GetImageList();
    IMAGEINFO info;
    // The tests run in this order so that the list is asked only when it exists and the index is
    // not negative. On failure `size` is left as it was.
    if (image < 0 || list == nullptr || !list->GetImageInfo(image, &info))
        return false;
    size = CSize(info.rcImage.right - info.rcImage.left + 1, info.rcImage.bottom - info.rcImage.top + 1);
    return true;
}

// Moves only the left edge, past the image and one margin: with an image 16 wide and a margin of
// 3, text starts 19 further right. Without an image the rectangle is unchanged.
BOOL CGridCellBase::GetTextRect(LPRECT rect) {
    CSize image;
    if (ImageSize(image))
        rect->left += image.cx + static_cast<LONG>(GetMargin());
    return TRUE;
}

// Draw must have selected the cell's font first, since the mark is sized from the letter M in the
// current font, and must have checked the grid, which is used here without a test. An M 16 high
// gives a mark of 12; in a rectangle only 12 high it shrinks to 8.
void CGridCellBase::DrawSortMark(CDC& dc, CRect& rect, UINT margin) {
    const int twoMargins = 2 * static_cast<int>(margin);
    int size = dc.GetTextExtent(CString(u"M")).cy - 4;
    if (size >= rect.Height())
        size = rect.Height() - 4;
    const LOGFONT* font = GetFont();
    // Escapement counts tenths of a degree, so 900 is text turned by 90 degrees.
    const bool vertical = font != nullptr && font->lfEscapement == 900;
    // Draw has already taken a margin off each side, so the test gives both back before it decides
    // that the column is too narrow for a mark.
    if (rect.left + size >= rect.right + twoMargins)
        return;
    const int x = vertical ? (rect.left + rect.right - size) / 2 : rect.right - size;
    const int y = rect.bottom - size - 2;
    CPen light(PS_SOLID, 0, GetSysColor(COLOR_3DHIGHLIGHT));
    CPen shadow(PS_SOLID, 0, GetSysColor(COLOR_3DSHADOW));
    CPen* previous = dc.SelectObject(&light);
    const bool ascending = GetGrid()->m_sortAscending != FALSE;
    for (int pass = 0; pass < 2; ++pass) {
        // The highlight outline one pixel right and down of the shadow one.
        const int d = pass == 0 ? 1 : 0;
        if (pass == 1)
            dc.SelectObject(&shadow);
        // Ascending points up, descending points down; each outline ends where it began to close
        // the triangle.
        if (ascending) {
            dc.MoveTo(x + d, y + size + d);
            dc.LineTo(x + size / 2 + d, y + d);
            dc.LineTo(x + size + d, y + size + d);
            dc.LineTo(x + d, y + size + d);
        } else {
            dc.MoveTo(x + d, y + d);
            dc.LineTo(x + size / 2 + d, y + size + d);
            dc.LineTo(x + size + d, y + d);
            dc.LineTo(x + d, y + d);
        }
    }
    // The pens are locals and must be out of the device context before their destructors delete
    // them.
    dc.SelectObject(previous);
    if (!vertical)
        rect.right -= size;
}

// Takes the rectangle by value and narrows it step by step, so each stage sees what the earlier
// ones left. Returns FALSE, with nothing painted, for a missing grid, context or default cell or
// an empty rectangle.
BOOL CGridCellBase::Draw(CDC* dc, int row, int col, CRect rect, BOOL erase) {
    CGridCtrl* grid = GetGrid();
    if (grid == nullptr || dc == nullptr || rect.Width() <= 0 || rect.Height() <= 0)
        return FALSE;
    // Every return below this line must restore the saved state, which also takes the cell's font
    // out of the context again.
    const int saved = dc->SaveDC();
    dc->SetBkMode(TRANSPARENT);
    CGridDefaultCell* fallback = GetDefaultCell();
    if (fallback == nullptr) {
        dc->RestoreDC(saved);
        return FALSE;
    }
    COLORREF text = GetTextColor() == CLR_DEFAULT ? fallback->GetTextColor() : GetTextColor();
    COLORREF back = fallback->GetBackColor();
    // A colour of the cell's own has to be painted even when the caller asked for no erasing.
    if (GetBackColor() != CLR_DEFAULT) {
        back = GetBackColor();
        erase = TRUE;
    }
    const int lines = grid->GetGridLines();
    // The focus cell keeps its normal colours unless it is also selected. A drop target is drawn
    // the same way.
    if (IsFocused() || IsDropTarget()) {
        if (IsSelected()) {
            back = GetSysColor(COLOR_HIGHLIGHT);
            text = GetSysColor(COLOR_HIGHLIGHTTEXT);
            erase = TRUE;
        }
        // The fill reaches one pixel further right and down. With grid lines the rectangle shrinks
        // back before the frame is drawn, without them only afterwards. For 0, 0, 50, 20 the frame
        // is 50 by 20 with lines and 51 by 21 without; both leave 0, 1, 49, 19 for the contents.
        rect.right++;
        rect.bottom++;
        if (erase) {
            CBrush brush(back);
            dc->FillRect(&rect, &brush);
        }
        if (lines != 0) {
            rect.right--;
            rect.bottom--;
        }
        if (grid->m_frameFocusCell) {
            CBrush frame(text);
            const CRect strips[] = {{rect.left, rect.top, rect.right, rect.top + 1},
                                    {rect.right - 1, rect.top, rect.right, rect.bottom},
                                    {rect.left, rect.bottom - 1, rect.right, rect.bottom},
                                    {rect.left, rect.top, rect.left + 1, rect.bottom}};
            for (const CRect& strip : strips)
                dc->FillRect(&strip, &frame);
        }
        dc->SetTextColor(text);
        if (lines == 0) {
            rect.right--;
            rect.bottom--;
        }
        rect.right--;
        rect.bottom--;
        rect.top++;
    } else if (IsSelected()) {
        // Painted whatever `erase` says, because the highlight differs from what was there before.
        const CRect fill(rect.left, rect.top, rect.right + 1, rect.bottom + 1);
        dc->FillSolidRect(&fill, GetSysColor(COLOR_HIGHLIGHT));
        dc->SetTextColor(GetSysColor(COLOR_HIGHLIGHTTEXT));
    } else {
        if (erase) {
            const CRect fill(rect.left, rect.top, rect.right + 1, rect.bottom + 1);
            CBrush brush(back);
            dc->FillRect(&fill, &brush);
        }
        dc->SetTextColor(text);
    }
    if (IsFixed() && lines != 0) {
        const CGridCellPos focus = grid->GetFocusCell();
        // With tracking on, the headers in the focus cell's row and column look pressed in. The
        // focus position is validated first, as there may be no focus cell.
        if (grid->m_trackFocusCell && grid->IsValid(focus) && (focus.row == row || focus.col == col)) {
            rect.right++;
            rect.bottom++;
            dc->DrawEdge(&rect, BDR_SUNKENINNER, BF_RECT);
            rect.DeflateRect(1, 1);
        } else {
            // Light top and left with dark right and bottom make the header look raised.
            CPen light(PS_SOLID, 1, GetSysColor(COLOR_3DHIGHLIGHT));
            CPen dark(PS_SOLID, 1, GetSysColor(COLOR_3DDKSHADOW));
            CPen* previous = dc->SelectObject(&light);
            dc->MoveTo(rect.right, rect.top);
            dc->LineTo(rect.left, rect.top);
            dc->LineTo(rect.left, rect.bottom);
            dc->SelectObject(&dark);
            dc->MoveTo(rect.right, rect.top);
            dc->LineTo(rect.right, rect.bottom);
            dc->LineTo(rect.left, rect.bottom);
            dc->SelectObject(previous);
            rect.DeflateRect(1, 1);
        }
    }
    // Selected before the sort mark, which measures with it. The font may be the one shared by all
    // cells, so it has to be used before another cell asks for its own.
    if (CFont* font = GetFontObject(); font != nullptr && font->GetSafeHandle() != nullptr)
        dc->SelectObject(font);
    const UINT margin = GetMargin();
    rect.left += static_cast<LONG>(margin);
    rect.right -= static_cast<LONG>(margin);
    CSize image;
    // The image may run past the narrowed rectangle by up to two margins. In a cell from 0 to 20
    // with margin 3, an image 16 wide ends at 19, within the limit of 17 + 6, and is drawn.
    if (ImageSize(image) && rect.left + image.cx <= rect.right + 2 * static_cast<LONG>(margin) &&
        rect.top + image.cy <= rect.bottom + 2 * static_cast<LONG>(margin))
        grid->GetImageList()->Draw(dc, GetImage(), rect.TopLeft(), ILD_NORMAL);
    // Must come before the text, since the mark takes its room from the right of the rectangle.
    if (col == grid->GetSortColumn() && row == 0)
        DrawSortMark(*dc, rect, margin);
    GetTextRect(&rect);
    dc->DrawText(GetText(), &rect, GetFormat() | DT_NOPREFIX);
    dc->RestoreDC(saved);
    return TRUE;
}

// A null text asks for the default cell's size, while an empty text is measured and still gets its
// margins. Without a context it measures in a memory one compatible with the screen.
CSize CGridCellBase::GetTextExtent(LPCTSTR text, CDC* dc) {
    CGridDefaultCell* fallback = GetDefaultCell();
    const CSize defaultSize =
        fallback == nullptr ? CSize(0, 0) : CSize(fallback->GetWidth(), fallback->GetHeight());
    if (text == nullptr)
        return defaultSize;
    CDC measuring;
    if (dc == nullptr) {
        measuring.CreateCompatibleDC(nullptr);
        dc = &measuring;
    }
    const int saved = dc->SaveDC();
    if (CFont* font = GetFontObject(); font != nullptr && font->GetSafeHandle() != nullptr)
        dc->SelectObject(font);
    const DWORD format = GetFormat();
    CSize size;
    const CString whole(text);
    // Text that may wrap is measured at the width of its longest line, so only its own line breaks
    // count and DrawText adds none. "ab\nc" is measured as "ab" and "c".
    if ((format & DT_WORDBREAK) != 0 && (format & DT_SINGLELINE) == 0) {
        int widest = 0;
        int start = 0;
        // The `<=` lets an empty text, or the empty line after a final break, take one pass; `end
        // + 1` then ends the loop.
        while (start <= whole.GetLength()) {
            int end = whole.Find(u'\n', start);
            if (end < 0)
                end = whole.GetLength();
            widest = std::max<int>(widest, dc->GetTextExtent(whole.Mid(start, end - start)).cx);
            start = end + 1;
        }
        CRect box(0, 0, widest + 1, 0);
        dc->DrawText(whole, &box, format | DT_CALCRECT);
        size = CSize(box.Width(), box.Height());
    } else {
        size = dc->GetTextExtent(whole);
    }
    TEXTMETRIC metrics;
    dc->GetTextMetrics(&metrics);
    size.cx += metrics.tmOverhang;
    dc->RestoreDC(saved);
    const LONG margin = static_cast<LONG>(GetMargin());
    // With a margin of 3 and no overhang, text of 50 by 16 becomes 62 by 22. Turned by 90 degrees
    // either way, the sides swap and the height gains four more margins: 22 by 74.
    size.cx += 4 * margin;
    size.cy += 2 * margin;
    const LOGFONT* font = GetFont();
    if (font != nullptr && (font->lfEscapement == 900 || font->lfEscapement == -900))
        size = CSize(size.cy, size.cx + 4 * margin);
    return size;
}

CSize CGridCellBase::GetCellExtent(CDC* dc) {
    const CString text = GetText();
    CSize size = GetTextExtent(text, dc);
    CSize image;
    if (ImageSize(image)) {
        size.cx += image.cx;
        // Image and text stand side by side, so widths add up but the taller one sets the height.
        size.cy = std::max(size.cy, image.cy);
    }
    return size;
}

CGridCell::CGridCell() {
    // Named with its class because a virtual call in a constructor would not reach a derived
    // override anyway.
    CGridCell::Reset();
}

CGridCell::~CGridCell() = default;

// Puts back the markers for "unset" and also drops the grid, so SetGrid must be called again
// before the cell can find its default cell.
void CGridCell::Reset() {
    CGridCellBase::Reset();
    m_text.Empty();
    m_image = -1;
    m_grid = nullptr;
    m_editing = FALSE;
    m_editor = nullptr;
    m_format = static_cast<DWORD>(-1);
    m_textColor = CLR_DEFAULT;
    m_backColor = CLR_DEFAULT;
    m_margin = static_cast<UINT>(-1);
    m_font.reset();
}

// Keeps a copy, so the caller's structure may go away. Null, or a failed first allocation, leaves
// the cell on the default font.
void CGridCell::SetFont(const LOGFONT* font) {
    if (font == nullptr) {
        m_font.reset();
        return;
    }
    if (!m_font) {
        m_font.reset(new (std::nothrow) LOGFONT);
        if (!m_font)
            return;
    }
    std::memcpy(m_font.get(), font, sizeof(LOGFONT));
}

DWORD CGridCell::GetFormat() const {
    if (m_format != static_cast<DWORD>(-1))
        return m_format;
    const CGridDefaultCell* fallback = GetDefaultCell();
    return fallback == nullptr ? 0 : fallback->GetFormat();
}

UINT CGridCell::GetMargin() const {
    if (m_margin != static_cast<UINT>(-1))
        return m_margin;
    const CGridDefaultCell* fallback = GetDefaultCell();
    return fallback == nullptr ? 0 : fallback->GetMargin();
}

const LOGFONT* CGridCell::GetFont() const {
    if (m_font)
        return m_font.get();
    const CGridDefaultCell* fallback = GetDefaultCell();
    return fallback == nullptr ? nullptr : fallback->GetFont();
}

// A font of the cell's own is rebuilt in the shared object on each call. The caller must not keep
// or delete the result.
CFont* CGridCell::GetFontObject() const {
    if (m_font) {
        CFont& shared = SharedCellFont();
        shared.DeleteObject();
        shared.CreateFontIndirect(m_font.get());
        return &shared;
    }
    const CGridDefaultCell* fallback = GetDefaultCell();
    return fallback == nullptr ? nullptr : fallback->GetFontObject();
}

BOOL CGridCell::Edit(int row, int col, CRect rect, CPoint, UINT id, UINT character) {
    // While an editor is open, a further call passes the character on to it instead of opening a
    // second one. The cast gives null if the handle no longer belongs to an editor.
    if (m_editing) {
        if (auto* editor = dynamic_cast<CGridInPlaceEdit*>(CWnd::FromHandle(m_editor)))
            editor->TypeCharacter(character);
        return TRUE;
    }
    const DWORD format = GetFormat();
    // DT_LEFT is zero and cannot be tested for, so left is what remains after right and centre.
    const DWORD style = (format & DT_RIGHT) != 0 ? ES_RIGHT : (format & DT_CENTER) != 0 ? ES_CENTER : ES_LEFT;
    m_editing = TRUE;
    CGridInPlaceEdit* editor =
        CGridInPlaceEdit::Make(m_grid, rect, style, id, row, col, GetText(), character);
    m_editor = editor == nullptr ? nullptr : editor->m_hWnd;
    return TRUE;
}

// Only asks the editor to finish; m_editing stays set until AfterEdit is called.
void CGridCell::EndEdit() {
    if (auto* editor = dynamic_cast<CGridInPlaceEdit*>(CWnd::FromHandle(m_editor)))
        editor->EndEdit();
}

CGridDefaultCell::CGridDefaultCell() {
    // A default cell ends the search for unset values, so it needs a real format: with the -1
    // marker GetFormat would ask for a default cell again.
    m_format = DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
    m_textColor = CLR_DEFAULT;
    m_backColor = CLR_DEFAULT;
    LOGFONT system;
    GetObject(GetStockObject(SYSTEM_FONT), sizeof system, &system);
    CGridDefaultCell::SetFont(&system);
}

// Null is ignored because a default cell must always have a font to give. Margin, width and height
// are worked out anew here, so sizes set earlier are lost.
void CGridDefaultCell::SetFont(const LOGFONT* font) {
    if (font == nullptr)
        return;
    m_fontObject.DeleteObject();
    m_fontObject.CreateFontIndirect(font);
    CGridCell::SetFont(font);
    CDC screen;
    if (!screen.CreateCompatibleDC(nullptr)) {
        // Fixed sizes for when there is no context to measure with.
        m_margin = 3;
        m_width = 40;
        m_height = 16;
        return;
    }
    screen.SelectObject(&m_fontObject);
    m_margin = static_cast<UINT>(screen.GetTextExtent(CString(u" ")).cx);
    // The default width holds twelve capital X with a space at each end; the default height is one
    // and a half times the text, 24 for text 16 high.
    const CSize size = screen.GetTextExtent(CString(u" XXXXXXXXXXXX "));
    m_width = size.cx;
    m_height = size.cy * 3 / 2;
}

BOOL CGridCellBase::OnSetCursor() {
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    return TRUE;
}
