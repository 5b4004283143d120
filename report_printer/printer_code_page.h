#pragma once

// The printer's code page, Windows-1252, also the narrow text of the report
// format files: what the report text becomes on the line. A character the
// code page lacks prints as "?".
#include "platform/core/cstring.h"

#include <string>

std::string ToPrinterCodePage(const CString& text);
// Bytes of the code page back to text; undefined bytes stay their own value.
CString FromPrinterCodePage(const std::string& bytes);
