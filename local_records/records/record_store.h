#pragma once

// The file steps that the method and sequence services share: reading a
// record file, replacing one in place, listing the record names of a folder
// and deleting a record file. Locks are the callers'.
#include "platform/core/collections.h"
#include "platform/core/cstring.h"
#include "platform/core/object.h"
#include "platform/os/wintypes.h"

#include <functional>

namespace record_store {

// 0; -15 the file is missing ("Could not find the record specified."); -30
// it cannot be opened otherwise; -17 its image cannot be read (the record
// keeps what was read).
int Read(const CString& path, UINT shareFlags, CObject& record, CString& error);

// Writes the record as the file's new content. `prepare` runs once the file
// is open, just before the record is written. 0; -21 the file cannot be
// created, or -20 when `updating` and the file is read-only; -8 the record
// could not be written. On every failure the file keeps its old content.
int Replace(const CString& path, bool updating, CObject& record, const std::function<void()>& prepare,
            CString& error);

// Appends the names of the files that match "*<extension>" in the folder
// (which ends in "\"), trimmed and without the extension's four characters,
// in the order of the search. 0, or -13 with "There are no %s records in the
// database." for the kind when there is none.
int FindAllKeys(const CString& folder, LPCTSTR extension, const CString& kind, CArray<CString>& names,
                CString& error);

// -10 with "Unable to delete record." when the file cannot be deleted, else 0.
int Remove(const CString& path, CString& error);

} // namespace record_store
