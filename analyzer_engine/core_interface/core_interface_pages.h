#pragma once

// The stored configuration pages without a name, by UnnamedConfigType: the
// record class of each page and the settings service that reads and stores
// it. Used by the page commands of the core facade only.
#include "platform/core/cstring.h"
#include "platform/core/object.h"

namespace unnamed_pages {

// What a reader or writer gives when its service cannot be had.
inline constexpr int kNoService = 1;

struct Page {
    // Null for a type that names no stored page.
    bool (*isA)(const CObject* record) = nullptr;
    int (*read)(CObject& record, const CString& user, CString& error) = nullptr;
    // Null for a page that is read only.
    int (*store)(CObject& record, const CString& user, CString& error) = nullptr;
};

Page PageOf(int type);

} // namespace unnamed_pages
