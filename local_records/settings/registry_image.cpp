/*
 * Keeps the registry as a list of keys with named text values, read from and written back to an
 * image region of the flash device. A read takes a four-byte length and the text after it, which
 * the parser turns into the model. Lookups, changes and deletions work on that model in memory
 * alone, and a separate write puts it on the device. Before it touches the device, the write
 * builds the text, parses it again and compares the two models. Keys keep their square brackets
 * and quoted names and values their quotes, so callers must pass them in that form.
 */
#include "local_records/settings/registry_image.h"

#include "platform/os/file.h"
#include "shared_types/util/toc_gen_util.h"

#include <algorithm>
#include <array>
#include <new>

namespace {

constexpr const char* kDevice = "FSH1:";
constexpr int kReadAttempts = 10;
constexpr UINT kDefaultEntryName = 1872; // the word Default in double quotes
constexpr std::size_t kCopyChunk = 64 * 1024;

// The reader's white space: what the C library's classification calls a
// space in the C locale.
bool IsSpace(char ch) {
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
}

// Each byte of the text is one character.
CString Widen(std::string_view bytes) {
    std::u16string text;
    text.reserve(bytes.size());
    for (const char ch : bytes) {
        // Going through unsigned char stops sign extension where char is signed: byte 0xE9 becomes
        // 0x00E9, not 0xFFE9.
        text.push_back(static_cast<char16_t>(static_cast<unsigned char>(ch)));
    }
    return CString(std::move(text));
}

// Index of the key, searching from the last; -1 when absent.
int FindKey(const std::vector<RegistryKey>& keys, const CString& key) {
    for (int i = static_cast<int>(keys.size()) - 1; i >= 0; --i) {
        if (keys[static_cast<std::size_t>(i)].m_strKey == key) {
            return i;
        }
    }
    return -1;
}

// Names must match exactly, including case and the quotes that the parser keeps.
int FindEntry(const RegistryKey& key, const CString& name) {
    for (int i = static_cast<int>(key.m_entries.size()) - 1; i >= 0; --i) {
        if (key.m_entries[static_cast<std::size_t>(i)].m_strName == name) {
            return i;
        }
    }
    return -1;
}

// Adds the key and the entry when they are missing, else overwrites the value, so of two entries
// with the same key and name the later value wins in the place of the first. False means that
// memory ran out; a key added just before may then remain without entries.
bool SetEntry(std::vector<RegistryKey>& keys, const CString& key, const CString& name, const CString& value) {
    try {
        int index = FindKey(keys, key);
        if (index < 0) {
            keys.emplace_back(key);
            index = static_cast<int>(keys.size()) - 1;
        }
        RegistryKey& holder = keys[static_cast<std::size_t>(index)];
        const int entry = FindEntry(holder, name);
        if (entry < 0) {
            holder.m_entries.emplace_back(name, value);
        } else {
            holder.m_entries[static_cast<std::size_t>(entry)].m_strValue = value;
        }
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// The grammar of the image text, one character at a time.
class Parser {
public:
    Parser(std::string_view text, std::vector<RegistryKey>& keys) : m_text(text), m_keys(keys) {}

    bool Load() {
        // Cleared here and again on a refusal, so the caller gets a whole model or an empty one,
        // never a part.
        m_keys.clear();
        while (!AtEnd()) {
            bool accepted = true;
            switch (Current()) {
            case '[':
                accepted = ParseKey();
                break;
            case '"':
                accepted = ParseEntry();
                break;
            case '@':
                accepted = ParseEntryForDefault();
                break;
            case ';':
                ParseComment();
                break;
            default:
                // Whatever starts no item is stepped over, which covers indentation, line breaks
                // and stray characters between items.
                ++m_pos;
                break;
            }
            if (!accepted) {
                m_keys.clear();
                return false;
            }
        }
        return true;
    }

private:
    // The end of the text or a zero byte ends the scan.
    bool AtEnd() const { return m_pos >= m_text.size() || m_text[m_pos] == '\0'; }
    char Current() const { return AtEnd() ? '\0' : m_text[m_pos]; }

    void SkipSpace() {
        while (!AtEnd() && IsSpace(Current())) {
            ++m_pos;
        }
    }

    void ParseComment() {
        while (!AtEnd() && Current() != '\r' && Current() != '\n') {
            ++m_pos;
        }
        // Takes one line-end character; the line feed of a CR LF pair is left for the main loop to
        // skip.
        if (!AtEnd()) {
            ++m_pos;
        }
    }

    // From the opening character to the closing one, both kept; blanks are
    // allowed inside, other white space and the end are not.
    bool ParseEnclosed(char closing, CString& text) {
        // Stepping past the opening character first keeps an opening quote from being taken for
        // the closing one. There are no escapes: the next closing character ends the text, even
        // after a backslash.
        const std::size_t start = m_pos++;
        while (!AtEnd() && Current() != closing) {
            if (IsSpace(Current()) && Current() != ' ') {
                return false;
            }
            ++m_pos;
        }
        if (AtEnd()) {
            return false;
        }
        ++m_pos;
        text = Widen(m_text.substr(start, m_pos - start));
        return true;
    }

    // Only notes the current key. It enters the model with its first entry, so a key without
    // entries is not kept.
    bool ParseKey() { return ParseEnclosed(']', m_currentKey); }

    bool ParseEntry() {
        CString name;
        return ParseEnclosed('"', name) && ParseAssignment(name);
    }

    bool ParseEntryForDefault() {
        ++m_pos;
        // The entry is stored under the name from the string table, and a later write puts out
        // that name instead of the "@".
        return ParseAssignment(TOCGenUtil::LoadStringW(kDefaultEntryName));
    }

    // Optional white space, "=", optional white space, the value.
    bool ParseAssignment(const CString& name) {
        SkipSpace();
        if (Current() != '=') {
            return false;
        }
        ++m_pos;
        SkipSpace();
        CString value;
        if (Current() == '"') {
            if (!ParseEnclosed('"', value)) {
                return false;
            }
        } else {
            // An unquoted value runs to the next white space, so a semicolon directly behind it
            // belongs to the value and starts no comment.
            const std::size_t start = m_pos;
            while (!AtEnd() && !IsSpace(Current())) {
                ++m_pos;
            }
            value = Widen(m_text.substr(start, m_pos - start));
        }
        return SetEntry(m_keys, m_currentKey, name, value);
    }

    std::string_view m_text;
    std::vector<RegistryKey>& m_keys;
    std::size_t m_pos = 0;
    CString m_currentKey; // entries before the first key belong to the empty key
};

// Appends the text as bytes; false when a character does not fit in one.
bool AppendNarrow(std::string& out, const CString& text) {
    for (int i = 0; i < text.GetLength(); ++i) {
        const char16_t ch = text[i];
        // The reverse of Widen works only for characters up to 0xFF. On false the output already
        // holds the characters before the bad one, so the caller must discard it.
        if (ch > 0xFF) {
            return false;
        }
        out.push_back(static_cast<char>(ch));
    }
    return true;
}

// Order counts for both keys and entries; the parser keeps the order of the text, so an intact
// round trip compares equal.
bool SameModel(const std::vector<RegistryKey>& a, const std::vector<RegistryKey>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const RegistryKey& x, const RegistryKey& y) {
        return x.m_strKey == y.m_strKey &&
               std::equal(x.m_entries.begin(), x.m_entries.end(), y.m_entries.begin(), y.m_entries.end(),
                          [](const RegistryEntry& e, const RegistryEntry& f) {
                              return e.m_strName == f.m_strName && e.m_strValue == f.m_strValue;
                          });
    });
}

// Reads until the buffer is full or the file ends; false when a read fails.
bool ReadFully(platform::File& file, char* buffer, std::size_t size, std::size_t& total) {
    total = 0;
    while (total < size) {
        std::size_t got = 0;
        if (!file.Read(buffer + total, size - total, &got)) {
            return false;
        }
        // The end of the file is not a failure: the result is true with a total below the size,
        // and callers must compare the two.
        if (got == 0) {
            break;
        }
        total += got;
    }
    return true;
}

// Opens the device; nothing when it cannot be opened. `region` tells whether
// it holds the whole image region.
bool OpenDevice(platform::File& device, platform::FileAccess access, platform::FileShare share,
                platform::FileCreation creation, bool& region) {
    if (!device.Open(kDevice, access, share, creation)) {
        return false;
    }
    std::uint64_t length = 0;
    // An opened device that is too short, or whose length cannot be read, still returns true,
    // which lets callers tell -2 from -1.
    region = device.GetLength(length) && length >= RegistryImage::kDeviceSize;
    return true;
}

} // namespace

