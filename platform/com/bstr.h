#pragma once

// Automation strings: UTF-16 texts whose length is kept in front of the
// characters, so that a string may hold zero characters and any number of
// them. Every BSTR handed across an interface is allocated here and freed by
// its receiver with SysFreeString.
#include "platform/os/wintypes.h"

using OLECHAR = char16_t;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;
using BSTR = OLECHAR*;

// A copy of the zero-ended text; null for a null text or when memory runs out.
BSTR SysAllocString(LPCOLESTR text);
// A string of `length` characters copied from `text` (left zero when `text`
// is null); null when memory runs out.
BSTR SysAllocStringLen(LPCOLESTR text, UINT length);
// Accepts null.
void SysFreeString(BSTR text);
// The number of characters; 0 for null.
UINT SysStringLen(BSTR text);
