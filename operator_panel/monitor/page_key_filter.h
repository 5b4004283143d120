#pragma once

// Enter and Escape never end a page: the monitor, its pages and the
// configuration pages swallow their key-downs; modal dialogs keep the base
// dialog's handling.
#include "operator_panel/shell/grey_dialog.h"
#include "platform/ui/dialog.h"

// TRUE for a key-down of Enter or Escape.
BOOL IsPageEndingKey(const MSG* msg);

// A page dialog of the given dialog class with that filter.
template <class Dialog> class CKeyFiltered : public Dialog {
public:
    using Dialog::Dialog;
    BOOL PreTranslateMessage(MSG* msg) override {
        return IsPageEndingKey(msg) ? TRUE : Dialog::PreTranslateMessage(msg);
    }
};

using CKeyFilteredPage = CKeyFiltered<CDialog>;
// A page on the panel's light grey.
using CGreyPage = CKeyFiltered<CGreyDialog>;
