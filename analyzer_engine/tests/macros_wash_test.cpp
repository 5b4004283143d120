// The needle wash on the simulated instrument: the XYZ autosampler's moves
// and soak by the settings the second argument selects, the rotary
// autosampler's dips and pumps, the sample sparge valve around the acid
// purge, and a valve bank that cannot be switched.
#include <gtest/gtest.h>

#include "analyzer_engine/tests/macros_dilution_test_support.h"

namespace {

using engine_test::SamplerMacroTest;
using HR = CTOCHardwareResource;

class WashTest : public SamplerMacroTest {
protected:
    // The soak: from the sparge valve closed after the water to the needle
    // raised again.
    DWORD Soak() const {
        const std::vector<sim::TimelineEntry> timeline = m_sim->Timeline();
        std::size_t lastClose = 0;
        std::size_t raise = 0;
        for (std::size_t i = 0; i < timeline.size(); ++i) {
            if (timeline[i].device == sim::TimelineDevice::ValveBankB) {
                lastClose = i;
            }
            if (timeline[i].device == sim::TimelineDevice::Xyz && timeline[i].what == "^1UP") {
                raise = i;
            }
        }
        return raise > lastClose ? timeline[raise].time - timeline[lastClose].time : 0;
    }

    // Whether the sample sparge valve was opened and left open, with
    // nothing else happening, for at least `ms` (the acid purge), and
    // closed at the end.
    bool PurgedAndClosed(DWORD ms) const {
        const std::vector<sim::TimelineEntry> timeline = m_sim->Timeline();
        bool purged = false;
        for (std::size_t i = 0; i + 1 < timeline.size(); ++i) {
            const bool opened =
                timeline[i].device == sim::TimelineDevice::ValveBankB && (timeline[i].value & 0x1) != 0;
            purged = purged || (opened && timeline[i + 1].time - timeline[i].time >= ms);
        }
        for (auto entry = timeline.rbegin(); entry != timeline.rend(); ++entry) {
            if (entry->device == sim::TimelineDevice::ValveBankB) {
                return purged && (entry->value & 0x1) == 0;
            }
        }
        return false;
    }
};

TEST_F(WashTest, XyzWashSoaksByTheSelectedSetting) {
    auto& xyz = Block<CTOCCnfgXyzAS>(UCT_CnfgXyzAS);
    xyz.ctspTimeOfNeedleWashStartSample = CTimeSpanExt(0, 0, 5);
    xyz.ctspTimeOfNeedleWashEndSequence = CTimeSpanExt(0, 1, 0);
    for (const int endOfSequence : {1, 0}) {
        ResetPump();
        CString error;
        EXPECT_EQ(0, HR::PerformEndOfSequenceWash(SM_FIRST, endOfSequence, error));
        EXPECT_EQ((std::vector<std::string>{"UP", "PARK", "DOWN=80", "UP"}), XyzMoves());
        EXPECT_TRUE(PurgedAndClosed(5000));
        const DWORD soak = Soak();
        if (endOfSequence != 0) {
            EXPECT_GE(soak, 60000u);
        } else {
            EXPECT_GE(soak, 5000u);
            EXPECT_LT(soak, 60000u);
        }
        // The air bubble is the last thing the pump does.
        ASSERT_FALSE(SyringeCommands().empty());
        EXPECT_EQ("/1V10000P192o7A0R", SyringeCommands().back());
    }
}

TEST_F(WashTest, FailuresOfTheSamplerAndTheValveBank) {
    // A sampler whose movements fail: bit 0x4000 raised once, and the wash
    // still parks the needle and goes on to the end.
    sim::TextFaults fault;
    fault.errorCode = 7;
    SetTextFaults(sim::kXyzDevice, fault);
    CString error;
    EXPECT_EQ(0, HR::PerformEndOfSequenceWash(SM_FIRST, 0, error));
    EXPECT_EQ((std::vector<std::string>{"UP", "PARK", "DOWN=80", "UP"}), XyzMoves());
    EXPECT_EQ(1u, RunLogCount(engine_test::Text(1903)));
    EXPECT_TRUE(CSystemErrorHandler::IsSystemErrorSet(HR::kXyzSamplerErrorBit));
    EXPECT_EQ("/1V10000P192o7A0R", SyringeCommands().back());
    SetTextFaults(sim::kXyzDevice, {});

    // Bank B cannot be switched: the wash ends with -1 by the acid purge at
    // the latest, the needle never raised again.
    CSystemErrorHandler::ClearAllSystemErrors();
    ResetPump();
    engine_test::ShortenReplyWait();
    m_sim->Silence(kMainBoard);
    EXPECT_EQ(-1, HR::PerformEndOfSequenceWash(SM_FIRST, 0, error));
    EXPECT_EQ((std::vector<std::string>{"UP", "PARK", "DOWN=80"}), XyzMoves());
    EXPECT_TRUE(CSystemErrorHandler::IsSystemErrorSet(HR::kValveBankBErrorBit));
}

TEST_F(WashTest, RotaryWashDipsByTheSelectedCount) {
    struct Case {
        short startDips, endDips;
        int endOfSequence;
        std::size_t lowerings;
    };
    for (const Case& c : {Case{0, 5, 0, 1}, Case{1, 5, 0, 1}, Case{2, 3, 1, 3}}) {
        UseRotary();
        auto& rotary = Block<CTOCCnfgRotaryAS>(UCT_CnfgRotaryAS);
        rotary.sNumberOfNeedleWashStartSample = c.startDips;
        rotary.sNumberOfNeedleWashEndSequence = c.endDips;
        rotary.sWshNeedleDpthpct = 40;
        ResetPump();
        m_sim->ClearTranscript();
        CString error;
        EXPECT_EQ(0, HR::PerformEndOfSequenceWash(SM_FIRST, c.endOfSequence, error));
        EXPECT_EQ(c.lowerings, RotaryWrites(CRotarySampler::kDepthSetPointRegister).size()) << c.endDips;
        // Waste pump on, wash pump on, wash pump off, waste pump off.
        EXPECT_EQ((std::vector<int>{1, 0}), RotaryWrites(CRotarySampler::kWastePumpRegister));
        EXPECT_EQ((std::vector<int>{1, 0}), RotaryWrites(CRotarySampler::kWashPumpRegister));
        EXPECT_EQ(std::vector<int>{CRotarySampler::kWashStation},
                  RotaryWrites(CRotarySampler::kGoToVialRegister));
        EXPECT_EQ("/1V10000P192o7A0R", SyringeCommands().back());
        EXPECT_FALSE(CSystemErrorHandler::IsSystemErrorSet(HR::kRotarySamplerErrorBit));
    }
}

TEST_F(WashTest, OtherDevicesOnlyShowTheirMessagesAndAnAbortEndsTheWash) {
    TOCConfigStruct config = *CActiveConfigHandler::GetInstance()->GetActiveConfig();
    config.siActvIntroDevice = SI_SIPPER;
    CActiveConfigHandler::GetInstance()->SetActiveConfig(&config);
    CString error;
    EXPECT_EQ(0, HR::PerformEndOfSequenceWash(SM_FIRST, 1, error));
    EXPECT_TRUE(SyringeCommands().empty());
    EXPECT_TRUE(XyzMoves().empty());

    config.siActvIntroDevice = SI_XYZ_AS;
    CActiveConfigHandler::GetInstance()->SetActiveConfig(&config);
    RunFlags::systemAbort.store(true);
    EXPECT_EQ(0, HR::PerformEndOfSequenceWash(SM_FIRST, 1, error));
    EXPECT_EQ(std::vector<std::string>{"UP"}, XyzMoves());
    EXPECT_TRUE(SyringeCommands().empty());
}

} // namespace
