// The system error handler with a fake controller hook, against the
// simulated main board (LED and speaker in its control register) and the
// external I/O module, whose relay 3 is configured for "System Error".
#include <atomic>
#include <latch>
#include <thread>

#include "analyzer_engine/bus/ext_io_module.h"
#include "analyzer_engine/bus/system_error_handler.h"
#include "analyzer_engine/run_context/active_config_handler.h"
#include "analyzer_engine/tests/board_test_support.h"

namespace engine_test {
namespace {

// The speaker field covers bits 7 to 9 and the LED is bit 10 of the same control register.
// Comparing the masked field with kBleep, bit 7 alone, also proves that the other two speaker bits
// are off.
constexpr WORD kLed = 0x400;
constexpr WORD kSpeakerField = 0x380;
constexpr WORD kBleep = 0x080;

// Each test raises errors through the handler's static calls and then looks at four outcomes: run
// log entries, writes to the relay register, the control register of the simulated board, and the
// aborts counted by the fake hook. The handler's error bits are shared by the whole process, so
// SetUp and TearDown both clear them.
class SystemErrorTest : public BoardTest {
protected:
    void SetUp() override {
        BoardTest::SetUp();
        Board();
        CExtIOModule::SetLocalModbus(&Bus());
        // Relay 3 fires for a system error, which passes 0.0: outside 1 to 2.
        TOCConfigStruct config;
        config.bExpansionOutputExternalRelay3 = TRUE;
        config.ExpansionOutputExternalRelay3Purpose = RELAY_SYSTEM_ERROR;
        config.dExpansionOutputExternalRelay3Low = 1.0;
        config.dExpansionOutputExternalRelay3High = 2.0;
        CActiveConfigHandler::GetInstance()->SetActiveConfig(&config);
        CSystemErrorHandler::ClearAllSystemErrors();
        InstallHooks();
        // Comes last so that bus traffic from the setup and the reset above is not counted by
        // Relays().
        m_sim->ClearTranscript();
    }

    void TearDown() override {
        // The hooks capture this fixture, so they go first; a raise after the fixture is gone
        // would call through a dangling pointer.
        CSystemErrorHandler::SetHooks({});
        CSystemErrorHandler::ClearAllSystemErrors();
        CActiveConfigHandler::Release();
        CExtIOModule::Release();
        CExtIOModule::SetLocalModbus(nullptr);
        BoardTest::TearDown();
    }

    // m_running stands in for the controller's run state: 0 is idle, and the tests use 1 and 2 as
    // running. An abort request is counted when that state is not 0, so m_aborts stays 0 for an
    // idle machine. The hook returns 0, which leaves the raise free to report success.
    void InstallHooks() {
        SystemErrorHooks hooks;
        hooks.isStateMachineRunning = [this] { return m_running.load(); };
        hooks.abortStateMachine = [this](const CString& user, const CString&, CString&) {
            EXPECT_EQ("qxctoc-core", user.ToUtf8());
            if (m_running.load() != 0) {
                ++m_aborts;
            }
            return 0;
        };
        CSystemErrorHandler::SetHooks(hooks);
    }

    // Counts run log lines that equal the message exactly. Entries add up within a test, so a
    // repeated message gives 2 and separate cases need messages of their own.
    std::size_t Entries(const std::string& message) {
        std::size_t count = 0;
        for (const std::string& line : RunLog()) {
            count += line == message ? 1 : 0;
        }
        return count;
    }

    // Times the alarm relays were written since the transcript was cleared.
    int Relays() const {
        int writes = 0;
        for (const Request& request : Requests()) {
            // All three must match, so reads of the relay register and writes to other registers
            // or devices do not count.
            writes += request.slave == CExtIOModule::kSlave && request.function == kWrite &&
                              request.reg == CExtIOModule::kRelayRegister
                          ? 1
                          : 0;
        }
        return writes;
    }

    WORD Control() const { return m_sim->GetRegister(kMainBoard, 0); }
    static bool Flag() { return CTOCHardwareResource::GetStatusStruct()->IsSystemError() != FALSE; }

