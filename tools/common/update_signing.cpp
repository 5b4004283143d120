/*
 * Makes key pairs and signs a store so that LoadSignedManifest accepts it. SignStore checks the
 * version and key first, then lists and hashes the files, sorts them, formats the manifest and
 * signs that exact text. The manifest and its signature go to the top of the store, where a later
 * run leaves them out of the list. Paths are held to the reader's own rule while listing.
 */
#include "tools/common/update_signing.h"

#include "platform/os/host_file.h"
#include "platform/os/host_path.h"
#include "tools/common/update_manifest.h"

#include <sodium.h>

#include <algorithm>
#include <filesystem>

namespace update_check {
namespace {

namespace fs = std::filesystem;

bool AddEntry(const fs::path& file, const std::string& relative, std::vector<ManifestEntry>& entries,
              std::string& error) {
    ManifestEntry entry;
    entry.path = relative;
    // A path that Parse would refuse stops the signing here, rather than making the device turn
    // down the whole manifest.
    if (!IsSafeRelativePath(relative) || !DigestFile(file.string(), entry.sha256, entry.size)) {
        error = file.string() + " cannot be listed";
        return false;
    }
    entries.push_back(std::move(entry));
    return true;
}

bool ListStore(const fs::path& store, std::vector<ManifestEntry>& entries, std::string& error) {
    std::error_code failure;
    for (const fs::directory_entry& item : fs::directory_iterator(store, failure)) {
        const std::string name = item.path().filename().string();
        // Links are left out because CopyChecked refuses them. The manifest and signature of an
        // earlier run are replaced below, so their digests would no longer hold.
        if (item.is_symlink() || name == kManifestName || name == kSignatureName) {
            continue;
        }
        if (item.is_regular_file() && !AddEntry(item.path(), name, entries, error)) {
            return false;
        }
        // The folder is found in any letter case, but the entries keep its name as it is spelled
        // on the disk.
        if (!item.is_directory() || platform::HostPath::Fold(name) != "upgrade") {
            continue;
        }
        for (const fs::directory_entry& file : fs::recursive_directory_iterator(item.path(), failure)) {
            if (file.is_regular_file() && !file.is_symlink()) {
                // The host's "/" becomes the manifest's separator: "Upgrade/Lib/a.dll" is listed
                // as "Upgrade\Lib\a.dll".
                std::string relative = name + "/" + fs::relative(file.path(), item.path()).string();
                std::replace(relative.begin(), relative.end(), '/', '\\');
                if (!AddEntry(file.path(), relative, entries, error)) {
                    return false;
                }
            }
        }
    }
    // An iterator that cannot open its folder behaves like an empty one. Without this check an
    // unreadable folder would be signed as if it had no files.
    if (failure) {
        error = store.string() + " cannot be listed whole";
        return false;
    }
    return true;
}

} // namespace

bool MakeKeyPair(std::string& publicKeyHex, std::string& secretKeyHex) {
    if (sodium_init() < 0) {
        return false;
    }
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(publicKey, secretKey);
    publicKeyHex = ToHex(publicKey, sizeof publicKey);
    secretKeyHex = ToHex(secretKey, sizeof secretKey);
    // Only the local bytes are wiped; the caller's hex text still holds the secret.
    sodium_memzero(secretKey, sizeof secretKey);
    return true;
}

int SignStore(const std::string& store, const std::string& secretKeyHex, std::string& error,
              const UpdateRelease& release) {
    std::vector<std::uint32_t> numbers;
    // A leave without a version gets here too and fails, as an empty text is no version.
    if ((!release.version.empty() || release.allowDowngrade) && !ParseVersion(release.version, numbers)) {
        error = "not a version: \"" + release.version + "\"";
        return -1;
    }
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    if (sodium_init() < 0 || !FromHex(secretKeyHex, secretKey, sizeof secretKey)) {
        error = "no secret key";
        return -1;
    }
    std::vector<ManifestEntry> entries;
    if (!ListStore(store, entries, error)) {
        // The key is wiped on this way out as well as after signing.
        sodium_memzero(secretKey, sizeof secretKey);
        return -1;
    }
    // Directories are listed in no fixed order. Sorting makes the same files give the same
    // manifest and signature.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
    const std::string manifest = FormatManifest(release, entries);
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(manifest.data()),
                         manifest.size(), secretKey);
    sodium_memzero(secretKey, sizeof secretKey);
    // The manifest must be written exactly as signed; one changed byte, even a line end, would
    // break the signature.
    if (!platform::WriteHostFile((fs::path(store) / kManifestName).string(), manifest) ||
        !platform::WriteHostFile((fs::path(store) / kSignatureName).string(),
                                 ToHex(signature, sizeof signature) + '\n')) {
        error = "the manifest cannot be written";
        return -1;
    }
    return static_cast<int>(entries.size());
}

} // namespace update_check
