// The frame every syringe macro stands on: the settings copy and the
// conversion of microlitres to pump steps, the free volume, the air bubble,
// the wait for the pump, the abortable sleep, the stroke sizing of the
// portion loops and the abort rule. Expected steps come from the syringe
// geometry: 48000 steps hold the whole syringe.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "analyzer_engine/tests/macros_test_support.h"
#include "platform/os/clock.h"

namespace {

using engine_test::MacroTest;
using engine_test::Text;
using engine_test::Traces;
using HR = CTOCHardwareResource;

using MacroFrameTest = MacroTest;

TEST_F(MacroFrameTest, MicrolitresBecomeStepsInSinglePrecisionAndNothingBeforeTheFirstLoad) {
    UINT steps = 99;
    HR::ForgetSyringeConfigs();
    EXPECT_EQ(0, HR::MicrolitresToSteps(33.0, steps));
    EXPECT_EQ(0u, steps) << "before the first load every volume is 0 steps";

    struct Case {
        int size;
        double microlitres;
        UINT steps;
    };
    // 48000 / 2500 = 19.2: 33 uL is 633.6 steps, truncated; 48000 / 25000 =
    // 1.92: 100 uL is 192; 48 steps per uL on the 1000 uL syringe.
    for (const Case& c : {Case{2500, 33.0, 633}, Case{25000, 100.0, 192}, Case{1000, 1000.0, 48000},
                          Case{5000, 2000.0, 19200}, Case{100, 0.5, 240}}) {
        SCOPED_TRACE(c.size);
        Block<CTOCCnfgSyringePump>(UCT_CnfgSyringePump).syringesizePump = static_cast<SyringeSize>(c.size);
        ASSERT_EQ(0, HR::UpdateSyringeConfigs());
        EXPECT_EQ(0, HR::MicrolitresToSteps(c.microlitres, steps));
        EXPECT_EQ(c.steps, steps);
    }

    // A pump record of size 0 converts to 0 steps.
    Block<CTOCCnfgSyringePump>(UCT_CnfgSyringePump).syringesizePump = SYRINGE_NONE;
    ASSERT_EQ(0, HR::UpdateSyringeConfigs());
    EXPECT_EQ(0.0f, HR::GetSyringeSettings().fStepsPerMicroliter);
    EXPECT_EQ(0, HR::MicrolitresToSteps(500.0, steps));
    EXPECT_EQ(0u, steps);

    // Refused before any conversion: no value, a negative one, more than a
    // stroke.
    Block<CTOCCnfgSyringePump>(UCT_CnfgSyringePump).syringesizePump = SYRINGE_2_5ML;
    ASSERT_EQ(0, HR::UpdateSyringeConfigs());
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), -1.0,
                       2501.0, 1.0e30}) {
        SCOPED_TRACE(bad);
        steps = 7;
        EXPECT_EQ(-1, HR::MicrolitresToSteps(bad, steps));
        EXPECT_EQ(0u, steps);
    }
    EXPECT_EQ(0, HR::MicrolitresToSteps(2500.0, steps));
    EXPECT_EQ(48000u, steps);
}

