// Sample preparation on the simulated instrument: the estimates by device,
// what each device's preparation sends, the sipper's operator pauses around
// the common-resource lock, the at-line valve failure, the stirring
// remainder, the pre-dilution a row's own factor skips, the acid of the
// external sparging, and the readiness of the peripherals before a pause.
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "analyzer_engine/tests/macros_dilution_test_support.h"
#include "analyzer_engine/peripherals/solids_module.h"
#include "platform/os/clock.h"
#include "shared_types/records/active_sequence.h"
#include "shared_types/records/calibration.h"

namespace engine_test {
namespace {

class PrepareSampleTest : public SamplerMacroTest {
protected:
    void SetUp() override {
        SamplerMacroTest::SetUp();
        auto& xyz = Block<CTOCCnfgXyzAS>(UCT_CnfgXyzAS);
        xyz.bWashNeedleAtStartSample = FALSE;
        m_row.nSeqRowID = 2;
        m_row.nVialNum = 5;
        m_row.smplType = SMPL_TYPE_SAMPLE;
        m_row.anaMode = static_cast<AnalysisMode>(3);
        m_method.bPreProcSmplDilution = FALSE;
        m_method.spgType = SPARGE_INTERNAL;
        UseRow();
        UseMethod();
    }

    void TearDown() override {
        CSolidsModule::Release();
        CSolidsModule::SetLocalModbus(nullptr);
        RunFlags::stageLocks[RunFlags::kCommonResource].store(0);
        SamplerMacroTest::TearDown();
    }

    void UseRow() {
        CTOCActiveRunParamsHandler::GetInstance()->SetActiveSeqRowForStateMc(&m_row, SM_FIRST, CString());
    }

    static void UseDevice(SampleIntro device) {
        TOCConfigStruct config = *CActiveConfigHandler::GetInstance()->GetActiveConfig();
        config.siActvIntroDevice = device;
        CActiveConfigHandler::GetInstance()->SetActiveConfig(&config);
    }

    int Estimate(DWORD& ms) {
        UseRow();
        UseMethod();
        return HR::EstimateSamplePrepTime(SM_FIRST, &m_method, ms);
    }

    int Prepare(CString& error) {
        UseRow();
        UseMethod();
        return HR::PrepareSample(SM_FIRST, m_row.smplType, m_row.nVialNum, &m_method, error);
    }

    // The pump steps of the acid drawn at the acid port and of what was then
    // pushed out at the sparge port (-1 when not sent).
    struct AcidSteps {
        int drawn = -1;
        int dispensed = -1;
    };
    AcidSteps Acid() const {
        static const std::regex draw(R"(o-?5V\d+P(\d+))");
        static const std::regex push(R"(o-?1V\d+D(\d+))");
        AcidSteps steps;
        std::smatch match;
        for (const std::string& command : SyringeCommands()) {
            if (std::regex_search(command, match, draw)) {
                steps.drawn = std::stoi(match[1]);
            } else if (std::regex_search(command, match, push)) {
                steps.dispensed = std::stoi(match[1]);
            }
        }
        return steps;
    }

    // Standards 1 to `count` in the TOC calibration of the method.
    void UseStandards(int count) {
        auto* toc = new TOCMthCalibAnaStruct();
        toc->amaMode = PRIMARY_TOC;
        for (int number = 1; number <= count; ++number) {
            auto* standard = new TOCMthCalibAnaStd();
            standard->nStdNo = number;
            toc->lstStandards.AddTail(standard);
        }
        m_method.lstCalibAna.AddTail(toc);
    }

