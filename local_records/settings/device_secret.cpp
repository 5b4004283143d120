#include "local_records/settings/device_secret.h"

#include "platform/os/host_path.h"

#include <sodium.h>

#include <array>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace device_secret {

namespace {

constexpr char kPrefix[] = "sbx1:";
constexpr std::size_t kPrefixLength = sizeof(kPrefix) - 1;
constexpr int kBase64 = sodium_base64_VARIANT_ORIGINAL;

using Key = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

std::string KeyPath() {
    return platform::HostPath::Root() + "/device_secret.key";
}

bool ReadKey(const std::string& path, Key& key) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const ssize_t got = ::read(fd, key.data(), key.size());
    ::close(fd);
    return got == static_cast<ssize_t>(key.size());
}

// The key, made on first use: created exclusively with owner-only rights,
// so two processes never end with different keys.
bool DeviceKey(Key& key) {
    static std::mutex lock;
    std::lock_guard held(lock);
    if (sodium_init() < 0) {
        return false;
    }
    const std::string path = KeyPath();
    if (ReadKey(path, key)) {
        return true;
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        return ReadKey(path, key);
    }
    crypto_secretbox_keygen(key.data());
    const bool written =
        ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!written) {
        ::unlink(path.c_str());
    }
    return written;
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
    std::vector<unsigned char> box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size());
    randombytes_buf(box.data(), crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(box.data() + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), box.data(),
                          key.data());
    sodium_memzero(plain.data(), plain.size());
    sodium_memzero(key.data(), key.size());
    std::string text(sodium_base64_encoded_len(box.size(), kBase64), '\0');
    sodium_bin2base64(text.data(), text.size(), box.data(), box.size(), kBase64);
    text.resize(text.find('\0'));
    sealed = CString(std::string(kPrefix) + text);
    return true;
}

bool Open(const CString& sealed, CString& clear) {
    const std::string text = sealed.ToUtf8();
    if (text.rfind(kPrefix, 0) != 0) {
        return false;
    }
    std::vector<unsigned char> box(text.size());
    std::size_t length = 0;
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
    if (opened) {
        clear = CString(plain);
    }
    sodium_memzero(plain.data(), plain.size());
    return opened;
}

} // namespace device_secret