TEST_F(MacroFrameTest, SettingsComeFromThePumpRecordAndHeader) {
    CTOCCnfgSyringePump& pump = Block<CTOCCnfgSyringePump>(UCT_CnfgSyringePump);
    pump.syringesizePump = SYRINGE_5ML;
    pump.sSmplAspirateSpeedpct = 60;
    pump.sSmplDispenseSpeedpct = 80;
    pump.sWasteFlushSpeedpct = 40;
    pump.sReagentAspirateSpeedpct = 30;
    pump.dVolToAcidBottle = 2000.9;
    pump.dVolToPsulfBottle = 1500.0;
    pump.dSyringeFlushVol = 999.99;
    pump.sDelayAfterAspDisp = 2;
    Block<CTOCCnfgSyringePumpHeader>(UCT_CnfgSyringePumpHeader).nBubbleAspirateMotorSteps = 200;
    ASSERT_EQ(0, HR::UpdateSyringeConfigs());
    const HR::SyringeSettings s = HR::GetSyringeSettings();
    EXPECT_FLOAT_EQ(9.6f, s.fStepsPerMicroliter);
    EXPECT_EQ(60, s.nSampleAspirateSpeedPct);
    EXPECT_EQ(80, s.nSampleDispenseSpeedPct);
    EXPECT_EQ(40, s.nWasteDispenseSpeedPct);
    EXPECT_EQ(30, s.nReagentRinseAspirateSpeedPct);
    EXPECT_EQ(2000, s.nAcidPrimeVolume) << "volumes are truncated";
    EXPECT_EQ(1500, s.nPersulfatePrimeVolume);
    EXPECT_EQ(999, s.nSyringeFlushVolume);
    EXPECT_EQ(2000, s.nSyringeDelayMs);
    EXPECT_EQ(200, s.nBubbleStepsConstant);
    EXPECT_EQ(1u, TracesWith("[INFORMATION] UpdateSyringeConfigs is updating the Syringe Speeds for 5 mL syringe\n"
                             "\tSample Aspirate Speed Pct=60\n\tSample Dispense Speed Pct=80\n"
                             "\tWaste/Wash Dispense Speed Pct=40\n\tReagent/Rinse Aspirate=30\n\t\n\n")
                      .size());
}

TEST_F(MacroFrameTest, TheBubbleIsTheSameVolumeOnEverySize) {
    // 192 steps of a 25000 uL syringe are 100 uL; a syringe of size S takes
    // 25000 / S x 192 steps for them.
    struct Case {
        int size;
        UINT steps;
    };
    for (const Case& c : {Case{100, 48000}, Case{500, 9600}, Case{1000, 4800}, Case{2500, 1920}, Case{5000, 960},
                          Case{10000, 480}, Case{25000, 192}}) {
        SCOPED_TRACE(c.size);
        TOCConfigStruct config = *CActiveConfigHandler::GetInstance()->GetActiveConfig();
        config.syringeSizeActive = static_cast<SyringeSize>(c.size);
        CActiveConfigHandler::GetInstance()->SetActiveConfig(&config);
        Block<CTOCCnfgSyringePump>(UCT_CnfgSyringePump).syringesizePump = static_cast<SyringeSize>(c.size);
        ASSERT_EQ(0, HR::UpdateSyringeConfigs());
        UINT steps = 0;
        EXPECT_EQ(0, HR::GetAirBubbleSteps(steps));
        EXPECT_EQ(c.steps, steps);
        EXPECT_EQ(100, HR::GetAirBubbleVolume());
        EXPECT_EQ(100, HR::GetMaxConfiguredSyringeVolume());
    }
    // Without a syringe size there is no bubble.
    TOCConfigStruct config = *CActiveConfigHandler::GetInstance()->GetActiveConfig();
    config.syringeSizeActive = SYRINGE_NONE;
    CActiveConfigHandler::GetInstance()->SetActiveConfig(&config);
    UINT steps = 5;
    EXPECT_EQ(-1, HR::GetAirBubbleSteps(steps));
    EXPECT_EQ(0u, steps);
    EXPECT_EQ(-1, HR::GetAirBubbleVolume());
    EXPECT_EQ(0, HR::GetMaxConfiguredSyringeVolume());
}

TEST_F(MacroFrameTest, FreeVolumeFollowsThePlungerAndAFailedReadIsNoEmptySyringe) {
    UseSyringe(2500);
    EXPECT_EQ(2500, HR::GetSyringeFreeVolume());
    FillSyringe(12000);
    EXPECT_EQ(1875, HR::GetSyringeFreeVolume()); // 2500 x 36000 / 48000
    FillSyringe(36000);
    EXPECT_EQ(0, HR::GetSyringeFreeVolume());

    sim::TextFaults faults;
    faults.errorLetter = 'I';
    SetTextFaults(sim::kSyringeDevice, faults);
    EXPECT_EQ(-1, HR::GetSyringeFreeVolume());
}

