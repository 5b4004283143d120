#pragma once

// Passwords are kept only as salted slow hashes (Argon2id in the library's
// self-describing text form). Nothing here ever writes a password or a hash
// to a trace or a log.
#include "platform/core/cstring.h"

namespace password_hash {

// True when the stored value is a hash in the form Hash makes; any other
// value is a password kept as plain text by an older file.
bool IsHash(const CString& stored);

// The hash of the password, with a fresh salt; false when the library
// cannot compute it (out of memory, library not usable).
bool Hash(const CString& password, CString& hash);

// Exact comparison of a password with a stored hash, through the library's
// verification; false for a value that is not a hash.
bool Verify(const CString& hash, const CString& password);

} // namespace password_hash