bool RegistryImage::Parse(std::string_view text, std::vector<RegistryKey>& keys) {
    return Parser(text, keys).Load();
}

int RegistryImage::ReadOnBoardFile() {
    bool allocationFailed = false;
    // Only a failed allocation or a failed read of the text leads to another attempt, each with
    // the device opened afresh. Every other failure returns at once.
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
        platform::File device;
        bool region = false;
        if (!OpenDevice(device, platform::FileAccess::Read, platform::FileShare::DenyWrite,
                        platform::FileCreation::OpenExisting, region)) {
            return -1;
        }
        if (!region || !device.Seek(kImageOffset, platform::SeekOrigin::Begin)) {
            return -2;
        }
        std::array<char, 4> length{};
        std::size_t got = 0;
        if (!ReadFully(device, length.data(), length.size(), got) || got != length.size()) {
            return -3;
        }
        // The length is stored low byte first: bytes 10 27 00 00 in hexadecimal give 0x2710, which
        // is 10000. The member keeps this number even when the image is refused below.
        mFileSize = static_cast<DWORD>(static_cast<unsigned char>(length[0])) |
                    static_cast<DWORD>(static_cast<unsigned char>(length[1])) << 8 |
                    static_cast<DWORD>(static_cast<unsigned char>(length[2])) << 16 |
                    static_cast<DWORD>(static_cast<unsigned char>(length[3])) << 24;
        if (mFileSize < kMinImageText) {
            return -4;
        }
        // Both limits are checked before memory is taken for the text.
        if (mFileSize > kMaxImageText) {
            return -10;
        }
        std::string text;
        try {
            text.assign(mFileSize, '\0');
        } catch (const std::bad_alloc&) {
            allocationFailed = true;
            continue;
        }
        if (!ReadFully(device, text.data(), text.size(), got)) {
            continue;
        }
        // The device ended before the promised length; this is reported at once and not retried.
        if (got < text.size()) {
            return -4;
        }
        std::vector<RegistryKey> keys;
        const bool accepted = Parse(text, keys);
        // A refused text also replaces the model, with the empty list that Parse leaves.
        m_keys = std::move(keys);
        if (!accepted) {
            return -4;
        }
        m_bLoaded = true;
        return 0;
    }
    // All attempts are used up: -10 if at least one of them ran out of memory, 1 if only reads
    // failed.
    return allocationFailed ? -10 : 1;
}

