#pragma once

// The signed manifest that a stick or card with programs or an update
// carries at its top: one line per program and per file under "Upgrade",
//
//   <SHA-256, 64 hex digits> <size in bytes> <path relative to the store>
//
// paths separated by "\", and lines of their own for the update's version
// and its leave to replace a newer installation, when it has them (the
// signer writes them first):
//
//   VERSION <numbers separated by ".">
//   ALLOW-DOWNGRADE
//
// Beside it lies the Ed25519 signature of the whole manifest (128 hex
// digits). The public half of the update key is a file of the application
// folder; without it, or with a manifest that does not verify, nothing of
// the store is used.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace update_check {

inline constexpr const char* kManifestName = "MANIFEST.TXT";
inline constexpr const char* kSignatureName = "MANIFEST.SIG";
// The installed public key (64 hex digits).
inline constexpr const char* kPublicKeyPath = "\\NAND_Flash\\QXCTOC\\UpdateKey.pub";
inline constexpr std::size_t kMaxManifestBytes = 1024 * 1024;
inline constexpr std::size_t kMaxEntries = 10000;
inline constexpr std::size_t kMaxPathLength = 260;

using Digest = std::array<std::uint8_t, 32>;

// What the manifest says of the update as a whole.
struct UpdateRelease {
    std::string version;         // empty: the manifest carries none
    bool allowDowngrade = false; // only with a version
};

struct ManifestEntry {
    std::string path; // as listed, "\"-separated
    std::uint64_t size = 0;
    Digest sha256{};
};

// True for a relative path that names something inside a folder: non-empty
// components of printable ASCII without the characters Windows refuses in
// names (\ / : * ? " < > |), none "." or "..", none beginning or ending with
// a blank, at most kMaxPathLength long.
bool IsSafeRelativePath(std::string_view path);

class Manifest {
public:
    // False with the reason when the text is not a manifest: too large, too
    // many entries, a malformed line, an unsafe path, two paths equal but
    // for letter case, a second version or leave, or a leave without a
    // version.
    static bool Parse(std::string_view text, Manifest& manifest, std::string& error);

    // The entry of a path, compared ignoring letter case; null when unlisted.
    const ManifestEntry* Find(std::string_view path) const;
    // The entries below a folder of the store ("Upgrade").
    std::vector<const ManifestEntry*> Under(std::string_view folder) const;
    const std::vector<ManifestEntry>& Entries() const { return m_entries; }
    const UpdateRelease& Release() const { return m_release; }

private:
    std::vector<ManifestEntry> m_entries;
    UpdateRelease m_release;
};

// The manifest text (what the signer writes).
std::string FormatManifest(const UpdateRelease& release, const std::vector<ManifestEntry>& entries);

// True for a version: one to four numbers of at most nine digits, separated
// by "."; `numbers` then holds them.
bool ParseVersion(std::string_view text, std::vector<std::uint32_t>& numbers);

// The whole of a small host file, not a link; false with the reason (too
// large, cannot be read).
bool ReadSmallFile(const std::string& path, std::size_t limit, std::string& text, std::string& error);

// Reads the store's manifest ("\Hard Disk"), checks its signature with the
// installed public key and parses it; false with the reason otherwise.
bool LoadSignedManifest(std::string_view store, Manifest& manifest, std::string& error);

// Copies the host file `source` to the host file `target` (replaced) while
// checking it against the entry: a regular file, not a link, of the listed
// size and digest. On any failure the target is removed and the reason given.
// The copy is for the RAM area, which a power cut empties: it is not flushed.
bool CopyChecked(const std::string& source, const std::string& target, const ManifestEntry& entry,
                 std::string& error);

// The digest and size of a host file (what the signer lists); false when
// it cannot be read.
bool DigestFile(const std::string& path, Digest& digest, std::uint64_t& size);

std::string ToHex(const std::uint8_t* bytes, std::size_t count);
// False unless the text (blanks around it ignored) is exactly count bytes of hex.
bool FromHex(std::string_view text, std::uint8_t* bytes, std::size_t count);

} // namespace update_check
