// Finding, storing, replacing and creating the cells of positions, the
// per-cell accessors, the item record, the image list and the cells of
// virtual mode.
#include "grid/grid_ctrl.h"

#include "grid/grid_cells_special.h"
#include "platform/os/win_error.h"
#include "platform/ui/draw/bitmap_files.h"

#include <algorithm>
#include <cstring>

namespace {

// The system's text of an error number, as a message box shows it.
CString ErrorText(DWORD error) {
    switch (error) {
    case platform::ERROR_FILE_NOT_FOUND:
        return u"The system cannot find the file specified.";
    case platform::ERROR_PATH_NOT_FOUND:
        return u"The system cannot find the path specified.";
    case platform::ERROR_ACCESS_DENIED:
        return u"Access is denied.";
    case platform::ERROR_INVALID_DATA:
        return u"The data is invalid.";
    case platform::ERROR_NOT_ENOUGH_MEMORY:
        return u"Not enough storage is available to process this command.";
    default: {
        // Any number without a case above is appended to the general wording, so 1450 reads "The
        // parameter is incorrect. (1450)". ERROR_INVALID_PARAMETER itself gets the bare sentence.
        CString text;
        text.Format(u"The parameter is incorrect. (%u)", error);
        return error == platform::ERROR_INVALID_PARAMETER ? CString(u"The parameter is incorrect.") : text;
    }
    }
}

} // namespace

// One cell serves all virtual positions. It is made on the first call and overwritten by each
// VirtualCell call, so a pointer that CellAt returns in virtual mode holds good only until the
// next lookup and must not be deleted.
CGridCell& SharedVirtualCell() {
    static auto* cell = new CGridCell;
    return *cell;
}

// Builds a cell of virtual mode in three steps: the item record is filled from the default cell of
// the area, RequestItemInfo lets the parent change it, and the result is copied into the shared
// cell. Whatever the parent leaves alone keeps its default.
CGridCellBase* CGridCtrl::VirtualCell(int row, int col) const {
    static auto* info = new GridDisplayInfo;
    const BOOL fixedRow = row < m_fixedRows;
    const BOOL fixedCol = col < m_fixedCols;
    const CGridDefaultCell* fallback = DefaultCellFor(fixedRow, fixedCol);
    GridItemInfo& item = info->item;
    // Clears what the previous position left in the static record, above all its text, which none
    // of the defaults below replaces.
    item = GridItemInfo();
    item.row = row;
    item.col = col;
    item.mask = GVIF_ALL;
    item.format = fallback->GetFormat();
    item.image = fallback->GetImage();
    item.backColor = fallback->GetBackColor();
    item.textColor = fallback->GetTextColor();
    item.data = fallback->GetData();
    item.font = *fallback->GetFont();
    item.margin = fallback->GetMargin();
    item.state = 0;
    // The state is rebuilt on each lookup from the selection set, the fixed counts and the focus
    // cell. With one fixed row and one fixed column, cell (0, 0) gets GRID_CELL_FIXED with both
    // the row and the column flag.
    if (m_selected.count(SelectionKey(row, col)) != 0)
        item.state |= GRID_CELL_SELECTED;
    if (fixedRow)
        item.state |= GRID_CELL_FIXED | GRID_CELL_FIXED_ROW;
    if (fixedCol)
        item.state |= GRID_CELL_FIXED | GRID_CELL_FIXED_COL;
    if (m_focusCell == CGridCellPos(row, col))
        item.state |= GRID_CELL_FOCUSED;
    const_cast<CGridCtrl*>(this)->RequestItemInfo(*info);
    CGridCell& cell = SharedVirtualCell();
    // The answer is the parent's: its text is bounded and its font checked.
    constexpr int kMaxText = 4096;
    cell.SetState(item.state);
    cell.SetFormat(item.format);
    cell.SetImage(item.image);
    cell.SetBackColor(item.backColor);
    cell.SetTextColor(item.textColor);
    cell.SetData(item.data);
    // Ends the face name inside its array before the font is compared and handed on.
    item.font.lfFaceName[31] = 0;
    const bool sameFont = std::memcmp(&item.font, fallback->GetFont(), sizeof(LOGFONT)) == 0;
    cell.SetFont(sameFont ? nullptr : &item.font);
    cell.SetMargin(item.margin);
    // A text of 5000 characters is cut to its first 4096; one of exactly 4096 passes whole.
    cell.SetText(item.text.GetLength() > kMaxText ? item.text.Left(kMaxText) : item.text);
    cell.SetGrid(const_cast<CGridCtrl*>(this));
    return &cell;
}

