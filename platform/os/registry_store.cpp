/*
 * Turns the registry tree into text and back, and walks or extends the tree by path. The text is a
 * header line, then one line per key and per value, with fields parted by tabs. Format() recurses
 * from each root into the subkeys; Parse() goes line by line and rebuilds the keys through
 * FindKey(), so the limits on name length and depth hold for a file too. Parse() adds to the tree
 * it gets and may leave it partly filled on failure, so the caller passes an empty tree and
 * discards it then.
 */
#include "platform/os/registry_store.h"

#include <algorithm>
#include <cstdlib>

#include "platform/os/host_path.h"
#include "platform/os/registry.h"

namespace platform::registry_store {

namespace {

constexpr std::string_view kHeader = "qxctoc-registry 1";
// The index is the number of the RegistryRoot. The names stand in the files, so changing one makes
// existing files fail to load.
constexpr const char* kRootNames[kRootCount] = {"HKCR", "HKCU", "HKLM"};
constexpr char kHex[] = "0123456789abcdef";

// Tabs and line feeds part fields and lines, so they must not appear inside a field. A zero byte
// becomes \x00; bytes from 0x80 up, as in UTF-8, pass unchanged.
void AppendEscaped(std::string& out, std::string_view text) {
    for (const char c : text) {
        // Unsigned, since a char of 0x80 or more may be negative and would then count as below
        // 0x20.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (byte < 0x20 || byte == 0x7F) {
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        } else {
            out += c;
        }
    }
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

bool Unescape(std::string_view text, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i >= text.size()) {
            return false;
        }
        switch (text[i]) {
        case '\\':
            out += '\\';
            break;
        case 't':
            out += '\t';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        // Takes exactly two digits, so \x414 gives "A" followed by the character 4.
        case 'x': {
            const int high = i + 1 < text.size() ? HexDigit(text[i + 1]) : -1;
            const int low = i + 2 < text.size() ? HexDigit(text[i + 2]) : -1;
            if (high < 0 || low < 0) {
                return false;
            }
            out += static_cast<char>(high * 16 + low);
            i += 2;
            break;
        }
        default:
            return false;
        }
    }
    return true;
}

// Two digits make a byte: "0a1F" gives 0x0A and 0x1F, and empty text gives no bytes.
bool DecodeHex(std::string_view text, std::vector<BYTE>& out) {
    if (text.size() % 2 != 0) {
        return false;
    }
    out.clear();
    out.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = HexDigit(text[i]);
        const int low = HexDigit(text[i + 1]);
        if (high < 0 || low < 0) {
            return false;
        }
        out.push_back(static_cast<BYTE>(high * 16 + low));
    }
    return true;
}

// Decides between s: and x: both in writing and in reading. Adding a type here would make its
// values in existing files fail as "bad value data".
bool IsText(DWORD type) {
    return type == REG_SZ || type == REG_MULTI_SZ;
}

// The K line preserves a key that has no values. A REG_SZ "on" named Mode under A\B of HKLM gives
// the fields V, HKLM, A\\B, Mode, 1 and s:on\x00; escaping doubles the path separator.
void FormatKey(std::string& out, const char* root, const std::string& path, const Key& key) {
    out += "K\t";
    out += root;
    out += '\t';
    AppendEscaped(out, path);
    out += '\n';
    for (const auto& [folded, value] : key.values) {
        out += "V\t";
        out += root;
        out += '\t';
        AppendEscaped(out, path);
        out += '\t';
        AppendEscaped(out, value.name);
        out += '\t';
        out += std::to_string(value.type);
        out += '\t';
        if (IsText(value.type)) {
            out += "s:";
            AppendEscaped(
                out, std::string_view(reinterpret_cast<const char*>(value.data.data()), value.data.size()));
        } else {
            out += "x:";
            for (const BYTE byte : value.data) {
                out += kHex[byte >> 4];
                out += kHex[byte & 0xF];
            }
        }
        out += '\n';
    }
    for (const auto& [folded, child] : key.subkeys) {
        FormatKey(out, root, path.empty() ? child->name : path + "\\" + child->name, *child);
    }
}

// Keeps empty fields: the K line of a root ends in an empty path and still has three. There is at
// least one field, so ParseLine() may read fields[0].
std::vector<std::string_view> SplitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        // After the last tab, `tab` is npos and the huge count takes the rest of the line.
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string_view::npos) {
            return fields;
        }
        start = tab + 1;
    }
}

