// The service controller's start and stop codes, with the core's sequences
// replaced by steps the test holds: a late core thread is abandoned with its
// stop flag set, and the starter is not destroyed while it still runs; a
// listener whose port is taken fails the start with its own code; a thread
// that cannot be made fails the call that needed it.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>

#include "device_host/analyzer_engine_starter.h"
#include "device_host/device_service_controller.h"
#include "device_host/texts.h"
#include "device_host_test_support.h"
#include "platform/os/clock.h"

namespace {

using device_host_test::DeviceHostTest;

constexpr DWORD kBudgetMs = 20000;
// The budget a late core step overruns; the listeners start well within it.
constexpr DWORD kShortBudgetMs = 1500;

std::string Text(UINT id) {
    return TOCGenUtil::LoadStringW(id).ToUtf8();
}

// A core step that runs until the test lets it go, and records whether it
// was told to stop meanwhile.
struct HeldStep {
    platform::Event entered{true, false};
    platform::Event release{true, false};
    std::atomic<bool> stopFlagSeen{false};

    bool Run() {
        entered.Set();
        release.Wait(INFINITE);
        stopFlagSeen = platform::Thread::CurrentStopRequested();
        return true;
    }
};

// Takes a port on every address, so that a listener cannot open it.
class PortHolder {
public:
    explicit PortHolder(USHORT port) : m_socket(socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        address.sin_port = htons(port);
        m_held = bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                 listen(m_socket, 1) == 0;
    }
    ~PortHolder() { close(m_socket); }
    PortHolder(const PortHolder&) = delete;
    PortHolder& operator=(const PortHolder&) = delete;
    bool Held() const { return m_held; }

private:
    int m_socket;
    bool m_held = false;
};

class ControllerTest : public DeviceHostTest {
protected:
    void SetUp() override {
        DeviceHostTest::SetUp();
        SetSequences([](CString&) { return true; }, [](CString&) { return true; });
    }

    void TearDown() override {
        m_heldStart.release.Set();
        m_heldStop.release.Set();
        platform::Thread::FailNextCreationForTesting({});
        CString ignored;
        Controller().Stop(kBudgetMs, ignored);
        CDeviceServiceController::Release();
        EXPECT_TRUE(WaitForStarterThreads());
        EXPECT_TRUE(CAnalyzerEngineStarter::Release());
        CAnalyzerEngineStarter::SetSequencesForTesting({});
        DeviceHostTest::TearDown();
    }

    static void SetSequences(std::function<bool(CString&)> start, std::function<bool(CString&)> stop) {
        CAnalyzerEngineStarter::SetSequencesForTesting({std::move(start), std::move(stop)});
    }

    static CDeviceServiceController& Controller() { return *CDeviceServiceController::GetInstance(); }

    static bool WaitForStarterThreads() {
        platform::Event never(true, false);
        for (int round = 0; round < 2000; ++round) {
            if (CAnalyzerEngineStarter::GetInstance()->ThreadsEnded()) {
                return true;
            }
            never.Wait(10);
        }
        return false;
    }

    // A panel client is served on the command port.
    bool PanelServed() const {
        pc_client::Session panel;
        CTOCResponsePacket answer;
        return panel.Connect("127.0.0.1", m_hostCommandPort) &&
               panel.Core(_T("AuthenticateDevice"), {_T(""), _T("0"), _T("84")}, answer);
    }

    // Whether each listener, in the order the controller starts them, takes
    // a connection.
    std::vector<bool> ListenersServing() const {
        std::vector<bool> serving;
        for (const auto& [address, port] : {std::pair{std::string("127.0.0.1"), m_hostLifeLinePort},
                                            std::pair{std::string("127.0.0.1"), m_hostCommandPort},
                                            std::pair{pc_client::OwnAddress(), m_pcLifeLinePort},
                                            std::pair{pc_client::OwnAddress(), m_pcCommandPort}}) {
            pc_client::Session client;
            serving.push_back(client.Connect(address, port));
        }
        return serving;
    }

