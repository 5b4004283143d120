// The basic syringe macros and the reagent injections on the simulated pump
// and main board, as golden tables of what reached the devices (status polls
// collapsed). A 2500 uL syringe with its default settings: 19.2 steps per
// uL; sample drawn at 80 %, dispensed at 100 %, waste at 40 %, reagents and
// rinse water at 30 % (sent as percent x 100), 2 s settling delays; the
// bubble is 192 steps of a 25000 uL syringe, 1920 steps here.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "analyzer_engine/tests/macros_test_support.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "platform/os/clock.h"

namespace {

using engine_test::MacroTest;
using engine_test::Text;
using HR = CTOCHardwareResource;

class SyringeMacroTest : public MacroTest {
protected:
    void SetUp() override {
        MacroTest::SetUp();
        UseSyringe(2500);
    }

    // Leaves the valve at `port` with an empty syringe.
    void ValveAt(int port) {
        HR::SyringeCommand command;
        command.Valve(port, 0).Speed(100).Empty();
        bool aborted = false;
        ASSERT_EQ(0, HR::SendAndWait(command, HR::kSendFailedStatusText, false, aborted));
        m_sim->ClearTimeline();
        engine_test::ClearTraces();
    }

    static std::vector<std::string>& Traces() { return engine_test::Traces(); }

