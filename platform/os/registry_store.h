#pragma once

// The registry's tree in memory and its text form in registry.dat.
//
// The file: a first line "qxctoc-registry 1", then one line per key and one
// per value, fields separated by tabs:
//   K <root> <key path>
//   V <root> <key path> <value name> <type> <data>
// <root> is HKCR, HKCU or HKLM; paths and names are escaped text ("\\" for a
// backslash, "\t", "\n", "\r", "\xHH" for other control bytes); <data> is
// "s:" and escaped text for REG_SZ and REG_MULTI_SZ, "x:" and hexadecimal
// bytes for every other type. A key line names the key with the case kept;
// the keys above it come before it.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/wintypes.h"

namespace platform::registry_store {

struct Value {
    std::string name; // as given when set
    DWORD type = 0;
    std::vector<BYTE> data;
};

struct Key {
    std::string name; // as given when created
    // Both maps are keyed by the name folded to lower case.
    std::map<std::string, std::unique_ptr<Key>> subkeys;
    std::map<std::string, Value> values;
};

inline constexpr int kRootCount = 3;

struct Tree {
    Key roots[kRootCount];
};

std::string Format(const Tree& tree);

// Fills an empty tree from the text; false with a description of the first
// fault (the tree is then to be discarded).
bool Parse(std::string_view text, Tree& tree, std::string& problem);

// Limits of a key name and of the depth of the tree (the tree is walked
// recursively).
inline constexpr std::size_t kMaxNameLength = 255;
inline constexpr std::size_t kMaxDepth = 128;

// The key of a path below a root ("\"-separated, empty parts skipped);
// created along the way when `create` is set; null when missing (or, with
// `create`, when the path breaks a limit).
// *created (if given) tells whether the last key was new.
Key* FindKey(Key& root, std::string_view path, bool create, bool* created = nullptr);

} // namespace platform::registry_store
