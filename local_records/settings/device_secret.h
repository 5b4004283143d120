#pragma once

// Secrets the device must use in clear (the LIMS share password) are kept
// encrypted at rest: a secretbox under a device key that lives beside the
// registry image, outside the database folder, readable by the owner only.
// A sealed text reads "sbx1:" followed by the base64 of nonce and box.
#include "platform/core/cstring.h"

namespace device_secret {

// True for a text that Seal made.
bool IsSealed(const CString& text);
// The sealed form of a clear text; false (and `sealed` untouched) when the
// device key cannot be made or read.
bool Seal(const CString& clear, CString& sealed);
// The clear text; false when the key is missing or the text was not sealed
// with it.
bool Open(const CString& sealed, CString& clear);

} // namespace device_secret