TEST_F(MacroFrameTest, StrokesFitTheFreeVolumeAndAStuckLoopIsAnError) {
    UseSyringe(5000);
    struct Case {
        int total, done;
        bool emptiesFirst;
        int result, volume;
    };
    // Empty 5000 uL syringe.
    for (const Case& c : {Case{12000, 0, false, 0, 5000}, Case{12000, 10000, false, 0, 2000},
                          Case{0, 0, false, 0, 0}}) {
        int volume = -5;
        EXPECT_EQ(c.result, HR::NextStrokeVolume(c.total, c.done, c.emptiesFirst, volume));
        EXPECT_EQ(c.volume, volume);
    }
    EXPECT_FALSE(CSystemErrorHandler::IsSystemErrorSet(HR::kSyringeErrorBit));

    // A full syringe: a loop that cannot move is an error, save a first
    // stroke that begins by emptying the syringe.
    FillSyringe(48000);
    int volume = -5;
    EXPECT_EQ(0, HR::NextStrokeVolume(1000, 0, true, volume));
    EXPECT_EQ(0, volume);
    EXPECT_EQ(-1, HR::NextStrokeVolume(1000, 0, false, volume));
    EXPECT_TRUE(CSystemErrorHandler::IsSystemErrorSet(HR::kSyringeErrorBit));
    EXPECT_EQ(1u, RunLogCount(Text(2774)));

    // A plunger that cannot be read.
    CSystemErrorHandler::ClearAllSystemErrors();
    m_sim->Silence(sim::kSyringeDevice);
    EXPECT_EQ(-1, HR::NextStrokeVolume(1000, 0, true, volume));
    EXPECT_TRUE(CSystemErrorHandler::IsSystemErrorSet(HR::kSyringeErrorBit));
}

TEST_F(MacroFrameTest, WaitForThePumpEndsByReadinessAbortOrTime) {
    EXPECT_EQ(-1, HR::WaitTillSyringeReady(1000, CString())) << "no pump object";
    UseSyringe(2500);

    // Ready at the first query: one status query, no sleep.
    m_sim->ClearTimeline();
    EXPECT_EQ(0, HR::WaitTillSyringeReady(0, CString()));
    EXPECT_EQ("syringe  /1 ...\n", Table());
    EXPECT_EQ(1u, m_sim->Timeline().size());

    sim::TextFaults busy;
    busy.busyForever = true;
    SetTextFaults(sim::kSyringeDevice, busy);
    // A busy pump: the time runs out after polls a second apart.
    const DWORD start = platform::Clock::GetTickCount();
    EXPECT_EQ(-1, HR::WaitTillSyringeReady(3000, CString()));
    EXPECT_GE(platform::Clock::GetTickCount() - start, 3000u);

    // The abort flag ends the wait with 0 ...
    RunFlags::systemAbort.store(true);
    EXPECT_EQ(0, HR::WaitTillSyringeReady(0, CString()));
    // ... unless the time has run out already: that is tested first. The
    // clock runs fast here, so that the first query's exchange alone takes
    // longer than the time given, however quickly the host answers.
    sim::testing::SimulatedInstrument::ScaleClock(1000);
    EXPECT_EQ(-1, HR::WaitTillSyringeReady(1, CString()));
    sim::testing::SimulatedInstrument::ScaleClock(kClockScale);
}

TEST_F(MacroFrameTest, AbortableSleepEndsAtTheFlag) {
    const DWORD start = platform::Clock::GetTickCount();
    EXPECT_EQ(0, HR::SleepUnlessAborted(0, 10));
    EXPECT_EQ(0, HR::SleepUnlessAborted(120, 10));
    const DWORD slept = platform::Clock::GetTickCount() - start;
    // Steps of at least 50 ms: 120 ms take three of them.
    EXPECT_GE(slept, 120u);
    RunFlags::systemAbort.store(true);
    const DWORD abortStart = platform::Clock::GetTickCount();
    EXPECT_EQ(0, HR::SleepUnlessAborted(600000, 1000));
    EXPECT_LT(platform::Clock::GetTickCount() - abortStart, 600000u);
}