// The lookup behind the accessors below. Null means a position outside the grid, one that the row
// storage does not reach, or a slot without a cell, so callers must test the result.
CGridCellBase* CGridCtrl::CellAt(int row, int col) const {
    if (!IsValid(row, col))
        return nullptr;
    if (m_virtualMode)
        return VirtualCell(row, col);
    if (row >= static_cast<int>(m_rows.size()))
        return nullptr;
    const Row& line = *m_rows[static_cast<std::size_t>(row)];
    return col < static_cast<int>(line.size()) ? line[static_cast<std::size_t>(col)] : nullptr;
}

// Stores the pointer and nothing more: a cell already in the slot is neither deleted nor returned,
// so the caller has to fetch it first, as SetCellClass does. On FALSE the new cell still belongs
// to the caller. A null cell empties the slot.
BOOL CGridCtrl::PutCellAt(int row, int col, CGridCellBase* cell) {
    if (m_virtualMode || !IsValid(row, col) || row >= static_cast<int>(m_rows.size()))
        return FALSE;
    Row& line = *m_rows[static_cast<std::size_t>(row)];
    if (col >= static_cast<int>(line.size()))
        return FALSE;
    if (cell != nullptr)
        cell->SetPosition(row, col);
    line[static_cast<std::size_t>(col)] = cell;
    return TRUE;
}

// Swaps the cell for one of another class and carries the contents over with CopyFrom. Virtual
// mode is refused first, because CellAt would return the shared cell and the delete at the end
// would destroy it.
BOOL CGridCtrl::SetCellClass(int row, int col, const CRuntimeClass* cellClass) {
    if (m_virtualMode || !IsValid(row, col) || cellClass == nullptr ||
        !cellClass->IsDerivedFrom(RUNTIME_CLASS(CGridCellBase)))
        return FALSE;
    auto* created = static_cast<CGridCellBase*>(cellClass->CreateObject());
    if (created == nullptr)
        return FALSE;
    // The old cell is fetched before PutCellAt overwrites the slot and deleted only once the new
    // one is in place, so a failure leaves the stored cell untouched.
    CGridCellBase* old = CellAt(row, col);
    if (old != nullptr)
        created->CopyFrom(*old);
    if (!PutCellAt(row, col, created)) {
        delete created;
        return FALSE;
    }
    delete old;
    return TRUE;
}

// Affects cells that CreateCell makes later; those already stored keep their class. The class
// check is what permits the cast to CGridCellBase there.
BOOL CGridCtrl::SetDefaultCellType(const CRuntimeClass* cellClass) {
    if (cellClass == nullptr || !cellClass->IsDerivedFrom(RUNTIME_CLASS(CGridCellBase)))
        return FALSE;
    m_cellClass = cellClass;
    return TRUE;
}

// Makes a cell without storing it: the caller owns the result and has to put it into its slot.
// Null comes back when no suitable class is set or the object cannot be created.
CGridCellBase* CGridCtrl::CreateCell(int row, int col) {
    if (m_cellClass == nullptr || !m_cellClass->IsDerivedFrom(RUNTIME_CLASS(CGridCellBase)))
        return nullptr;
    auto* cell = static_cast<CGridCellBase*>(m_cellClass->CreateObject());
    if (cell == nullptr)
        return nullptr;
    cell->SetGrid(this);
    cell->SetPosition(row, col);
    DWORD state = cell->GetState();
    if (col < m_fixedCols)
        state |= GRID_CELL_FIXED | GRID_CELL_FIXED_COL;
    if (row < m_fixedRows)
        state |= GRID_CELL_FIXED | GRID_CELL_FIXED_ROW;
    cell->SetState(state);
    // Read after the grid, the position and the fixed flags are set, so the cell is already placed
    // when it is asked for its default cell.
    cell->SetFormat(cell->GetDefaultCell()->GetFormat());
    return cell;
}

