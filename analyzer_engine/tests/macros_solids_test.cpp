// The solids-module macros on the simulated module: the busy-bit waits, the
// furnace window, the loader move's time-outs, the step-by-step bag flush,
// standby, gas saver and cup conditioning, the sample combustion with its
// refusals and first failure, and the start-up activity of a module that
// was switched off and on.
#include <string>
#include <vector>

#include "analyzer_engine/tests/macros_solids_test_support.h"
#include "platform/os/clock.h"

namespace engine_test {
namespace {

using HR = CTOCHardwareResource;

class SolidsWaitTest : public SolidsMacroTest {
protected:
    static CSolidsModule& Module() { return *CSolidsModule::GetInstance(); }

    std::size_t StatusReads() const {
        std::size_t reads = 0;
        for (const Request& request : Requests()) {
            reads += request.slave == kModule && request.function == kRead &&
                             request.reg == CSolidsModule::kStatusRegister
                         ? 1
                         : 0;
        }
        return reads;
    }

    // The furnace settled at `celsius` as the module reads it, in the cache.
    void FurnaceAt(int celsius) {
        CString error;
        ASSERT_EQ(0, Module().SetTCFurnaceTemp(celsius, error));
        m_sim->Step(5000);
        SolidsModuleInfo info;
        ASSERT_EQ(0, Module().GetModuleInfo(info, error));
        ASSERT_EQ(celsius, info.wTCTemp);
    }
};

TEST_F(SolidsWaitTest, TheReadyWaitDoesNotWaitForAMovingLoader) {
    CString error;
    ASSERT_EQ(0, Module().SetLoaderCommand(3, error));
    ASSERT_EQ(0, Module().RunMacroCommands(1, error));
    m_sim->ClearTranscript();
    EXPECT_EQ(0, HR::WaitTillSolidsModuleReady(60000, error, true));
    EXPECT_EQ(1u, StatusReads()) << "loader busy counts as ready, macro busy or not";

    // The idle wait sees both through.
    EXPECT_EQ(0, HR::WaitTillSolidsModuleIdle(60000, error));
    int state = -1;
    ASSERT_EQ(0, Module().GetLoaderMoveState(state));
    EXPECT_EQ(0, state);
}

TEST_F(SolidsWaitTest, ALoaderThatStaysBusyTimesOutYetTheMoveIsStillSent) {
    sim::Scenario scenario;
    scenario.solids.loaderMoveSeconds = 20.0;
    UseSimulator(scenario);
    Settings().SolidLoaderTimeout = 2;
    CString error;
    ASSERT_EQ(0, Module().SetLoaderCommand(3, error));
    m_sim->ClearTranscript();
    EXPECT_EQ(-2, HR::SOLIDSMoveLoader(1, error));
    EXPECT_EQ((std::vector<int>{1}), Writes(kModule, CSolidsModule::kLoaderRegister));
    EXPECT_TRUE(CSystemErrorHandler::IsExtendedSystemErrorSet(HR::kSolidsLoaderTimeoutBit));
    EXPECT_EQ("[E.02.0027] Solids Loader Moving command timed-out.\n", error.ToUtf8());
    EXPECT_EQ(1u, RunLogCount(Text(4110)));

    // An abort ends the abortable wait at once, raising nothing more.
    CSystemErrorHandler::ClearAllSystemErrors();
    RunFlags::systemAbort.store(true);
    EXPECT_EQ(0, HR::SOLIDSMoveLoader(3, error));
    EXPECT_FALSE(CSystemErrorHandler::IsExtendedSystemErrorSet(HR::kSolidsLoaderTimeoutBit));
}

TEST_F(SolidsWaitTest, TheFurnaceIsThereWithin20Degrees) {
    Settings().SolidFurnaceTimeout = 1;
    struct Case {
        int reading;
        int result;
    };
    for (const Case& c : {Case{880, 0}, Case{920, 0}, Case{900, 0}, Case{879, -2}, Case{921, -2}}) {
        FurnaceAt(c.reading);
        CString error;
        EXPECT_EQ(c.result, HR::WaitTillSolidsFurnaceTemp(900, error)) << c.reading;
        EXPECT_EQ(c.result == 0 ? "" : "Wait for Solids Furnace Temperature - Timeout\n", error.ToUtf8());
    }
}

TEST_F(SolidsWaitTest, AFlushWithNoCyclesIsOneSqueezeThenTheDepressurizing) {
    Solids().nFlushCycles = 0;
    Solids().ctsFlushFillTime = CTimeSpanExt(0, 0, 1);
    Solids().ctsFlushSqueezeTime = CTimeSpanExt(0, 0, 1);
    const int start = m_sim->GetRegister(kModule, CSolidsModule::kOutputRegister) & 0x7F;
    CString error;
    EXPECT_EQ(0, HR::SOLIDSFlushBag(error));
    // Output n is bit n-1: valve 3 first, then vacuum pump and valve 5 on,
    // valves 1, 2 and NDIR select off, then valve 5 alone.
    const int squeezeFirst = start | 0x04;
    const int squeeze = (squeezeFirst & ~(0x01 | 0x02 | 0x20)) | 0x08 | 0x10;
    const int depressurize = (squeeze & 0x40) | 0x10;
    EXPECT_EQ((std::vector<int>{squeezeFirst, squeeze, depressurize}),
              Writes(kModule, CSolidsModule::kOutputRegister));

    // Two cycles: squeeze, fill, squeeze, fill, squeeze, depressurize.
    Solids().nFlushCycles = 2;
    m_sim->ClearTranscript();
    EXPECT_EQ(0, HR::SOLIDSFlushBag(error));
    EXPECT_EQ(2u * 3u + 2u + 1u, Writes(kModule, CSolidsModule::kOutputRegister).size());
    DWORD flushMs = 0;
    HR::GetSolidsFlushBagTime(flushMs, error);
    EXPECT_EQ((1u + 2u * (1u + 1u) + 300u) * 1000u, flushMs);
}

TEST_F(SolidsWaitTest, SamplePrepStopsAtTheFirstFailureAfterTheFlush) {
    Settings().SolidFurnaceTimeout = 1;
    CString error;
    EXPECT_EQ(-1, HR::SolidsPrepSample(900, 1000, SM_NONE, 1, error)) << "a pause needs a machine";
    EXPECT_TRUE(Writes(kModule, CSolidsModule::kMacroRegister).empty());

    // Cold furnace: the flush starts, the loader goes home, the set point is
    // written, and the wait for the temperature ends it.
    m_sim->ClearTranscript();
    EXPECT_EQ(-2, HR::SolidsPrepSample(900, 1000, SM_NONE, 0, error));
    EXPECT_EQ((std::vector<int>{1}), Writes(kModule, CSolidsModule::kMacroRegister));
    EXPECT_EQ((std::vector<int>{1}), Writes(kModule, CSolidsModule::kLoaderRegister));
    EXPECT_EQ(1u, Writes(kModule, CSolidsModule::kFurnaceSetRegister).size());
    EXPECT_TRUE(Writes(kModule, CSolidsModule::kOutputRegister).empty());
    EXPECT_TRUE(CSystemErrorHandler::IsExtendedSystemErrorSet(HR::kSolidsFurnaceTimeoutBit));
    EXPECT_EQ("[E.02.0021] Solids Furnace Temperature failed to reach set point.\n", error.ToUtf8());
}

TEST_F(SolidsWaitTest, StandbyAndGasSaverHomeTheLoaderAndSetFurnaceAndValves) {
    // Output n is bit n-1; the seventh (0x40) is never changed.
    const int kept = m_sim->GetRegister(kModule, CSolidsModule::kOutputRegister) & 0x40;
    CString error;
    EXPECT_EQ(0, HR::SOLIDSGoToStandBy(error, true)) << error.ToUtf8();
    EXPECT_EQ(std::vector<int>{1}, Writes(kModule, CSolidsModule::kLoaderRegister));
    EXPECT_EQ(1u, Writes(kModule, CSolidsModule::kFurnaceSetRegister).size());
    EXPECT_EQ(std::vector<int>{kept | 0x10}, Writes(kModule, CSolidsModule::kOutputRegister)) << "valve 5 alone";

    m_sim->ClearTranscript();
    EXPECT_EQ(0, HR::SOLIDSGoToGasSaver(error)) << error.ToUtf8();
    EXPECT_EQ(std::vector<int>{1}, Writes(kModule, CSolidsModule::kLoaderRegister));
    EXPECT_EQ(1u, Writes(kModule, CSolidsModule::kFurnaceSetRegister).size());
    EXPECT_EQ(std::vector<int>{kept}, Writes(kModule, CSolidsModule::kOutputRegister)) << "all off";

    // With the abort flag set the abortable standby does nothing; the one of
    // the start-up activity runs to its end.
    RunFlags::systemAbort.store(true);
    m_sim->ClearTranscript();
    EXPECT_EQ(0, HR::SOLIDSGoToStandBy(error, true));
    EXPECT_TRUE(Writes(kModule, CSolidsModule::kLoaderRegister).empty());
    EXPECT_EQ(0, HR::SOLIDSGoToStandBy(error, false));
    EXPECT_EQ(std::vector<int>{1}, Writes(kModule, CSolidsModule::kLoaderRegister));
    EXPECT_EQ(std::vector<int>{kept | 0x10}, Writes(kModule, CSolidsModule::kOutputRegister));
}

TEST_F(SolidsWaitTest, TheCupIsConditionedInTheReactorHotOrNot) {
    Solids().ctsCupConditioningTime = CTimeSpanExt(0, 0, 20);
    Settings().SolidFurnaceTimeout = 1;
    const int kept = m_sim->GetRegister(kModule, CSolidsModule::kOutputRegister) & 0x40;
    for (const int reading : {Solids().nStandbyTemp, 500}) {
        FurnaceAt(reading);
        m_sim->ClearTranscript();
        CString error;
        EXPECT_EQ(0, HR::SolidsConditionCup(error)) << reading;
        EXPECT_EQ((std::vector<int>{3, 1}), Writes(kModule, CSolidsModule::kLoaderRegister)) << reading;
        std::vector<DWORD> loaderTimes;
        for (const Request& request : Requests()) {
            if (request.slave == kModule && request.function == kWrite &&
                request.reg == CSolidsModule::kLoaderRegister) {
                loaderTimes.push_back(request.time);
            }
        }
        ASSERT_EQ(2u, loaderTimes.size());
        EXPECT_GE(loaderTimes[1] - loaderTimes[0], 20000u) << "20 s in the furnace";
        // Only a furnace at its temperature gets the standby valves first.
        const bool hot = reading == Solids().nStandbyTemp;
        EXPECT_EQ(hot ? 1u : 0u, Writes(kModule, CSolidsModule::kOutputRegister).size()) << reading;
        if (hot) {
            EXPECT_EQ(kept | 0x10, Writes(kModule, CSolidsModule::kOutputRegister)[0]);
        }
        EXPECT_EQ(!hot, CSystemErrorHandler::IsExtendedSystemErrorSet(HR::kSolidsFurnaceTimeoutBit)) << reading;
    }
}

TEST_F(SolidsWaitTest, AMaintenanceSampleIsCombustedInTheReactor) {
    FurnaceAt(900);
    const int kept = m_sim->GetRegister(kModule, CSolidsModule::kOutputRegister) & 0x40;
    m_sim->ClearTranscript();
    CString error;
    EXPECT_EQ(0, HR::SolidsPrepSample(900, 5000, SM_NONE, 0, error)) << error.ToUtf8();
    EXPECT_EQ(std::vector<int>{1}, Writes(kModule, CSolidsModule::kMacroRegister)) << "the firmware flush";
    EXPECT_EQ((std::vector<int>{1, 3}), Writes(kModule, CSolidsModule::kLoaderRegister));
    EXPECT_EQ(1u, Writes(kModule, CSolidsModule::kFurnaceSetRegister).size());
    // Valves 1 and 5 for the combustion, then valve 5 alone.
    EXPECT_EQ((std::vector<int>{kept | 0x01 | 0x10, kept | 0x10}), Writes(kModule, CSolidsModule::kOutputRegister));
    DWORD inReactor = 0;
    DWORD combusted = 0;
    for (const Request& request : Requests()) {
        if (request.slave == kModule && request.function == kWrite) {
            inReactor = request.reg == CSolidsModule::kLoaderRegister ? request.time : inReactor;
            combusted = request.reg == CSolidsModule::kOutputRegister ? request.time : combusted;
        }
    }
    EXPECT_GE(combusted - inReactor, 5000u) << "the combust time";

    // A firmware flush the module refuses: its result, and no heating.
    m_sim->ReplyException(kModule, 4);
    CString flushError;
    const int refused = HR::SolidsFlushBagFW(flushError);
    ASSERT_LT(refused, 0);
    m_sim->ClearTranscript();
    EXPECT_EQ(refused, HR::SolidsPrepSample(900, 5000, SM_NONE, 0, error));
    EXPECT_FALSE(Writes(kModule, CSolidsModule::kLoaderRegister).empty()) << "the loader is still sent home";
    EXPECT_TRUE(Writes(kModule, CSolidsModule::kFurnaceSetRegister).empty());
    EXPECT_TRUE(CSystemErrorHandler::IsExtendedSystemErrorSet(HR::kSolidsMacroCommandBit));
    m_sim->ClearFaults();
}

TEST_F(SolidsWaitTest, OneStartUpRunsWhileTheResetBitStaysSet) {
    sim::Scenario scenario;
    scenario.solids.loaderMoveSeconds = 30.0;
    UseSimulator(scenario);
    Settings().SolidLoaderTimeout = 120;
    Solids().ctsFlushFillTime = CTimeSpanExt(0, 0, 2);
    Solids().ctsFlushSqueezeTime = CTimeSpanExt(0, 0, 3);
    Solids().nFlushCycles = 2;
    SimModule().SetPowerCycled(true);
    CString error;
    // A loader on its way keeps the first activity busy while the status
    // poll, still seeing the reset bit, asks again.
    ASSERT_EQ(0, Module().SetLoaderCommand(3, error));
    m_sim->ClearTranscript();
    EXPECT_EQ(0, HR::PerformSolidsStartupActivity());
    EXPECT_EQ(0, HR::PerformSolidsStartupActivity());
    ASSERT_TRUE(HR::WaitForSolidsStartupActivity(120000));

    EXPECT_EQ((std::vector<int>{4, 1}), Writes(kModule, CSolidsModule::kMacroRegister));
    EXPECT_EQ((std::vector<int>{1}), Writes(kModule, CSolidsModule::kLoaderRegister));
    EXPECT_EQ((std::vector<int>{3}), Writes(kModule, CSolidsModule::kSqueezeTimeRegister));
    EXPECT_EQ((std::vector<int>{2}), Writes(kModule, CSolidsModule::kFillTimeRegister));
    EXPECT_EQ((std::vector<int>{2}), Writes(kModule, CSolidsModule::kFlushCycleRegister));
    WORD status = 0;
    ASSERT_EQ(0, Module().GetStatusMask(status, error));
    EXPECT_EQ(0, status & 0x40) << "the reset bit is cleared";

    // Once it has ended, the next request starts a new one.
    EXPECT_EQ(0, HR::PerformSolidsStartupActivity());
    ASSERT_TRUE(HR::WaitForSolidsStartupActivity(120000));
    EXPECT_EQ(4u, Writes(kModule, CSolidsModule::kMacroRegister).size());
}

} // namespace
} // namespace engine_test
