// The rotary autosampler driver: the composed error texts, and against the
// simulated sampler its movements, switches, retries, waits and bus faults.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analyzer_engine/tests/rotary_test_support.h"

namespace {

using engine_test::EngineTest;
using engine_test::RotaryTest;
using engine_test::Text;
using engine_test::Traces;
using Board = sim::RotarySamplerBoard;

using RotaryTextTest = EngineTest;

TEST_F(RotaryTextTest, ErrorBitsComposeTheirTexts) {
    // The texts depend on the combination and not only on the single bits. Bit 0x2000 alone gives
    // 2214, but after 0x1000 it gives 2064; bit 0x4000 alone gives 2675, but after another error
    // 2063. So 0x7000 reads 2184, 2064, 2063. The low twelve bits add nothing: 0x0FFF gives an
    // empty text, and 0x3002 the same as 0x3000.
    const std::string lead = Text(2501);
    const std::pair<WORD, std::string> cases[] = {
        {0x0000, ""},
        {0x0FFF, ""},
        {0x1000, lead + Text(2184)},
        {0x2000, lead + Text(2214)},
        {0x3002, lead + Text(2184) + Text(2064)},
        {0x4000, lead + Text(2675)},
        {0x5000, lead + Text(2184) + Text(2063)},
        {0x6000, lead + Text(2214) + Text(2063)},
        {0x7000, lead + Text(2184) + Text(2064) + Text(2063)},
    };
    for (const auto& [status, expected] : cases) {
        SCOPED_TRACE(status);
        EXPECT_EQ(expected, CRotarySampler::ErrorBitsText(status).ToUtf8());
    }
    // The cases above take their expected words from the same text table as the driver. This
    // literal also pins the wording and the closing blank.
    EXPECT_EQ("[E.01.0561] Rotary autosampler error occurred at Tray and Theta ",
              CRotarySampler::ErrorBitsText(0x3000).ToUtf8());
}

TEST_F(RotaryTextTest, WithoutABusEveryOperationGivesTheBusText) {
    CRotarySampler& sampler = *CRotarySampler::GetInstance();
    // With the bus taken away, each operation must return -100, a value apart from the -1 of a
    // failed operation, and must do so before any wait begins.
    CRotarySampler::SetLocalModbus(nullptr);
    const std::vector<std::function<int(CString&)>> operations = {
        [&](CString& e) { return sampler.GoToVialPos(3, e); },
        [&](CString& e) { return sampler.HomeAll(e); },
        [&](CString& e) { return sampler.SetWashPump(TRUE, e); },
        [&](CString& e) { return sampler.SetStirrerSpeed(5, e); },
        [&](CString& e) { return sampler.SendCommand(6, e); },
        [&](CString& e) { return sampler.TestAllVials(e); },
        [&](CString& e) { return sampler.WaitForSamplerReady(30000, e); },
        [&](CString& e) {
            int major = 0, minor = 0;
            return sampler.GetFirmwareVersion(major, minor, e);
        },
    };
    for (std::size_t i = 0; i < operations.size(); ++i) {
        // The operations are unnamed lambdas, so the index tells which one failed.
        SCOPED_TRACE(i);
        CString error;
        EXPECT_EQ(-100, operations[i](error));
        EXPECT_EQ(Text(4075), error.ToUtf8());
    }
    EXPECT_EQ(0, sampler.IsResponding());
    // It starts at 0 so that the 1 checked below must come from the call: a cover that cannot be
    // read is reported as off.
    BYTE off = 0;
    EXPECT_EQ(-1, sampler.IsCoverOff(off));
    EXPECT_EQ(1, off);
    CRotarySampler::Release();
}

TEST_F(RotaryTest, MovesReachTheirPositionsAndHomeBits) {
    // The old text shows that a successful call clears the error.
    CString error = _T("stale");
    ASSERT_EQ(0, Sampler().InitializeRotarySampler(error)) << error.ToUtf8();
    EXPECT_TRUE(error.IsEmpty());
    // The order counts here as well as the values: initialisation sends these three commands one
    // after another.
    EXPECT_EQ((std::vector<int>{0x20, 0x40, 0x80}), WritesTo(CRotarySampler::kCommandRegister));
    // The stirrer speed of the default rotary settings.
    EXPECT_EQ(std::vector<int>{6}, WritesTo(CRotarySampler::kStirrerSpeedRegister));

    ASSERT_EQ(0, Sampler().GoToVialPos(12, error)) << error.ToUtf8();
    EXPECT_EQ(12, SimRegister(Board::kVial));
    ASSERT_EQ(0, Sampler().NeedleDown(80, error)) << error.ToUtf8();
    EXPECT_EQ(12, SimSampler().VialUnderNeedle());

    RotaryAsInfo info;
    Sampler().GetStatusSnapshot(info);
    EXPECT_EQ(0x0000, info.wRegister1); // nothing home, nothing on
    EXPECT_EQ(12, info.wRegister2);
    EXPECT_EQ(80, info.byRegister3);
    EXPECT_EQ(0, info.byStatus);

    // The needle is still down at 80 from the step above, so it is brought home before the tray
    // moves again.
    ASSERT_EQ(0, Sampler().HomeNeedle(error)) << error.ToUtf8();
    // Clearing the transcript drops the earlier move to 12, so the list below holds only the wash
    // station command.
    m_sim->ClearTranscript();
    ASSERT_EQ(0, Sampler().MoveToWashStation(error)) << error.ToUtf8();
    EXPECT_EQ(std::vector<int>{999}, WritesTo(CRotarySampler::kGoToVialRegister));
    EXPECT_EQ(999, SimRegister(Board::kVial));

    // A retracted tray reads as position 0 and an extended one as 999, the same value as the wash
    // station.
    ASSERT_EQ(0, Sampler().RetractTray(error)) << error.ToUtf8();
    EXPECT_EQ(0, SimRegister(Board::kVial));
    ASSERT_EQ(0, Sampler().ExtendTray(error)) << error.ToUtf8();
    EXPECT_EQ(999, SimRegister(Board::kVial));
    ASSERT_EQ(0, Sampler().TestAllVials(error)) << error.ToUtf8();
    ASSERT_EQ(0, Sampler().HomeAll(error)) << error.ToUtf8();
    // The three bits 0x0040, 0x0080 and 0x0100 together make 0x01C0. Comparing the whole register
    // also shows that no switch, cover or error bit is set.
    EXPECT_EQ(0x01C0, SimRegister(Board::kStatus));

    // Commands past 16 run nothing.
    m_sim->ClearTranscript();
    ASSERT_EQ(0, Sampler().SendCommand(17, error));
    // A command out of range is not refused: the call returns 0 and the register receives 0 in
    // place of 17.
    EXPECT_EQ(std::vector<int>{0}, WritesTo(CRotarySampler::kCommandRegister));
}

TEST_F(RotaryTest, FirmwareStirrerSpeedAndSwitches) {
    // The version is one number in register 0: 1203 divided by 100 gives major 12, and the
    // remainder gives minor 3.
    m_sim->SetRegister(kRotary, 0, 1203);
    int major = 0, minor = 0;
    CString error;
    ASSERT_EQ(0, Sampler().GetFirmwareVersion(major, minor, error));
    EXPECT_EQ(12, major);
    EXPECT_EQ(3, minor);
    EXPECT_EQ(1, Sampler().IsResponding());

    // The highest speed is 10. A value of 11 is turned down before anything is written, which the
    // empty write list confirms.
    EXPECT_EQ(-1, Sampler().SetStirrerSpeed(11, error));
    EXPECT_EQ(Text(4155), error.ToUtf8());
    EXPECT_TRUE(WritesTo(CRotarySampler::kStirrerSpeedRegister).empty());
    ASSERT_EQ(0, Sampler().SetStirrerSpeed(10, error));
    EXPECT_EQ(10, m_sim->GetRegister(kRotary, CRotarySampler::kStirrerSpeedRegister));

    // Pointers to the member functions let the three switches share one check.
    struct Switch {
        int (CRotarySampler::*set)(BOOL, CString&);
        WORD bit;
    };
    const Switch switches[] = {{&CRotarySampler::SetWashPump, 0x0400},
                               {&CRotarySampler::SetWastePump, 0x0800},
                               {&CRotarySampler::SetStirrerStatus, 0x0200}};
    for (const Switch& s : switches) {
        SCOPED_TRACE(s.bit);
        ASSERT_EQ(0, (Sampler().*s.set)(TRUE, error)) << error.ToUtf8();
        // The mask 0x0E00 covers all three switch bits, so equality with one bit also shows that
        // the other two are off.
        EXPECT_EQ(s.bit, SimRegister(Board::kStatus) & 0x0E00);
        ASSERT_EQ(0, (Sampler().*s.set)(FALSE, error)) << error.ToUtf8();
        EXPECT_EQ(0, SimRegister(Board::kStatus) & 0x0E00);
    }

    BYTE off = 1;
    EXPECT_EQ(0, Sampler().IsCoverOff(off));
    EXPECT_EQ(0, off);
    SimSampler().SetCoverOff(true);
    EXPECT_EQ(0, Sampler().IsCoverOff(off));
    EXPECT_EQ(1, off);
}

TEST_F(RotaryTest, ErrorBitsEndTheReadyWaitAtOnceAndEveryAttemptFails) {
    // The number of attempts is read from the traces, so command logging has to be on.
    Settings().EnableRotaryASCommandsLogging = true;
    SimSampler().SetCoverOff(true);
    SimSampler().SetErrorBits(0x3000);
    const std::string trayAndTheta = Text(2501) + Text(2184) + Text(2064);

    CString error;
    // The cover is off too, which alone would run into a timeout and -2. The error bits win: -1
    // comes back after a single poll, although the wait allows 30000.
    EXPECT_EQ(-1, Sampler().WaitForSamplerReady(30000, error));
    EXPECT_EQ(trayAndTheta, error.ToUtf8());
    EXPECT_EQ(1U, PollsOf(CRotarySampler::kStatusRegister));

    engine_test::ClearTraces();
    EXPECT_EQ(-1, Sampler().GoToVialPos(12, error));
    EXPECT_EQ(trayAndTheta, error.ToUtf8());
    // Readiness is checked before each attempt, so the move command never reaches the bus.
    EXPECT_TRUE(WritesTo(CRotarySampler::kGoToVialRegister).empty());
    // Three attempts mean two retries, hence the lines for 1 and 2 but none for 3; the end is
    // logged once for the whole operation.
    EXPECT_EQ(3U, TracesWith("[CRotarySampler::GoToVialPos] - Cover OFF or Sampler NOT Ready...\n"));
    EXPECT_EQ(1U, TracesWith("[CRotarySampler::GoToVialPos] - Retrying 1 time\n"));
    EXPECT_EQ(1U, TracesWith("[CRotarySampler::GoToVialPos] - Retrying 2 time\n"));
    EXPECT_EQ(0U, TracesWith("Retrying 3"));
    EXPECT_EQ(1U, TracesWith("[CRotarySampler::GoToVialPos] - End...\n"));

    SimSampler().SetErrorBits(0x4000);
    EXPECT_EQ(-1, Sampler().HomeNeedle(error));
    EXPECT_EQ(Text(2501) + Text(2675), error.ToUtf8());
}

TEST_F(RotaryTest, RegisterWaitStopsEarlyOnlyForTrayAndThetaErrors) {
    CString error;
    SimSampler().SetErrorBits(0x2000);
    m_sim->ClearTranscript();
    // The wait allows 35000, but bit 0x2000 ends it after the first poll.
    EXPECT_EQ(-1,
              Sampler().WaitForRegisterValue(CRotarySampler::kVialRegister, 35000, 12, FALSE, error, FALSE));
    EXPECT_EQ(Text(2501) + Text(2214), error.ToUtf8());
    // One poll, with the status read right after it.
    EXPECT_EQ(1U, PollsOf(CRotarySampler::kStatusRegister));

    SimSampler().SetErrorBits(0x4000);
    m_sim->ClearTranscript();
    // Bit 0x4000 does not cut the wait short. The register is polled until 6000 has passed, and
    // only then is the error text given instead of the timeout text.
    EXPECT_EQ(-1,
              Sampler().WaitForRegisterValue(CRotarySampler::kVialRegister, 6000, 12, FALSE, error, FALSE));
    EXPECT_EQ(Text(2501) + Text(2675), error.ToUtf8());
    EXPECT_GE(PollsOf(CRotarySampler::kStatusRegister), 3U); // waited past the first polls

    SimSampler().SetErrorBits(0);
    // No move was sent, so position 12 cannot arrive. Without error bits the result is the plain
    // timeout text 2504.
    EXPECT_EQ(-1,
              Sampler().WaitForRegisterValue(CRotarySampler::kVialRegister, 2000, 12, FALSE, error, FALSE));
    EXPECT_EQ(Text(2504), error.ToUtf8());
}

TEST_F(RotaryTest, ACoverLeftOffTimesOutTheReadyWait) {
    SimSampler().SetCoverOff(true);
    CString error;
    // A timeout returns -2, which callers can tell from the -1 of an error bit. At least two polls
    // show that the wait kept asking.
    EXPECT_EQ(-2, Sampler().WaitForSamplerReady(3000, error));
    EXPECT_EQ(Text(2498), error.ToUtf8());
    EXPECT_GE(PollsOf(CRotarySampler::kStatusRegister), 2U);
}

TEST_F(RotaryTest, ATrayThatNeverArrivesFailsAfterThreeAttempts) {
    Settings().EnableRotaryASCommandsLogging = true;
    // The sampler takes the command but its tray stays where it is, so each attempt sends the move
    // and then times out on the position.
    SimSampler().SetStuck(true);
    CString error;
    EXPECT_EQ(-1, Sampler().GoToVialPos(12, error));
    EXPECT_EQ(Text(2504), error.ToUtf8());
    EXPECT_EQ(3U, TracesWith("[CRotarySampler::GoToVialPos] - Sent Move Sampler command to 12...\n"));
    EXPECT_EQ(3U, TracesWith("[CRotarySampler::GoToVialPos] - GoToVial command not applied. Detail(s): " +
                             Text(2504) + " ...\n"));
    EXPECT_EQ(0, SimRegister(Board::kVial));
}

TEST_F(RotaryTest, BusFaultsGiveTheOperationsTextsAndTheSnapshotFlags) {
    CString error;
    // A good move comes before the fault, so the snapshot below has a position 7 to keep.
    ASSERT_EQ(0, Sampler().GoToVialPos(7, error));
    m_sim->ReplyException(kRotary, 2);
    const std::string busText = CModbus::GetErrorText(ModbusError::ExceptionBase + 2).ToUtf8();
    // Each operation puts its own text before the bus error: a failing wash pump reads 2511
    // followed by the text of Modbus exception 2.
    const std::pair<std::function<int(CString&)>, UINT> cases[] = {
        {[](CString& e) { return Sampler().SetWashPump(TRUE, e); }, 2511},
        {[](CString& e) { return Sampler().SetWastePump(TRUE, e); }, 2510},
        {[](CString& e) { return Sampler().SetStirrerStatus(TRUE, e); }, 2512},
        {[](CString& e) { return Sampler().SetStirrerSpeed(4, e); }, 2513},
        {[](CString& e) { return Sampler().SendCommand(6, e); }, 2773},
        {[](CString& e) {
             int major = 0, minor = 0;
             return Sampler().GetFirmwareVersion(major, minor, e);
         },
         2516},
    };
    for (const auto& [operation, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(-1, operation(error));
        EXPECT_EQ(Text(text) + busText, error.ToUtf8());
    }

    // A status that cannot be read after a register wait.
    EXPECT_EQ(-1,
              Sampler().WaitForRegisterValue(CRotarySampler::kVialRegister, 1000, 7, FALSE, error, FALSE));
    EXPECT_EQ(Text(2503), error.ToUtf8());

    RotaryAsInfo info;
    Sampler().GetStatusSnapshot(info);
    // The status and the position are read separately, and each failure sets its own flag; here
    // both are set.
    EXPECT_EQ(CRotarySampler::kStatusReadFailed | CRotarySampler::kPositionReadFailed, info.byStatus);
    EXPECT_EQ(7, info.wRegister2); // the last good reading stays
    WORD value = 0;
    EXPECT_EQ(-1, Sampler().ReadStatusRegisters(CRotarySampler::kStatusRegister, value));
    // A return of 1 marks a register this method does not serve, as distinct from -1 for a failed
    // read. It comes back even while the bus is faulty.
    EXPECT_EQ(1, Sampler().ReadStatusRegisters(2, value));

    m_sim->ClearFaults();
    EXPECT_EQ(0, Sampler().ReadStatusRegisters(CRotarySampler::kVialRegister, value));
    EXPECT_EQ(7, value);
    // The flags describe the latest reading only, so one good snapshot clears them.
    Sampler().GetStatusSnapshot(info);
    EXPECT_EQ(0, info.byStatus);
}

TEST_F(RotaryTest, ASilentSamplerIsNotResponding) {
    m_sim->Silence(kRotary);
    EXPECT_EQ(0, Sampler().IsResponding());
    // It starts at 0, so the 1 below shows that a silent sampler, like a missing bus, counts as
    // having its cover off.
    BYTE off = 0;
    EXPECT_EQ(-1, Sampler().IsCoverOff(off));
    EXPECT_EQ(1, off);
}

} // namespace
