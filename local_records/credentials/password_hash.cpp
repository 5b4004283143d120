#include "local_records/credentials/password_hash.h"

#include <sodium.h>

#include <array>
#include <cstring>
#include <semaphore>
#include <string>

namespace password_hash {
namespace {

// Argon2id within the device's memory budget: 19 MiB and 2 passes per try.
// The stored text carries its parameters, so hashes made with other limits
// (the earlier interactive ones) still verify.
constexpr unsigned long long kOpsLimit = 2;
constexpr std::size_t kMemLimit = 19u * 1024u * 1024u;

// Each hash or check takes kMemLimit for its time: a burst of logins must
// not take that many times over. Further ones wait their turn.
constexpr std::ptrdiff_t kChecksAtOnce = 2;

class CheckTurn {
public:
    CheckTurn() { Turns().acquire(); }
    ~CheckTurn() { Turns().release(); }
    CheckTurn(const CheckTurn&) = delete;
    CheckTurn& operator=(const CheckTurn&) = delete;

private:
    static std::counting_semaphore<kChecksAtOnce>& Turns() {
        static std::counting_semaphore<kChecksAtOnce> turns(kChecksAtOnce);
        return turns;
    }
};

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
    const CheckTurn turn;
    if (crypto_pwhash_str_alg(out.data(), secret.data(), secret.size(), kOpsLimit, kMemLimit,
                              crypto_pwhash_ALG_ARGON2ID13) != 0) {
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
    const CheckTurn turn;
    return crypto_pwhash_str_verify(stored.c_str(), secret.data(), secret.size()) == 0;
}

} // namespace password_hash
