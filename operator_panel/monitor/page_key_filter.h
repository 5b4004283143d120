#pragma once

// Enter and Escape never end a page: the monitor, its pages and the
// configuration pages swallow their key-downs; modal dialogs keep the base
// dialog's handling.
#include "platform/ui/dialog.h"

// TRUE for a key-down of Enter or Escape.
BOOL IsPageEndingKey(const MSG* msg);

// A page dialog with that filter.
class CKeyFilteredPage : public CDialog {
public:
    using CDialog::CDialog;
    BOOL PreTranslateMessage(MSG* msg) override {
        return IsPageEndingKey(msg) ? TRUE : CDialog::PreTranslateMessage(msg);
    }
};
