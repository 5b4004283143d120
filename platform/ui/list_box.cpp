/*
 * Builds the list box on a QListWidget and answers its text, scroll and selection calls from that
 * widget. For the owner-draw styles a delegate asks the program for item heights and drawings
 * through the window's handle. With LBS_NOTIFY, selection changes and double taps go to the
 * parent. Items, WidgetCurrent and WidgetSetCurrent touch the widget directly and rely on the
 * shared list base to call them inside RunOnGui, while GetTopIndex and SetTopIndex enter it
 * themselves.
 */
#include "platform/ui/controls.h"
#include "platform/ui/draw/system_metrics.h"
#include "platform/ui/gui_thread.h"
#include "platform/ui/list_widget_internal.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/window_internal.h"

#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyledItemDelegate>

#include <optional>

using namespace platform::ui;

namespace {

QListWidget* List(const CWnd& window) {
    return static_cast<QListWidget*>(window.Widget());
}

// The items of an owner-drawn list box: heights and drawings asked for by
// item, drawn on the list's colour into a picture of the list's view.
class OwnerDrawnItems : public QStyledItemDelegate {
public:
    OwnerDrawnItems(HWND hwnd, bool variable, QObject* parent)
        : QStyledItemDelegate(parent), m_hwnd(hwnd), m_variable(variable) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // Looked up by handle at each call: when no window answers, Qt's own size is used here and
        // paint draws nothing.
        CWnd* list = CWnd::FromHandle(m_hwnd);
        if (list == nullptr)
            return QStyledItemDelegate::sizeHint(option, index);
        // A fixed height is asked for once, a variable one for each item.
        if (!m_variable && m_fixedHeight)
            return QSize(option.rect.width(), *m_fixedHeight);
        MEASUREITEMSTRUCT item;
        item.CtlType = ODT_LISTBOX;
        // One fixed height stands for all rows, so item 0 without data is asked about; a variable
        // height needs the real row and its data.
        item.itemID = m_variable ? static_cast<UINT>(index.row()) : 0;
        item.itemWidth = static_cast<UINT>(option.rect.width());
        item.itemHeight = static_cast<UINT>(option.fontMetrics.height());
        item.itemData = m_variable ? index.data(Qt::UserRole).value<quintptr>() : 0;
        const int height = static_cast<int>(detail::MeasureOwnerItem(*list, item));
        if (!m_variable)
            m_fixedHeight = height;
        return QSize(option.rect.width(), height);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        CWnd* list = CWnd::FromHandle(m_hwnd);
        const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
        if (list == nullptr || view == nullptr)
            return;
        // At least 1 by 1, because a QImage without area is null and cannot be painted on.
        const QSize area = view->viewport()->size().expandedTo(QSize(1, 1));
        if (m_picture.size() != area)
            m_picture = QImage(area, QImage::Format_RGB32);
        const QRect place = option.rect;
        const COLORREF window = GetSysColor(COLOR_WINDOW);
        // The picture is reused from item to item, so it is cleared first; otherwise pixels of an
        // earlier drawing could show in this one.
        m_picture.fill(qRgb(GetRValue(window), GetGValue(window), GetBValue(window)));
        DRAWITEMSTRUCT item;
        item.CtlType = ODT_LISTBOX;
        item.itemID = static_cast<UINT>(index.row());
        item.itemAction = ODA_DRAWENTIRE;
        item.itemState = ((option.state & QStyle::State_Selected) != 0 ? ODS_SELECTED : 0) |
                         ((option.state & QStyle::State_HasFocus) != 0 ? ODS_FOCUS : 0) |
                         ((option.state & QStyle::State_Enabled) == 0 ? ODS_DISABLED : 0);
        // RECT's right and bottom lie one past the last pixel, while QRect::right() is the last
        // pixel itself. An item at left 0 with width 100 needs right 100, where place.right()
        // would give 99.
        item.rcItem =
            RECT{place.left(), place.top(), place.left() + place.width(), place.top() + place.height()};
        item.itemData = index.data(Qt::UserRole).value<quintptr>();
        detail::DrawOwnerItem(*list, item, m_picture);
        // The picture covers the whole view, so the item is drawn at its view coordinates and the
        // same rectangle is copied out unshifted.
        painter->drawImage(place.topLeft(), m_picture, place);
    }

private:
    HWND m_hwnd;
    bool m_variable;
    // Empty until the first fixed-height item is measured; later items then reuse the answer
    // without asking the program.
    mutable std::optional<int> m_fixedHeight;
    mutable QImage m_picture;
};

} // namespace

QWidget* CListBox::MakeWidget(QWidget* parent) {
    auto* list = new detail::KeptSelectionList(parent);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    const DWORD ownerDraw = GetStyle() & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE);
    if (ownerDraw != 0) {
        // The list is passed as parent so that it deletes the delegate; setItemDelegate takes no
        // ownership.
        list->setItemDelegate(new OwnerDrawnItems(m_hWnd, ownerDraw == LBS_OWNERDRAWVARIABLE, list));
        list->setUniformItemSizes(ownerDraw == LBS_OWNERDRAWFIXED);
    }
    if ((GetStyle() & LBS_NOTIFY) != 0) {
        QObject::connect(list, &QListWidget::itemSelectionChanged, list,
                         [this] { NotifyParent(LBN_SELCHANGE); });
    }
    return list;
}

// A double tap anywhere in the list notifies, on an entry or below the last,
// whatever is selected.
LRESULT CListBox::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_LBUTTONDBLCLK && (GetStyle() & LBS_NOTIFY) != 0)
        NotifyParent(LBN_DBLCLK);
    return CWnd::DefWindowProc(message, wParam, lParam);
}

int CListBox::GetText(int index, CString& text) const {
    text = ItemText(index);
    // The length tells a missing item (LB_ERR) from one with an empty text (0); the text comes
    // back empty for both.
    return ItemTextLength(index) < 0 ? LB_ERR : text.GetLength();
}

int CListBox::GetTextLen(int index) const {
    return ItemTextLength(index);
}

int CListBox::GetTopIndex() const {
    int index = 0;
    RunOnGui([&] {
        // The item at the view's top left corner; an empty list has none there and answers 0.
        const QListWidgetItem* item = List(*this)->itemAt(0, 0);
        index = item == nullptr ? 0 : List(*this)->row(item);
    });
    return index;
}

int CListBox::SetTopIndex(int index) {
    int result = LB_ERR;
    RunOnGui([&] {
        if (QListWidgetItem* item = List(*this)->item(index)) {
            List(*this)->scrollToItem(item, QAbstractItemView::PositionAtTop);
            result = 0;
        }
    });
    return result;
}

QAbstractItemModel* CListBox::Items() const {
    return List(*this)->model();
}

int CListBox::WidgetCurrent() const {
    // Reads the selection rather than Qt's current item, which can remain set on an item that is
    // no longer selected.
    const QList<QListWidgetItem*> selected = List(*this)->selectedItems();
    return selected.isEmpty() ? LB_ERR : List(*this)->row(selected.front());
}

void CListBox::WidgetSetCurrent(int index) {
    // Selection by program does not notify.
    const QSignalBlocker quiet(List(*this));
    // Clearing comes first so that an index without an item, such as -1, leaves nothing selected.
    List(*this)->clearSelection();
    if (QListWidgetItem* item = List(*this)->item(index)) {
        item->setSelected(true);
        List(*this)->setCurrentItem(item);
    }
}