    HeldStep m_heldStart;
    HeldStep m_heldStop;
};

TEST_F(ControllerTest, StartsOnceServesAndStops) {
    CString error;
    ASSERT_EQ(0, Controller().Start(kBudgetMs, error)) << error.ToUtf8();
    EXPECT_TRUE(PanelServed());

    CString again;
    EXPECT_EQ(-1, Controller().Start(kBudgetMs, again));
    EXPECT_EQ(Text(device_text::kAlreadyStarted), again.ToUtf8());

    CString stopped;
    EXPECT_EQ(0, Controller().Stop(kBudgetMs, stopped)) << stopped.ToUtf8();
    EXPECT_FALSE(PanelServed());
    // A second stop finds nothing left to wait for.
    CString stoppedAgain;
    EXPECT_EQ(0, Controller().Stop(kBudgetMs, stoppedAgain)) << stoppedAgain.ToUtf8();
}

TEST_F(ControllerTest, AFailedCoreStartIsMinusFiveWithItsText) {
    SetSequences(
        [](CString& error) {
            error = _T("no instrument\n");
            return false;
        },
        nullptr);
    CString error;
    EXPECT_EQ(-5, Controller().Start(kBudgetMs, error));
    EXPECT_NE(std::string::npos, error.ToUtf8().find("no instrument")) << error.ToUtf8();
    // The listeners came up all the same, and go down with the stop.
    EXPECT_TRUE(PanelServed());
    CString stopped;
    EXPECT_EQ(0, Controller().Stop(kBudgetMs, stopped)) << stopped.ToUtf8();
}

// On a fast clock the start's budget lasts its host time too: a start-up
// whose work outlasts the budget in platform time, but not in host time, is
// not abandoned.
TEST_F(ControllerTest, OnAFastClockTheStartsBudgetLastsItsHostTimeToo) {
    SetSequences(
        [](CString&) {
            platform::Clock::Sleep(2 * kBudgetMs);
            return true;
        },
        [](CString&) { return true; });
    platform::Clock::SetScaleForTesting(100);
    CString error;
    const int started = Controller().Start(kBudgetMs, error);
    platform::Clock::SetScaleForTesting(1);
    EXPECT_EQ(0, started) << error.ToUtf8();
}

// A start beyond its budget: -5, the thread is told to stop, and neither the
// controller's stop nor a release of the starter takes what it still uses.
TEST_F(ControllerTest, ALateCoreStartIsAbandonedAndKeepsWhatItUses) {
    SetSequences([this](CString&) { return m_heldStart.Run(); }, [](CString&) { return true; });
    CString error;
    EXPECT_EQ(-5, Controller().Start(kShortBudgetMs, error));
    EXPECT_EQ(0u, error.ToUtf8().rfind(Text(device_text::kInitTimedOut), 0)) << error.ToUtf8();
    ASSERT_TRUE(m_heldStart.entered.Wait(device_host_test::kWaitMs));

    CString stopped;
    EXPECT_EQ(0, Controller().Stop(kBudgetMs, stopped)) << stopped.ToUtf8();
    CDeviceServiceController::Release();
    EXPECT_FALSE(CAnalyzerEngineStarter::GetInstance()->ThreadsEnded());
    EXPECT_FALSE(CAnalyzerEngineStarter::Release());

    m_heldStart.release.Set();
    ASSERT_TRUE(WaitForStarterThreads());
    EXPECT_TRUE(m_heldStart.stopFlagSeen);
    EXPECT_TRUE(CAnalyzerEngineStarter::Release());
}

TEST_F(ControllerTest, ALateCoreStopIsAbandonedAndKeepsWhatItUses) {
    SetSequences([](CString&) { return true; }, [this](CString&) { return m_heldStop.Run(); });
    CString error;
    ASSERT_EQ(0, Controller().Start(kBudgetMs, error)) << error.ToUtf8();

    CString stopped;
    EXPECT_EQ(-5, Controller().Stop(kShortBudgetMs, stopped));
    EXPECT_EQ(0u, stopped.ToUtf8().rfind(Text(device_text::kShutdownTimedOut), 0)) << stopped.ToUtf8();
    // The listeners went down within the stop all the same.
    EXPECT_FALSE(PanelServed());
    EXPECT_FALSE(CAnalyzerEngineStarter::Release());

    m_heldStop.release.Set();
    ASSERT_TRUE(WaitForStarterThreads());
    EXPECT_TRUE(m_heldStop.stopFlagSeen);
    EXPECT_TRUE(CAnalyzerEngineStarter::Release());
}

// Each listener that cannot open its port fails the start with its code and
// the port's number; the others are stopped again by the stop.
TEST_F(ControllerTest, APortInUseFailsTheStartWithItsListenersCode) {
    struct Case {
        const char* listener;
        USHORT port;
        int code;
    };
    for (const Case c : {Case{"panel life line", m_hostLifeLinePort, -8},
                         Case{"panel commands", m_hostCommandPort, -8},
                         Case{"PC life line", m_pcLifeLinePort, -6},
                         Case{"PC commands", m_pcCommandPort, -7}}) {
        SCOPED_TRACE(c.listener);
        const USHORT port = c.port;
        PortHolder holder(port);
        ASSERT_TRUE(holder.Held());
        CString error;
        EXPECT_EQ(c.code, Controller().Start(kShortBudgetMs, error));
        EXPECT_NE(std::string::npos, error.ToUtf8().find("Port " + std::to_string(port) + "."))
            << error.ToUtf8();
        CString stopped;
        EXPECT_EQ(0, Controller().Stop(kBudgetMs, stopped)) << stopped.ToUtf8();
        CDeviceServiceController::Release();
    }
}

// The core's starter or stopper thread that cannot be made: -2 with the
// starter's text. A start ends there, before any listener; a stop still
// takes the listeners down.
TEST_F(ControllerTest, ACoreThreadThatCannotBeMadeIsMinusTwoWithItsText) {
    platform::Thread::FailNextCreationForTesting("CAnalyzerEngineStarter::CoreStarterProc");
    CString error;
    EXPECT_EQ(-2, Controller().Start(kBudgetMs, error));
    EXPECT_EQ(Text(device_text::kCoreNotStarted) + "\n", error.ToUtf8());
    EXPECT_EQ(std::vector<bool>(4, false), ListenersServing());

    CString started;
    ASSERT_EQ(0, Controller().Start(kBudgetMs, started)) << started.ToUtf8();
    platform::Thread::FailNextCreationForTesting("CAnalyzerEngineStarter::CoreStopperProc");
    CString stopped;
    EXPECT_EQ(-2, Controller().Stop(kBudgetMs, stopped));
    EXPECT_EQ(Text(device_text::kCoreNotShutDown) + "\n", stopped.ToUtf8());
    EXPECT_EQ(std::vector<bool>(4, false), ListenersServing());
}

// A listener whose thread cannot be made fails the start with -3 (life line)
// or -4 (commands) and the listener's own error text, which has nothing to
// say of a thread; the listeners after it are not started. The core is
// waited for all the same: its failure comes later and overwrites the code.
TEST_F(ControllerTest, AListenerThreadThatCannotBeMadeEndsTheListenersStart) {
    struct Case {
        const char* thread;
        bool coreFails;
        int code;
        std::string error;
        std::vector<bool> serving;
    };
    const Case cases[] = {
        {"Host Life Line Socket Listener", false, -3, "\n", {false, false, false, false}},
        {"Host Command Response Socket Listener", false, -4, "\n", {true, false, false, false}},
        {"PC Life Line Socket Listener", false, -3, "\n", {true, true, false, false}},
        {"PC Command Response Socket Listener", false, -4, "\n", {true, true, true, false}},
        {"Host Life Line Socket Listener", true, -5, "\nno instrument\n\n\r", {false, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.thread);
        SetSequences(
            [&c](CString& error) {
                if (c.coreFails) {
                    error = _T("no instrument\n");
                }
                return !c.coreFails;
            },
            [](CString&) { return true; });
        platform::Thread::FailNextCreationForTesting(c.thread);
        CString error;
        EXPECT_EQ(c.code, Controller().Start(kBudgetMs, error));
        EXPECT_EQ(c.error, error.ToUtf8());
        EXPECT_EQ(c.serving, ListenersServing());
        CString stopped;
        EXPECT_EQ(0, Controller().Stop(kBudgetMs, stopped)) << stopped.ToUtf8();
        // One start and one stop per controller and starter, as in the program.
        CDeviceServiceController::Release();
        ASSERT_TRUE(WaitForStarterThreads());
        ASSERT_TRUE(CAnalyzerEngineStarter::Release());
    }
}

} // namespace