// Appends to the text, so it must start empty. Keys, names and values go out as stored, since
// their brackets and quotes are part of them.
bool RegistryImage::BuildText(std::string& text) const {
    for (const RegistryKey& key : m_keys) {
        if (!AppendNarrow(text, key.m_strKey)) {
            return false;
        }
        text += "\r\n";
        for (const RegistryEntry& entry : key.m_entries) {
            text += "    ";
            if (!AppendNarrow(text, entry.m_strName)) {
                return false;
            }
            text += '=';
            if (!AppendNarrow(text, entry.m_strValue)) {
                return false;
            }
            text += "\r\n";
        }
    }
    return true;
}

int RegistryImage::WriteToOnBoardFile() {
    // An image that was not loaded, or has no keys left, is not written over the one on the
    // device.
    if (!m_bLoaded || m_keys.empty()) {
        return -1;
    }
    std::string text;
    if (!BuildText(text) || text.size() > kMaxImageText) {
        return -4;
    }
    // A shorter text would be refused by the next read; blanks between items are skipped.
    if (text.size() < kMinImageText) {
        text.append(kMinImageText - text.size(), ' ');
    }
    // Catches content the grammar cannot carry. An unquoted value "a b", for example, would read
    // back as "a", so the models differ and the write ends with -4 while the device is still
    // untouched.
    std::vector<RegistryKey> check;
    if (!Parse(text, check) || !SameModel(check, m_keys)) {
        return -4;
    }
    return WriteDevice(text);
}

