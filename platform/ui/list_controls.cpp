// The list part of combo boxes and list boxes.
#include "platform/ui/controls.h"
#include "platform/ui/gui_thread.h"
#include "platform/ui/qt_text.h"

#include <QAbstractItemModel>
#include <QSignalBlocker>
#include <QVariant>
#include <QWidget>

using namespace platform::ui;

namespace {

// Sorted lists order their items without regard to letter case.
int CompareNoCase(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive);
}

// The row is made empty and then given its text, so the index must lie between 0 and the row
// count.
void Insert(QAbstractItemModel& items, int index, const QString& text) {
    items.insertRow(index);
    items.setData(items.index(index, 0), text, Qt::DisplayRole);
}

} // namespace

// Reads the model directly, as Text does, so callers must already be inside RunOnGui.
int CListControlBase::Count() const {
    return Items()->rowCount();
}

QString CListControlBase::Text(int index) const {
    return Items()->index(index, 0).data(Qt::DisplayRole).toString();
}

// Runs a change on the model, with the widget's signals blocked if the control asks for that. A
// null blocker blocks nothing. The model's own signals still go out, so the view follows the
// change.
template <class Change> void CListControlBase::ChangeItems(Change change) {
    const QSignalBlocker quiet(QuietWhileChanging() ? Widget() : nullptr);
    change(*Items());
}

int CListControlBase::AddString(LPCTSTR text) {
    const QString item = ToQString(text);
    int index = 0;
    RunOnGui([&] {
        index = Count();
        if (Sorted()) {
            index = 0;
            // Passing equal items puts a new one after them: adding "pear" to "Apple", "Pear"
            // gives index 2. Search and insertion share one GUI call, so the index still holds
            // when it is used.
            while (index < Count() && CompareNoCase(Text(index), item) <= 0)
                ++index;
        }
        ChangeItems([&](QAbstractItemModel& items) { Insert(items, index, item); });
    });
    return index;
}

int CListControlBase::InsertString(int index, LPCTSTR text) {
    const QString item = ToQString(text);
    int at = -1;
    RunOnGui([&] {
        const int count = Count();
        // An index past the end inserts nothing and answers -1; a negative one appends. The sort
        // order is not consulted here.
        if (index > count)
            return;
        at = index < 0 ? count : index;
        ChangeItems([&](QAbstractItemModel& items) { Insert(items, at, item); });
    });
    return at;
}

int CListControlBase::DeleteString(UINT index) {
    int left = -1;
    RunOnGui([&] {
        if (static_cast<int>(index) >= Count())
            return;
        ChangeItems([&](QAbstractItemModel& items) { items.removeRow(static_cast<int>(index)); });
        // The answer is the number of items left: deleting one of three gives 2.
        left = Count();
    });
    return left;
}

void CListControlBase::ResetContent() {
    RunOnGui([&] { ChangeItems([](QAbstractItemModel& items) { items.removeRows(0, items.rowCount()); }); });
}

int CListControlBase::GetCount() const {
    int count = 0;
    RunOnGui([&] { count = Count(); });
    return count;
}

int CListControlBase::GetCurSel() const {
    int index = -1;
    RunOnGui([&] { index = WidgetCurrent(); });
    return index;
}

int CListControlBase::SetCurSel(int index) {
    int result = -1;
    RunOnGui([&] {
        // An index outside the list clears the selection and answers -1, so -1 is also the way to
        // deselect on purpose.
        if (index >= Count() || index < 0) {
            WidgetSetCurrent(-1);
            return;
        }
        WidgetSetCurrent(index);
        result = index;
    });
    return result;
}

int CListControlBase::Find(int startAfter, LPCTSTR text, bool exact) const {
    const QString wanted = ToQString(text);
    int found = -1;
    RunOnGui([&] {
        const int count = Count();
        for (int step = 1; step <= count; ++step) {
            // The search wraps round and tries the starting item last: with 4 items and startAfter
            // 2 it visits 3, 0, 1, 2, and with -1 it starts at 0. An empty list never reaches the
            // division by count.
            const int index = (startAfter + step + count) % count;
            const QString item = Text(index);
            if (exact ? CompareNoCase(item, wanted) == 0 : item.startsWith(wanted, Qt::CaseInsensitive)) {
                found = index;
                return;
            }
        }
    });
    return found;
}

int CListControlBase::FindString(int startAfter, LPCTSTR text) const {
    return Find(startAfter, text, false);
}

int CListControlBase::FindStringExact(int startAfter, LPCTSTR text) const {
    return Find(startAfter, text, true);
}

int CListControlBase::SelectString(int startAfter, LPCTSTR text) {
    const int index = FindString(startAfter, text);
    // A failed search returns before SetCurSel, which would clear the present selection if given
    // -1.
    return index < 0 ? -1 : SetCurSel(index);
}

int CListControlBase::SetItemData(int index, DWORD_PTR data) {
    int result = -1;
    RunOnGui([&] {
        if (index < 0 || index >= Count())
            return;
        // The value sits beside the text under UserRole, where the owner-drawn list box reads it
        // as itemData.
        Items()->setData(Items()->index(index, 0), QVariant::fromValue<quintptr>(data), Qt::UserRole);
        result = 0;
    });
    return result;
}

DWORD_PTR CListControlBase::GetItemData(int index) const {
    // -1 means no such item; an item whose data was never set answers 0. A stored -1 cannot be
    // told from a missing item.
    DWORD_PTR data = static_cast<DWORD_PTR>(-1);
    RunOnGui([&] {
        if (index >= 0 && index < Count())
            data = Items()->index(index, 0).data(Qt::UserRole).value<quintptr>();
    });
    return data;
}

// A missing item and an empty one both give an empty text; ItemTextLength tells them apart with -1
// and 0.
CString CListControlBase::ItemText(int index) const {
    CString text;
    RunOnGui([&] {
        if (index >= 0 && index < Count())
            text = FromQString(Text(index));
    });
    return text;
}

int CListControlBase::ItemTextLength(int index) const {
    int length = -1;
    RunOnGui([&] {
        // Counts UTF-16 units, so a character outside the basic plane counts as two.
        if (index >= 0 && index < Count())
            length = static_cast<int>(Text(index).size());
    });
    return length;
}
