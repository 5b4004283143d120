#include "platform/ui/controls.h"
#include "platform/ui/gui_thread.h"
#include "platform/ui/qt_text.h"

#include <QListWidget>
#include <QSignalBlocker>

using namespace platform::ui;

namespace {

QListWidget* List(const CWnd& window) {
    return static_cast<QListWidget*>(window.Widget());
}

} // namespace

QWidget* CListBox::MakeWidget(QWidget* parent) {
    auto* list = new QListWidget(parent);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    if ((GetStyle() & LBS_NOTIFY) != 0) {
        QObject::connect(list, &QListWidget::itemSelectionChanged, list,
                         [this] { NotifyParent(LBN_SELCHANGE); });
        QObject::connect(list, &QListWidget::itemDoubleClicked, list, [this] { NotifyParent(LBN_DBLCLK); });
    }
    return list;
}

int CListBox::GetText(int index, CString& text) const {
    text = ItemText(index);
    return ItemTextLength(index) < 0 ? LB_ERR : text.GetLength();
}

int CListBox::GetTextLen(int index) const {
    return ItemTextLength(index);
}

int CListBox::GetTopIndex() const {
    int index = 0;
    RunOnGui([&] {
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
    const QList<QListWidgetItem*> selected = List(*this)->selectedItems();
    return selected.isEmpty() ? LB_ERR : List(*this)->row(selected.front());
}

void CListBox::WidgetSetCurrent(int index) {
    // Selection by program does not notify.
    const QSignalBlocker quiet(List(*this));
    List(*this)->clearSelection();
    if (QListWidgetItem* item = List(*this)->item(index)) {
        item->setSelected(true);
        List(*this)->setCurrentItem(item);
    }
}
