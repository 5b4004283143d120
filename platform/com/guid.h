#pragma once

// Class and interface identifiers and their registry text form
// "{6727026D-0F10-43FA-A12A-A3D125300DA9}".
#include "platform/os/wintypes.h"

#include <optional>
#include <string>
#include <string_view>

struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];

    friend constexpr bool operator==(const GUID&, const GUID&) = default;
};

using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

namespace platform {

// Braces, upper-case hexadecimal, groups 8-4-4-4-12.
std::string GuidToString(const GUID& guid);

// Accepts the form GuidToString writes, in either case; nothing else.
std::optional<GUID> GuidFromString(std::string_view text);

} // namespace platform