// Every macro called while the abort flag is set sends nothing (queries
// aside), writes its BEGINS line but no ENDS line, and returns 0.
TEST_F(MacroFrameTest, AnAbortedMacroSendsNothingAndWritesNoEndsLine) {
    UseSyringe(2500);
    Block<CTOCCnfgXyzAS>(UCT_CnfgXyzAS).dSmplInletVol = 500.0;
    struct Case {
        const char* name;
        std::function<int(CString&)> run;
    };
    const std::vector<Case> cases = {
        {"ReadySyringe", [](CString& e) { return HR::ReadySyringe(e, 1); }},
        {"AspirateRinse", [](CString& e) { return HR::AspirateRinse(33, e); }},
        {"SampleDrawAirBubble", [](CString& e) { return HR::SampleDrawAirBubble(SM_FIRST, e); }},
        {"AspirateBubble", [](CString& e) { return HR::AspirateBubble(1, e); }},
        {"InjectAcid", [](CString& e) { return HR::InjectAcid(2, 100, e); }},
        {"InjectPersulfate", [](CString& e) { return HR::InjectPersulfate(3, 100, e); }},
        {"AddAdditionalRinseVolToChamber", [](CString& e) { return HR::AddAdditionalRinseVolToChamber(1, 100, e); }},
        {"AspirateInjectAddlSmplVol", [](CString& e) { return HR::AspirateInjectAddlSmplVol(100, 0, 2, e, 50); }},
        {"AspirateInjectAddlAcidVol", [](CString& e) { return HR::AspirateInjectAddlAcidVol(100, 2, e); }},
        {"ReadyAndBackfillSyringe", [](CString& e) { return HR::ReadyAndBackfillSyringe(1, e); }},
        {"SyringePrime", [](CString& e) { return HR::SyringePrime(0, e); }},
        {"SampleFlushWithWater", [](CString& e) { return HR::SampleFlushWithWater(500, SM_FIRST, e); }},
        {"MiniPrime", [](CString& e) { return HR::MiniPrime(e); }},
        {"AcidPrimeSyringe", [](CString& e) { return HR::AcidPrimeSyringe(e); }},
        {"PersulfatePrimeSyringe", [](CString& e) { return HR::PersulfatePrimeSyringe(e); }},
        {"ClearSampleLine", [](CString& e) { return HR::ClearSampleLine(SM_FIRST, e); }},
        {"SamplePrimeSyringe", [](CString& e) { return HR::SamplePrimeSyringe(SM_FIRST, e); }},
    };
    RunFlags::systemAbort.store(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_sim->ClearTimeline();
        engine_test::ClearTraces();
        CString error;
        EXPECT_EQ(0, c.run(error));
        EXPECT_TRUE(SyringeCommands().empty()) << Table();
        const std::string marker = std::string("SYRINGE MACRO - ") + c.name + " - ";
        EXPECT_EQ(1u, TracesWith(marker + "BEGINS").size());
        EXPECT_TRUE(TracesWith(marker + "ENDS").empty());
    }
    EXPECT_EQ(0, HR::ms_nPersulfateInjectedChambers.load());

    // Readying the syringe for the Abort state itself runs anyway.
    FillSyringe(4800);
    m_sim->ClearTimeline();
    CString error;
    EXPECT_EQ(0, HR::ReadySyringe(error, 0));
    EXPECT_EQ(std::vector<std::string>{"/1V4000A0M2000R"}, SyringeCommands());
    EXPECT_EQ(0, Pump().Position());
}

TEST_F(MacroFrameTest, MacroThreadExceptionsLeaveOneFileAndTheThreadGoesOn) {
    bool after = false;
    HR::RunGuarded(_T("CTOCHardwareResource::ReadySyringeThreadProc"), _T("ReadySyringeThreadException"),
                   [] { throw std::runtime_error("boom"); });
    after = true;
    EXPECT_TRUE(after);
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_root)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("ReadySyringeThreadException-", 0) == 0) {
            files.push_back(engine_test::ReadText(entry.path()));
        }
    }
    ASSERT_EQ(1u, files.size());
    EXPECT_EQ(0u, files[0].find("CTOCHardwareResource::ReadySyringeThreadProc \n\t{ThreadID - ["));
    EXPECT_NE(std::string::npos, files[0].find("} : Encountered Exception at around "));
}

} // namespace
