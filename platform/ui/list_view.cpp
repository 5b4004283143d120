/*
 * Runs the icon list on a QListWidget and mirrors the selected index in m_selected, which state
 * queries and notifications read. A tap or SetItemState changes the widget, whose selection signal
 * updates m_selected and then tells the parent. InsertItem and DeleteAllItems block that signal
 * and correct m_selected themselves. Icons are made from the image list at insertion, so
 * SetImageList has to come before InsertItem.
 */
#include "platform/ui/list_view.h"

#include "platform/ui/gui_thread.h"
#include "platform/ui/list_widget_internal.h"
#include "platform/ui/qt_text.h"

#include <QIcon>
#include <QImage>
#include <QListWidget>
#include <QPixmap>
#include <QSignalBlocker>

using namespace platform::ui;

namespace {

QListWidget* List(const CWnd& window) {
    return static_cast<QListWidget*>(window.Widget());
}

QIcon IconOf(const CImageList* images, int image) {
    if (images == nullptr || image < 0 || image >= images->GetImageCount())
        return QIcon();
    const CSize size = images->GetImageSize();
    QImage picture(size.cx, size.cy, QImage::Format_ARGB32);
    for (int y = 0; y < size.cy; ++y) {
        for (int x = 0; x < size.cx; ++x) {
            COLORREF colour = 0;
            const bool shown = images->GetPixel(image, x, y, colour) != FALSE;
            // qRgb gives full opacity, while 0 is a fully transparent pixel, so the places
            // GetPixel reports as not shown let the background through.
            picture.setPixel(x, y, shown ? qRgb(GetRValue(colour), GetGValue(colour), GetBValue(colour)) : 0);
        }
    }
    return QIcon(QPixmap::fromImage(picture));
}

} // namespace

QWidget* CListCtrl::MakeWidget(QWidget* parent) {
    auto* list = new detail::KeptSelectionList(parent);
    list->setViewMode(QListView::IconMode);
    list->setMovement(QListView::Static);
    list->setResizeMode(QListView::Adjust);
    list->setWordWrap(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setGridSize(QSize(96, 72));
    list->setIconSize(QSize(32, 32));
    QObject::connect(list, &QListWidget::itemSelectionChanged, list, [this, list] {
        const QList<QListWidgetItem*> selected = list->selectedItems();
        const int now = selected.isEmpty() ? -1 : list->row(selected.front());
        // A signal that leaves the index as it was tells the parent nothing.
        if (now == m_selected)
            return;
        const int before = m_selected;
        // Stored before the parent is told, so a handler that asks for the selection gets the new
        // one. Going from item 2 to 5 sends the loss for 2 first, then the gain for 5.
        m_selected = now;
        if (before >= 0)
            TellSelection(before, false);
        if (now >= 0)
            TellSelection(now, true);
    });
    return list;
}

LRESULT CListCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_LBUTTONDBLCLK) {
        NMLISTVIEW tap;
        // The selected item, not the one under the tap: a double tap beside the items still names
        // the selection, or -1 when there is none.
        tap.iItem = m_selected;
        tap.hdr.code = NM_DBLCLK;
        Notify(tap);
    }
    return CWnd::DefWindowProc(message, wParam, lParam);
}

// Fills in the sender; the caller sets the code and item fields. The structure lives on the
// caller's stack, so the parent must not keep its address after the message.
LRESULT CListCtrl::Notify(NMLISTVIEW& change) {
    CWnd* parent = GetParent();
    if (parent == nullptr)
        return 0;
    change.hdr.hwndFrom = m_hWnd;
    change.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    return parent->SendMessage(WM_NOTIFY, static_cast<WPARAM>(GetDlgCtrlID()),
                               reinterpret_cast<LPARAM>(&change));
}

void CListCtrl::TellSelection(int index, bool selected) {
    NMLISTVIEW change;
    change.hdr.code = LVN_ITEMCHANGED;
    change.iItem = index;
    change.uChanged = LVIF_STATE;
    change.uNewState = selected ? LVIS_SELECTED | LVIS_FOCUSED : 0;
    change.uOldState = selected ? 0 : LVIS_SELECTED | LVIS_FOCUSED;
    Notify(change);
}

CImageList* CListCtrl::SetImageList(CImageList* images, int kind) {
    if (kind != LVSIL_NORMAL)
        return nullptr;
    // The list is borrowed, never deleted here; the caller gets the former pointer back.
    CImageList* previous = m_images;
    m_images = images;
    return previous;
}

int CListCtrl::InsertItem(int index, LPCTSTR text, int image) {
    const QString label = ToQString(text);
    const QIcon icon = IconOf(m_images, image);
    int at = -1;
    RunOnGui([&] {
        QListWidget* list = List(*this);
        at = index < 0 || index > list->count() ? list->count() : index;
        const QSignalBlocker quiet(list);
        list->insertItem(at, new QListWidgetItem(icon, label));
        // Items from the insertion point on move down one. With item 3 selected, inserting at 1
        // makes it 4, while inserting at 5 leaves it 3. No selection (-1) stays -1, since the
        // insertion point is never negative.
        if (m_selected >= at)
            ++m_selected;
    });
    return at;
}

BOOL CListCtrl::DeleteAllItems() {
    const int before = m_selected;
    RunOnGui([&] {
        const QSignalBlocker quiet(List(*this));
        List(*this)->clear();
    });
    // Reset before the parent is told, so its handler finds an empty list with nothing selected.
    m_selected = -1;
    if (before >= 0)
        TellSelection(before, false);
    return TRUE;
}

int CListCtrl::GetItemCount() const {
    int count = 0;
    RunOnGui([&] { count = List(*this)->count(); });
    return count;
}

CString CListCtrl::GetItemText(int index, int subItem) const {
    QString text;
    RunOnGui([&] {
        if (const QListWidgetItem* item = List(*this)->item(index); item != nullptr && subItem == 0)
            text = item->text();
    });
    return FromQString(text);
}

int CListCtrl::GetNextItem(int start, int flags) const {
    const int count = GetItemCount();
    // Starts after `start`, so with item 4 selected a search from -1 finds 4 and a search from 4
    // ends with -1.
    for (int index = start + 1; index < count; ++index)
        if ((flags & LVNI_SELECTED) == 0 || index == m_selected)
            return index;
    return -1;
}

UINT CListCtrl::GetItemState(int index, UINT mask) const {
    // The check for a negative index keeps -1 from matching an m_selected of -1. Focus is reported
    // together with selection.
    return index >= 0 && index == m_selected ? (LVIS_SELECTED | LVIS_FOCUSED) & mask : 0;
}

BOOL CListCtrl::SetItemState(int index, UINT state, UINT mask) {
    // Without LVIS_SELECTED in the mask nothing changes, and the answer just says whether the item
    // exists.
    if (index < 0 || index >= GetItemCount() || (mask & LVIS_SELECTED) == 0)
        return index >= 0 && index < GetItemCount();
    const bool select = (state & LVIS_SELECTED) != 0;
    // Through the widget, which tells the parent as a tap does.
    RunOnGui([&] {
        QListWidgetItem* item = List(*this)->item(index);
        if (select) {
            List(*this)->setCurrentItem(item);
            item->setSelected(true);
        } else {
            item->setSelected(false);
        }
    });
    return TRUE;
}
