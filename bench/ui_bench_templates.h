#pragma once

// Dialog templates of the window layer's benches: rows of a label, an edit,
// a check box and a push button, in dialog units; the ids from 1000, four a row.
#include "platform/ui/dialog_template.h"
#include "platform/ui/styles.h"

#include <vector>

inline std::vector<DialogControlTemplate> RowsOfControls(int rows) {
    std::vector<DialogControlTemplate> controls;
    for (int row = 0; row < rows; ++row) {
        const short y = static_cast<short>(4 + row * 16);
        const int id = 1000 + row * 4;
        controls.push_back({"STATIC", -1, "Label", 4, y, 40, 10, WS_CHILD | WS_VISIBLE, 0});
        controls.push_back(
            {"EDIT", id, "", 48, y, 50, 14, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP, 0});
        controls.push_back(
            {"BUTTON", id + 1, "Check", 102, y, 40, 10, WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 0});
        controls.push_back(
            {"BUTTON", id + 2, "Go", 146, y, 30, 14, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 0});
    }
    return controls;
}