    bool Ended(const std::string& macro) {
        return TracesWith("SYRINGE MACRO - " + macro + " - ENDS").size() == 1;
    }
};

TEST_F(SyringeMacroTest, RinseReadyAndBubblesAsSent) {
    CString error;
    // 33 uL = 633.6 steps; the rinse port always clockwise.
    ValveAt(7);
    ASSERT_EQ(0, HR::AspirateRinse(33, error));
    EXPECT_EQ("syringe  /1 ...\n"
              "syringe  /1o8V3000P633R\n"
              "syringe  /1 ...\n",
              Table());
    EXPECT_TRUE(Ended("AspirateRinse"));
    EXPECT_EQ(633, Pump().Position());

    // From the rinse port to waste counterclockwise, emptied at 40 %.
    m_sim->ClearTimeline();
    ASSERT_EQ(0, HR::ReadySyringe(error, 1));
    EXPECT_EQ("syringe  /1?8\n"
              "syringe  /1 ...\n"
              "syringe  /1o-7V4000A0M2000R\n"
              "syringe  /1 ...\n",
              Table());
    EXPECT_EQ(0, Pump().Position());
    // Already at waste: no valve step.
    m_sim->ClearTimeline();
    ASSERT_EQ(0, HR::ReadySyringe(error, 1));
    EXPECT_EQ(std::vector<std::string>{"/1V4000A0M2000R"}, SyringeCommands());

    // The sample-port bubble is emptied at the aspirate speed.
    m_sim->ClearTimeline();
    ASSERT_EQ(0, HR::SampleDrawAirBubble(SM_FIRST, error));
    EXPECT_EQ(std::vector<std::string>{"/1o-6V8000P1920o7A0R"}, SyringeCommands());
    EXPECT_EQ(7, Pump().Port());
    EXPECT_EQ(0, Pump().Position());

    // The sparge-port bubble is added to what the syringe holds, the sample
    // sparge valve open only while it is drawn.
    FillSyringe(1000);
    ASSERT_EQ(0, HR::AspirateBubble(1, error));
    EXPECT_EQ("syringe  /1?8\n"
              "bank B   Smpl_Sprg  [+Smpl_Sprg]\n"
              "syringe  /1 ...\n"
              "syringe  /1o1V8000P1920R\n"
              "syringe  /1 ...\n"
              "bank B   -  [-Smpl_Sprg]\n",
              Table());
    EXPECT_EQ(2920, Pump().Position());
    EXPECT_TRUE(Ended("AspirateBubble"));

    // A rinse of nothing is only a warning.
    m_sim->ClearTimeline();
    engine_test::ClearTraces();
    EXPECT_EQ(0, HR::AspirateRinse(0, error));
    EXPECT_TRUE(SyringeCommands().empty());
    EXPECT_EQ(1u, TracesWith("[WARNING] - System is trying to aspirate 0 ml rinse water (ignored).\n").size());
    EXPECT_FALSE(Ended("AspirateRinse"));
}

TEST_F(SyringeMacroTest, AcidAndPersulfateGoToTheChamberAndTheRestToWaste) {
    CString error;
    ValveAt(1);
    FillSyringe(3000);
    // 100 uL = 1920 steps into chamber 1 (port 2, clockwise from the sparge
    // port), then the rest to waste counterclockwise.
    ASSERT_EQ(0, HR::InjectAcid(2, 100, error));
    EXPECT_EQ(std::vector<std::string>{"/1o2V10000D1920M2000o-7V4000A0M2000R"}, SyringeCommands());
    EXPECT_TRUE(Ended("InjectAcid"));

    // Persulfate 500 uL with its two acid plugs: 650 uL = 12480 steps, a
    // fixed 1000 ms at the end; the marker gains chamber 1.
    FillSyringe(13000);
    HR::ms_nPersulfateInjectedChambers.store(2);
    ASSERT_EQ(0, HR::InjectPersulfate(2, 500, error));
    EXPECT_EQ(std::vector<std::string>{"/1o2V10000D12480M2000o-7V4000A0M1000R"}, SyringeCommands());
    EXPECT_EQ(3, HR::ms_nPersulfateInjectedChambers.load());
    EXPECT_EQ(1u, TracesWith("InjectPersulfate: Persulfate 500 ul in Chamber1\n").size());

    // 0 uL still dispenses the plugs (150 uL = 2880 steps) but marks nothing.
    HR::ms_nPersulfateInjectedChambers.store(0);
    FillSyringe(3000);
    ASSERT_EQ(0, HR::InjectPersulfate(3, 0, error));
    EXPECT_EQ(std::vector<std::string>{"/1o3V10000D2880M2000o-7V4000A0M1000R"}, SyringeCommands());
    EXPECT_EQ(0, HR::ms_nPersulfateInjectedChambers.load());

    // Refusals move nothing.
    m_sim->ClearTimeline();
    engine_test::ClearTraces();
    EXPECT_EQ(0, HR::InjectAcid(4, 100, error));
    EXPECT_EQ(0, HR::InjectAcid(3, 0, error));
    error.Empty();
    EXPECT_EQ(0, HR::InjectPersulfate(5, 100, error));
    EXPECT_TRUE(SyringeCommands().empty());
    EXPECT_EQ(Text(2822), error.ToUtf8());
    EXPECT_EQ(1u, RunLogCount(Text(1830)));
    EXPECT_EQ(0, HR::ms_nPersulfateInjectedChambers.load());
}

TEST_F(SyringeMacroTest, PersulfateMarkerAddsOneChamberAtATime) {
    struct Case {
        int before, port, after;
    };
    for (const Case& c : {Case{0, 2, 1}, Case{2, 2, 3}, Case{1, 2, 1}, Case{0, 3, 2}, Case{1, 3, 3}, Case{3, 3, 3},
                          Case{0, 4, 0}, Case{7, 2, 7}}) {
        HR::ms_nPersulfateInjectedChambers.store(c.before);
        HR::AddPersulfateChamber(c.port);
        EXPECT_EQ(c.after, HR::ms_nPersulfateInjectedChambers.load()) << c.before << " port " << c.port;
    }
}

TEST_F(SyringeMacroTest, AdditionalVolumesDrawnAndDispensedIntoTheChamber) {
    CString error;
    ValveAt(7);
    // Rinse 100 uL into chamber 1 for any chamber but 2; the plunger ends
    // where it started.
    ASSERT_EQ(0, HR::AddAdditionalRinseVolToChamber(0, 100, error));
    EXPECT_EQ(std::vector<std::string>{"/1o8V3000P1920M2000o2V10000D1920R"}, SyringeCommands());
    EXPECT_EQ(0, Pump().Position());

    // 400 uL of sample (7680 steps) and 600 uL of dilution rinse (11520),
    // then 1000 uL (19200) into chamber 2.
    m_sim->ClearTimeline();
    ASSERT_EQ(0, HR::AspirateInjectAddlSmplVol(400, 0, 3, error, 600));
    EXPECT_EQ((std::vector<std::string>{"/1o-6V8000P7680M2000M2000o8V8000P11520R", "/1o3V10000D19200R"}),
              SyringeCommands());
    EXPECT_EQ(1u, TracesWith("[ADIL feature]").size());
    // Without rinse, from the loop port (counterclockwise from chamber 2).
    m_sim->ClearTimeline();
    engine_test::ClearTraces();
    ASSERT_EQ(0, HR::AspirateInjectAddlSmplVol(100, 1, 2, error, 0));
    EXPECT_EQ((std::vector<std::string>{"/1o-8V8000P1920M2000R", "/1o2V10000D1920R"}), SyringeCommands());
    EXPECT_TRUE(TracesWith("[ADIL feature]").empty());

    // A bad chamber port: the sample stays drawn, the chase error is logged.
    m_sim->ClearTimeline();
    ASSERT_EQ(0, HR::AspirateInjectAddlSmplVol(100, 0, 4, error, 0));
    EXPECT_EQ(std::vector<std::string>{"/1o-6V8000P1920M2000R"}, SyringeCommands());
    EXPECT_EQ(1u, RunLogCount(Text(2740)));
    EXPECT_EQ(1920, Pump().Position());

    // Additional acid: drawn at the acid port, dispensed, the rest to waste.
    m_sim->ClearTimeline();
    ASSERT_EQ(0, HR::AspirateInjectAddlAcidVol(100, 3, error));
    EXPECT_EQ((std::vector<std::string>{"/1o-5V3000P1920M2000R", "/1o3V10000D1920M2000o-7V4000A0M2000R"}),
              SyringeCommands());
    EXPECT_EQ(0, Pump().Position());
}

// A plunger already near its end refuses the drawing stroke of an additional
// volume but takes the dispensing one: the macro still dispenses, as the
// device does, and reports the refused draw.
TEST_F(SyringeMacroTest, AnAdditionalVolumeThatWasNeverDrawnIsAFailure) {
    struct Case {
        const char* name;
        std::function<int(CString&)> macro;
    };
    const Case cases[] = {
        {"sample", [](CString& e) { return HR::AspirateInjectAddlSmplVol(100, 0, 2, e, 0); }},
        {"acid", [](CString& e) { return HR::AspirateInjectAddlAcidVol(100, 2, e); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSystemErrorHandler::ClearAllSystemErrors();
        ValveAt(7);
        HR::SyringeCommand fill;
        fill.Speed(100).Aspirate(47000);
        bool aborted = false;
        ASSERT_EQ(0, HR::SendAndWait(fill, HR::kSendFailedStatusText, false, aborted));
        m_sim->ClearTimeline();
        CString error;
        EXPECT_EQ(-1, c.macro(error));
        ASSERT_EQ(2u, SyringeCommands().size()) << "both strokes were sent";
        EXPECT_LT(Pump().Position(), 47000) << "the dispense ran";
    }
}

TEST_F(SyringeMacroTest, FailuresBecomeSystemErrorsOnce) {
    CString error;
    // No pump object: the missing-pump text.
    CSyringe::Release();
    EXPECT_EQ(-1, HR::ReadySyringe(error, 1));
    EXPECT_EQ(Text(248), error.ToUtf8());
    EXPECT_EQ(-1, HR::AspirateInjectAddlAcidVol(100, 2, error));
    EXPECT_FALSE(Ended("ReadySyringe"));
    Syringe();
    m_sim->ClearTimeline();

    // A pump that never gets ready refuses every command: bit 0x2000, one
    // run-log entry for two failures while the bit stays set.
    sim::TextFaults busy;
    busy.busyForever = true;
    SetTextFaults(sim::kSyringeDevice, busy);
    EXPECT_EQ(-1, HR::AspirateRinse(33, error));
    EXPECT_EQ(-1, HR::InjectAcid(2, 33, error));
    EXPECT_TRUE(SyringeCommands().empty());
    EXPECT_TRUE(CSystemErrorHandler::IsSystemErrorSet(HR::kSyringeErrorBit));
    EXPECT_EQ(1u, RunLogCount(Text(2774)));
    SetTextFaults(sim::kSyringeDevice, {});
    // The next accepted command clears the bit.
    EXPECT_EQ(0, HR::AspirateRinse(33, error));
    EXPECT_FALSE(CSystemErrorHandler::IsSystemErrorSet(HR::kSyringeErrorBit));
}

TEST_F(SyringeMacroTest, ABubbleThatTimesOutStillClosesTheSpargeValve) {
    CString error;
    ValveAt(7);
    // The pump takes the bubble's command, then stays busy for ever.
    std::atomic<bool> done{false};
    std::thread jam([&] {
        while (!done.load()) {
            for (const std::string& command : Pump().Commands()) {
                if (command == "/1o1V8000P1920R") {
                    sim::TextFaults busy;
                    busy.busyForever = true;
                    SetTextFaults(sim::kSyringeDevice, busy);
                    return;
                }
            }
            platform::Clock::Sleep(1);
        }
    });
    const int result = HR::AspirateBubble(1, error);
    done.store(true);
    jam.join();
    // Reported as a failure after the valve is closed again.
    EXPECT_EQ(-1, result);
    EXPECT_EQ(1u, RunLogCount(Text(2405)));
    const std::vector<sim::TimelineEntry> timeline = m_sim->Timeline();
    ASSERT_FALSE(timeline.empty());
    EXPECT_EQ(sim::TimelineDevice::ValveBankB, timeline.back().device);
    EXPECT_EQ(0, timeline.back().value & 0x1);

    // A sparge valve that cannot be switched ends the macro before the pump
    // moves.
    SetTextFaults(sim::kSyringeDevice, {});
    CSystemErrorHandler::ClearAllSystemErrors();
    engine_test::ShortenReplyWait();
    m_sim->Silence(kMainBoard);
    m_sim->ClearTimeline();
    EXPECT_EQ(-1, HR::AspirateBubble(1, error));
    EXPECT_TRUE(SyringeCommands().empty());
    EXPECT_TRUE(CSystemErrorHandler::IsSystemErrorSet(HR::kValveBankBErrorBit));
    EXPECT_EQ(1u, RunLogCount(Text(2969)));
}

TEST_F(SyringeMacroTest, TheParallelReadyEmptiesTheSyringeUnlessAborted) {
    // Under the abort flag only the STARTS line is written.
    RunFlags::systemAbort.store(true);
    EXPECT_EQ(0, HR::ReadySyringeProc());
    EXPECT_EQ(1u, TracesWith("Parallel ReadySyringeProc -  STARTS\n").size());
    EXPECT_TRUE(TracesWith("ENDS").empty());
    EXPECT_TRUE(TracesWith("SYRINGE MACRO").empty());
    EXPECT_TRUE(SyringeCommands().empty());
    RunFlags::systemAbort.store(false);

    FillSyringe(4800);
    engine_test::ClearTraces();
    EXPECT_EQ(0, HR::ReadySyringeThreadProc(nullptr));
    EXPECT_EQ(std::vector<std::string>{"/1V4000A0M2000R"}, SyringeCommands());
    EXPECT_EQ(0, Pump().Position());
    EXPECT_TRUE(Ended("ReadySyringe"));
    EXPECT_EQ(1u, TracesWith("Parallel ReadySyringeProc -  ENDS\n").size());

    // A pump that refuses the command changes nothing in the result.
    sim::TextFaults faults;
    faults.errorLetter = 'I';
    SetTextFaults(sim::kSyringeDevice, faults);
    EXPECT_EQ(0, HR::ReadySyringeProc());
    EXPECT_TRUE(CSystemErrorHandler::IsSystemErrorSet(HR::kSyringeErrorBit));
    CStateMachineController1::Release();
}

// Volumes come from method files and row texts: one that no stroke of the
// 2500 uL syringe holds is refused before anything moves.
TEST_F(SyringeMacroTest, VolumesNoStrokeHoldsAreRefusedBeforeAnythingMoves) {
    ValveAt(7);
    FillSyringe(1000);
    struct Case {
        const char* name;
        std::function<int(CString&)> run;
    };
    const std::vector<Case> cases = {
        {"rinse", [](CString& e) { return HR::AspirateRinse(2147483647, e); }},
        {"acid", [](CString& e) { return HR::InjectAcid(2, 2501, e); }},
        {"persulfate with its plugs", [](CString& e) { return HR::InjectPersulfate(3, 2400, e); }},
        {"negative persulfate", [](CString& e) { return HR::InjectPersulfate(3, -200, e); }},
        {"additional rinse", [](CString& e) { return HR::AddAdditionalRinseVolToChamber(1, 3000, e); }},
        {"sample and rinse together", [](CString& e) { return HR::AspirateInjectAddlSmplVol(2000, 0, 2, e, 600); }},
        {"additional acid", [](CString& e) { return HR::AspirateInjectAddlAcidVol(100000, 2, e); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_sim->ClearTimeline();
        CString error;
        EXPECT_EQ(-1, c.run(error));
        EXPECT_TRUE(SyringeCommands().empty()) << Table();
    }
    EXPECT_EQ(1000, Pump().Position());
    EXPECT_EQ(0, HR::ms_nPersulfateInjectedChambers.load());

    // Without a syringe size there is no bubble: refused before the sparge
    // valve opens.
    TOCConfigStruct config = *HR::GetActiveConfig();
    config.syringeSizeActive = SYRINGE_NONE;
    CActiveConfigHandler::GetInstance()->SetActiveConfig(&config);
    m_sim->ClearTimeline();
    CString error;
    EXPECT_EQ(-1, HR::AspirateBubble(1, error));
    EXPECT_EQ(-1, HR::SampleDrawAirBubble(SM_FIRST, error));
    EXPECT_TRUE(SyringeCommands().empty()) << Table();
    for (const sim::TimelineEntry& entry : m_sim->Timeline()) {
        EXPECT_NE(sim::TimelineDevice::ValveBankB, entry.device);
    }
}

// Two macros on two threads share the one command builder: each command
// reaches the pump whole.
TEST_F(SyringeMacroTest, MacrosOnTwoThreadsSendWholeCommands) {
    ValveAt(7);
    // 10 uL = 192 steps.
    std::thread rinse([] {
        for (int i = 0; i < 3; ++i) {
            CString error;
            HR::AspirateRinse(10, error);
        }
    });
    std::thread chamber([] {
        for (int i = 0; i < 3; ++i) {
            CString error;
            HR::AddAdditionalRinseVolToChamber(1, 10, error);
        }
    });
    rinse.join();
    chamber.join();
    const std::regex whole(R"(/1o8V3000P192R|/1(o-?8)?V3000P192M2000o-?2V10000D192R)");
    const std::vector<std::string> commands = SyringeCommands();
    EXPECT_EQ(6u, commands.size()) << Table();
    for (const std::string& command : commands) {
        EXPECT_TRUE(std::regex_match(command, whole)) << command;
    }
}

// A reload of the settings on one thread is never seen half done by a macro
// on another: every copy is the old record or the new one.
TEST_F(SyringeMacroTest, ASettingsReloadIsSeenWholeOrNotAtAll) {
    CTOCCnfgSyringePump& pump = Block<CTOCCnfgSyringePump>(UCT_CnfgSyringePump);
    auto load = [&pump](short speed, short delaySeconds) {
        pump.sSmplAspirateSpeedpct = speed;
        pump.sSmplDispenseSpeedpct = speed;
        pump.sWasteFlushSpeedpct = speed;
        pump.sReagentAspirateSpeedpct = speed;
        pump.sDelayAfterAspDisp = delaySeconds;
        return HR::UpdateSyringeConfigs();
    };
    ASSERT_EQ(0, load(20, 1));
    std::atomic<bool> done{false};
    // Only this thread touches the snapshot's page while it runs.
    std::thread reloader([&] {
        for (int i = 0; i < 200; ++i) {
            const bool odd = i % 2 != 0;
            load(odd ? 20 : 70, odd ? 1 : 3);
        }
        done.store(true);
    });
    int reads = 0;
    bool whole = true;
    while (whole && (!done.load() || reads == 0)) {
        const HR::SyringeSettings s = HR::GetSyringeSettings();
        ++reads;
        const bool old = s.nSampleAspirateSpeedPct == 20 && s.nSyringeDelayMs == 1000;
        const bool fresh = s.nSampleAspirateSpeedPct == 70 && s.nSyringeDelayMs == 3000;
        whole = (old || fresh) && s.nSampleDispenseSpeedPct == s.nSampleAspirateSpeedPct &&
                s.nWasteDispenseSpeedPct == s.nSampleAspirateSpeedPct &&
                s.nReagentRinseAspirateSpeedPct == s.nSampleAspirateSpeedPct;
        EXPECT_TRUE(whole) << s.nSampleAspirateSpeedPct << " " << s.nSampleDispenseSpeedPct << " "
                           << s.nWasteDispenseSpeedPct << " " << s.nReagentRinseAspirateSpeedPct << " "
                           << s.nSyringeDelayMs;
    }
    reloader.join();
}

TEST_F(SyringeMacroTest, PumpFirmwareVersionFromThePump) {
    EXPECT_EQ("12.345", HR::GetSyringePumpFirmwareVersion().ToUtf8());
}

} // namespace
