/*
 * Reads, writes and deletes registry values, and sets up local users through a library loaded at
 * run time. The functions ending in "At" open a key for a single call, and the reading ones and
 * the DWORD writer then hand it to their counterparts that take a key. Reading, deleting and
 * flushing open existing subkeys only; writing may create them. Errors in opening are not reported
 * as codes but show as a key that is not open.
 */
#include "tools/first_boot/update_registry.h"

#include "platform/core/cstring.h"
#include "platform/os/module.h"
#include "platform/os/win_error.h"

#include <algorithm>
#include <vector>

namespace {

using platform::ERROR_SUCCESS;

constexpr const char* kNtlmLibrary = "ntlmssp.dll";

RegistryKey OpenExisting(RegistryRoot root, std::string_view subKey) {
    return OpenOrCreateRegKey(root, subKey, false);
}

// Turns each type of the pack into LPCTSTR, so the signature gets as many text parameters as there
// are texts: two texts give BOOL(LPCTSTR, LPCTSTR).
template <class> using TextArgument = LPCTSTR;

// Calls the library's function with the texts; false when the library or
// the function is missing.
template <class... Texts> bool CallNtlm(const char* function, const Texts&... texts) {
    // Must stay in scope until the call has returned, since the function's address holds only
    // while the library is loaded.
    const platform::Module library = platform::Module::Load(kNtlmLibrary);
    auto* call = library.IsLoaded() ? library.GetProc<BOOL(TextArgument<Texts>...)>(function) : nullptr;
    return call != nullptr && call(texts.GetString()...) != FALSE;
}

} // namespace

RegistryKey OpenOrCreateRegKey(RegistryRoot root, std::string_view subKey, bool create) {
    // Comes back not open when the call below fails; the callers test IsOpen instead of an error
    // code.
    RegistryKey key;
    if (create) {
        platform::Registry::CreateKey(root, subKey, key);
    } else {
        platform::Registry::OpenKey(root, subKey, key);
    }
    return key;
}

void ReadRegString(const RegistryKey& key, std::string_view name, std::string& text) {
    text.clear();
    DWORD size = 0;
    // This first query passes no buffer and only asks for the size; the second one fetches the
    // bytes.
    if (!key.IsOpen() || key.QueryValue(name, nullptr, nullptr, &size) != ERROR_SUCCESS) {
        return;
    }
    std::vector<BYTE> bytes(size);
    if (key.QueryValue(name, nullptr, bytes.data(), &size) != ERROR_SUCCESS) {
        return;
    }
    // The text ends at its terminating zero.
    text.assign(bytes.begin(), bytes.begin() + size);
    // The bytes "a", "b", 0 have size 3 and the zero at 2, which leaves "ab". Without a zero, find
    // gives the largest possible value and the minimum keeps the whole text.
    text.resize(std::min(text.size(), text.find('\0')));
}

DWORD ReadRegDword(const RegistryKey& key, std::string_view name, DWORD fallback) {
    // Starts as zeros, so a value shorter than four bytes is filled up: the single byte 5 reads as
    // 5. One longer than four does not fit the buffer, and the fallback is returned.
    BYTE bytes[sizeof(DWORD)] = {};
    if (ReadRegBuffer(key, name, bytes, sizeof bytes) == 0) {
        return fallback;
    }
    // The lowest byte comes first, whatever the host's own order: 10 27 00 00 in hexadecimal gives
    // 0x2710, which is 10000.
    return static_cast<DWORD>(bytes[0]) | static_cast<DWORD>(bytes[1]) << 8 |
           static_cast<DWORD>(bytes[2]) << 16 | static_cast<DWORD>(bytes[3]) << 24;
}

bool WriteRegDword(RegistryKey& key, std::string_view name, DWORD value) {
    return key.IsOpen() && key.SetDword(name, value) == ERROR_SUCCESS;
}

DWORD ReadRegBuffer(const RegistryKey& key, std::string_view name, BYTE* buffer, DWORD size) {
    // The size goes in as the buffer's capacity and comes back as the number of bytes read. A
    // value without data therefore gives 0, just as a failure does.
    if (!key.IsOpen() || key.QueryValue(name, nullptr, buffer, &size) != ERROR_SUCCESS) {
        return 0;
    }
    return size;
}

void ReadRegStringAt(RegistryRoot root, std::string_view subKey, std::string_view name, std::string& text) {
    // The opened key is a temporary that lives until the read has finished.
    ReadRegString(OpenExisting(root, subKey), name, text);
}

DWORD ReadRegDwordAt(RegistryRoot root, std::string_view subKey, std::string_view name, DWORD fallback) {
    return ReadRegDword(OpenExisting(root, subKey), name, fallback);
}

DWORD ReadRegBufferAt(RegistryRoot root, std::string_view subKey, std::string_view name, BYTE* buffer,
                      DWORD size) {
    return ReadRegBuffer(OpenExisting(root, subKey), name, buffer, size);
}

bool WriteRegStringAt(RegistryRoot root, std::string_view subKey, std::string_view name, const char* text) {
    if (text == nullptr) {
        return false;
    }
    RegistryKey key = OpenOrCreateRegKey(root, subKey, true);
    if (!key.IsOpen()) {
        return false;
    }
    key.SetString(name, text);
    key.Flush();
    return true;
}

bool WriteRegDwordAt(RegistryRoot root, std::string_view subKey, std::string_view name, DWORD value) {
    RegistryKey key = OpenOrCreateRegKey(root, subKey, true);
    // Flushes only after a successful write, and a failed flush makes the result false too.
    return WriteRegDword(key, name, value) && key.Flush() == ERROR_SUCCESS;
}

void DeleteRegValueAt(RegistryRoot root, std::string_view subKey, std::string_view name) {
    // Opened without creating, so that deleting a value never leaves a new, empty subkey behind.
    RegistryKey key = OpenExisting(root, subKey);
    if (key.IsOpen()) {
        key.DeleteValue(name);
        key.Flush();
    }
}

void FlushRegKeyAt(RegistryRoot root, std::string_view subKey) {
    RegistryKey key = OpenExisting(root, subKey);
    if (key.IsOpen()) {
        key.Flush();
    }
}

bool DeleteRegKeyTree(RegistryRoot root, std::string_view subKey) {
    // The registry deletes a key's subkeys with it.
    return platform::Registry::DeleteKey(root, subKey) == ERROR_SUCCESS;
}

bool SetNtlmUser(const CString& user, const CString& password) {
    return CallNtlm("NTLMSetUserInfo", user, password);
}

bool DeleteNtlmUser(const CString& user) {
    return CallNtlm("NTLMDeleteUser", user);
}