// Checks the bounds of the row storage itself rather than IsValid. An empty slot is skipped, so a
// second call for the same place has no effect.
void CGridCtrl::DestroyCell(int row, int col) {
    if (m_virtualMode || row < 0 || row >= static_cast<int>(m_rows.size()))
        return;
    Row& line = *m_rows[static_cast<std::size_t>(row)];
    if (col < 0 || col >= static_cast<int>(line.size()) || line[static_cast<std::size_t>(col)] == nullptr)
        return;
    CGridCellBase* cell = line[static_cast<std::size_t>(col)];
    // The selection set is keyed by position, not by cell; without this the key would outlive the
    // cell and still name the position as selected.
    if (cell->IsSelected())
        m_selected.erase(SelectionKey(row, col));
    cell->SetState(0);
    delete cell;
    line[static_cast<std::size_t>(col)] = nullptr;
}

// A check cell answers with its tick as a number, such as "1" after a click has ticked it, instead
// of its caption. A missing cell gives an empty text.
CString CGridCtrl::GetCellText(int row, int col) const {
    const CGridCellBase* cell = CellAt(row, col);
    if (cell == nullptr)
        return CString();
    if (const auto* check = dynamic_cast<const CGridCellCheck*>(cell)) {
        CString text;
        text.Format(u"%d", check->GetCheck());
        return text;
    }
    return cell->GetText();
}

BOOL CGridCtrl::SetCellText(int row, int col, LPCTSTR text) {
    if (m_virtualMode)
        return FALSE;
    CGridCellBase* cell = CellAt(row, col);
    if (cell == nullptr)
        return FALSE;
    // For a check cell the text is read as a number: "1" or "-1" sets the tick, while "0", an
    // empty text or one without a leading number, such as "yes", clears it.
    if (auto* check = dynamic_cast<CGridCellCheck*>(cell))
        check->SetCheck(CString(text).ToUtf8().empty() ? FALSE
                                                       : std::atol(CString(text).ToUtf8().c_str()) != 0);
    else
        cell->SetText(text);
    MarkModified(TRUE, row, col);
    return TRUE;
}

// Virtual mode is treated like a missing cell, here and in the setters below: a value written to
// the shared cell would be lost at the next lookup.
BOOL CGridCtrl::SetCellData(int row, int col, LPARAM data) {
    CGridCellBase* cell = m_virtualMode ? nullptr : CellAt(row, col);
    if (cell == nullptr)
        return FALSE;
    MarkModified(TRUE, row, col);
    cell->SetData(data);
    return TRUE;
}

BOOL CGridCtrl::SetCellImage(int row, int col, int image) {
    CGridCellBase* cell = m_virtualMode ? nullptr : CellAt(row, col);
    if (cell == nullptr)
        return FALSE;
    MarkModified(TRUE, row, col);
    cell->SetImage(image);
    return TRUE;
}

DWORD CGridCtrl::GetCellState(int row, int col) const {
    const CGridCellBase* cell = CellAt(row, col);
    return cell == nullptr ? 0 : cell->GetState();
}

BOOL CGridCtrl::SetCellFormat(int row, int col, DWORD format) {
    CGridCellBase* cell = m_virtualMode ? nullptr : CellAt(row, col);
    if (cell == nullptr)
        return FALSE;
    cell->SetFormat(format);
    return TRUE;
}

DWORD CGridCtrl::GetCellFormat(int row, int col) const {
    const CGridCellBase* cell = CellAt(row, col);
    return cell == nullptr ? 0 : cell->GetFormat();
}

// FALSE also means that the cell already had this colour, so it is not by itself a sign of a
// missing cell.
BOOL CGridCtrl::SetCellBackColor(int row, int col, COLORREF colour) {
    CGridCellBase* cell = m_virtualMode ? nullptr : CellAt(row, col);
    if (cell == nullptr || cell->GetBackColor() == colour)
        return FALSE;
    cell->SetBackColor(colour);
    return TRUE;
}

BOOL CGridCtrl::SetCellTextColor(int row, int col, COLORREF colour) {
    CGridCellBase* cell = m_virtualMode ? nullptr : CellAt(row, col);
    if (cell == nullptr)
        return FALSE;
    cell->SetTextColor(colour);
    return TRUE;
}

