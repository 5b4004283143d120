#pragma once

// The type library a server module carries: the library's identity and the
// interfaces and classes it describes. A module exports it as
// QxctocTypeLibrary; a user reads it from the module's file without creating
// an object or touching the registry.
#include "platform/com/guid.h"
#include "platform/com/hresult.h"

#include <cstddef>
#include <string>

namespace platform {

enum class TypeKind { Interface, Class };

struct TypeDescription {
    TypeKind kind;
    GUID id;
    const char* name;
    const char* helpText;
    // An interface's base interface; a class's default interface.
    GUID related;
};

struct TypeLibrary {
    GUID id;
    WORD majorVersion;
    WORD minorVersion;
    const char* name;
    const char* helpText;
    const TypeDescription* types;
    std::size_t typeCount;
};

// The exported entry point: extern "C" const TypeLibrary* QxctocTypeLibrary().
using TypeLibraryEntry = const TypeLibrary* ();
inline constexpr const char* kTypeLibrarySymbol = "QxctocTypeLibrary";

inline constexpr HRESULT TYPE_E_CANTLOADLIBRARY = static_cast<HRESULT>(0x80029C4Au);

// Reads the type library of the module at `modulePath` (a full host path):
// S_OK with `*library` set, TYPE_E_CANTLOADLIBRARY (and null) when the
// module cannot be loaded or carries none.
HRESULT LoadTypeLibrary(const std::string& modulePath, const TypeLibrary** library);

} // namespace platform
