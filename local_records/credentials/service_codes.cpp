/*
 * Keeps two codes as hashes in the registry and checks typed ones against them. StoreIfMissing
 * fills a value that is absent or empty; Check sends each try through one throttle shared by the
 * whole process, with the registry value name in the place of the user, which is what keeps the
 * two counts apart.
 */
#include "local_records/credentials/service_codes.h"

#include <memory>
#include <string>

#include "local_records/credentials/login_throttle.h"
#include "local_records/credentials/password_hash.h"
#include "platform/os/registry.h"
#include "platform/os/win_error.h"

namespace service_codes {
namespace {

// Held by pointer because a throttle, with its mutex, cannot be assigned; ResetTriesForTesting
// swaps in a new one.
std::unique_ptr<LoginThrottle>& Throttle() {
    static auto throttle = std::make_unique<LoginThrottle>();
    return throttle;
}

} // namespace

const char* ValueName(Code code) {
    return code == Code::AdminAccess ? "AdminAccessCode" : "ServicePassword";
}

Stored StoreIfMissing(Code code, const CString& plain) {
    platform::RegistryKey key;
    if (platform::Registry::CreateKey(platform::RegistryRoot::LocalMachine, kKey, key) !=
        platform::ERROR_SUCCESS) {
        return Stored::Failed;
    }
    std::string existing;
    if (key.QueryString(ValueName(code), existing) == platform::ERROR_SUCCESS && !existing.empty()) {
        return Stored::Kept;
    }
    CString hash;
    if (plain.IsEmpty() || !password_hash::Hash(plain, hash) ||
        key.SetString(ValueName(code), hash.ToUtf8()) != platform::ERROR_SUCCESS) {
        return Stored::Failed;
    }
    return Stored::Made;
}

Verdict Check(Code code, const CString& typed) {
    LoginThrottle::Attempt attempt(*Throttle(), CString(ValueName(code)));
    if (const DWORD left = attempt.LockedOutMs(); left != 0) {
        return {false, left};
    }
    platform::RegistryKey key;
    std::string stored;
    // The chain stops at the first step that fails, so a missing key or value counts as a wrong
    // try, just like a wrong code.
    const bool accepted = platform::Registry::OpenKey(platform::RegistryRoot::LocalMachine, kKey, key) ==
                              platform::ERROR_SUCCESS &&
                          key.QueryString(ValueName(code), stored) == platform::ERROR_SUCCESS &&
                          password_hash::Verify(CString(stored), typed);
    if (accepted) {
        attempt.Succeeded();
    } else {
        attempt.Failed();
    }
    return {accepted, 0};
}

void ResetTriesForTesting() {
    // Destroys the old throttle, so no Check may be running: its attempt still refers to it.
    Throttle() = std::make_unique<LoginThrottle>();
}

} // namespace service_codes
