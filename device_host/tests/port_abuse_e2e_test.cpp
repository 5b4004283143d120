// DeviceHost as a process, its PC port under abuse: a burst of password
// guesses and large requests sent at once leave its memory bounded, while a
// well-behaved PC is served throughout. Each peer that abuses the port
// comes from loop-back addresses of its own, as other machines would.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/event.h"
#include "platform/os/tests/build_bin.h"
#include "platform/os/tests/scoped_temp_root.h"
#include "shared_types/records/users.h"
#include "sim/pc_client/device_run.h"
#include "sim/pc_client/pc_session.h"

namespace {

constexpr const char* kPassword = "E2e-Pass-1";
constexpr int kReadySeconds = 180;
constexpr long kKiBPerMiB = 1024;
// The thread checker's shadow memory multiplies what each block costs: its
// build checks the behaviour here, the other builds the memory figures.
#if defined(__SANITIZE_THREAD__)
constexpr bool kMemoryMeasured = false;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool kMemoryMeasured = false;
#else
constexpr bool kMemoryMeasured = true;
#endif
#else
constexpr bool kMemoryMeasured = true;
#endif
// The transport's largest frame (its length counts the 4 bytes of the length).
constexpr std::uint32_t kLargestFrame = 16u * 1024u * 1024u;
// Connections of one address that have not logged in, as a PC port takes them.
constexpr int kPerAddress = 8;

// The loop-back address that stands for the n-th abusing machine.
std::string Machine(int n) {
    return "127.0.0." + std::to_string(10 + n);
}

// DeviceHost and the simulated instrument as processes on a store of their own.
class DeviceProcessTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_root.Ok()); }

    // Starts DeviceHost; false when it does not answer a login on its PC
    // port within the time a start takes (the core may still be starting).
    bool StartHost() { return m_run.StartHost() > 0 && AnswersLogins(); }

    bool AnswersLogins() {
        for (int attempt = 0; attempt < kReadySeconds * 5; ++attempt) {
            pc_client::Session session;
            if (session.Connect(pc_client::OwnAddress(), m_run.CommandPort()) && Authenticates(session)) {
                return true;
            }
            platform::Event(true, false).Wait(200);
        }
        return false;
    }

    static bool Authenticates(pc_client::Session& session) {
        CTOCResponsePacket answer;
        return session.Core(_T("AuthenticateDevice"), {_T(""), _T("0"), _T("84")}, answer) &&
               answer.m_nResultCode == 0;
    }

    platform::testing::ScopedTempRoot m_root{"qxctoc-port-abuse"};
    pc_client::DeviceRun m_run{platform::testing::BuildBin(), m_root.Path().string(), QXCTOC_INI_FILE};
};

class PortAbuseTest : public DeviceProcessTest {
protected:
    void SetUp() override {
        DeviceProcessTest::SetUp();
        // Lock-outs of 30 s pass in 6 s.
        m_run.SetTimeScale(5);
        ASSERT_TRUE(m_run.Prepare(kPassword));
        // Under the address sanitizer freed memory is held back for a while;
        // DeviceHost gives it back at once, so that its resident memory shows
        // what it holds.
        const char* options = std::getenv("ASAN_OPTIONS");
        const std::string saved = options != nullptr ? options : "";
        setenv("ASAN_OPTIONS", (saved + ":quarantine_size_mb=0:thread_local_quarantine_size_kb=0").c_str(),
               1);
        const bool started = StartHost();
        setenv("ASAN_OPTIONS", saved.c_str(), 1);
        ASSERT_TRUE(started) << "DeviceHost did not open its PC port";
        ASSERT_TRUE(m_served.Connect(pc_client::OwnAddress(), m_run.CommandPort()));
        ASSERT_EQ(0, m_served.LogIn(_T("admin"), kPassword));
        if (!pc_client::ResetPeakResident(m_run.HostPid())) {
            GTEST_SKIP() << "the system does not let the peak memory be measured";
        }
        m_residentBefore = pc_client::ResidentKiB(m_run.HostPid());
        ASSERT_GT(m_residentBefore, 0);
    }

    // How much the peak of DeviceHost's memory rose above what it held before
    // the test, in MiB.
    long PeakGrowthMiB() const {
        return (pc_client::PeakResidentKiB(m_run.HostPid()) - m_residentBefore) / kKiBPerMiB;
    }

