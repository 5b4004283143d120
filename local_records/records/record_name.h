#pragma once

// Record names that become file names. A name that arrives in a request is
// joined to its record folder only when it cannot reach outside it or name
// something the device could not store: no "\", "/", ":", "..", no wildcard
// or other character the device's file names refuse, no control character,
// and a bounded length.
#include "platform/core/cstring.h"
#include "platform/os/wintypes.h"

namespace record_name {

// The longest name, in characters (UTF-16 units) and in UTF-8 bytes: the file
// name with its extension and the store's temporary must fit the host's
// 255-byte limit.
inline constexpr int kMaxLength = 100;
inline constexpr int kMaxUtf8Bytes = 200;

// The result of a refused name, and its text "%s name ... is not allowed"
// formatted with the kind of record and kMaxLength.
inline constexpr int kRefused = -23;
inline constexpr UINT kRefusedText = 4901;

// True when the name may stand as a file name (without the extension) in a
// record folder. An empty name is refused too (callers report blank names
// with their own text first), and so is a name in the form of the store's
// temporary files, which a later write in the folder would sweep away.
bool IsSafeRecordName(const CString& name);

// 0 when the name is safe; else kRefused with the refused-name text for the
// kind of record ("Method", "Sequence").
int CheckRecordName(const CString& name, const CString& kind, CString& error);

// CheckRecordName for a name that is the whole file name (no extension is
// added): a name with leading or trailing blanks is refused too, since the
// device's file names never keep them and the folder's clean-up trims them.
int CheckFileName(const CString& name, const CString& kind, CString& error);

} // namespace record_name
