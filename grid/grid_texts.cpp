/*
 * Looks up strings and dialog templates by walking a table from its first entry, so the earlier of
 * two equal ids wins. GridDialog returns a pointer into the table itself, which the caller must
 * not free.
 */
#include "grid/grid_texts.h"

#include "shared_types/util/string_table_entry.h"

extern "C" const StringTableEntry* QxctocStringTable(std::size_t* count);
extern "C" const DialogTemplate* QxctocDialogTable(std::size_t* count);

CString GridText(UINT id) {
    std::size_t count = 0;
    const StringTableEntry* entries = QxctocStringTable(&count);
    for (std::size_t i = 0; i < count; ++i)
        if (entries[i].id == id)
            return CString(entries[i].text);
    return CString();
}

const DialogTemplate* GridDialog(UINT id) {
    std::size_t count = 0;
    const DialogTemplate* dialogs = QxctocDialogTable(&count);
    for (std::size_t i = 0; i < count; ++i)
        if (dialogs[i].id == id)
            return &dialogs[i];
    return nullptr;
}