    // Runs `abuse` on its own threads; meanwhile the well-behaved PC is
    // answered again and again. False when it was not.
    bool ServedThroughout(int threads, const std::function<void(int)>& abuse) {
        std::atomic<int> running{threads};
        std::vector<std::thread> abusers;
        for (int i = 0; i < threads; ++i) {
            abusers.emplace_back([&, i] {
                abuse(i);
                --running;
            });
        }
        bool answered = true;
        do {
            answered = Authenticates(m_served) && answered;
            platform::Event(true, false).Wait(20);
        } while (running > 0);
        for (std::thread& abuser : abusers) {
            abuser.join();
        }
        return answered;
    }

    long m_residentBefore = 0;
    // A well-behaved PC, logged in before any abuse.
    pc_client::Session m_served;
};

// Sixty wrong passwords at once: each would take 19 MiB for its check. A few
// are checked, two at a time; the others meet the lock-out.
TEST_F(PortAbuseTest, ABurstOfGuessesIsCheckedAFewAtATimeInBoundedMemory) {
    constexpr int kGuesses = 60;
    std::vector<std::unique_ptr<pc_client::Session>> guessers;
    for (int i = 0; i < kGuesses; ++i) {
        guessers.push_back(std::make_unique<pc_client::Session>());
        ASSERT_TRUE(
            guessers.back()->Connect(pc_client::OwnAddress(), m_run.CommandPort(), Machine(i / kPerAddress)));
    }
    std::atomic<int> checked{0}, lockedOut{0}, other{0};
    const bool served = ServedThroughout(kGuesses, [&](int i) {
        CTOCResponsePacket answer;
        if (!guessers[i]->Core(_T("ValidateLocalUser"), {_T("admin"), _T("guess")}, answer)) {
            ++other;
        } else if (answer.m_nResultCode == -3) {
            ++checked;
        } else if (answer.m_nResultCode == -6) {
            ++lockedOut;
        } else {
            ++other;
        }
    });
    const long growth = PeakGrowthMiB();
    std::printf("guess burst: %d checked, %d locked out, peak memory +%ld MiB\n", checked.load(),
                lockedOut.load(), growth);
    EXPECT_TRUE(served);
    EXPECT_EQ(0, other.load());
    if (kMemoryMeasured) {
        EXPECT_LT(growth, 100) << "two checks of 19 MiB at a time, and the rest of the burst";
    }

    // Once the lock-out has passed, the right password logs in.
    pc_client::Session session;
    EXPECT_TRUE(pc_client::LogInWhenReady(session, pc_client::OwnAddress(), m_run.CommandPort(), _T("admin"),
                                          kPassword, kReadySeconds));
}

// Eight requests of the largest size before login, then eight after it,
// each eight at once.
TEST_F(PortAbuseTest, LargeRequestsAtOnceKeepTheMemoryBounded) {
    constexpr int kSenders = 8;
    // Not a request: the device reads it whole and answers that it is none.
    const std::vector<std::uint8_t> largest(kLargestFrame - 4, 0x41);
    std::atomic<int> closedUnanswered{0};
    EXPECT_TRUE(ServedThroughout(kSenders, [&](int i) {
        pc_client::FramedLink link;
        std::vector<std::uint8_t> answer;
        if (link.Connect(pc_client::OwnAddress(), m_run.CommandPort(), Machine(i))) {
            link.Send(largest);
            closedUnanswered += link.Receive(answer) ? 0 : 1;
        }
    }));
    EXPECT_EQ(kSenders, closedUnanswered.load()) << "no request of that size is taken before login";
    const long beforeLogin = PeakGrowthMiB();

    std::vector<std::unique_ptr<pc_client::Session>> sessions;
    for (int i = 0; i < kSenders; ++i) {
        sessions.push_back(std::make_unique<pc_client::Session>());
        ASSERT_TRUE(sessions.back()->Connect(pc_client::OwnAddress(), m_run.CommandPort(), Machine(i)));
        ASSERT_EQ(0, sessions.back()->LogIn(_T("admin"), kPassword));
    }
    std::atomic<int> answered{0};
    EXPECT_TRUE(ServedThroughout(kSenders, [&](int i) {
        std::vector<std::uint8_t> answer;
        answered += sessions[i]->RequestBytes(largest, answer) ? 1 : 0;
    }));
    EXPECT_EQ(kSenders, answered.load()) << "a session may send requests of the largest size";
    const long withSessions = PeakGrowthMiB();
    std::printf("largest requests: peak memory +%ld MiB before login, +%ld MiB with sessions\n", beforeLogin,
                withSessions);
    if (kMemoryMeasured) {
        EXPECT_LT(beforeLogin, 32);
        EXPECT_LT(withSessions, 200) << "at most two of them are held at a time";
    }
}

