// The list part of combo boxes and list boxes.
#include "platform/ui/controls.h"
#include "platform/ui/gui_thread.h"
#include "platform/ui/qt_text.h"

#include <QVariant>

using namespace platform::ui;

namespace {

// Sorted lists order their items without regard to letter case.
int CompareNoCase(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive);
}

} // namespace

int CListControlBase::AddString(LPCTSTR text) {
    const QString item = ToQString(text);
    int index = 0;
    RunOnGui([&] {
        index = WidgetCount();
        if (Sorted()) {
            index = 0;
            while (index < WidgetCount() && CompareNoCase(WidgetText(index), item) <= 0)
                ++index;
        }
        WidgetInsert(index, item);
    });
    return index;
}

int CListControlBase::InsertString(int index, LPCTSTR text) {
    const QString item = ToQString(text);
    int at = -1;
    RunOnGui([&] {
        const int count = WidgetCount();
        if (index > count)
            return;
        at = index < 0 ? count : index;
        WidgetInsert(at, item);
    });
    return at;
}

int CListControlBase::DeleteString(UINT index) {
    int left = -1;
    RunOnGui([&] {
        if (static_cast<int>(index) >= WidgetCount())
            return;
        WidgetRemove(static_cast<int>(index));
        left = WidgetCount();
    });
    return left;
}

void CListControlBase::ResetContent() {
    RunOnGui([&] { WidgetClear(); });
}

int CListControlBase::GetCount() const {
    int count = 0;
    RunOnGui([&] { count = WidgetCount(); });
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
        if (index >= WidgetCount() || index < 0) {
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
        const int count = WidgetCount();
        for (int step = 1; step <= count; ++step) {
            const int index = (startAfter + step + count) % count;
            const QString item = WidgetText(index);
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
    return index < 0 ? -1 : SetCurSel(index);
}

int CListControlBase::SetItemData(int index, DWORD_PTR data) {
    int result = -1;
    RunOnGui([&] {
        if (index < 0 || index >= WidgetCount())
            return;
        WidgetSetData(index, QVariant::fromValue<quintptr>(data));
        result = 0;
    });
    return result;
}

DWORD_PTR CListControlBase::GetItemData(int index) const {
    DWORD_PTR data = static_cast<DWORD_PTR>(-1);
    RunOnGui([&] {
        if (index >= 0 && index < WidgetCount())
            data = WidgetData(index).value<quintptr>();
    });
    return data;
}

CString CListControlBase::ItemText(int index) const {
    CString text;
    RunOnGui([&] {
        if (index >= 0 && index < WidgetCount())
            text = FromQString(WidgetText(index));
    });
    return text;
}

int CListControlBase::ItemTextLength(int index) const {
    int length = -1;
    RunOnGui([&] {
        if (index >= 0 && index < WidgetCount())
            length = static_cast<int>(WidgetText(index).size());
    });
    return length;
}
