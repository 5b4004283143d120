#pragma once

// The registry: keys and typed values under three roots, names compared
// ignoring letter case (the case of creation kept for display). Results are
// Win32 error numbers (ERROR_SUCCESS, ERROR_FILE_NOT_FOUND for a missing key
// or value, ERROR_MORE_DATA, ERROR_NO_MORE_ITEMS, ...).
//
// Values are bytes with a type. REG_SZ holds UTF-8 text and a terminating
// zero (its size counts the zero); REG_MULTI_SZ holds UTF-8 texts each ended
// by a zero, plus a final zero; REG_DWORD holds 4 bytes, little-endian.
//
// The whole registry lives in one file, <root>/registry.dat, rewritten by an
// atomic replacement after every change, so a crash leaves the old or the new
// registry. A file that cannot be read loads as an empty registry; its
// content is kept aside as registry.dat.bad and a report goes to the
// standard error (see LastLoadReport()). Thread-safe, and shared between
// processes: each access takes in what another process has stored since, and
// changes are ordered by a lock on <root>/registry.lock. A change whose store
// fails returns the store's error and stays in memory; the next change or
// Flush() stores it again.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/wintypes.h"

namespace platform {

inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_MULTI_SZ = 7;

enum class RegistryRoot { ClassesRoot, CurrentUser, LocalMachine };

// An open key: its root and path. Operations find the key anew each time; a
// key deleted meanwhile gives ERROR_KEY_DELETED.
class RegistryKey {
public:
    RegistryKey() = default;

    bool IsOpen() const { return m_open; }
    RegistryRoot Root() const { return m_root; }
    const std::string& Path() const { return m_path; }
    void Close() { m_open = false; }

    // Reads a value as RegQueryValueEx does: *type (if given) gets its type;
    // data may be null to ask for the size. *size holds the buffer size on
    // entry and the value's size on return; a buffer too small gives
    // ERROR_MORE_DATA (nothing copied) with the size needed.
    LONG QueryValue(std::string_view name, DWORD* type, BYTE* data, DWORD* size) const;

    // Typed reads; a value of another type gives ERROR_INVALID_PARAMETER.
    LONG QueryString(std::string_view name, std::string& text) const;
    LONG QueryDword(std::string_view name, DWORD& value) const;
    LONG QueryMultiString(std::string_view name, std::vector<std::string>& texts) const;
    LONG QueryBinary(std::string_view name, std::vector<BYTE>& bytes) const;

    // Writes a value (raw bytes in the layout above), replacing any value of
    // that name, and stores the registry (unless it held that value already).
    LONG SetValue(std::string_view name, DWORD type, const BYTE* data, DWORD size);
    LONG SetString(std::string_view name, std::string_view text);
    LONG SetDword(std::string_view name, DWORD value);
    LONG SetMultiString(std::string_view name, const std::vector<std::string>& texts);
    LONG SetBinary(std::string_view name, const std::vector<BYTE>& bytes);

    LONG DeleteValue(std::string_view name);

    // Subkeys and values by index, in order of their names ignoring case;
    // ERROR_NO_MORE_ITEMS past the last.
    LONG EnumKey(DWORD index, std::string& name) const;
    LONG EnumValue(DWORD index, std::string& name, DWORD* type) const;

    // Stores the registry now (every change stores it already; this retries
    // a store that failed).
    LONG Flush();

private:
    friend class Registry;
    RegistryRoot m_root = RegistryRoot::LocalMachine;
    std::string m_path; // "\"-separated, without empty components
    bool m_open = false;
};

// One value for Registry::SetValues: its key (created when missing), name,
// type and bytes.
struct RegistryWrite {
    std::string subKey;
    std::string name;
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

class Registry {
public:
    // Opens an existing key ("" is the root itself).
    static LONG OpenKey(RegistryRoot root, std::string_view subKey, RegistryKey& key);

    // Opens a key, creating it and the keys above it when missing;
    // *created (if given) tells whether it was created.
    static LONG CreateKey(RegistryRoot root, std::string_view subKey, RegistryKey& key,
                          bool* created = nullptr);

    // Creates the keys and sets the values of `writes` as one change: the
    // registry is stored once, and not at all when it held them already.
    // ERROR_INVALID_PARAMETER for a value name too long (nothing is written)
    // or a key that cannot be made (the writes before it are kept).
    static LONG SetValues(RegistryRoot root, const std::vector<RegistryWrite>& writes);

    // Deletes a key with all its subkeys and values.
    static LONG DeleteKey(RegistryRoot root, std::string_view subKey);

    // The problem found by the last load of the file, empty when none.
    static std::string LastLoadReport();

    // Drops the registry in memory; the next call loads the file of the root
    // then in effect.
    static void ReloadForTesting();
};

} // namespace platform