// Requests that are broken in every way a sender can break them: cut at
// every length, bytes turned over, a payload of another class than its type
// names, bytes that are no request at all.
std::vector<std::vector<std::uint8_t>> BrokenRequests(const CString& user, const CString& token) {
    CTOCLocalUser record;
    record.m_strUserID = _T("someone");
    record.m_strGroupID = _T("Admin");
    CTOCRequestPacket request;
    request.m_strUserID = user;
    request.m_strRegistrationToken = token;
    request.m_strService = _T("CORE");
    request.m_strCommand = _T("NoSuchCommand");
    request.m_nPayloadType = TOC_DT_LOCAL_USER;
    request.SetData(&record);
    const std::vector<std::uint8_t> whole = pc_client::Store(request);
    request.m_nPayloadType = TOC_DT_LOCAL_USERS;
    std::vector<std::vector<std::uint8_t>> broken{pc_client::Store(request)};
    request.SetData(nullptr);
    for (std::size_t length = 1; length < whole.size(); length += 3) {
        broken.emplace_back(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
    }
    for (std::size_t at = 0; at < whole.size(); at += 2) {
        broken.push_back(whole);
        broken.back()[at] ^= 0xFF;
    }
    std::uint32_t noise = 12345;
    for (int i = 0; i < 50; ++i) {
        std::vector<std::uint8_t> bytes(1 + i * 37 % 4000);
        for (std::uint8_t& byte : bytes) {
            noise = noise * 1103515245u + 12345u;
            byte = static_cast<std::uint8_t>(noise >> 24);
        }
        broken.push_back(bytes);
    }
    return broken;
}

// Round after round of broken requests on every port, before and after
// login, leave DeviceHost no larger and with nothing it cannot free: under
// the leak checker it ends cleanly.
TEST_F(PortAbuseTest, RoundsOfBrokenRequestsLeaveNothingBehind) {
    pc_client::Session session;
    ASSERT_TRUE(session.Connect(pc_client::OwnAddress(), m_run.CommandPort()));
    ASSERT_EQ(0, session.LogIn(_T("admin"), kPassword));
    const std::vector<std::vector<std::uint8_t>> before = BrokenRequests(CString(), CString());
    const std::vector<std::vector<std::uint8_t>> after = BrokenRequests(session.User(), session.Token());
    // And a session's request of the largest size that is no request.
    const std::vector<std::uint8_t> largest(kLargestFrame - 4, 0x41);
    // The first round also warms what DeviceHost keeps for any client (its
    // threads' stacks and caches): what a round left behind shows after it.
    std::vector<long> resident;
    for (int round = 1; round <= 4; ++round) {
        // Strangers on eight machines at once, a connection for each request.
        std::vector<std::thread> strangers;
        for (int machine = 0; machine < kPerAddress; ++machine) {
            strangers.emplace_back([&, machine] {
                for (std::size_t i = static_cast<std::size_t>(machine); i < before.size(); i += kPerAddress) {
                    // The PC's ports, then the panel's on the loop-back address.
                    for (const auto& [address, port] :
                         {std::pair{pc_client::OwnAddress(), m_run.CommandPort()},
                          std::pair{pc_client::OwnAddress(), m_run.LifeLinePort()},
                          std::pair{std::string("127.0.0.1"), m_run.PanelCommandPort()},
                          std::pair{std::string("127.0.0.1"), m_run.PanelLifeLinePort()}}) {
                        pc_client::FramedLink stranger;
                        std::vector<std::uint8_t> answer;
                        EXPECT_TRUE(stranger.Connect(address, port, Machine(machine)));
                        stranger.Send(before[i]);
                        stranger.Receive(answer);
                    }
                }
            });
        }
        for (std::thread& stranger : strangers) {
            stranger.join();
        }
        for (const std::vector<std::uint8_t>& bytes : after) {
            std::vector<std::uint8_t> answer;
            ASSERT_TRUE(session.RequestBytes(bytes, answer)) << "a session stays open whatever it sends";
        }
        std::vector<std::uint8_t> answer;
        ASSERT_TRUE(session.RequestBytes(largest, answer));
        resident.push_back(pc_client::ResidentKiB(m_run.HostPid()) / kKiBPerMiB);
        std::printf("broken requests, round %d: resident memory %ld MiB\n", round, resident.back());
    }
    // Two rounds that each kept their largest request would have grown by
    // twice its size; the checker's own caches move by a few MiB.
    const long largestMiB = static_cast<long>(kLargestFrame) / (kKiBPerMiB * 1024);
    if (kMemoryMeasured) {
        EXPECT_LT(resident.back() - resident[1], largestMiB) << "each round left memory behind";
    }
    session.Close();
    EXPECT_EQ(0, m_run.StopHost(kReadySeconds));
    std::ifstream output(m_root.Path() / "device_host.out");
    const std::string text((std::istreambuf_iterator<char>(output)), std::istreambuf_iterator<char>());
    EXPECT_EQ(std::string::npos, text.find("LeakSanitizer")) << text;
}

// The PC's command port when every one of its places is wanted.
class PortPlacesTest : public DeviceProcessTest {
protected:
    // Host milliseconds within which a connection the device drops must end:
    // a bound only a hang reaches.
    static constexpr int kEndMs = 60000;
};

// Eight machines open eight connections each, as many as the port serves;
// half of them send one "AuthenticateDevice", the others nothing, and none
// logs in; each connection the device closes is opened again half a second
// later. A PC of a ninth machine logs in at every try meanwhile. The
// connections that sent nothing end in time; those that asked and wait, as
// a panel at its login does, are left alone.
TEST_F(PortPlacesTest, ConnectionsThatNeverLogInGiveWayAndOnlySilentOnesEnd) {
    constexpr int kMachines = 8;
    constexpr int kHolders = kMachines * kPerAddress;
    constexpr int kTries = 10;
    // Each reopening takes the place of another holder; half a second apart
    // the holders turn the port over at a steady pace, not as fast as a
    // loaded host lets them.
    constexpr DWORD kReopenMs = 500;
    m_run.SetTimeScale(2);
    ASSERT_TRUE(m_run.Prepare(kPassword));
    ASSERT_TRUE(StartHost());

    std::atomic<bool> reopen{true};
    std::atomic<int> tried{0}, placed{0}, silentEnded{0}, askingServed{0};
    std::vector<std::thread> holders;
    for (int i = 0; i < kHolders; ++i) {
        holders.emplace_back([&, i] {
            const bool asks = i % 2 == 0;
            for (bool first = true;; first = false) {
                pc_client::Session holder;
                const bool held =
                    holder.Connect(pc_client::OwnAddress(), m_run.CommandPort(), Machine(i / kPerAddress)) &&
                    (!asks || Authenticates(holder));
                if (first) {
                    placed += held ? 1 : 0;
                    ++tried;
                }
                // Watched until the device ends it; once no longer reopened,
                // within a bound only a hang reaches.
                bool gone = false;
                while (!gone && reopen) {
                    gone = holder.Link().EndedWithin(100);
                }
                if (gone) {
                    // Opened again, once more also when the end has come:
                    // its place went to a newcomer, not to a timer.
                    if (reopen) {
                        platform::Event(true, false).Wait(kReopenMs);
                    }
                    continue;
                }
                if (!asks) {
                    silentEnded += holder.Link().EndedWithin(kEndMs) ? 1 : 0;
                    return;
                }
                // Still answered once the silent ones have ended.
                for (int waited = 0; silentEnded < kHolders / 2 && waited < kEndMs; waited += 10) {
                    platform::Event(true, false).Wait(10);
                }
                askingServed += Authenticates(holder) ? 1 : 0;
                return;
            }
        });
    }
    for (int waited = 0; tried < kHolders && waited < kEndMs; waited += 10) {
        platform::Event(true, false).Wait(10);
    }
    EXPECT_EQ(kHolders, placed.load()) << "the port serves that many connections of eight machines";

    std::vector<int> results;
    std::string took;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        const auto start = std::chrono::steady_clock::now();
        pc_client::Session pc;
        results.push_back(pc.Connect(pc_client::OwnAddress(), m_run.CommandPort(), Machine(kMachines + 1))
                              ? pc.LogIn(_T("admin"), kPassword)
                              : 1);
        took += std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now() - start)
                                   .count()) +
                " ms; ";
    }
    EXPECT_EQ(std::vector<int>(kTries, 0), results)
        << "a PC of a ninth machine logs in at every try (the tries took " << took << ")";

    reopen = false;
    for (std::thread& holder : holders) {
        holder.join();
    }
    EXPECT_EQ(kHolders / 2, silentEnded.load()) << "connections that sent nothing end in time";
    EXPECT_EQ(kHolders / 2, askingServed.load()) << "connections that wait after asking are left alone";
}

