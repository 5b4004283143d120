// The single readiness checks at their edges: detector signals, pressure,
// heated zones and heaters, vial positions, autosamplers, and the CRDS
// analyser's status word.
#include <functional>
#include <regex>

#include "analyzer_engine/peripherals/xy_sampler.h"
#include "analyzer_engine/tests/run_prerun_support.h"
#include "shared_types/status/module_status.h"

namespace engine_test {
namespace {

// The first column is the CO2 signal and the second the nitrogen signal. CO2 passes from 500 to
// 10000 and nitrogen from 50 to 1000, so each limit is tried on the limit and one count outside
// it. The two detectors fail with different results, -1 for CO2 and -3 for nitrogen.
TEST_F(PreRunTest, DetectorSignalsAreJudgedAtBothEndsOfTheirRanges) {
    struct Case {
        int co2;
        int nitrogen;
        int checkNitrogen;
        int result;
        DWORD bit; // first-mask system error set
    };
    const Case cases[] = {
        {499, 500, 0, -1, 0x8},    {500, 500, 0, 0, 0},      {10000, 500, 0, 0, 0},
        {10001, 500, 0, -1, 0x10}, {499, 1000, 1, -1, 0x8},  {5000, 49, 1, -3, 0x40},
        {5000, 50, 1, 0, 0},       {5000, 1001, 1, -3, 0x80}, {5000, 1000, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.co2) + " " + std::to_string(c.nitrogen));
        // Cleared for each case, because a bit left set by an earlier case would fail the bit
        // comparison below.
        CSystemErrorHandler::ClearAllSystemErrors();
        Status().SetCO2DetectorSignal(static_cast<WORD>(c.co2));
        Status().SetNitrogenDetectorSignal(static_cast<WORD>(c.nitrogen));
        // Starts non-empty so that a passing check has to empty the string and a failing one has
        // to replace it, not append to it.
        CString error = _T("old text");
        EXPECT_EQ(c.result, CCoreUtil::CheckSignalData(c.checkNitrogen, error));
        const std::string expected = c.result == -1 ? Text(270) : c.result == -3 ? Text(2555) : "";
        EXPECT_EQ(expected, error.ToUtf8());
        // Compares all four signal bits, so a failure must set its own bit and no other. A passing
        // case has bit 0, which matches none of them, so all four must be clear.
        for (const DWORD bit : {0x8UL, 0x10UL, 0x40UL, 0x80UL}) {
            EXPECT_EQ(bit == c.bit, CSystemErrorHandler::IsSystemErrorSet(bit)) << bit;
        }
    }
}

TEST_F(PreRunTest, PressureWithinTwoPsiOfItsSetPointPasses) {
    CString error;
    // The set point must be in place before the loop, since every reading below is judged against
    // it.
    ASSERT_EQ(0, CHardware::GetInstance()->SetEPCSetpoint(20.0F, error)) << error.ToUtf8();
    // The reading against the set point of 20 psi, truncated to whole psi.
    struct Case {
        double psi;
        int result;
    };
    // 21.9 and 18.1 lie 1.9 psi from the set point and pass; 22.1 and 17.9 lie 2.1 psi away and
    // fail.
    for (const Case c : {Case{21.9, 0}, Case{22.1, -1}, Case{18.1, 0}, Case{17.9, -1}, Case{20.0, 0}}) {
        SCOPED_TRACE(c.psi);
        CSystemErrorHandler::ClearAllSystemErrors();
        Settle({{"epc.setpoint", c.psi}});
        error.Empty();
        EXPECT_EQ(c.result, CCoreUtil::CheckPressure(error));
        EXPECT_EQ(c.result == 0 ? "" : Text(2565), error.ToUtf8());
        EXPECT_EQ(c.result != 0, CSystemErrorHandler::IsSystemErrorSet(0x40000));
    }
    // A pressure that cannot be read is not at its set point, and says why.
    m_sim->Silence(kMainBoard);
    error.Empty();
    // The result is the same -1 as for a pressure out of range, so only the second text appended
    // to the message tells the two apart.
    EXPECT_EQ(-1, CCoreUtil::CheckPressure(error));
    EXPECT_EQ(Text(2565) + " " + Text(9230), error.ToUtf8());
}

TEST_F(PreRunTest, HeatedZonesAreComparedWithTheirSetPointsInTheirOrder) {
    CTOCHardwareResource::SetOxidationMode(OXIDATION_MODE_COMBUSTION);
    CHardware& board = *CHardware::GetInstance();
    // Set points: chamber 1 at 100, the TC furnace at 680.
    m_sim->SetRegister(kMainBoard, CHardware::kSetpointBase + 0, 100);
    m_sim->SetRegister(kMainBoard, CHardware::kSetpointBase + 4, 680);
    CString error;
    // The registers were written on the simulated board directly, so CHardware has to read them
    // back before it can compare temperatures with them.
    ASSERT_EQ(0, board.RefreshHeaterSetpoint(CHardware::kSetpointBase + 0, error)) << error.ToUtf8();
    ASSERT_EQ(0, board.RefreshHeaterSetpoint(CHardware::kSetpointBase + 4, error)) << error.ToUtf8();
    TOCConfigStruct config;
    config.m_bEnableChamber1 = TRUE;
    config.bUsePOCModule = FALSE;
    struct Case {
        int chamber1;
        int furnace;
        int result;
    };
    // Each case moves one zone and leaves the other on its set point, so a failure belongs to the
    // moved zone. Chamber 1 passes 5 degrees above its set point and fails 6 degrees away on
    // either side; the furnace passes 20 above and fails 21 away on either side.
    for (const Case c : {Case{105, 680, 0}, Case{106, 680, -2}, Case{94, 680, -2}, Case{100, 700, 0},
                         Case{100, 701, -2}, Case{100, 659, -2}}) {
        SCOPED_TRACE(std::to_string(c.chamber1) + " " + std::to_string(c.furnace));
        Settle({{"heater.0.setpoint", c.chamber1},
                {"heater.0.enable", 1},
                {"heater.4.setpoint", c.furnace},
                {"heater.4.enable", 1}});
        error.Empty();
        EXPECT_EQ(c.result, CCoreUtil::CheckHeatedZones(config, error));
        EXPECT_EQ(c.result == 0 ? "" : Text(259), error.ToUtf8());
    }
    // Without a board the temperatures cannot be read.
    m_sim->Silence(kMainBoard);
    // Only a negative result is required here. The string still holds the text of the last failing
    // case, so the check must replace it.
    EXPECT_GT(0, CCoreUtil::CheckHeatedZones(config, error));
    EXPECT_EQ(Text(258), error.ToUtf8());
}

TEST_F(PreRunTest, AFaultyOrUnreadableHeaterFailsItsCheckByName) {
    CTOCHardwareResource::SetOxidationMode(OXIDATION_MODE_COMBUSTION);
    TOCConfigStruct config;
    config.bUseTNbModule = FALSE;
    config.bUsePOCModule = FALSE;
    CString error;
    // A baseline on the healthy board, which ties the failures below to the faults set after it.
    EXPECT_EQ(0, CCoreUtil::CheckHeater(config, error)) << error.ToUtf8();
    EXPECT_EQ("", error.ToUtf8());
    // The TC furnace reports an open thermocouple.
    m_sim->SetRegister(kMainBoard, CHardware::kHeaterStatusBase + 4, 0x80 | 0x08);
    EXPECT_EQ(-2, CCoreUtil::CheckHeater(config, error));
    EXPECT_EQ("[E.01.0936] Thermocouple-Open Error error on TC.\n", error.ToUtf8());
    // A heater whose status cannot be read is named too.
    m_sim->Silence(kMainBoard);
    // The string is not emptied first, yet the thermocouple line must be gone. Both heaters are
    // listed, so the check goes on after the first one it cannot read.
    EXPECT_GT(0, CCoreUtil::CheckHeater(config, error));
    EXPECT_EQ("[E.01.1131] The status of the TIC heater could not be read.\n"
              "[E.01.1131] The status of the TC heater could not be read.\n",
              error.ToUtf8());
}

TEST_F(PreRunTest, VialPositionsFollowTheSampleIntroduction) {
    struct Case {
        SampleIntro intro;
        int vial;
        int result;
        // Number of the expected message; 0 means that the string stays empty.
        UINT text;
    };
    // The XYZ sampler accepts two separate ranges, one ending at 96 and one ending at 1016, and
    // both 97 and 1000 fall outside them. Each sampler has its own result and message, while
    // manual injection accepts even 5000.
    const Case cases[] = {
        {SI_XYZ_AS, 96, 0, 0},       {SI_XYZ_AS, 97, -1, 465},     {SI_XYZ_AS, 1000, -1, 465},
        {SI_XYZ_AS, 1016, 0, 0},     {SI_XYZ_AS, 1017, -1, 465},   {SI_ROTARY_AS, 88, 0, 0},
        {SI_ROTARY_AS, 89, -2, 466}, {SI_ROTARY_AS, 0, -2, 466},   {SI_ATLINE_AS, 2000, -3, 467},
        {SI_ATLINE_AS, 2007, 0, 0},  {SI_MANUAL_SYRINGE, 5000, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.intro) + " " + std::to_string(c.vial));
        CString error;
        EXPECT_EQ(c.result, CCoreUtil::CheckForVialPositionVsSampleIntro(c.intro, c.vial, error));
        EXPECT_EQ(c.text == 0 ? "" : Text(c.text), error.ToUtf8());
    }
}

