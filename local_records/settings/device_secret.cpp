/*
 * Encrypts short texts with libsodium's secretbox under one key file per device and turns the
 * result into prefixed base64 that fits a text field. Seal and Open both get the key from
 * DeviceKey, which reads the file or creates it on first use. Open reverses the byte layout that
 * Seal writes, so the two must change together. The key and the clear bytes are wiped from the
 * local buffers after use.
 */
#include "local_records/settings/device_secret.h"

#include "platform/os/file.h"

#include <sodium.h>

#include <array>
#include <mutex>
#include <string>
#include <vector>

namespace device_secret {

namespace {

constexpr char kPrefix[] = "sbx1:";
// The terminating null is not counted: the array has 6 bytes, the prefix 5.
constexpr std::size_t kPrefixLength = sizeof(kPrefix) - 1;
constexpr int kBase64 = sodium_base64_VARIANT_ORIGINAL;

using Key = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

// In the top folder of the device, beside the registry image.
constexpr char kKeyPath[] = "\\device_secret.key";

bool ReadKey(Key& key) {
    platform::File file;
    std::size_t got = 0;
    // A file shorter than the key counts as unreadable, so a partial key is never used.
    return file.Open(kKeyPath, platform::FileAccess::Read, platform::FileShare::DenyWrite,
                     platform::FileCreation::OpenExisting) &&
           file.Read(key.data(), key.size(), &got) && got == key.size();
}

// The key, made on first use: a new file (owner-only, as every file the
// device makes) that goes in place only while none exists, so two processes
// never end with different keys.
bool DeviceKey(Key& key) {
    // Serialises the threads of this process; between processes the creation of the file decides.
    static std::mutex lock;
    std::lock_guard held(lock);
    // The library returns 1 when it is already initialised, so only a negative value is a failure.
    if (sodium_init() < 0) {
        return false;
    }
    if (ReadKey(key)) {
        return true;
    }
    platform::File file;
    if (!file.Open(kKeyPath, platform::FileAccess::Write, platform::FileShare::Exclusive,
                   platform::FileCreation::CreateNew)) {
        // The file could not be created, possibly because another process was faster, so its key
        // is tried.
        return ReadKey(key);
    }
    crypto_secretbox_keygen(key.data());
    if (file.Write(key.data(), key.size()) && file.Close()) {
        return true;
    }
    // Another process put its key in place first, or nothing was written.
    file.Abort();
    // The key just generated was not stored, and anything sealed with it could not be opened
    // later. It is wiped and the stored key is read instead.
    sodium_memzero(key.data(), key.size());
    return ReadKey(key);
}

} // namespace

bool IsSealed(const CString& text) {
    return text.ToUtf8().rfind(kPrefix, 0) == 0;
}

bool Seal(const CString& clear, CString& sealed) {
    Key key;
    if (!DeviceKey(key)) {
        return false;
    }
    std::string plain = clear.ToUtf8();
    // Layout: nonce, then authentication tag, then ciphertext as long as the clear text. Ten clear
    // bytes need 24 + 16 + 10 = 50 bytes, which become 68 base64 characters, or 73 with the
    // prefix.
    std::vector<unsigned char> box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size());
    // A fresh random nonce for each call, because one must not repeat under the same key. Sealing
    // the same text twice therefore gives different results.
    randombytes_buf(box.data(), crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(box.data() + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), box.data(),
                          key.data());
    sodium_memzero(plain.data(), plain.size());
    sodium_memzero(key.data(), key.size());
    std::string text(sodium_base64_encoded_len(box.size(), kBase64), '\0');
    sodium_bin2base64(text.data(), text.size(), box.data(), box.size(), kBase64);
    // The encoded length includes a terminating null, which is cut off here.
    text.resize(text.find('\0'));
    sealed = CString(std::string(kPrefix) + text);
    return true;
}

bool Open(const CString& sealed, CString& clear) {
    const std::string text = sealed.ToUtf8();
    if (text.rfind(kPrefix, 0) != 0) {
        return false;
    }
    // Base64 decodes to fewer bytes than it has characters, so the text length is always enough
    // room.
    std::vector<unsigned char> box(text.size());
    std::size_t length = 0;
    // With no end pointer given, the decoder fails on trailing characters that are not base64. The
    // length test keeps the subtraction for the clear size below from wrapping; exactly 40 bytes
    // is a sealed empty text.
    if (sodium_base642bin(box.data(), box.size(), text.data() + kPrefixLength, text.size() - kPrefixLength,
                          nullptr, &length, nullptr, kBase64) != 0 ||
        length < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) {
        return false;
    }
    Key key;
    if (!DeviceKey(key)) {
        return false;
    }
    std::string plain(length - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, '\0');
    const bool opened =
        crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                   box.data() + crypto_secretbox_NONCEBYTES,
                                   length - crypto_secretbox_NONCEBYTES, box.data(), key.data()) == 0;
    sodium_memzero(key.data(), key.size());
    // A wrong key or an altered text fails authentication, and the caller's string then stays as
    // it was.
    if (opened) {
        clear = CString(plain);
    }
    sodium_memzero(plain.data(), plain.size());
    return opened;
}

} // namespace device_secret