// Eight machines keep eight connections each that never log in but send
// "AuthenticateDevice" back to back, each opened again at once when the
// device closes it. A PC of a ninth machine logs in at its first try, every
// time.
TEST_F(PortPlacesTest, APcLogsInAtItsFirstTryBesideConnectionsThatAskBackToBack) {
    constexpr int kMachines = 8;
    constexpr int kCrowd = kMachines * kPerAddress;
    constexpr int kTries = 10;
    m_run.SetTimeScale(5);
    ASSERT_TRUE(m_run.Prepare(kPassword));
    ASSERT_TRUE(StartHost());

    std::atomic<bool> running{true};
    std::atomic<int> answeredOnce{0};
    std::vector<std::thread> crowd;
    for (int i = 0; i < kCrowd; ++i) {
        crowd.emplace_back([&, i] {
            bool answered = false;
            while (running) {
                pc_client::Session stranger;
                if (!stranger.Connect(pc_client::OwnAddress(), m_run.CommandPort(),
                                      Machine(i / kPerAddress))) {
                    platform::Event(true, false).Wait(10);
                    continue;
                }
                while (running && Authenticates(stranger)) {
                    if (!answered) {
                        answered = true;
                        ++answeredOnce;
                    }
                }
            }
        });
    }
    for (int waited = 0; answeredOnce < kCrowd && waited < kEndMs; waited += 10) {
        platform::Event(true, false).Wait(10);
    }
    EXPECT_EQ(kCrowd, answeredOnce.load()) << "the crowd fills the port";

    std::vector<int> results;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        pc_client::Session pc;
        results.push_back(pc.Connect(pc_client::OwnAddress(), m_run.CommandPort(), Machine(kMachines + 1)) &&
                                  Authenticates(pc)
                              ? pc.LogIn(_T("admin"), kPassword)
                              : 1);
    }
    running = false;
    for (std::thread& stranger : crowd) {
        stranger.join();
    }
    EXPECT_EQ(std::vector<int>(kTries, 0), results) << "a PC of a ninth machine logs in at every first try";
}

