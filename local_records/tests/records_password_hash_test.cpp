// The stored form of a password: Argon2id within the device's memory budget,
// with the parameters in the text, so that older hashes still verify.
#include "local_records/credentials/password_hash.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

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

// The peak resident memory of this process in KiB, after starting it again
// from what the process holds now; -1 when the system does not let it.
long PeakAfterReset(bool reset) {
    if (reset) {
        std::ofstream clear("/proc/self/clear_refs");
        clear << "5";
        clear.flush();
        if (!clear) {
            return -1;
        }
    }
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

// Each check takes 19 MiB: checks made at once run two at a time.
TEST(PasswordHashTest, ChecksMadeAtOnceTakeTheMemoryOfTwo) {
    CString hash;
    ASSERT_TRUE(password_hash::Hash(_T("Pa55-word"), hash));
    const long before = PeakAfterReset(true);
    if (before < 0) {
        GTEST_SKIP() << "the system does not let the peak memory be measured";
    }
    std::vector<std::thread> checks;
    for (int i = 0; i < 8; ++i) {
        checks.emplace_back([&] { EXPECT_FALSE(password_hash::Verify(hash, _T("guess"))); });
    }
    for (std::thread& check : checks) {
        check.join();
    }
    const long growthMiB = (PeakAfterReset(false) - before) / 1024;
    EXPECT_LT(growthMiB, 3 * 19) << "more than two checks ran at once";
}

} // namespace
