#pragma once

// The list widgets of the layer's list controls: a tap beside every item
// leaves the selection as it is.
#include <QListWidget>

namespace platform::ui::detail {

class KeptSelectionList : public QListWidget {
public:
    using QListWidget::QListWidget;

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override {
        if (!index.isValid())
            return QItemSelectionModel::NoUpdate;
        return QListWidget::selectionCommand(index, event);
    }
};

} // namespace platform::ui::detail