    // Atomic because the hooks run on whichever thread raises the error, and one test raises from
    // eight at once.
    std::atomic<int> m_running{1};
    std::atomic<int> m_aborts{0};
};

// The error bit decides who acts: the raise that finds 0x200 clear does the logging, relays and
// abort, and the other seven must find it already set. Testing and setting the bit therefore has
// to be one step, or two threads could both act.
TEST_F(SystemErrorTest, EightThreadsRaisingOneBitGiveOneEntryAndOneAbort) {
    // Holds the threads until all eight have arrived. Without it an early thread could finish its
    // raise before the last one starts, and the calls would hardly overlap.
    std::latch start(8);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&start] {
            start.arrive_and_wait();
            CSystemErrorHandler::RaiseSystemError(CString("chamber 1"), CString("chamber 1 failed"),
                                                  RUNLOG_ERROR, 1, 0x200);
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(1u, Entries("chamber 1"));
    EXPECT_EQ(1, m_aborts.load());
    EXPECT_EQ(1, Relays());
    // Relay 3 appears as bit 0 of the relay register, and no other relay bit may be on.
    EXPECT_EQ(0x1, m_sim->GetRegister(CExtIOModule::kSlave, CExtIOModule::kRelayRegister));
    EXPECT_EQ(kLed | kBleep, Control() & (kLed | kSpeakerField));
    EXPECT_TRUE(Flag());
    EXPECT_EQ("chamber 1 failed", CTOCHardwareResource::GetStatusStruct()->GetLastSysErrMsg().ToUtf8());

    // Cleared, the LED and the flag follow, the error's text and stamp go
    // with the flag, and the next raise acts again.
    CSystemErrorHandler::ClearSystemError(0x200);
    EXPECT_EQ(0, Control() & kLed);
    EXPECT_FALSE(Flag());
    EXPECT_TRUE(CTOCHardwareResource::GetStatusStruct()->GetLastSysErrMsg().IsEmpty());
    EXPECT_EQ(0, CTOCHardwareResource::GetStatusStruct()->GetSysErrChangeCtr());
    CSystemErrorHandler::RaiseSystemError(CString("chamber 1"), CString("again"), RUNLOG_ERROR, 1, 0x200);
    EXPECT_EQ(2u, Entries("chamber 1"));
    EXPECT_EQ(2, m_aborts.load());
}

TEST_F(SystemErrorTest, WhatARaiseDoesFollowsTheRunStateTheBitsAndTheSettings) {
    struct Case {
        const char* name;
        int running;
        bool extended;
        DWORD bits;
        RunLogType type;
        bool abortOnSystemError;
        bool abortOnGas;
        int raises;
        std::size_t entries;
        int relays;
        int aborts;
        WORD speaker;
        bool published;
    };
    // A raise with bits 0 leaves nothing to remember, so two raises give two entries, relay writes
    // and aborts; the extended error row also raises twice, but 0x200 stays set and the second
    // does nothing. The gas setting governs 0x40000 and 0x800000, the general one 0x200. Bit
    // 0x80000000 publishes the text when idle, while 0x40000000 also switches relays and speaker.
    const Case cases[] = {
        {"bits 0 act every time", 1, false, 0, RUNLOG_ERROR, true, false, 2, 2, 2, 2, kBleep, true},
        {"gas bit, its setting off", 1, false, 0x40000, RUNLOG_ERROR, true, false, 1, 1, 1, 0, 0, false},
        {"gas bit, its setting on", 1, false, 0x40000, RUNLOG_ERROR, false, true, 1, 1, 1, 1, kBleep, true},
        {"bank B with the gas setting", 2, false, 0x800000, RUNLOG_ERROR, true, false, 1, 1, 1, 0, 0, false},
        {"abort setting off", 1, false, 0x200, RUNLOG_ERROR, false, true, 1, 1, 1, 0, 0, false},
        {"idle", 0, false, 0x200, RUNLOG_ERROR, true, true, 1, 1, 0, 0, 0, false},
        {"publish only, idle", 0, false, 0x80000000, RUNLOG_ERROR, true, true, 1, 1, 0, 0, 0, true},
        {"even when idle", 0, false, 0x40000000, RUNLOG_ERROR, true, true, 1, 1, 1, 0, kBleep, true},
        {"extended warning", 1, true, 0x200, RUNLOG_WARNING, true, true, 1, 1, 1, 0, kBleep, true},
        {"extended error", 1, true, 0x200, RUNLOG_ERROR, true, true, 2, 1, 1, 1, kBleep, true},
        {"extended, idle", 0, true, 0x4000, RUNLOG_ERROR, true, true, 1, 1, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        // A bit left from the previous row would suppress this row's raise. The transcript is
        // cleared further down, after this reset, so that its bus traffic is not counted.
        CSystemErrorHandler::ClearAllSystemErrors();
        CTOCHardwareResource::GetStatusStruct()->SetLastSysErrMsg(CString());
        m_running = c.running;
        m_aborts = 0;
        m_sim->ClearTranscript();
        Settings().AbortOnSystemError = c.abortOnSystemError;
        Settings().AbortOnEPCEFCVlvBError = c.abortOnGas;
        // The "log " prefix makes the run log message differ from the published text, so mixing up
        // the two arguments would show.
        const std::string message = std::string("log ") + c.name;
        for (int i = 0; i < c.raises; ++i) {
            const int result = c.extended ? CSystemErrorHandler::RaiseExtendedSystemError(
                                                CString(message), CString(c.name), c.type, 1, c.bits)
                                          : CSystemErrorHandler::RaiseSystemError(
                                                CString(message), CString(c.name), c.type, 1, c.bits);
            EXPECT_EQ(0, result) << c.name;
        }
        EXPECT_EQ(c.entries, Entries(message)) << c.name;
        EXPECT_EQ(c.relays, Relays()) << c.name;
        EXPECT_EQ(c.aborts, m_aborts.load()) << c.name;
        EXPECT_EQ(c.speaker, Control() & kSpeakerField) << c.name;
        EXPECT_EQ(c.published, CTOCHardwareResource::GetStatusStruct()->GetLastSysErrMsg().ToUtf8() == c.name)
            << c.name;
        // The LED follows the stored bits and not the run state: it lights in the idle rows too,
        // and stays dark when bits is 0.
        EXPECT_EQ(c.bits != 0, (Control() & kLed) != 0) << c.name;
    }
}

TEST_F(SystemErrorTest, WithoutTheControllerARaiseLogsLightsAndFails) {
    CSystemErrorHandler::SetHooks({});
    // The -1 does not mean that the raise was dropped: the entry, the LED and the flag are all in
    // place, and just the relays are untouched.
    EXPECT_EQ(-1, CSystemErrorHandler::RaiseSystemError(CString("no controller"), CString("x"), RUNLOG_ERROR,
                                                        1, 0x1));
    EXPECT_EQ(1u, Entries("no controller"));
    EXPECT_NE(0, Control() & kLed);
    EXPECT_TRUE(Flag());
    EXPECT_EQ(0, Relays());
}

// With the main board gone the LED cannot be switched, yet the status
// record's flag follows the errors, so a PC watching it sees each one.
TEST_F(SystemErrorTest, TheStatusFlagFollowsTheErrorsWhenTheLedCannotBeSwitched) {
    // Idle, so that a raise of these bits tries neither relays nor an abort, and the silent main
    // board is the one thing under test.
    m_running = 0;
    m_sim->Silence(kMainBoard);
    CSystemErrorHandler::RaiseSystemError(CString("bus gone"), CString("bus gone"), RUNLOG_ERROR, 1, 0x1);
    EXPECT_TRUE(Flag());
    EXPECT_EQ(1u, Entries(Text(2970)));
    CSystemErrorHandler::ClearSystemError(0x1);
    EXPECT_FALSE(Flag());
    CSystemErrorHandler::RaiseExtendedSystemError(CString("module"), CString("module"), RUNLOG_ERROR, 1,
                                                  0x80);
    EXPECT_TRUE(Flag());
    // The board answers again before TearDown clears the errors and switches the LED.
    m_sim->Silence(kMainBoard, false);
}

TEST_F(SystemErrorTest, AlarmRelaysThatCannotBeSwitchedFailTheRaise) {
    // Without an active configuration no relay is known: the relays fail.
    CActiveConfigHandler::GetInstance()->SetActiveConfig(nullptr);
    // With the abort switched off, the -1 below can be traced to the relays.
    Settings().AbortOnSystemError = false;
    EXPECT_EQ(-1, CSystemErrorHandler::RaiseSystemError(CString("no relays"), CString("x"), RUNLOG_ERROR, 1,
                                                        0x200));
    EXPECT_EQ(1u, Entries("no relays"));
    EXPECT_EQ(2u, Entries(Text(263)));
    EXPECT_EQ(0, Relays());
}

// Extended codes are compared whole, not bit by bit. With 0x1 and 0x8000 already set, a plain mask
// test would take 0x8001 for set and skip its entry, and clearing 0x8001 by mask would wipe 0x1
// and 0x8000 as well.
TEST_F(SystemErrorTest, WholeExtendedCodesKeepBitsOfTheirOwn) {
    m_running = 0;
    auto raise = [](DWORD code) {
        CString message;
        message.Format(_T("code %x"), static_cast<unsigned>(code));
        CSystemErrorHandler::RaiseExtendedSystemError(message, message, RUNLOG_ERROR, 1, code);
    };
    // The order matters: the codes that share bits with 0x8001 and 0x8002 are raised before them.
    for (DWORD code : {0x1u, 0x2u, 0x8000u, 0x8001u, 0x8002u}) {
        raise(code);
    }
    EXPECT_EQ(1u, Entries("code 8001"));
    EXPECT_EQ(1u, Entries("code 8002"));
    EXPECT_EQ(1u, Entries("code 8000"));
    CSystemErrorHandler::ClearExtendedSystemError(0x8001);
    CSystemErrorHandler::ClearExtendedSystemError(0x8002);
    EXPECT_TRUE(CSystemErrorHandler::IsExtendedSystemErrorSet(0x1));
    EXPECT_TRUE(CSystemErrorHandler::IsExtendedSystemErrorSet(0x2));
    EXPECT_TRUE(CSystemErrorHandler::IsExtendedSystemErrorSet(0x8000));
    EXPECT_FALSE(CSystemErrorHandler::IsExtendedSystemErrorSet(0x8001));
    // Once cleared, the code logs again, which brings its entries to 2.
    raise(0x8001);
    EXPECT_EQ(2u, Entries("code 8001"));
}

TEST_F(SystemErrorTest, SilentBitsOnlyLightTheLedAndTheResetSwitchesAllOff) {
    CSystemErrorHandler::SetSystemErrorSilently(0x2);
    EXPECT_TRUE(RunLog().empty());
    EXPECT_NE(0, Control() & kLed);
    m_sim->ClearTranscript();
    // Setting a bit that is already set must cause no bus traffic at all, hence the transcript
    // length of 0.
    CSystemErrorHandler::SetSystemErrorSilently(0x2);
    EXPECT_EQ(0u, m_sim->TranscriptLength());
    EXPECT_EQ(0, Relays());

    // A new bit still acts in full while the silent 0x2 is set; the speaker it starts gives the
    // reset below something to switch off.
    CSystemErrorHandler::RaiseSystemError(CString("x"), CString("x"), RUNLOG_ERROR, 1, 0x100);
    EXPECT_EQ(kBleep, Control() & kSpeakerField);
    CSystemErrorHandler::ClearAllSystemErrors();
    EXPECT_EQ(0, Control() & (kLed | kSpeakerField));
    EXPECT_FALSE(Flag());
}

} // namespace
} // namespace engine_test
