#include "platform/ui/controls.h"
#include "platform/ui/gui_thread.h"
#include "platform/ui/qt_text.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>

using namespace platform::ui;

namespace {

QComboBox* Combo(const CWnd& window) {
    return static_cast<QComboBox*>(window.Widget());
}

} // namespace

QWidget* CComboBox::MakeWidget(QWidget* parent) {
    auto* combo = new QComboBox(parent);
    combo->setEditable((GetStyle() & CBS_DROPDOWNLIST) == CBS_DROPDOWN);
    combo->setInsertPolicy(QComboBox::NoInsert);
    // Only a choice of the user notifies; SetCurSel is silent.
    QObject::connect(combo, &QComboBox::activated, combo, [this] {
        NotifyParent(CBN_SELCHANGE);
        NotifyParent(CBN_SELENDOK);
    });
    if (combo->lineEdit() != nullptr)
        QObject::connect(combo->lineEdit(), &QLineEdit::textEdited, combo,
                         [this] { NotifyParent(CBN_EDITCHANGE); });
    return combo;
}

LRESULT CComboBox::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SETTEXT) {
        CWnd::DefWindowProc(message, wParam, lParam);
        const QString text = ToQString(reinterpret_cast<LPCTSTR>(lParam));
        RunOnGui([&] {
            if (Combo(*this)->isEditable())
                Combo(*this)->setEditText(text);
        });
        return TRUE;
    }
    return CWnd::DefWindowProc(message, wParam, lParam);
}

CString CComboBox::QueryText() const {
    CString text;
    RunOnGui([&] {
        text = FromQString(Combo(*this)->currentIndex() < 0 && !Combo(*this)->isEditable()
                               ? QString()
                               : Combo(*this)->currentText());
    });
    return text;
}

int CComboBox::GetLBText(int index, CString& text) const {
    text = ItemText(index);
    return ItemTextLength(index) < 0 ? CB_ERR : text.GetLength();
}

int CComboBox::GetLBTextLen(int index) const {
    return ItemTextLength(index);
}

BOOL CComboBox::ShowDropDown(BOOL show) {
    RunOnGui([&] {
        if (show)
            Combo(*this)->showPopup();
        else
            Combo(*this)->hidePopup();
    });
    return TRUE;
}

int CComboBox::SetDroppedWidth(UINT width) {
    RunOnGui([&] { Combo(*this)->view()->setMinimumWidth(static_cast<int>(width)); });
    return static_cast<int>(width);
}

QAbstractItemModel* CComboBox::Items() const {
    return Combo(*this)->model();
}

int CComboBox::WidgetCurrent() const {
    return Combo(*this)->currentIndex();
}

void CComboBox::WidgetSetCurrent(int index) {
    Combo(*this)->setCurrentIndex(index);
}
