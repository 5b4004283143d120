// The chamber rinses on the simulated pump and main board: strokes that fit
// the free syringe volume, the valves per chamber and oxidation mode, the
// refusals and failures, the pausable window, the drain-and-rinse and the
// operator's rinse on its own thread.
#include <gtest/gtest.h>

#include <thread>

#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/tests/macros_drain_test_support.h"
#include "shared_types/status/activity_controller.h"

namespace {

using engine_test::DrainTest;
using engine_test::Lines;
using engine_test::Text;
using engine_test::Traces;
using HR = CTOCHardwareResource;

// The drain of chamber 1 in wet chemistry after its fill, worked out from
// the drain's valve tables (chamber 1 flowing, its carrier on before).
constexpr const char* kChamber1Drain = "bank A   -  [-C1_Flow]\n"
                                       "bank B   C1_Carrier\n"
                                       "bank A   C1_Drain  [+C1_Drain]\n"
                                       "bank B   C1_Carrier\n"
                                       "bank A   C1_Flow  [+C1_Flow -C1_Drain]\n"
                                       "bank B   C1_Carrier\n";

// Follows one rinse of 2500 uL through valves, syringe and traces. The volume splits into 1000 +
// 1000 + 500 uL, and at 48 steps per uL the last stroke is 24000 steps.
TEST_F(DrainTest, RinseFillsInStrokesOfTheFreeVolumeThenDrains) {
    UseDrain(1000, 400.0, kRinseDrainSeconds);
    CString error;
    EXPECT_EQ(0, HR::C1Rinse(1, 2500, 0, 1, error));
    // 1000 uL = 48000 steps of a 1000 uL syringe: two full strokes and one
    // of 500 uL, each drawn at port 8 (reagent speed 30 %) and pushed into
    // port 2 (waste speed 40 %); the free volume is read before each.
    EXPECT_EQ(std::string("bank A   C1_Flow  [+C1_Flow]\n"
                          "bank B   C1_Carrier  [+C1_Carrier]\n"
                          "syringe  /1?8\n"
                          "syringe  /1?\n"
                          "syringe  /1 ...\n"
                          "syringe  /1o8V3000P48000o2V4000D48000R\n"
                          "syringe  /1 ...\n"
                          "syringe  /1?\n"
                          "syringe  /1 ...\n"
                          "syringe  /1o-8V3000P48000o2V4000D48000R\n"
                          "syringe  /1 ...\n"
                          "syringe  /1?\n"
                          "syringe  /1 ...\n"
                          "syringe  /1o-8V3000P24000o2V4000D24000R\n"
                          "syringe  /1 ...\n") +
                  kChamber1Drain +
                  "bank A   C1_Flow\n"
                  "bank B   C1_Carrier\n",
              DrainTable());
    // The drain does not lower this figure: it is the sum of what was pushed in, 1000 + 1000 + 500
    // uL.
    EXPECT_DOUBLE_EQ(2500.0, m_sim->Output("chamber1.volume"));
    // The traces are compared whole and in order. Each stroke gives a start and an end line, and
    // the end line carries the running total: 1000, 2000, then 2500 ul.
    EXPECT_EQ((std::vector<std::string>{"\n\tDRAIN AND RINSE MACRO - C1Rinse - BEGINS\n",
                                        "\tDRAIN AND RINSE MACRO - C1Rinse : Total Rinse Volume = 2500 ul\n",
                                        "\tDRAIN AND RINSE MACRO - C1Rinse : Start to Rinse 1000 ul\n",
                                        "\tDRAIN AND RINSE MACRO - C1Rinse : End Rinse 1000 ul [ total Rinsed = 1000 ul]\n",
                                        "\tDRAIN AND RINSE MACRO - C1Rinse : Start to Rinse 1000 ul\n",
                                        "\tDRAIN AND RINSE MACRO - C1Rinse : End Rinse 1000 ul [ total Rinsed = 2000 ul]\n",
                                        "\tDRAIN AND RINSE MACRO - C1Rinse : Start to Rinse 500 ul\n",
                                        "\tDRAIN AND RINSE MACRO - C1Rinse : End Rinse 500 ul [ total Rinsed = 2500 ul]\n",
                                        "\tDRAIN AND RINSE MACRO - C1Rinse : Rinse complete [ Total volume Rised = 2500 ul]\n",
                                        "\n\tDRAIN AND RINSE MACRO - C1Rinse - ENDS\n"}),
              TracesWith("DRAIN AND RINSE MACRO"));
    // The rinse ran with 1 as its fourth argument, which opens the pausable window during the
    // drain wait; it must be closed again on return.
    EXPECT_FALSE(RunFlags::waitingSection[1].load());
}

// Runs one small rinse per row of the table and compares only the first and the last pair of bank
// writes, that is the valves set for filling and the state left behind.
TEST_F(DrainTest, RinseValvesPerChamberAndOxidationMode) {
    UseDrain(1000, 400.0, kRinseDrainSeconds);
    struct {
        const char* name;
        // The wet and solids rows both use mode 1 and differ in the introduction device, 2 or 6;
        // the combustion rows use mode 2.
        int mode;
        int introDevice;
        // The three rinses share one signature, which lets a single loop call them through a
        // pointer.
        int (*rinse)(int, int, int, int, CString&);
        const char* first;
        const char* last;
    } const cases[] = {
        // Chamber 1 in combustion carries gas on the chamber-2 line.
        {"C1Rinse combustion", 2, 2, &HR::C1Rinse, "bank A   C1_Flow\nbank B   C2_Carrier\n",
         "bank A   C1_Flow C2_Flow C2_Select\nbank B   C2_Carrier\n"},
        {"C1Rinse solids", 1, 6, &HR::C1Rinse, "bank A   C1_Flow\nbank B   C1_Carrier\n",
         "bank A   C1_Flow C1_Select\nbank B   C1_Carrier\n"},
        // Chamber 2 keeps its select valve off, with solids too.
        {"C2Rinse solids", 1, 6, &HR::C2Rinse, "bank A   C2_Flow\nbank B   C2_Carrier\n",
         "bank A   C2_Flow\nbank B   C2_Carrier\n"},
        {"C1C2Rinse combustion", 2, 2, &HR::C1C2Rinse, "bank A   C1_Flow\nbank B   C2_Carrier\n",
         "bank A   C1_Flow C2_Flow\nbank B   C2_Carrier\n"},
        {"C1C2Rinse wet", 1, 2, &HR::C1C2Rinse, "bank A   C1_Flow\nbank B   C1_Carrier\n",
         "bank A   C1_Flow C2_Flow\nbank B   C1_Carrier C2_Carrier\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HR::SetOxidationMode(c.mode);
        UseIntroDevice(c.introDevice);
        // A rinse leaves flow and carrier valves open, so each case starts again from closed
        // valves; otherwise its first rows would depend on the case before.
        AllValvesOff();
        CString error;
        EXPECT_EQ(0, c.rinse(1, 100, 0, 0, error));
        const std::vector<std::string> rows = Lines(Valves());
        // Guards the indexing below, and with at least four rows the first pair and the last pair
        // cannot overlap.
        ASSERT_GE(rows.size(), 4U);
        EXPECT_EQ(c.first, rows[0] + "\n" + rows[1] + "\n");
        EXPECT_EQ(c.last, rows[rows.size() - 2] + "\n" + rows.back() + "\n");
    }
}

// Two rinses of 100 uL for both chambers, checked by totals that do not depend on how the two
// chambers' work interleaves.
TEST_F(DrainTest, BothChambersAreFilledAndDrainedEachRinse) {
    UseDrain(1000, 400.0, kRinseDrainSeconds);
    CString error;
    EXPECT_EQ(0, HR::C1C2Rinse(2, 100, 0, 0, error));
    // Each chamber drains once per rinse. A chamber's drain runs on its own
    // thread beside the other chamber's filling, so the order of the two
    // banks' writes varies: count the drain valves' openings instead.
    const auto openings = [&](std::uint16_t valve) {
        int count = 0;
        for (const sim::TimelineEntry& entry : m_sim->Timeline()) {
            // Counts the change from closed to open and not each write with the bit set. A bank
            // going from 0x1 to 0x9 opens valve bit 3 but counts nothing for bit 0, which was
            // already open.
            if (entry.device == sim::TimelineDevice::ValveBankA && (entry.value & valve) != 0 &&
                (entry.previous & valve) == 0) {
                ++count;
            }
        }
        return count;
    };
    EXPECT_EQ(2, openings(1U << 0)) << "C1_Drain\n" << Valves();
    EXPECT_EQ(2, openings(1U << 3)) << "C2_Drain\n" << Valves();
    // Two rinses of 100 uL give 200 uL in each chamber, since the figure adds up what was fed in
    // and ignores the drains.
    EXPECT_DOUBLE_EQ(200.0, m_sim->Output("chamber1.volume"));
    EXPECT_DOUBLE_EQ(200.0, m_sim->Output("chamber2.volume"));
}

// A rinse count below 1 gives -1 and a volume below 1 gives -2. The run log and the error argument
// may carry different texts, so the table holds an id for each.
TEST_F(DrainTest, RinsesAndVolumeAreCheckedBeforeAnyValve) {
    UseDrain(1000, 400.0, kRinseDrainSeconds);
    struct {
        int (*rinse)(int, int, int, int, CString&);
        int rinses;
        int volume;
        int result;
        UINT runLogText;
        UINT errorText;
    } const cases[] = {{&HR::C1Rinse, 0, 100, -1, 2521, 2521}, {&HR::C2Rinse, -1, 100, -1, 2522, 2521},
                       {&HR::C1C2Rinse, 0, 100, -1, 2522, 2521}, {&HR::C1Rinse, 1, 0, -2, 2527, 2526},
                       {&HR::C1C2Rinse, 1, -5, -2, 2527, 2526}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rinses << " rinses of " << c.volume);
        // Cleared for each case, because several rows expect the same text and the count of one
        // must belong to this call.
        RunLogClear();
        CString error;
        EXPECT_EQ(c.result, c.rinse(c.rinses, c.volume, 0, 0, error));
        EXPECT_EQ(Text(c.errorText), error.ToUtf8());
        EXPECT_EQ(1U, RunLogCount(Text(c.runLogText)));
    }
    // Checked once after the loop: none of the refused calls may have written a valve bank.
    EXPECT_EQ("", Valves());
}

// A pump that answers with an error and one that does not answer at all must end the same way: -1,
// the syringe's system error bit set and one line in the run log.
TEST_F(DrainTest, PumpThatCannotBeReadOrRefusesEndsTheRinse) {
    struct {
        const char* name;
        sim::TextFaults faults;
        bool silent;
    } const cases[] = {{"error reply", {.errorLetter = 'I'}, false}, {"silent", {}, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set up again inside the loop, because ResetRun() closes each case.
        UseDrain(1000, 400.0, kRinseDrainSeconds);
        SetTextFaults(sim::kSyringeDevice, c.faults);
        m_sim->Silence(sim::kSyringeDevice, c.silent);
        CString error;
        EXPECT_EQ(-1, HR::C2Rinse(1, 100, 0, 0, error));
        EXPECT_TRUE(CSystemErrorHandler::IsSystemErrorSet(HR::kSyringeErrorBit));
        EXPECT_EQ(1U, RunLogCount(Text(2774)));
        // No drain was scheduled: only the chamber's first two banks.
        EXPECT_EQ(2U, Lines(Valves()).size());
        // Both faults are lifted before the run is reset, so the next case meets an answering pump
        // until it sets its own fault.
        SetTextFaults(sim::kSyringeDevice, {});
        m_sim->Silence(sim::kSyringeDevice, false);
        ResetRun();
    }
}

TEST_F(DrainTest, AbortDuringTheDrainWaitEndsTheRinseWithThePausableWindowClosed) {
    UseDrain(1000, 400.0, kRinseDrainSeconds);
    // Starts at a value other than the expected 0, so the check below proves that the thread
    // stored its result. It is read only after join(), which makes the plain int sufficient.
    int result = 1;
    std::thread rinse([&] {
        CString error;
        result = HR::C1Rinse(2, 100, 0, 1, error);
    });
    const DWORD start = platform::Clock::GetTickCount();
    // The open window tells that the rinse has reached its drain wait; an abort sent earlier would
    // test the filling instead. The limit of 60000 ms keeps a rinse that never gets there from
    // hanging the loop.
    while (!RunFlags::waitingSection[1].load() && platform::Clock::GetTickCount() - start < 60000) {
        platform::Clock::Sleep(50);
    }
    // An expectation and not an assertion: an assertion would return with the thread still
    // joinable, and destroying such a std::thread terminates the program.
    EXPECT_TRUE(RunFlags::waitingSection[1].load());
    RunFlags::systemAbort.store(true);
    rinse.join();
    // An abort is not reported as a failure: the rinse returns 0 although its second round was
    // asked for.
    EXPECT_EQ(0, result);
    EXPECT_FALSE(RunFlags::waitingSection[1].load());
    // The aborted drain thread ends before the simulator goes; its signal
    // may have been taken by the rinse already.
    HR::WaitTillChamberDrained(1, 10000);
}

TEST_F(DrainTest, DrainAndRinseGivesTheFirstFailure) {
    UseDrain(1000, 400.0, kRinseDrainSeconds);
    // Chamber 0 is refused before any device is touched, which the empty timeline shows for valves
    // and syringe alike.
    EXPECT_EQ(-1, HR::DrainAndRinseChamber(nullptr, 0, false, 0, 1, 100, true));
    EXPECT_TRUE(m_sim->Timeline().empty());

    // No rinses: the syringe readied and the chamber drained.
    EXPECT_EQ(0, HR::DrainAndRinseChamber(nullptr, 2, false, 0, 0, 100, true));
    // Six rows are the length of one chamber's drain, as in kChamber1Drain. The rows a fill would
    // add are absent.
    EXPECT_EQ(6U, Lines(Valves()).size());

    m_sim->ClearTimeline();
    // From here the main board answers requests with an exception, so the failure comes from the
    // valve side and not from the pump.
    m_sim->ReplyException(kMainBoard, 4);
    EXPECT_EQ(-1, HR::DrainAndRinseChamber(nullptr, 1, false, 0, 1, 100, true));
    m_sim->ClearFaults();
}

TEST_F(DrainTest, OperatorsRinseRunsOnItsThreadAndGivesTheActivityBack) {
    UseDrain(1000, 400.0, kRinseDrainSeconds);
    // Given in millilitres: 0.1 is the 100 uL expected in each chamber at the end.
    CTOCQ750IniConfig::GetInstance()->ManualRinseVolume = 0.1f;
    CString error;
    // Chamber 3 (any value but 1) rinses chamber 2.
    for (const int chamber : {1, 3}) {
        SCOPED_TRACE(chamber);
        AllValvesOff();
        // The activity is taken before the rinse is scheduled, as the rinse thread is what gives
        // it back. The status is set to 1 next, so that finding 0 afterwards shows the thread
        // reset it.
        ASSERT_EQ(0, CCoreInterface::SetActivityToController(CActivityController::CHAMBER_RINSE, error));
        HR::GetStatusStruct()->SetManualRinseStatus(1);
        ASSERT_EQ(0, HR::ScheduleChamberRinse(chamber, 0));
        const DWORD start = platform::Clock::GetTickCount();
        // The schedule call returns while the rinse runs on its own thread, so the test polls the
        // activity until it is released or 60 s have passed.
        while (CActivityController::GetInstance()->IsExecutingActivity(CActivityController::CHAMBER_RINSE) == 1 &&
               platform::Clock::GetTickCount() - start < 60000) {
            platform::Clock::Sleep(100);
        }
        EXPECT_EQ(0, CActivityController::GetInstance()->IsExecutingActivity(CActivityController::CHAMBER_RINSE));
        EXPECT_EQ(0, HR::GetStatusStruct()->GetManualRinseStatus());
        const std::vector<std::string> rows = Lines(Valves());
        // Two rows open flow and carrier for the fill, six belong to the drain and two restore the
        // valves, the same sequence as in the stroke test.
        ASSERT_EQ(10U, rows.size());
        EXPECT_EQ(chamber == 1 ? "bank A   C1_Flow" : "bank A   C2_Flow", rows[0]);
    }
    // Checked after both passes: 100 uL in each chamber shows that value 3 fed chamber 2 and added
    // nothing to chamber 1.
    EXPECT_DOUBLE_EQ(100.0, m_sim->Output("chamber1.volume"));
    EXPECT_DOUBLE_EQ(100.0, m_sim->Output("chamber2.volume"));
}

} // namespace
