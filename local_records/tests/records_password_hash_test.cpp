// The stored form of a password: Argon2id within the device's memory budget,
// with the parameters in the text, so that older hashes still verify.
#include "local_records/records/password_hash.h"

#include <gtest/gtest.h>

namespace {

TEST(PasswordHashTest, NewHashesUseNineteenMebibytesAndTwoPasses) {
    CString hash;
    ASSERT_TRUE(password_hash::Hash(_T("Pa55-word"), hash));
    EXPECT_EQ(0u, hash.ToUtf8().rfind("$argon2id$v=19$m=19456,t=2,p=1$", 0)) << hash.ToUtf8();
    EXPECT_TRUE(password_hash::Verify(hash, _T("Pa55-word")));
    EXPECT_FALSE(password_hash::Verify(hash, _T("Pa55-Word")));
}

TEST(PasswordHashTest, AHashMadeWithTheEarlierLimitsStillVerifies) {
    // Made with 64 MiB and 2 passes, as the users file held them before.
    const CString older(_T("$argon2id$v=19$m=65536,t=2,p=1$vzWJC6kmDr2yzhoTtwe/lQ$")
                        _T("hfrVVC9uv1h5GJG1OM8LL8M2cvbx7vcTrK1uxf93T7g"));
    EXPECT_TRUE(password_hash::IsHash(older));
    EXPECT_TRUE(password_hash::Verify(older, _T("Older-1")));
    EXPECT_FALSE(password_hash::Verify(older, _T("Older-2")));
}

} // namespace