    CTOCActiveSequenceRow m_row;
};

TEST_F(PrepareSampleTest, EstimatesByDevice) {
    // The sample prime at full speed with the 25000 uL syringe (1.92 steps
    // per uL; a full stroke of 48000 steps takes 5000 ms; 3000 ms pauses),
    // each command seen ready at the first once-a-second poll after its
    // moves: the 192-step bubble (20 ms) 1000 ms; the inlet volume drawn and
    // emptied with two pauses; the backfill's pause, then 1000 uL (1920
    // steps) drawn and emptied with two pauses: 9400 ms, seen at 10000 ms.
    // Rotary: 2000 uL (3840 steps), 6800 ms seen at 7000 ms. XYZ: 5000 uL
    // (9600 steps), 8000 ms seen at 9000 ms.
    constexpr DWORD kRotaryPrime = 1000 + 7000 + 10000;
    constexpr DWORD kXyzPrime = 1000 + 9000 + 10000;
    DWORD ms = 1;
    // Rotary, two start washes, no dilution or sparging.
    UseDevice(SI_ROTARY_AS);
    auto& rotary = Block<CTOCCnfgRotaryAS>(UCT_CnfgRotaryAS);
    rotary.bWashNeedleAtStartSample = TRUE;
    rotary.sNumberOfNeedleWashStartSample = 2;
    ASSERT_EQ(0, Estimate(ms));
    EXPECT_EQ(61000u + 12000u + 13000u + kRotaryPrime, ms);
    rotary.bWashNeedleAtStartSample = FALSE;
    ASSERT_EQ(0, Estimate(ms));
    EXPECT_EQ(13000u + kRotaryPrime, ms);

    // XYZ: the start wash is 48 s and its soak.
    UseDevice(SI_XYZ_AS);
    auto& xyz = Block<CTOCCnfgXyzAS>(UCT_CnfgXyzAS);
    xyz.bWashNeedleAtStartSample = TRUE;
    xyz.ctspTimeOfNeedleWashStartSample = CTimeSpanExt(0, 0, 30);
    ASSERT_EQ(0, Estimate(ms));
    EXPECT_EQ(48000u + 30000u + 14000u + kXyzPrime, ms);
    xyz.bWashNeedleAtStartSample = FALSE;

    // Dilution by 10 to 40000 uL with an empty syringe, which asks for the
    // start wash as well: 4000 uL of sample in one portion (drawn, then
    // pushed out: 3800 ms each, seen at 4000 ms) counts its 34 s; 36000 uL
    // of water in two strokes, more than 10 s each: 25000 uL (48000 steps)
    // 16000 ms seen at 17000 ms, 11000 uL (21120 steps) 10400 ms seen at
    // 11000 ms.
    m_method.bPreProcSmplDilution = TRUE;
    ASSERT_EQ(0, Estimate(ms));
    EXPECT_EQ(48000u + 30000u + 14000u + 34000u + 17000u + 11000u + kXyzPrime, ms);
    m_method.usPreProcDF = 0;
    ASSERT_EQ(0, Estimate(ms));
    EXPECT_EQ(48000u + 30000u + 14000u + kXyzPrime, ms) << "a factor below 1 dilutes nothing";
    m_method.bPreProcSmplDilution = FALSE;

    // External sparging of a TOC row: 20 s and the sparge time.
    m_method.spgType = SPARGE_EXTERNAL;
    m_method.ctspSmplSpgTm = CTimeSpanExt(0, 1, 0);
    ASSERT_EQ(0, Estimate(ms));
    EXPECT_EQ(14000u + 20000u + 60000u + kXyzPrime, ms);
    m_row.anaMode = static_cast<AnalysisMode>(4);
    ASSERT_EQ(0, Estimate(ms));
    EXPECT_EQ(14000u + kXyzPrime, ms);

    UseDevice(SI_SIPPER);
    ASSERT_EQ(0, Estimate(ms));
    EXPECT_EQ(0u, ms);
    UseDevice(SI_ATLINE_AS);
    Block<CTOCCnfgAtLineAS>(UCT_CnfgAtLineAS).ctspDelayPriorSampling = CTimeSpanExt(0, 0, 45);
    ASSERT_EQ(0, Estimate(ms));
    EXPECT_EQ(45000u, ms);

    // Solids modes add the bag flush: 20 s + 3 x (20 s + 10 s).
    auto& solids = Block<CTOCCnfgSolids>(UCT_CnfgSolids);
    solids.ctsFlushSqueezeTime = CTimeSpanExt(0, 0, 20);
    solids.ctsFlushFillTime = CTimeSpanExt(0, 0, 10);
    solids.nFlushCycles = 3;
    m_method.amActive = static_cast<AnalysisMode>(31);
    m_method.ctspSolidsReactTm = CTimeSpanExt(0, 1, 30);
    UseDevice(SI_SOLIDS);
    ASSERT_EQ(0, Estimate(ms));
    EXPECT_EQ(90000u + 110000u, ms);
    UseDevice(SI_MANUAL_SYRINGE);
    EXPECT_EQ(-1, Estimate(ms));
    EXPECT_EQ(110000u, ms);
    m_method.amActive = static_cast<AnalysisMode>(3);
    EXPECT_EQ(-1, Estimate(ms));
    EXPECT_EQ(0u, ms);

    EXPECT_EQ(-1, HR::EstimateSamplePrepTime(SM_FIRST, nullptr, ms));
    EXPECT_EQ(-2, HR::EstimateSamplePrepTime(0, &m_method, ms));
}

TEST_F(PrepareSampleTest, EstimatedPrimeIsNeverShorterThanThePumpsStrokes) {
    // The shipped speeds: sample drawn at 20 %, rinse water at 30 %, emptied
    // at 40 %. The 25000 uL syringe's full stroke of 48000 steps takes
    // 5000 ms at full speed, so the XYZ sample prime of 5000 uL takes: the
    // bubble, 192 steps at 20 % (100 ms), seen ready at 1000 ms; 9600 steps
    // drawn at 20 % (5000 ms) and emptied at 40 % (2500 ms) with two 3000 ms
    // pauses, seen at 14000 ms; the backfill's pause and 1000 uL (1920
    // steps) drawn at 30 % (666.7 ms) and emptied at 40 % (500 ms) with two
    // pauses, seen at 11000 ms. Far more than the fixed 10 s.
    UseSpeeds(20, 30, 30, 40);
    UseDevice(SI_XYZ_AS);
    DWORD ms = 0;
    ASSERT_EQ(0, Estimate(ms));
    EXPECT_EQ(14000u + 1000u + 14000u + 11000u, ms);
}

TEST_F(PrepareSampleTest, XyzMovesToTheVialThenPrimesTheSampleLine) {
    CString error;
    ASSERT_EQ(0, Prepare(error)) << error.ToUtf8();
    // The needle up and down into vial 5 at 50 % (80 steps); then the prime:
    // the port read, the bubble (192 steps) under sample sparge gas, the
    // plunger read, the 5000 uL inlet volume (9600 steps) drawn through the
    // sample port and emptied to waste, and the 1000 uL backfill of rinse
    // water.
    EXPECT_EQ("xyz      ^1STATUS ...\n"
              "xyz      ^1UP\n"
              "xyz      ^1STATUS ...\n"
              "xyz      ^1TUBE-0-4-80\n"
              "xyz      ^1STATUS ...\n"
              "syringe  /1?8\n"
              "bank B   Smpl_Sprg  [+Smpl_Sprg]\n"
              "syringe  /1 ...\n"
              "syringe  /1o1V10000P192R\n"
              "syringe  /1 ...\n"
              "bank B   -  [-Smpl_Sprg]\n"
              "syringe  /1?\n"
              "syringe  /1 ...\n"
              "syringe  /1o-6V10000P9600M3000o7V10000A0M3000R\n"
              "syringe  /1 ...\n"
              "syringe  /1?8\n"
              "syringe  /1?\n"
              "syringe  /1 ...\n"
              "syringe  /1V10000A0M3000o8V10000P1920M3000o-7V10000A0M3000R\n"
              "syringe  /1 ...\n",
              Table());
    EXPECT_FALSE(TracesWith("CTOCHardwareResource::PrepareSample - SM 1 attempting to prepare 5 vial").empty());
}

TEST_F(PrepareSampleTest, TheManualSyringeIsNotPrimed) {
    UseDevice(SI_MANUAL_SYRINGE);
    CString error;
    ASSERT_EQ(0, Prepare(error));
    EXPECT_TRUE(SyringeCommands().empty());
    EXPECT_TRUE(XyzMoves().empty());
}

TEST_F(PrepareSampleTest, WithoutAMethodThePreparationEnds) {
    CString error;
    EXPECT_EQ(-1, HR::PrepareSample(SM_FIRST, SMPL_TYPE_SAMPLE, 5, nullptr, error));
    EXPECT_EQ(1u, RunLogCount(Text(9786)));
    EXPECT_TRUE(SyringeCommands().empty());
}

TEST_F(PrepareSampleTest, ASipperReleasesTheSyringeForEachPromptAndTakesItBack) {
    UseDevice(SI_SIPPER);
    auto& sipper = Block<CTOCCnfgSipper>(UCT_CnfgSipper);
    sipper.bFlushWithAcid = TRUE;
    sipper.bFlushWithWtr = TRUE;
    sipper.bPromptStartOfSmpl = FALSE;
    RunFlags::stageLocks[RunFlags::kCommonResource].store(SM_FIRST);
    CString error;
    ASSERT_EQ(0, Prepare(error)) << error.ToUtf8();
    // Waste prompt, then the sample prompt, each around a release.
    EXPECT_EQ(2u, TracesWith("Sipper Pause necessary").size());
    EXPECT_EQ(2u, TracesWith("User Confirmed to continue").size());
    EXPECT_EQ(SM_FIRST, RunFlags::stageLocks[RunFlags::kCommonResource].load()) << "the lock is held again";
    EXPECT_FALSE(SyringeCommands().empty()) << "flushes and prime";

    // Only the start prompt on the sequence's first row: none.
    sipper.bFlushWithAcid = FALSE;
    sipper.bFlushWithWtr = FALSE;
    sipper.bPromptStartOfSmpl = TRUE;
    m_row.nSeqRowID = 1;
    engine_test::ClearTraces();
    ASSERT_EQ(0, Prepare(error));
    EXPECT_TRUE(TracesWith("Sipper Pause necessary").empty());
    m_row.nSeqRowID = 2;
    ASSERT_EQ(0, Prepare(error));
    EXPECT_EQ(1u, TracesWith("Sipper Pause necessary").size());
}

TEST_F(PrepareSampleTest, AnAtLineValveFailureSkipsTheDelayButNotThePrime) {
    UseDevice(SI_ATLINE_AS);
    Block<CTOCCnfgAtLineAS>(UCT_CnfgAtLineAS).ctspDelayPriorSampling = CTimeSpanExt(0, 10, 0);
    CString error;
    const DWORD start = platform::Clock::GetTickCount();
    EXPECT_LT(Prepare(error), 0);
    EXPECT_LT(platform::Clock::GetTickCount() - start, 600000u) << "no sampling delay";
    EXPECT_TRUE(CSystemErrorHandler::IsSystemErrorSet(HR::kAtLineValveErrorBit));
    EXPECT_EQ(1u, RunLogCount(Text(9788)));
    EXPECT_FALSE(SyringeCommands().empty()) << "primed all the same";
}

TEST_F(PrepareSampleTest, ARotarySampleIsStirredForTheLeastTimeBeforeItsPrime) {
    UseRotary();
    auto& rotary = Block<CTOCCnfgRotaryAS>(UCT_CnfgRotaryAS);
    rotary.bWashNeedleAtStartSample = FALSE;
    rotary.SampleStirringInAS = 1;
    Settings().StirringDelayBeforePrimingSec = 30;
    CString error;
    const DWORD start = platform::Clock::GetTickCount();
    ASSERT_EQ(0, Prepare(error)) << error.ToUtf8();
    EXPECT_GE(platform::Clock::GetTickCount() - start, 30000u);
    const std::vector<std::string> waits = TracesWith("Stirring time was inadequate. System will wait");
    ASSERT_EQ(1u, waits.size());
    // What is left of the 30 s after the move, in whole seconds.
    const std::size_t at = waits[0].rfind("for ") + 4;
    const int seconds = std::stoi(waits[0].substr(at));
    EXPECT_LE(seconds, 30);
    EXPECT_GE(seconds, 20);
    EXPECT_FALSE(TracesWith("Stirring finished...").empty());

    // A sample stirred long enough already is primed at once.
    Settings().StirringDelayBeforePrimingSec = 0;
    engine_test::ClearTraces();
    ASSERT_EQ(0, Prepare(error));
    EXPECT_TRUE(TracesWith("Stirring time was inadequate. System will wait").empty());
    EXPECT_FALSE(TracesWith("Checking if Stirring time was inadequate...").empty());
}

TEST_F(PrepareSampleTest, ASolidsSampleFlushesTheBagIsPrimedAndWaitsForTheFlush) {
    UseDevice(SI_SOLIDS);
    CSolidsModule::SetLocalModbus(&Bus());
    auto& solids = Block<CTOCCnfgSolids>(UCT_CnfgSolids);
    solids.ctsFlushFillTime = CTimeSpanExt(0, 0, 2);
    solids.ctsFlushSqueezeTime = CTimeSpanExt(0, 0, 3);
    solids.nFlushCycles = 1;
    m_method.amActive = static_cast<AnalysisMode>(31);
    m_sim->ClearTranscript();
    CString error;
    EXPECT_EQ(0, Prepare(error)) << error.ToUtf8();
    std::vector<int> macros;
    for (const Request& request : Requests()) {
        if (request.slave == CSolidsModule::kSlave && request.function == kWrite &&
            request.reg == CSolidsModule::kMacroRegister) {
            macros.push_back(request.value);
        }
    }
    EXPECT_EQ(std::vector<int>{1}, macros) << "one firmware bag flush";
    EXPECT_FALSE(SyringeCommands().empty()) << "primed like the autosamplers";
    int state = -1;
    ASSERT_EQ(0, CSolidsModule::GetInstance()->GetLoaderMoveState(state));
    EXPECT_EQ(0, state) << "the flush is over";
}

TEST_F(PrepareSampleTest, ExternalSpargingPushesOutTheAcidItDrew) {
    // 200 uL of acid per sample; a generated standard's acid scales with the
    // sample it holds: N = 5 and W = 2000 uL give 10000 uL (first standard),
    // 8000 uL (the others) and 38000 uL (the last, the stock), x 2.5e-5 x
    // 200 uL = 50, 40 and 190 uL; 1.92 steps per uL, truncated.
    m_method.dSmplPreAcidVolume = 200.0;
    m_method.ctspSmplSpgTm = CTimeSpanExt(0, 0, 0);
    m_method.bIsAutoGenerated = TRUE;
    m_method.dSmplVolumePerRepl = 100.0;
    struct Case {
        SmplType type;
        int standards;
        int number;
        int steps;
    };
    for (const Case& c : {Case{SMPL_TYPE_SAMPLE, 3, 1, 384}, Case{SMPL_TYPE_STANDARD, 3, 1, 96},
                          Case{SMPL_TYPE_STANDARD, 3, 2, 76}, Case{SMPL_TYPE_STANDARD, 3, 3, 364},
                          // No standard number: 100 uL x 2.5e-5 x 200 is below the least 5 uL.
                          Case{SMPL_TYPE_STANDARD, 3, 0, 9},
                          // Fewer than three standards: the method's volume.
                          Case{SMPL_TYPE_STANDARD, 2, 1, 384}}) {
        owned_list::DeleteAll(m_method.lstCalibAna);
        UseStandards(c.standards);
        m_row.smplType = c.type;
        m_row.nStdNo = c.number;
        UseRow();
        ResetPump();
        CString error;
        EXPECT_EQ(0, HR::ExternalSpargeSample(SM_FIRST, &m_method, error)) << c.number << " " << error.ToUtf8();
        const AcidSteps acid = Acid();
        EXPECT_EQ(c.steps, acid.drawn) << c.type << " " << c.number;
        EXPECT_EQ(c.steps, acid.dispensed) << c.type << " " << c.number;
    }
    owned_list::DeleteAll(m_method.lstCalibAna);

    // The sample sparge valve cannot be switched: the last switch's -1, its
    // text and its system error.
    m_row.smplType = SMPL_TYPE_SAMPLE;
    UseRow();
    ResetPump();
    ShortenReplyWait();
    m_sim->Silence(kMainBoard);
    CString error;
    EXPECT_EQ(-1, HR::ExternalSpargeSample(SM_FIRST, &m_method, error));
    EXPECT_TRUE(CSystemErrorHandler::IsSystemErrorSet(HR::kValveBankBErrorBit));
    EXPECT_EQ(Text(9760), error.ToUtf8());
    m_sim->Silence(kMainBoard, false);
}

TEST_F(PrepareSampleTest, ARotarySampleWithoutAWashStopsTheStirrerBeforeItMoves) {
    UseRotary();
    auto& rotary = Block<CTOCCnfgRotaryAS>(UCT_CnfgRotaryAS);
    rotary.bWashNeedleAtStartSample = FALSE;
    rotary.SampleStirringInAS = 1;
    rotary.sSmplNeedleDpthpct = 60;
    Settings().StirringDelayBeforePrimingSec = 0;
    m_sim->ClearTranscript();
    CString error;
    ASSERT_EQ(0, Prepare(error)) << error.ToUtf8();
    // Stirrer off for the preparation, off again by the move, the needle
    // home, the tray to vial 5, the needle down to 60 %, the stirrer on.
    std::vector<std::pair<int, int>> writes;
    for (const Request& request : Requests()) {
        if (request.slave == CRotarySampler::kSlave && request.function == kWrite) {
            writes.emplace_back(request.reg, request.value);
        }
    }
    const std::vector<std::pair<int, int>> expected = {{CRotarySampler::kStirrerRegister, 0},
                                                       {CRotarySampler::kStirrerRegister, 0},
                                                       {CRotarySampler::kCommandRegister,
                                                        1 << (CRotarySampler::kHomeNeedleCommand - 1)},
                                                       {CRotarySampler::kGoToVialRegister, 5},
                                                       {CRotarySampler::kDepthSetPointRegister, 60},
                                                       {CRotarySampler::kStirrerRegister, 1}};
    EXPECT_EQ(expected, writes);
    // Then the prime of the 2000 uL inlet volume (3840 steps).
    const std::vector<std::string> commands = SyringeCommands();
    ASSERT_EQ(3u, commands.size());
    EXPECT_EQ("/1o-6V10000P3840M3000o7V10000A0M3000R", commands[1]);
}

TEST_F(PrepareSampleTest, AnAdditionalDilutionFactorInTheRowTextSkipsThePreDilution) {
    m_method.bPreProcSmplDilution = TRUE;
    m_method.preProcDilutionType = PREPROC_DILUTION_AUTOMATIC;
    struct Case {
        const TCHAR* text;
        bool diluted;
    };
    for (const Case& c : {Case{_T("ADIL=5"), false}, Case{_T("ADIL=1"), true}}) {
        m_row.strComments = c.text;
        engine_test::ClearTraces();
        ResetPump();
        CString error;
        EXPECT_EQ(0, Prepare(error)) << error.ToUtf8();
        EXPECT_EQ(c.diluted ? 1u : 0u, TracesWith("DiluteSample - BEGINS").size()) << CString(c.text).ToUtf8();
    }
}

TEST_F(PrepareSampleTest, ABusyPumpKeepsThePeripheralsFromBeingReady) {
    UseDevice(SI_MANUAL_SYRINGE);
    CString error;
    EXPECT_EQ(0, HR::ReadyAllPeripherals(60000, error));
    EXPECT_TRUE(error.IsEmpty());
    sim::TextFaults busy;
    busy.busyForever = true;
    SetTextFaults(sim::kSyringeDevice, busy);
    EXPECT_EQ(-1, HR::ReadyAllPeripherals(5000, error));
    EXPECT_EQ("[E.01.0531] Syringe Pump busy or not responding.", error.ToUtf8());
}

} // namespace
} // namespace engine_test