// Sixty-four PCs behind one address log in all at once, each at its first
// try, on the settings the device is shipped with.
TEST_F(PortPlacesTest, SixtyFourPcsOfOneHostAllLogInAtOnce) {
    constexpr int kPcs = 64;
    // The device's start and stop, which take the same platform time, pass
    // faster.
    m_run.SetTimeScale(5);
    ASSERT_TRUE(m_run.Prepare(kPassword));
    ASSERT_TRUE(StartHost());
    std::vector<std::unique_ptr<pc_client::Session>> pcs;
    for (int i = 0; i < kPcs; ++i) {
        pcs.push_back(std::make_unique<pc_client::Session>());
        ASSERT_TRUE(pcs.back()->Connect(pc_client::OwnAddress(), m_run.CommandPort(), Machine(0)));
    }
    std::vector<int> results(kPcs, 0);
    std::vector<std::thread> logins;
    for (int i = 0; i < kPcs; ++i) {
        logins.emplace_back([&, i] {
            results[static_cast<std::size_t>(i)] =
                pcs[static_cast<std::size_t>(i)]->LogIn(_T("admin"), kPassword);
        });
    }
    for (std::thread& login : logins) {
        login.join();
    }
    EXPECT_EQ(kPcs, std::count(results.begin(), results.end(), 0));
}

} // namespace