TEST_F(PreRunTest, AnAutosamplerThatDoesNotAnswerSetsItsOwnBit) {
    // The fixture connects the rotary sampler to the bus but not this one, so the test connects it
    // here and undoes that at its end.
    CXYSampler::SetLocalModbus(&Bus());
    struct Case {
        SampleIntro intro;
        std::function<void()> breakIt;
        int result;
        UINT text;
        DWORD bit;
    };
    const Case cases[] = {
        {SI_XYZ_AS, [] {}, 0, 0, 0},
        {SI_XYZ_AS, [this] { m_sim->Silence(sim::kXyzDevice); }, -1, 269, 0x4000},
        {SI_ROTARY_AS, [] {}, 0, 0, 0},
        {SI_ROTARY_AS, [this] { m_sim->Silence(CRotarySampler::kSlave); }, -1, 2499, 0x8000},
        {SI_SIPPER, [] {}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.intro);
        // Lifts the silence left by the previous case; the sampler's own healthy case and the
        // broken one must not affect each other.
        m_sim->ClearFaults();
        CSystemErrorHandler::ClearAllSystemErrors();
        c.breakIt();
        CString error;
        EXPECT_EQ(c.result, CCoreUtil::CheckASResponse(c.intro, error));
        EXPECT_EQ(c.text == 0 ? "" : Text(c.text), error.ToUtf8());
        // For a case without a bit both sides are false, so the error bits are consulted only
        // where a failure is expected.
        EXPECT_EQ(c.bit != 0, c.bit != 0 && CSystemErrorHandler::IsSystemErrorSet(c.bit));
    }
    // Released before its bus is taken away, the same order the fixture's TearDown uses for the
    // other devices.
    CXYSampler::Release();
    CXYSampler::SetLocalModbus(nullptr);
}