// Copies the whole device content with the length and the text laid over the image region. Results
// are -1 when an open fails, -2 when the device is too short and -3 when a read, a write or the
// final switch fails.
int RegistryImage::WriteDevice(const std::string& text) const {
    platform::File source;
    bool region = false;
    // The old content is opened before the target, and both deny nothing, because the two handles
    // are open on the same device during the copy.
    if (!OpenDevice(source, platform::FileAccess::Read, platform::FileShare::DenyNone,
                    platform::FileCreation::OpenExisting, region)) {
        return -1;
    }
    if (!region) {
        return -2;
    }
    // The new device content is written to a file beside the old one and
    // switched in on Close: the old image stays until the new one is whole.
    platform::File target;
    if (!target.Open(kDevice, platform::FileAccess::Write, platform::FileShare::DenyNone,
                     platform::FileCreation::TruncateExisting)) {
        return -1;
    }
    std::string image;
    const DWORD size = static_cast<DWORD>(text.size());
    // Low byte first, as ReadOnBoardFile puts the length together again.
    for (int shift = 0; shift < 32; shift += 8) {
        image.push_back(static_cast<char>((size >> shift) & 0xFF));
    }
    image += text;
    std::vector<char> chunk(kCopyChunk);
    std::uint64_t position = 0;
    for (;;) {
        std::size_t got = 0;
        if (!ReadFully(source, chunk.data(), chunk.size(), got)) {
            return -3;
        }
        if (got == 0) {
            break;
        }
        // The part of the image that falls into this chunk replaces the old bytes.
        const std::uint64_t from = std::max<std::uint64_t>(position, kImageOffset);
        const std::uint64_t to = std::min<std::uint64_t>(position + got, kImageOffset + image.size());
        // Were kImageOffset 70000 and the image 10 bytes long, the second chunk, at position
        // 65536, would run from 70000 to 70010 and put the first image byte at chunk index 4464.
        // For a chunk outside the image, from is not below to and the loop does nothing.
        for (std::uint64_t at = from; at < to; ++at) {
            chunk[at - position] = image[at - kImageOffset];
        }
        // Writes only the bytes that were read, so a short last chunk does not lengthen the device
        // content.
        if (!target.Write(chunk.data(), got)) {
            return -3;
        }
        position += got;
    }
    // Close runs only after a successful flush, and both must succeed before the write counts as
    // done.
    return target.Flush() && target.Close() ? 0 : -3;
}

// On false, for an absent key or entry, the caller's value stays as it was. A quoted value is
// returned with its quotes.
bool RegistryImage::GetEntryValue(CString key, CString name, CString& value) const {
    const int index = FindKey(m_keys, key);
    if (index < 0) {
        return false;
    }
    const RegistryKey& holder = m_keys[static_cast<std::size_t>(index)];
    const int entry = FindEntry(holder, name);
    if (entry < 0) {
        return false;
    }
    value = holder.m_entries[static_cast<std::size_t>(entry)].m_strValue;
    return true;
}

// Changes memory only and does not check the text; content that cannot be stored is refused later,
// by the write.
bool RegistryImage::SetKeyEntry(CString key, CString name, CString value) {
    return SetEntry(m_keys, key, name, value);
}

void RegistryImage::DeleteKeyEntry(CString key, CString name) {
    const int index = FindKey(m_keys, key);
    if (index < 0) {
        return;
    }
    RegistryKey& holder = m_keys[static_cast<std::size_t>(index)];
    const int entry = FindEntry(holder, name);
    if (entry < 0) {
        return;
    }
    holder.m_entries.erase(holder.m_entries.begin() + entry);
    // A key must not stay without entries: it would be lost when the built text is parsed again,
    // and the comparison would then refuse the whole write. The holder reference is dead after
    // this erase.
    if (holder.m_entries.empty()) {
        m_keys.erase(m_keys.begin() + index);
    }
}