// Writes just the fields named in the mask; the rest of the record is ignored. The modified mark
// is set before the mask is looked at, so even an empty mask sets it.
BOOL CGridCtrl::SetItem(const GridItemInfo* item) {
    if (item == nullptr || m_virtualMode)
        return FALSE;
    CGridCellBase* cell = CellAt(item->row, item->col);
    if (cell == nullptr)
        return FALSE;
    MarkModified(TRUE, item->row, item->col);
    if (item->mask & GVIF_TEXT)
        cell->SetText(item->text);
    if (item->mask & GVIF_PARAM)
        cell->SetData(item->data);
    if (item->mask & GVIF_IMAGE)
        cell->SetImage(item->image);
    if (item->mask & GVIF_STATE)
        ChangeCellState(item->row, item->col, item->state);
    if (item->mask & GVIF_FORMAT)
        cell->SetFormat(item->format);
    if (item->mask & GVIF_BKCLR)
        cell->SetBackColor(item->backColor);
    if (item->mask & GVIF_FGCLR)
        cell->SetTextColor(item->textColor);
    if (item->mask & GVIF_FONT)
        cell->SetFont(&item->font);
    if (item->mask & GVIF_MARGIN)
        cell->SetMargin(item->margin);
    return TRUE;
}

// The row, column and mask are the caller's input, and fields outside the mask stay as they were.
// Unlike SetItem, this also works in virtual mode.
BOOL CGridCtrl::GetItem(GridItemInfo* item) const {
    if (item == nullptr)
        return FALSE;
    const CGridCellBase* cell = CellAt(item->row, item->col);
    if (cell == nullptr)
        return FALSE;
    // In virtual mode this looks the cell up again and refills the same shared object, so `cell`
    // stays usable and the parent is asked a second time.
    if (item->mask & GVIF_TEXT)
        item->text = GetCellText(item->row, item->col);
    if (item->mask & GVIF_PARAM)
        item->data = cell->GetData();
    if (item->mask & GVIF_IMAGE)
        item->image = cell->GetImage();
    if (item->mask & GVIF_STATE)
        item->state = cell->GetState();
    if (item->mask & GVIF_FORMAT)
        item->format = cell->GetFormat();
    if (item->mask & GVIF_BKCLR)
        item->backColor = cell->GetBackColor();
    if (item->mask & GVIF_FGCLR)
        item->textColor = cell->GetTextColor();
    if ((item->mask & GVIF_FONT) && cell->GetFont() != nullptr)
        item->font = *cell->GetFont();
    if (item->mask & GVIF_MARGIN)
        item->margin = cell->GetMargin();
    return TRUE;
}

// Takes the height before the width, the reverse of the order that CImageList::Create expects. A
// failure shows a message box and leaves the current image list in place.
BOOL CGridCtrl::LoadImageList(LPCTSTR devicePath, int height, int width) {
    CBitmap bitmap;
    bitmap.Attach(SHLoadDIBitmap(devicePath));
    BITMAP info;
    if (bitmap.GetSafeHandle() == nullptr || bitmap.GetBitmap(&info) == 0 || width <= 0 || height <= 0) {
        // A failed load with valid sizes keeps the error the loader left; a bad size or an
        // unreadable bitmap is reported as an invalid parameter.
        if (bitmap.GetSafeHandle() != nullptr || width <= 0 || height <= 0)
            platform::SetLastError(platform::ERROR_INVALID_PARAMETER);
        MessageBox(ErrorText(platform::GetLastError()), nullptr, 0);
        return FALSE;
    }
    auto list = std::make_unique<CImageList>();
    // The width was checked above, so the division is defined: a strip 64 pixels wide with images
    // of 16 gives an initial size of 4. White becomes the transparent colour.
    if (!list->Create(width, height, ILC_COLOR24 | ILC_MASK, info.bmWidth / width, 5) ||
        list->Add(&bitmap, RGB(255, 255, 255)) < 0) {
        MessageBox(ErrorText(platform::ERROR_INVALID_PARAMETER), nullptr, 0);
        return FALSE;
    }
    m_imageList = std::move(list);
    return TRUE;
}
