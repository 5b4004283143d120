#pragma once

// The C run-time's wide-string number conversions over UTF-16 texts, read
// as in the "C" locale: leading white space is skipped, an optional sign is
// taken, reading stops at the first character that cannot continue the
// number, and a text without digits gives 0 (with the end pointer at the
// start). Integer results saturate at the limits of their 32-bit type and
// set errno to ERANGE. Floating texts are read in decimal form only (no
// "inf", "nan" or hexadecimal forms, which give 0), rounded as strtod rounds
// (an overflow gives HUGE_VAL and ERANGE).
#include "platform/os/wintypes.h"

// The standard library takes the C library's wcstol and wcstod into std by
// using-declarations; they must see only the C functions, not the overloads
// below, or the library's own wide conversions stop compiling.
#include <cstdlib>
#include <cwchar>
#include <string>

int _wtoi(LPCTSTR text);
LONG _wtol(LPCTSTR text);
double _wtof(LPCTSTR text);
// Base 0 picks 16 for "0x", 8 for a leading "0" and 10 otherwise; base 16
// also accepts the "0x" prefix. A base other than 0 or 2 to 36 gives 0 and
// sets errno to EINVAL.
LONG wcstol(LPCTSTR text, LPTSTR* end, int base);
double wcstod(LPCTSTR text, LPTSTR* end);
