#pragma once

// The "C" locale, so that numbers are written and read with a decimal point
// whatever locale the process runs in.
#include <clocale>
#include <locale.h>

namespace platform {

locale_t CLocale();

} // namespace platform