TEST_F(PreRunTest, ACRDSAnalyserNotReadyToMeasureFailsItsCheck) {
    // The four bits that must be set, 0xC3 together. Bit 0x2000 works the other way round: setting
    // it makes the check fail.
    constexpr int kReady = 0x1 | 0x2 | 0x40 | 0x80;
    struct Case {
        int word;
        int result;
        std::string text;
    };
    // A word of 0 lacks all four ready bits and gives one line for each, in a fixed order, but no
    // warming-up line because 0x2000 is clear.
    const Case cases[] = {
        {kReady, 0, ""},
        {kReady | 0x2000, -1, "[E.02.0040] CRDS Warming Up\n"},
        {kReady & ~0x40, -1, "[E.02.0043] CRDS Gas Not Flowing\n"},
        {0, -1,
         "[E.02.0041] CRDS Pressure Not Ready\n[E.02.0042] CRDS Measurement System Not Active\n"
         "[E.02.0043] CRDS Gas Not Flowing\n[E.02.0044] CRDS Pressure Not Stable\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        RingdownCRDSStatusStruct status;
        status.nCRDSStatus = c.word;
        CString error;
        EXPECT_EQ(c.result, CCoreUtil::CheckCRDSCommunicationStatus(status, error));
        EXPECT_EQ(c.text, error.ToUtf8());
        // The status poll lists the same conditions without their codes and
        // without failing.
        CString polled;
        EXPECT_EQ(0, CLifeLineDataHandler::GetInstance()->CheckCRDSCommunicationStatus(status, polled));
        // Strips codes such as "[E.02.0041] " with their trailing space and keeps the line breaks,
        // so one expected text serves both checks.
        EXPECT_EQ(std::regex_replace(c.text, std::regex(R"(\[E\.02\.004\d\] )"), ""), polled.ToUtf8());
    }

    // A silent Solids-EFC module and an analyser that was never connected.
    m_sim->Silence(CRingdownDevice::kSlave);
    CString error;
    // Both lines come from a single call, so the silent module does not stop the analyser from
    // being checked.
    EXPECT_EQ(-1, CCoreUtil::CheckPreRunSanityForSolidsCRDS(error));
    EXPECT_EQ("[E.02.0038] Solids EFC is not communicating\n[E.02.0039] Solids CRDS is not connected\n",
              error.ToUtf8());
}

} // namespace
} // namespace engine_test
