// The syringe pump driver against the simulated pump on the bus line:
// initialisation, sending, queries, reset, and every reply fault.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "analyzer_engine/tests/syringe_test_support.h"

namespace {

using engine_test::Text;
using engine_test::TextDeviceTest;
using sim::kSyringeDevice;

using SyringePumpTest = TextDeviceTest;

// Runs of status queries ("/1" without the CR) shown as one.
std::vector<std::string> Collapsed(const std::vector<std::string>& commands) {
    // How often the driver asks for the status depends on how long the pump stays busy, so the
    // exact number of polls cannot be compared. Only neighbouring polls are merged; one that
    // follows another command is kept.
    std::vector<std::string> out;
    for (const std::string& command : commands) {
        if (!(command == "/1" && !out.empty() && out.back() == "/1")) {
            out.push_back(command);
        }
    }
    return out;
}

TEST_F(SyringePumpTest, InitialisationSetsOnlyDifferingValuesAndTheBacklash) {
    struct Case {
        const char* name;
        int tildeV;
        int tildeY;
        int backlash; // 0: the settings' default
        std::vector<std::string> expected;
    };
    // The expected order is fixed: ask for the status, read both values, write those that differ
    // from 10 and 6, reset, wait until ready, then set the backlash and wait again. The reset
    // comes even when both values are already right.
    const std::vector<Case> cases = {
        {"fresh pump", 0, 0, 0, {"/1", "/1~V", "/1~Y", "/1~V10", "/1~Y6", "/1Y4R", "/1", "/1K48R", "/1"}},
        {"~V already set", 10, 0, 0, {"/1", "/1~V", "/1~Y", "/1~Y6", "/1Y4R", "/1", "/1K48R", "/1"}},
        {"both set", 10, 6, 0, {"/1", "/1~V", "/1~Y", "/1Y4R", "/1", "/1K48R", "/1"}},
        {"configured backlash", 10, 6, 96, {"/1", "/1~V", "/1~Y", "/1Y4R", "/1", "/1K96R", "/1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CString error;
        // The configuration is changed in place through this pointer, so it must be done before
        // Syringe() creates the driver, which sends the backlash while initialising.
        auto* header = dynamic_cast<CTOCCnfgSyringePumpHeader*>(
            CUnnamedActiveConfigHandler::GetInstance()->GetUnnamedConfigStruct(SyringePumpSettings, error));
        ASSERT_NE(header, nullptr);
        // The default of 48 is written out rather than left alone, so no case depends on the value
        // an earlier one stored.
        header->nBacklashSteps = c.backlash == 0 ? 48 : c.backlash;
        Pump().SetConfigValues(c.tildeV, c.tildeY);
        // Marks the place in the pump's command record, so that only what this case sends is
        // compared.
        const std::size_t before = CommandCount(kSyringeDevice);
        Syringe();
        EXPECT_EQ(c.expected, Collapsed(Commands(kSyringeDevice, before)));
        EXPECT_EQ(c.backlash == 0 ? 48 : c.backlash, Pump().Backlash());
        // The object is kept: a second use initialises nothing.
        const std::size_t after = CommandCount(kSyringeDevice);
        Syringe();
        EXPECT_EQ(after, CommandCount(kSyringeDevice));
        // Without the release the next case would get the driver already initialised and see no
        // commands at all.
        CSyringe::Release();
    }
}

TEST_F(SyringePumpTest, CommandsQueriesAndRefusals) {
    CSyringe& pump = Syringe();
    EXPECT_EQ(0, pump.SendCommand(_T("/1o6V10000P3000R\r")));
    // SendCommand returns before the plunger has arrived, so the position is read only after the
    // pump reports ready.
    EXPECT_EQ(0, CTOCHardwareResource::WaitTillSyringeReady(0, CString()));
    CString error;
    EXPECT_EQ(3000, pump.GetPlungerPosition(error));
    int port = 0;
    EXPECT_EQ(0, pump.GetValvePort(port, error));
    EXPECT_EQ(6, port);
    // Cleared, so that the 6 below must come from this call and not from the one before.
    port = 0;
    EXPECT_EQ(0, pump.GetSyringeValvePosition(0, port, error));
    EXPECT_EQ(6, port);
    CString version;
    EXPECT_EQ(0, pump.GetSyringeFWVersion(version, error));
    EXPECT_EQ("12.345", version.ToUtf8());
    EXPECT_EQ(1, CSyringe::IsSyringePumpPresent());

    // A step the pump cannot make is refused by the pump: not sent.
    const std::size_t before = CommandCount(kSyringeDevice);
    EXPECT_EQ(-1, pump.SendCommand(_T("/1P60000R\r")));
    // A status query goes ahead of the command to make sure that the pump is ready. 60000 steps
    // are more than the full stroke of 48000, and the position checked next stays at 3000.
    EXPECT_EQ((std::vector<std::string>{"/1", "/1P60000R"}), Commands(kSyringeDevice, before));
    EXPECT_EQ(3000, pump.GetPlungerPosition(error));
}

TEST_F(SyringePumpTest, PumpBusyForEverGetsTenQueriesAndNoCommand) {
    CSyringe& pump = Syringe();
    // Set only after Syringe() has initialised the driver, so the ten queries counted below belong
    // to SendCommand alone.
    SetTextFaults(kSyringeDevice, {.busyForever = true});
    const std::size_t before = CommandCount(kSyringeDevice);
    const DWORD start = platform::Clock::GetTickCount();
    EXPECT_EQ(-1, pump.SendCommand(_T("/1P100R\r")));
    // Nine pauses of 2000 ms between ten queries.
    EXPECT_GE(platform::Clock::GetTickCount() - start, 18000u);
    EXPECT_EQ(std::vector<std::string>(10, "/1"), Commands(kSyringeDevice, before));
    EXPECT_EQ(0, CSyringe::IsSyringeReady());
    // Here the caller's limit of 3000 ms ends the wait, and running out of time is reported as -1.
    EXPECT_EQ(-1, CTOCHardwareResource::WaitTillSyringeReady(3000, CString()));
}

TEST_F(SyringePumpTest, ResetOfAReadyPumpSendsNoTerminate) {
    CSyringe& pump = Syringe();
    const std::size_t before = CommandCount(kSyringeDevice);
    // Reset asks for the status first and sends the terminate only to a busy pump.
    EXPECT_EQ(0, pump.Reset());
    EXPECT_EQ((std::vector<std::string>{"/1", "/1Y4R"}), Commands(kSyringeDevice, before));
}

TEST_F(SyringePumpTest, ResetOfABusyPumpTerminatesFirst) {
    CSyringe& pump = Syringe();
    // The pause of 60000 ms in the command keeps the pump busy until well after Reset has begun.
    ASSERT_EQ(0, pump.SendCommand(_T("/1V100M60000R\r")));
    const std::size_t before = CommandCount(kSyringeDevice);
    EXPECT_EQ(0, pump.Reset());
    const std::vector<std::string> sent = Commands(kSyringeDevice, before);
    // The number of status queries between the terminate and the reset depends on timing, so only
    // the fixed places are checked: the terminate right after the first query, and the reset
    // command last.
    ASSERT_GE(sent.size(), 3u);
    EXPECT_EQ("/1TR", sent[1]);
    EXPECT_EQ("/1Y4R", sent.back());
}

TEST_F(SyringePumpTest, EveryReplyFaultGivesAFailureAndTheLineRecovers) {
    CSyringe& pump = Syringe();
    struct Case {
        const char* name;
        sim::TextFaults text;
        bool silent;
        DWORD splitGapMs;
        // The codes separate the causes: -1 for no usable reply or an error reported by the pump,
        // -2 for a wrong beginning, -3 for a reply broken by a gap. A busy pump gives 1 and still
        // delivers its version, so a value other than 0 does not always mean an empty text.
        int code;
        const char* version; // nullptr: not checked
    };
    const Case cases[] = {
        {"silent", {}, true, 0, -1, ""},
        {"no CR: the gap ends the reply", {.noTerminator = true}, false, 0, 0, "12.345"},
        {"gap under 300 ms", {}, false, 100, 0, "12.345"},
        // Well over 300 ms on the host's clock too (900 ms at the scale of
        // 10), so that a reader held up on a loaded host still sees the gap.
        {"gap over 300 ms", {}, false, 9000, -3, ""},
        {"over 256 bytes", {.length = 300}, false, 0, 0, "12.345"},
        {"over 1024 bytes: the bus gives up", {.length = 1100}, false, 0, -1, ""},
        {"no /0", {.badPrefix = true}, false, 0, -2, ""},
        {"NUL inside", {.nulInside = true}, false, 0, -1, ""},
        {"busy for ever", {.busyForever = true}, false, 0, 1, "12.345"},
        {"error letter", {.errorLetter = 'i'}, false, 0, -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetTextFaults(kSyringeDevice, c.text);
        m_sim->Silence(kSyringeDevice, c.silent);
        m_sim->SplitReply(kSyringeDevice, c.splitGapMs);
        CString version;
        CString error;
        EXPECT_EQ(c.code, pump.GetSyringeFWVersion(version, error));
        EXPECT_EQ(c.version, version.ToUtf8());
        // Text faults are switched off through their own call, silence and splitting through
        // ClearFaults; the recovery check needs both gone.
        SetTextFaults(kSyringeDevice, {});
        m_sim->ClearFaults();
        // Whatever was left on the line, the next exchange works once a
        // split reply's second half is out.
        platform::Clock::Sleep(1000 + c.splitGapMs);
        // Emptied first, or a version left from the faulty exchange could pass for a fresh answer.
        version.Empty();
        EXPECT_EQ(0, pump.GetSyringeFWVersion(version, error));
        EXPECT_EQ("12.345", version.ToUtf8());
    }
}

TEST_F(SyringePumpTest, SilentOrGarbledPumpGivesFailureValues) {
    CSyringe& pump = Syringe();
    // Several calls below run into the reply timeout, which would otherwise make the test slow.
    engine_test::ShortenReplyWait();
    m_sim->Silence(kSyringeDevice);
    CString error;
    int port = 0;
    EXPECT_EQ(-1, pump.GetValvePort(port, error));
    // On failure the port is set to 7 rather than left at the caller's 0, so the return code must
    // be checked before the port is used.
    EXPECT_EQ(7, port);
    EXPECT_EQ(Text(4157), error.ToUtf8());
    EXPECT_EQ(-1, pump.GetPlungerPosition(error));
    // Presence means that the pump answers at all. Silence gives 0 here, while the error reply at
    // the end of this test still gives 1.
    EXPECT_EQ(0, CSyringe::IsSyringePumpPresent());
    EXPECT_EQ(-1, pump.SendCommand(_T("/1P100R\r")));
    m_sim->Silence(kSyringeDevice, false);

    // A reply that does not begin "/0" is no position (never an empty syringe).
    SetTextFaults(kSyringeDevice, {.badPrefix = true});
    EXPECT_EQ(-1, pump.GetPlungerPosition(error));
    port = 0;
    EXPECT_EQ(-2, pump.GetValvePort(port, error));
    EXPECT_EQ(7, port);
    // The letter after "/0" carries the pump's error; the driver turns 'c' into the message below
    // and returns no position.
    SetTextFaults(kSyringeDevice, {.errorLetter = 'c'});
    EXPECT_EQ(-1, pump.GetPlungerPosition(error));
    EXPECT_EQ("invalid argument", error.ToUtf8());
    EXPECT_EQ(1, CSyringe::IsSyringePumpPresent());
}

TEST_F(SyringePumpTest, FailedBacklashRaisesTheSystemError) {
    // Set before the first Syringe(), unlike in the tests above, so that the initialisation itself
    // meets a pump that never becomes ready.
    SetTextFaults(kSyringeDevice, {.busyForever = true});
    Syringe();
    const std::vector<std::string> log = RunLog();
    EXPECT_NE(std::find(log.begin(), log.end(), Text(3218)), log.end());
    // The backlash step is never sent, as the driver gives up waiting before it; the failure shows
    // in the run log instead.
    EXPECT_EQ(std::string::npos, Collapsed(Commands(kSyringeDevice)).back().find('K'));
}

} // namespace
