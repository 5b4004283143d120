#pragma once

// Dialog templates: compiled from the dialogs*.txt files of a module (see
// cmake/dialog_template.cmake) into a table the window layer looks up by id.
// Rectangles are in dialog units of the template's font.
#include "platform/os/wintypes.h"

#include <cstddef>

struct DialogControlTemplate {
    const char* className; // "EDIT", "BUTTON", ...
    int id;
    const char* text; // UTF-8
    short x, y, cx, cy;
    DWORD style;
    DWORD exStyle;
};

struct DialogTemplate {
    UINT id;
    const char* caption; // UTF-8
    short x, y, cx, cy;
    DWORD style;
    DWORD exStyle;
    WORD fontSize; // points; 0 for the layer's default font
    const char* fontFace;
    const DialogControlTemplate* controls;
    std::size_t controlCount;
};

// The exported symbol of a module's table: returns the templates sorted by
// id and stores their number in *count.
#define QXCTOC_DIALOG_TABLE_SYMBOL "QxctocDialogTable"
extern "C" {
using DialogTableFunction = const DialogTemplate* (*)(std::size_t* count);
}

namespace platform::ui {

// Makes a table's templates findable; a later table's id hides an earlier one.
void AddDialogTemplates(DialogTableFunction table);
// Forgets every table (tests).
void ClearDialogTemplates();
// The template of that id, or null.
const DialogTemplate* FindDialogTemplate(UINT id);

} // namespace platform::ui