int RootIndex(std::string_view name) {
    for (int i = 0; i < kRootCount; ++i) {
        if (name == kRootNames[i]) {
            return i;
        }
    }
    return -1;
}

bool ParseValueData(std::string_view field, DWORD type, std::vector<BYTE>& data) {
    if (field.substr(0, 2) == "s:" && IsText(type)) {
        std::string text;
        if (!Unescape(field.substr(2), text)) {
            return false;
        }
        data.assign(text.begin(), text.end());
        return true;
    }
    return field.substr(0, 2) == "x:" && !IsText(type) && DecodeHex(field.substr(2), data);
}

bool ParseLine(std::string_view line, Tree& tree, std::string& problem) {
    const std::vector<std::string_view> fields = SplitFields(line);
    const bool isKey = fields[0] == "K" && fields.size() == 3;
    const bool isValue = fields[0] == "V" && fields.size() == 6;
    if (!isKey && !isValue) {
        problem = "unknown line";
        return false;
    }
    const int root = RootIndex(fields[1]);
    std::string path;
    if (root < 0 || !Unescape(fields[2], path)) {
        problem = "bad root or key path";
        return false;
    }
    // Creates the key for a V line as well, so a value does not depend on a K line before it.
    Key* key = FindKey(tree.roots[root], path, true);
    if (key == nullptr) {
        problem = "bad key path";
        return false;
    }
    if (isKey) {
        return true;
    }
    Value value;
    unsigned long type = 0;
    char* end = nullptr;
    // A copy, because strtoul() needs a terminating zero and the field is a view into the line.
    const std::string typeText(fields[4]);
    type = std::strtoul(typeText.c_str(), &end, 10);
    // For an empty type *end is already the zero, so emptiness is tested on its own.
    if (!Unescape(fields[3], value.name) || typeText.empty() || *end != '\0' || type > 0xFFFFFFFFul) {
        problem = "bad value name or type";
        return false;
    }
    value.type = static_cast<DWORD>(type);
    if (!ParseValueData(fields[5], value.type, value.data)) {
        problem = "bad value data";
        return false;
    }
    // When two names under one key fold alike, the later line wins.
    key->values[HostPath::Fold(value.name)] = std::move(value);
    return true;
}

} // namespace

std::string Format(const Tree& tree) {
    std::string out(kHeader);
    out += '\n';
    for (int i = 0; i < kRootCount; ++i) {
        FormatKey(out, kRootNames[i], "", tree.roots[i]);
    }
    return out;
}

bool Parse(std::string_view text, Tree& tree, std::string& problem) {
    std::size_t lineNumber = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // Format() ends each line with a line feed, so a rest without one means a truncated file.
        if (end == std::string_view::npos) {
            problem = "the last line is cut short";
            return false;
        }
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        bool ok = true;
        if (lineNumber == 1) {
            ok = line == kHeader;
            // Set even when the header fits; `problem` counts only when false is returned.
            problem = "unknown header";
        } else {
            ok = ParseLine(line, tree, problem);
        }
        if (!ok) {
            problem = "line " + std::to_string(lineNumber) + ": " + problem;
            return false;
        }
    }
    if (lineNumber == 0) {
        problem = "empty file";
        return false;
    }
    return true;
}

// Gives null for a missing key when `create` is false, and for a component too long or a path too
// deep. An empty path gives `root`. The tree keeps ownership of the key returned.
Key* FindKey(Key& root, std::string_view path, bool create, bool* created) {
    if (created != nullptr) {
        *created = false;
    }
    Key* key = &root;
    std::size_t depth = 0;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('\\', start), path.size());
        const std::string_view part = path.substr(start, end - start);
        start = end + 1;
        if (part.empty()) {
            continue;
        }
        // The depth limit also bounds the recursion in FormatKey().
        if (part.size() > kMaxNameLength || ++depth > kMaxDepth) {
            return nullptr;
        }
        const std::string folded = HostPath::Fold(part);
        auto found = key->subkeys.find(folded);
        const bool isNew = found == key->subkeys.end();
        if (isNew) {
            if (!create) {
                return nullptr;
            }
            auto child = std::make_unique<Key>();
            // The name keeps the letter case of its creation; the folded form serves for the
            // lookup.
            child->name = part;
            found = key->subkeys.emplace(folded, std::move(child)).first;
        }
        // Overwritten for each component. Below a new key everything is new, so the last answer
        // holds for the whole path.
        if (created != nullptr) {
            *created = isNew;
        }
        key = found->second.get();
    }
    return key;
}

} // namespace platform::registry_store
