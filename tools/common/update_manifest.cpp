/*
 * Reads, writes and checks the signed list of a store's files, and copies files while holding them
 * to that list. LoadSignedManifest reads the installed key, the manifest and its signature, and
 * hands the text to Manifest::Parse only once the signature matches. The resulting entries then
 * serve CopyChecked, which compares size and SHA-256 with what it really reads. FormatManifest and
 * DigestFile are the writing side and must stay in step with Parse. Failures come back as false,
 * mostly with a reason in an error string.
 */
#include "tools/common/update_manifest.h"

#include "platform/os/host_file.h"
#include "platform/os/host_path.h"

#include <openssl/evp.h>
#include <sodium.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <set>

namespace update_check {
namespace {

// The files are read in pieces of this size, so memory use does not grow with the file.
constexpr std::size_t kChunk = 256 * 1024;

// Parse, Find and Under must all fold in the same way, or a path could pass the duplicate check
// and still be found under another entry's name.
std::string Folded(std::string_view text) {
    return platform::HostPath::Fold(text);
}

// Splits at the first two blanks only. On false the entry may be partly filled, and Parse drops
// it.
bool ParseLine(std::string_view line, ManifestEntry& entry) {
    const std::size_t first = line.find(' ');
    // The first blank must stand right behind 64 characters. FromHex ignores white space at the
    // ends, but a digest field shortened that way no longer has 64 digits and fails.
    if (first != 64 || !FromHex(line.substr(0, 64), entry.sha256.data(), entry.sha256.size())) {
        return false;
    }
    const std::size_t second = line.find(' ', first + 1);
    // Two blanks in a row would make the size empty.
    if (second == std::string_view::npos || second == first + 1) {
        return false;
    }
    const std::string_view size = line.substr(first + 1, second - first - 1);
    const auto [end, result] = std::from_chars(size.data(), size.data() + size.size(), entry.size);
    // from_chars stops at the first character that is no digit, so "3a" parses as 3 and is caught
    // by the end check. A number beyond 64 bits gives an error result.
    if (result != std::errc() || end != size.data() + size.size()) {
        return false;
    }
    // The rest of the line is the path, blanks included, so "a  b\c d.dll" needs no quoting.
    entry.path = std::string(line.substr(second + 1));
    return IsSafeRelativePath(entry.path);
}

// SHA-256 through the library that uses the processor's hashing
// instructions: the digest of a large update costs about what its copy does.
class Sha256 {
public:
    Sha256() : m_context(EVP_MD_CTX_new()) {
        // m_ok stays false after the first failed step. Callers can therefore go on calling Update
        // and need to look only at the result of Final.
        m_ok = m_context != nullptr && EVP_DigestInit_ex(m_context, EVP_sha256(), nullptr) == 1;
    }
    ~Sha256() { EVP_MD_CTX_free(m_context); }
    // The object owns the raw context; a copy would free it twice.
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void Update(const void* data, std::size_t size) {
        m_ok = m_ok && EVP_DigestUpdate(m_context, data, size) == 1;
    }
    // False when the digest could not be made.
    bool Final(Digest& digest) {
        unsigned int length = 0;
        // The call ends the digest, so Final is good for one use. It writes 32 bytes, exactly the
        // room that Digest has.
        m_ok = m_ok && EVP_DigestFinal_ex(m_context, digest.data(), &length) == 1 && length == digest.size();
        return m_ok;
    }

private:
    EVP_MD_CTX* m_context;
    bool m_ok = false;
};

// The blank belongs to the tag: "VERSION2" does not match and is then read, and refused, as a file
// entry.
constexpr std::string_view kVersionTag = "VERSION ";
constexpr std::string_view kDowngradeLine = "ALLOW-DOWNGRADE";

// A line of the version or the leave; false when it is malformed or
// repeats what an earlier one said.
bool ParseReleaseLine(std::string_view line, UpdateRelease& release, bool& downgradeSeen) {
    // The leave is only noted here. Parse moves it into the release at the end, as the version may
    // stand on a later line.
    if (line == kDowngradeLine) {
        const bool first = !downgradeSeen;
        downgradeSeen = true;
        return first;
    }
    // The caller has already found the tag at the start of the line, so the cut stays within it.
    const std::string_view version = line.substr(kVersionTag.size());
    std::vector<std::uint32_t> numbers;
    // A version already filled in marks a repeated line. This works because ParseVersion refuses
    // an empty text, so an accepted line never leaves the version empty.
    if (!release.version.empty() || !ParseVersion(version, numbers)) {
        return false;
    }
    release.version = std::string(version);
    return true;
}

} // namespace

// The reasons are only the end of a sentence; LoadSignedManifest puts "the manifest " before them.
bool ReadSmallFile(const std::string& path, std::size_t limit, std::string& text, std::string& error) {
    platform::HostFile file;
    if (!file.Open(path, platform::HostOpen::Read, 0, true) || !file.IsPlainFile()) {
        error = "cannot be read";
        return false;
    }
    if (!file.ReadRest(text, limit)) {
        // errno tells the limit from other failures, so no other call may come between the read
        // and this line.
        error = errno == EFBIG ? "is too large" : "cannot be read";
        return false;
    }
    return true;
}

// On false, `numbers` may hold those read before the fault.
bool ParseVersion(std::string_view text, std::vector<std::uint32_t>& numbers) {
    numbers.clear();
    std::size_t start = 0;
    // The start may equal the size, so that the empty number behind a final dot is seen: "2."
    // gives 2, then an empty number, and fails. After four numbers with text left over, as in
    // "1.2.3.4.5", the loop ends and the result is false.
    while (start <= text.size() && numbers.size() < 4) {
        const std::size_t end = std::min(text.find('.', start), text.size());
        const std::string_view number = text.substr(start, end - start);
        std::uint32_t value = 0;
        const auto [last, result] = std::from_chars(number.data(), number.data() + number.size(), value);
        // Nine digits give at most 999999999, which fits 32 bits. The check of the end refuses
        // "2x" and "2 ".
        if (number.empty() || number.size() > 9 || result != std::errc() ||
            last != number.data() + number.size()) {
            return false;
        }
        numbers.push_back(value);
        if (end == text.size()) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

bool IsSafeRelativePath(std::string_view path) {
    if (path.empty() || path.size() > kMaxPathLength) {
        return false;
    }
    std::size_t start = 0;
    // Going on while start equals the size makes the empty name behind a final "\" visible, so
    // "Upgrade\" is refused. A leading "\" gives an empty first name in the same way.
    while (start <= path.size()) {
        std::size_t end = path.find('\\', start);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        const std::string_view name = path.substr(start, end - start);
        // A blank at either end reads back as another name wherever blanks
        // around words are dropped.
        if (name.empty() || name == "." || name == ".." || name.front() == ' ' || name.back() == ' ') {
            return false;
        }
        for (const char c : name) {
            // A plain char may be signed; without the cast, bytes from 0x80 up could be negative.
            // They are refused, and so are names with letters beyond ASCII.
            const auto byte = static_cast<unsigned char>(c);
            if (byte < 0x20 || byte > 0x7E ||
                std::string_view("/:*?\"<>|").find(c) != std::string_view::npos) {
                return false;
            }
        }
        start = end + 1;
    }
    return true;
}

bool Manifest::Parse(std::string_view text, Manifest& manifest, std::string& error) {
    // Every failure below resets the manifest again, so a caller never sees half a list or what it
    // held before the call.
    manifest = Manifest();
    if (text.size() > kMaxManifestBytes) {
        error = "the manifest is too large";
        return false;
    }
    std::set<std::string> seen;
    bool downgradeSeen = false;
    std::size_t start = 0;
    int number = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view line = text.substr(start, end - start);
        // For a last line without a line end this goes one past the size, which ends the loop.
        start = end + 1;
        // Empty lines are counted too, so the number in a reason matches what an editor shows.
        ++number;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.empty()) {
            continue;
        }
        // These lines are taken anywhere in the text, also after entries.
        if (line.starts_with(kVersionTag) || line == kDowngradeLine) {
            if (!ParseReleaseLine(line, manifest.m_release, downgradeSeen)) {
                error = "line " + std::to_string(number) + " of the manifest is not valid";
                manifest = Manifest();
                return false;
            }
            continue;
        }
        ManifestEntry entry;
        if (!ParseLine(line, entry)) {
            error = "line " + std::to_string(number) + " of the manifest is not valid";
            manifest = Manifest();
            return false;
        }
        // The set holds folded paths while the entry keeps its own spelling. After "Upgrade\A",
        // the line "UPGRADE\a" folds to the same text and is named in the reason as it was
        // written.
        if (!seen.insert(Folded(entry.path)).second) {
            error = "the manifest lists " + entry.path + " twice";
            manifest = Manifest();
            return false;
        }
        // Checked before adding, so exactly 10000 entries pass and the next one fails.
        if (manifest.m_entries.size() == kMaxEntries) {
            error = "the manifest has too many entries";
            manifest = Manifest();
            return false;
        }
        manifest.m_entries.push_back(std::move(entry));
    }
    // This has to wait for the end of the text, because the version may follow the leave.
    if (downgradeSeen && manifest.m_release.version.empty()) {
        error = "the manifest allows a downgrade without a version";
        manifest = Manifest();
        return false;
    }
    manifest.m_release.allowDowngrade = downgradeSeen;
    return true;
}

// The pointer leads into the manifest's own list and is valid only while the manifest lives
// unchanged.
const ManifestEntry* Manifest::Find(std::string_view path) const {
    const std::string wanted = Folded(path);
    for (const ManifestEntry& entry : m_entries) {
        if (Folded(entry.path) == wanted) {
            return &entry;
        }
    }
    return nullptr;
}

std::vector<const ManifestEntry*> Manifest::Under(std::string_view folder) const {
    // The added "\" keeps "UpgradeOld\x" from counting as something under "Upgrade".
    const std::string prefix = Folded(folder) + "\\";
    std::vector<const ManifestEntry*> found;
    for (const ManifestEntry& entry : m_entries) {
        if (Folded(entry.path).starts_with(prefix)) {
            found.push_back(&entry);
        }
    }
    return found;
}

std::string FormatManifest(const UpdateRelease& release, const std::vector<ManifestEntry>& entries) {
    std::string text;
    // A leave without a version is dropped, since Parse would refuse it. Nothing else is checked:
    // the version and paths must already meet the reader's rules.
    if (!release.version.empty()) {
        text += std::string(kVersionTag) + release.version + "\n";
        if (release.allowDowngrade) {
            text += std::string(kDowngradeLine) + "\n";
        }
    }
    for (const ManifestEntry& entry : entries) {
        text += ToHex(entry.sha256.data(), entry.sha256.size()) + " " + std::to_string(entry.size) + " " +
                entry.path + "\n";
    }
    return text;
}

bool LoadSignedManifest(std::string_view store, Manifest& manifest, std::string& error) {
    if (sodium_init() < 0) {
        error = "no cryptography";
        return false;
    }
    const auto keyPath = platform::HostPath::Resolve(kPublicKeyPath);
    std::string keyText;
    std::uint8_t key[crypto_sign_PUBLICKEYBYTES];
    // The conditions run from left to right: the path must resolve before it is read, and the text
    // must be read before it is decoded. The reason from ReadSmallFile is replaced by one that
    // covers all three.
    if (!keyPath || !ReadSmallFile(*keyPath, 1024, keyText, error) || !FromHex(keyText, key, sizeof key)) {
        error = "no update key is installed";
        return false;
    }
    const std::string base = std::string(store) + "\\";
    const auto manifestPath = platform::HostPath::Resolve(base + kManifestName);
    const auto signaturePath = platform::HostPath::Resolve(base + kSignatureName);
    std::string text;
    std::string signatureText;
    std::uint8_t signature[crypto_sign_BYTES];
    if (!manifestPath || !ReadSmallFile(*manifestPath, kMaxManifestBytes, text, error)) {
        // At this point `error` holds the reason from ReadSmallFile, unless the path did not
        // resolve and nothing was read.
        error = "the manifest " + (manifestPath ? error : std::string("cannot be read"));
        return false;
    }
    if (!signaturePath || !ReadSmallFile(*signaturePath, 1024, signatureText, error) ||
        !FromHex(signatureText, signature, sizeof signature)) {
        error = "no valid manifest signature";
        return false;
    }
    // The signature is checked over the very bytes that are parsed below. Reading the file again
    // for parsing would let it change in between.
    if (crypto_sign_verify_detached(signature, reinterpret_cast<const unsigned char*>(text.data()),
                                    text.size(), key) != 0) {
        error = "the manifest signature does not match the update key";
        return false;
    }
    return Manifest::Parse(text, manifest, error);
}

bool CopyChecked(const std::string& source, const std::string& target, const ManifestEntry& entry,
                 std::string& error) {
    platform::HostFile in;
    std::uint64_t size = 0;
    if (!in.Open(source, platform::HostOpen::Read, 0, true) || !in.IsPlainFile(&size)) {
        error = entry.path + " is missing or not a plain file";
        return false;
    }
    // A wrong size is found here without reading the file or opening the target.
    if (size != entry.size) {
        error = entry.path + " does not have the listed size";
        return false;
    }
    platform::HostFile out;
    if (!out.Open(target, platform::HostOpen::CreateTruncate, 0644, true)) {
        error = "the staged copy cannot be written";
        return false;
    }
    Sha256 hash;
    std::vector<unsigned char> buffer(kChunk);
    std::uint64_t total = 0;
    bool ok = true;
    for (;;) {
        const std::ptrdiff_t got = in.Read(buffer.data(), buffer.size());
        if (got < 0) {
            error = "cannot read " + entry.path;
            ok = false;
            break;
        }
        if (got == 0) {
            break;
        }
        total += static_cast<std::uint64_t>(got);
        // The file may grow after its size was checked. Stopping before the write keeps the copy
        // within the listed size.
        if (total > entry.size) {
            error = entry.path + " grew beyond the listed size";
            ok = false;
            break;
        }
        // The digest is made from the same buffer that is written, so it speaks for the copied
        // bytes and not for a second reading of the source.
        hash.Update(buffer.data(), static_cast<std::size_t>(got));
        if (!out.WriteAll(buffer.data(), static_cast<std::size_t>(got))) {
            error = "the staged copy cannot be written";
            ok = false;
            break;
        }
    }
    in.Close();
    Digest digest{};
    // The total catches a file that became shorter while it was read.
    if (ok && (!hash.Final(digest) || total != entry.size || digest != entry.sha256)) {
        error = entry.path + " does not match the manifest";
        ok = false;
    }
    // Close stands first so that it runs after a failure too and the target is closed before its
    // removal. The test of `ok` keeps an earlier reason from being overwritten.
    if (!out.Close() && ok) {
        error = "the staged copy cannot be written";
        ok = false;
    }
    if (!ok) {
        std::error_code ignored;
        // With the error code a failed removal neither throws nor replaces the reason.
        std::filesystem::remove(target, ignored);
    }
    return ok;
}

bool DigestFile(const std::string& path, Digest& digest, std::uint64_t& size) {
    platform::HostFile in;
    if (!in.Open(path, platform::HostOpen::Read)) {
        return false;
    }
    Sha256 hash;
    std::vector<unsigned char> buffer(kChunk);
    size = 0;
    std::ptrdiff_t got = 0;
    while ((got = in.Read(buffer.data(), buffer.size())) > 0) {
        hash.Update(buffer.data(), static_cast<std::size_t>(got));
        size += static_cast<std::uint64_t>(got);
    }
    // Read ends the loop with 0 at the end of the file and with a negative value on failure, so
    // the last result tells a whole file from a broken one.
    return hash.Final(digest) && got == 0;
}

std::string ToHex(const std::uint8_t* bytes, std::size_t count) {
    // sodium_bin2hex also writes a closing zero byte. For 32 bytes the buffer has 65 characters,
    // and the last is taken off again.
    std::string text(count * 2 + 1, '\0');
    sodium_bin2hex(text.data(), text.size(), bytes, count);
    text.pop_back();
    return text;
}

bool FromHex(std::string_view text, std::uint8_t* bytes, std::size_t count) {
    // The line end of a key or signature file is dropped here. isspace needs the cast, as a
    // negative char is outside its range.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    // The exact length also means that the decoded bytes cannot exceed the caller's buffer.
    if (text.size() != count * 2) {
        return false;
    }
    std::size_t length = 0;
    // Decoding stops at a character that is no hex digit; the length shows that all bytes were
    // really filled.
    return sodium_hex2bin(bytes, count, text.data(), text.size(), nullptr, &length, nullptr) == 0 &&
           length == count;
}

} // namespace update_check
