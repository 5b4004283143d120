/*
 * Keeps the registered dialog template tables and finds a template by its id, with g_lock guarding
 * the list. Only pointers are stored, so a module's table must stay in memory while it is
 * registered or a found template is in use.
 */
#include "platform/ui/dialog_template.h"

#include <mutex>
#include <vector>

namespace platform::ui {
namespace {

struct Table {
    const DialogTemplate* entries;
    std::size_t count;
};

std::mutex g_lock;
std::vector<Table> g_tables;

} // namespace

void AddDialogTemplates(DialogTableFunction table) {
    if (table == nullptr)
        return;
    std::size_t count = 0;
    const DialogTemplate* entries = table(&count);
    std::lock_guard lock(g_lock);
    g_tables.push_back({entries, count});
}

void ClearDialogTemplates() {
    std::lock_guard lock(g_lock);
    g_tables.clear();
}

const DialogTemplate* FindDialogTemplate(UINT id) {
    std::lock_guard lock(g_lock);
    // Goes from the newest table back, so the latest registration wins.
    for (auto table = g_tables.rbegin(); table != g_tables.rend(); ++table)
        for (std::size_t i = 0; i < table->count; ++i)
            if (table->entries[i].id == id)
                return &table->entries[i];
    return nullptr;
}

} // namespace platform::ui
