#include "platform/ui/controls.h"
#include "platform/ui/gui_thread.h"
#include "platform/ui/input_bridge.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/window_internal.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

using namespace platform::ui;

namespace {

bool IsAuto(DWORD type) {
    return type == BS_AUTOCHECKBOX || type == BS_AUTORADIOBUTTON;
}

} // namespace

QWidget* CButton::MakeWidget(QWidget* parent) {
    const DWORD type = GetStyle() & BS_TYPEMASK;
    QAbstractButton* button = nullptr;
    switch (type) {
    case BS_GROUPBOX:
        return new QGroupBox(parent);
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
        button = new QCheckBox(parent);
        break;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
        button = new QRadioButton(parent);
        // Groups follow WS_GROUP here, not Qt's parent-wide exclusivity.
        button->setAutoExclusive(false);
        break;
    default: {
        auto* push = new QPushButton(parent);
        push->setDefault(type == BS_DEFPUSHBUTTON);
        push->setAutoDefault(false);
        button = push;
        break;
    }
    }
    QObject::connect(button, &QAbstractButton::clicked, button, [this] { OnUserClick(); });
    return button;
}

int CButton::CtlColorKind() const {
    // Check boxes, radio buttons and group boxes colour like labels.
    const DWORD type = GetStyle() & BS_TYPEMASK;
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_OWNERDRAW ? CTLCOLOR_BTN
                                                                                     : CTLCOLOR_STATIC;
}

void CButton::OnUserClick() {
    const DWORD type = GetStyle() & BS_TYPEMASK;
    auto* button = static_cast<QAbstractButton*>(Widget());
    if (button->isCheckable() && !IsAuto(type)) {
        // Only the program checks a plain check box or radio button.
        button->setChecked(!button->isChecked());
    } else if (type == BS_AUTORADIOBUTTON) {
        button->setChecked(true);
        for (CButton* other : RadioGroup())
            static_cast<QAbstractButton*>(other->Widget())->setChecked(false);
    }
    NotifyParent(BN_CLICKED);
}

std::vector<CButton*> CButton::RadioGroup() {
    std::vector<CButton*> group;
    CWnd* parent = GetParent();
    if (parent == nullptr)
        return group;
    bool inGroup = false;
    for (CWnd* sibling : detail::ChildrenOf(parent)) {
        const DWORD style = sibling->GetStyle();
        if (sibling == this) {
            inGroup = true;
            continue;
        }
        if ((style & WS_GROUP) != 0) {
            if (inGroup)
                break;
            group.clear();
        }
        auto* button = dynamic_cast<CButton*>(sibling);
        if (button != nullptr && (style & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
            group.push_back(button);
    }
    return group;
}

LRESULT CButton::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    auto* widget = Widget();
    switch (message) {
    case WM_SETTEXT: {
        CWnd::DefWindowProc(message, wParam, lParam);
        const QString text =
            ToQString(reinterpret_cast<LPCTSTR>(lParam)).replace(QLatin1Char('&'), QString());
        RunOnGui([&] {
            if (auto* group = qobject_cast<QGroupBox*>(widget))
                group->setTitle(text);
            else
                static_cast<QAbstractButton*>(widget)->setText(text);
        });
        return TRUE;
    }
    case BM_GETCHECK: {
        UINT check = BST_UNCHECKED;
        RunOnGui([&] {
            if (auto* button = qobject_cast<QAbstractButton*>(widget))
                check = button->isChecked() ? BST_CHECKED : BST_UNCHECKED;
        });
        return check;
    }
    case BM_SETCHECK:
        RunOnGui([&] {
            if (auto* button = qobject_cast<QAbstractButton*>(widget))
                button->setChecked(wParam == BST_CHECKED);
        });
        return 0;
    case BM_CLICK:
        RunOnGui([&] {
            if (auto* button = qobject_cast<QAbstractButton*>(widget))
                button->click();
        });
        return 0;
    default:
        return CWnd::DefWindowProc(message, wParam, lParam);
    }
}

int CButton::GetCheck() const {
    return static_cast<int>(const_cast<CButton*>(this)->SendMessage(BM_GETCHECK, 0, 0));
}

void CButton::SetCheck(int check) {
    SendMessage(BM_SETCHECK, static_cast<WPARAM>(check), 0);
}
