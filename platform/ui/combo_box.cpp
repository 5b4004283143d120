/*
 * Drives a QComboBox whose window height covers the closed box and its dropped list together.
 * ShownHeight splits that height: the box keeps ClosedHeight, and FitList turns the rest into a
 * number of visible rows, worked out again when the font or the item height changes. Choices and
 * typing by the user go to the parent as notifications, while text set by the program does not.
 * Items, WidgetCurrent and WidgetSetCurrent touch the widget without RunOnGui, so they have to be
 * called on the GUI thread.
 */
#include "platform/ui/controls.h"
#include "platform/ui/gui_thread.h"
#include "platform/ui/qt_text.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPointer>
#include <QProxyStyle>

using namespace platform::ui;

namespace {

// The closed box's edges and padding around its line of text.
constexpr int kClosedEdges = 8;
// The entries a list shows that its height gives no room of its own.
constexpr int kDefaultListRows = 10;

// The cast is unchecked: it holds only once the widget from MakeWidget is in place.
QComboBox* Combo(const CWnd& window) {
    return static_cast<QComboBox*>(window.Widget());
}

// The application's style, but with a list dropped below the box as tall as
// it is given room for, not a menu of every entry over the box.
class DroppedListStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* answer) const override {
        return hint == SH_ComboBox_Popup ? 0 : QProxyStyle::styleHint(hint, option, widget, answer);
    }
};

// One style serves all the boxes, as setStyle takes no ownership. The application owns it, and the
// QPointer turns null when it is deleted, so a later call makes a new one.
QStyle* ListStyle() {
    static QPointer<DroppedListStyle> style;
    if (style == nullptr) {
        style = new DroppedListStyle;
        style->setParent(QCoreApplication::instance());
    }
    return style;
}

} // namespace

// A height set by SetItemHeight wins; otherwise a font 16 pixels high gives 16 + 8 = 24.
int CComboBox::ClosedHeight() const {
    return m_closedHeight > 0 ? m_closedHeight : QFontMetrics(Widget()->font()).height() + kClosedEdges;
}

void CComboBox::FitList() {
    const int closed = ClosedHeight();
    // An empty list has no first row and hints -1, so the font's height stands in.
    const int row = Combo(*this)->view()->sizeHintForRow(0) > 0 ? Combo(*this)->view()->sizeHintForRow(0)
                                                                : QFontMetrics(Widget()->font()).height();
    const int room = m_droppedHeight - closed;
    // With a dropped height of 124, a closed one of 24 and rows of 16, room is 100 and 6 rows
    // show. A dropped height of 30 leaves 6, less than a row, so the default of 10 applies.
    Combo(*this)->setMaxVisibleItems(room >= row ? room / row : kDefaultListRows);
}

int CComboBox::ShownHeight(int height) {
    m_droppedHeight = height;
    FitList();
    return ClosedHeight();
}

int CComboBox::SetItemHeight(int index, UINT height) {
    // Only index -1, the closed box itself, can be given a height; the list's entries cannot.
    if (index != -1 || m_hWnd == nullptr)
        return CB_ERR;
    RunOnGui([&] {
        m_closedHeight = static_cast<int>(height);
        // ClosedHeight is used rather than the argument, so a height of 0 brings back the one
        // taken from the font.
        Widget()->resize(Widget()->width(), ClosedHeight());
        FitList();
    });
    return 0;
}

QWidget* CComboBox::MakeWidget(QWidget* parent) {
    auto* combo = new QComboBox(parent);
    combo->setStyle(ListStyle());
    // CBS_DROPDOWNLIST includes the bit of CBS_DROPDOWN, so both bits are compared; testing one
    // would make a plain list editable too.
    combo->setEditable((GetStyle() & CBS_DROPDOWNLIST) == CBS_DROPDOWN);
    // Otherwise Enter in the edit line would add the typed text to the list.
    combo->setInsertPolicy(QComboBox::NoInsert);
    // Only a choice of the user notifies; SetCurSel is silent.
    QObject::connect(combo, &QComboBox::activated, combo, [this] {
        NotifyParent(CBN_SELCHANGE);
        NotifyParent(CBN_SELENDOK);
    });
    // Only an editable box has a line edit, so this comes after setEditable. textEdited stays
    // silent when the program sets the text.
    if (combo->lineEdit() != nullptr)
        QObject::connect(combo->lineEdit(), &QLineEdit::textEdited, combo,
                         [this] { NotifyParent(CBN_EDITCHANGE); });
    return combo;
}

LRESULT CComboBox::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SETFONT) {
        // The base class goes first, since the sizes below are measured from the widget's font.
        const LRESULT result = CWnd::DefWindowProc(message, wParam, lParam);
        // A line of the new font.
        RunOnGui([&] {
            Widget()->resize(Widget()->width(), ClosedHeight());
            FitList();
        });
        return result;
    }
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
        // An editable box may hold typed text that matches no entry, so its text counts even at
        // index -1.
        text = FromQString(Combo(*this)->currentIndex() < 0 && !Combo(*this)->isEditable()
                               ? QString()
                               : Combo(*this)->currentText());
    });
    return text;
}

int CComboBox::GetLBText(int index, CString& text) const {
    text = ItemText(index);
    // The length decides, not the text: an empty entry is valid and returns 0, as against CB_ERR
    // for a bad index.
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
    // This is a minimum, so the list may come out wider than the width returned.
    RunOnGui([&] { Combo(*this)->view()->setMinimumWidth(static_cast<int>(width)); });
    return static_cast<int>(width);
}

QAbstractItemModel* CComboBox::Items() const {
    return Combo(*this)->model();
}

int CComboBox::WidgetCurrent() const {
    return Combo(*this)->currentIndex();
}

// An index of -1 clears the choice.
void CComboBox::WidgetSetCurrent(int index) {
    Combo(*this)->setCurrentIndex(index);
}
