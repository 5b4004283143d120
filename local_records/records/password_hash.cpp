#include "local_records/records/password_hash.h"

#include <sodium.h>

#include <array>
#include <cstring>
#include <string>

namespace password_hash {
namespace {

// The interactive limits: a login stays well under a second on the device,
// and the hash still costs a guesser 64 MiB and several passes per try.
constexpr unsigned long long kOpsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
constexpr std::size_t kMemLimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;

bool LibraryReady() {
    // sodium_init is safe to call from several threads and more than once.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Wipes the UTF-8 copy of a password when it goes out of scope.
class SecretText {
public:
    explicit SecretText(const CString& text) : m_text(text.ToUtf8()) {}
    ~SecretText() { sodium_memzero(m_text.data(), m_text.size()); }
    SecretText(const SecretText&) = delete;
    SecretText& operator=(const SecretText&) = delete;

    const char* data() const { return m_text.data(); }
    unsigned long long size() const { return m_text.size(); }

private:
    std::string m_text;
};

} // namespace

bool IsHash(const CString& stored) {
    const std::string text = stored.ToUtf8();
    return text.size() < crypto_pwhash_STRBYTES && text.rfind(crypto_pwhash_STRPREFIX, 0) == 0;
}

bool Hash(const CString& password, CString& hash) {
    if (!LibraryReady()) {
        return false;
    }
    const SecretText secret(password);
    std::array<char, crypto_pwhash_STRBYTES> out{};
    if (crypto_pwhash_str(out.data(), secret.data(), secret.size(), kOpsLimit, kMemLimit) != 0) {
        return false;
    }
    hash = CString(out.data());
    return true;
}

bool Verify(const CString& hash, const CString& password) {
    if (!LibraryReady() || !IsHash(hash)) {
        return false;
    }
    const std::string stored = hash.ToUtf8();
    const SecretText secret(password);
    return crypto_pwhash_str_verify(stored.c_str(), secret.data(), secret.size()) == 0;
}

} // namespace password_hash
