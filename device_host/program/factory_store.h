#pragma once

// What the factory's layouts of a flash store share: the user they store
// as, and a record stored only where none is, so that a later layout
// replaces nothing.
#include <string>

#include "platform/core/cstring.h"
#include "platform/core/object.h"

namespace factory_store {

inline constexpr const WCHAR* kFactoryUser = _T("flash_layout");

bool FileExists(const CString& devicePath);
// Fills `error` with what failed and why; gives -1.
int Failed(std::string& error, const std::string& what, const CString& text);
// The record in its file, unless one is there; `what` names it in `error`.
int StoreRecord(const CString& path, CObject& record, const std::string& what, std::string& error);

} // namespace factory_store
