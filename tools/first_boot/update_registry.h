#pragma once

// The update program's registry and local-user operations. A key handle
// that is not open stands for none; reads of none give the empty text, the
// default or 0.
#include <string>
#include <string_view>

#include "platform/core/cstring.h"
#include "platform/os/registry.h"

using platform::RegistryKey;
using platform::RegistryRoot;

// Opens the subkey; with `create`, creates it first when missing.
RegistryKey OpenOrCreateRegKey(RegistryRoot root, std::string_view subKey, bool create);

// The value as text; empty when the key is none or the value is missing.
void ReadRegString(const RegistryKey& key, std::string_view name, std::string& text);
// The value's 32 bits, or `fallback` when the key is none or the read fails.
DWORD ReadRegDword(const RegistryKey& key, std::string_view name, DWORD fallback);
// Writes a REG_DWORD; true on success.
bool WriteRegDword(RegistryKey& key, std::string_view name, DWORD value);
// The value's bytes into the buffer; their number, 0 on failure.
DWORD ReadRegBuffer(const RegistryKey& key, std::string_view name, BYTE* buffer, DWORD size);

// The reads above on a subkey opened for them (never created).
void ReadRegStringAt(RegistryRoot root, std::string_view subKey, std::string_view name, std::string& text);
DWORD ReadRegDwordAt(RegistryRoot root, std::string_view subKey, std::string_view name, DWORD fallback);
DWORD ReadRegBufferAt(RegistryRoot root, std::string_view subKey, std::string_view name, BYTE* buffer,
                      DWORD size);

// Writes the text as REG_SZ into the subkey, created when needed, and
// flushes it; false for a missing text or a subkey that cannot be made.
bool WriteRegStringAt(RegistryRoot root, std::string_view subKey, std::string_view name, const char* text);
// Writes a REG_DWORD into the subkey, created when needed, and flushes it;
// true on success.
bool WriteRegDwordAt(RegistryRoot root, std::string_view subKey, std::string_view name, DWORD value);
// Deletes the value of an existing subkey and flushes it.
void DeleteRegValueAt(RegistryRoot root, std::string_view subKey, std::string_view name);
// Flushes an existing subkey.
void FlushRegKeyAt(RegistryRoot root, std::string_view subKey);
// Deletes the key with its subkeys; true when it was deleted.
bool DeleteRegKeyTree(RegistryRoot root, std::string_view subKey);

// Sets or deletes a local user through the NTLM security library
// ("ntlmssp.dll"), loaded for the call; false when the library or its
// function is missing, else the function's result.
bool SetNtlmUser(const CString& user, const CString& password);
bool DeleteNtlmUser(const CString& user);
