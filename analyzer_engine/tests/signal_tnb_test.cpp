// The TNb reader and the TNb handler's words: the reader idles while the
// module is off and starts reading when it is switched on, wet chemistry has
// no TNb reader, and the shown signal follows the range-coded words.
#include "analyzer_engine/tests/signal_reader_test_support.h"

namespace engine_test {
namespace {

using TNbReaderTest = SignalReaderTest;

TEST_F(TNbReaderTest, WordsShowTheirRangeScaledCounts) {
    struct Case {
        int factor;
        WORD word;
        WORD shown;
    };
    // Bits 0-13 the reading, bits 14-15 the range x1, x8, x64, x512; a
    // factor of 0 or less counts as 1; the shown value stops at 65535.
    const Case cases[] = {
        {1, 0x4001, 8},  {1, 0xC001, 512}, {1, 0x3FFF, 16383}, {1, 0x8002, 128},  {10, 0x4064, 80},
        {3, 0x0007, 2},  {0, 0x4001, 8},   {-5, 0xC001, 512},  {1, 0xFFFF, 65535}, {1000, 0xFFFF, 8388},
    };
    for (const Case& c : cases) {
        Settings().TNbGraphicalScalingFactor = c.factor;
        EXPECT_EQ(c.shown, CTOCRawTNbSignalDataHandler::ConvertRawSignal(c.word)) << c.factor << " " << c.word;
    }
    EXPECT_EQ(8.0F, CTOCPeakProcessor::RangeCodedCounts(0x4001));
    EXPECT_EQ(16383.0F * 512.0F, CTOCPeakProcessor::RangeCodedCounts(0xFFFF));
}

TEST_F(TNbReaderTest, WetChemistryStartsNoTNbReader) {
    ASSERT_EQ(0, Readers().StartTNbPolling());
    EXPECT_EQ(0, Readers().WaitTillTNbThreadInitialized(0));
    EXPECT_EQ(0, Readers().WaitTillTNbThreadTerminated(0));
    platform::Clock::Sleep(3000);
    EXPECT_TRUE(Reads(kTNb, kBlock).empty());
}

TEST_F(TNbReaderTest, TheModuleOffShowsZeroAndSwitchingItOnStartsTheReads) {
    SetOxidationMode(OXIDATION_MODE_COMBUSTION);
    UseTNbModule(false);
    Settings().TNbGraphicalScalingFactor = 10;
    Module(kTNb).ScriptPoints([](std::uint64_t) { return static_cast<std::uint16_t>(0x4064); });
    Status().SetNitrogenDetectorSignal(77);
    ASSERT_EQ(0, Readers().StartTNbPolling());
    ASSERT_EQ(0, Readers().WaitTillTNbThreadInitialized(60000));
    // The idle step stores 0 just after it signals that the reader is up.
    EXPECT_TRUE(WaitFor([] { return Status().GetNitrogenDetectorSignal() == 0; }));
    platform::Clock::Sleep(3000);
    EXPECT_TRUE(Reads(kTNb, kBlock).empty());

    // The same thread starts reading once the configuration uses the module.
    m_sim->Step(8.0);
    UseTNbModule(true);
    EXPECT_TRUE(WaitFor([] { return Status().GetNitrogenDetectorSignal() == 80; }));
    EXPECT_FALSE(Reads(kTNb, kBlock).empty());
    StopReaders();
}

TEST_F(TNbReaderTest, UntrustedBlocksNeitherStopNorStallTheStream) {
    SetOxidationMode(OXIDATION_MODE_COMBUSTION);
    UseTNbModule(true);
    CountingTrace(kTNb);
    Settings().TNbGraphicalScalingFactor = 1; // the shown signal is the point
    Status().SetNitrogenDetectorMode(1);
    m_sim->Step(10.0);
    ASSERT_EQ(0, Readers().StartTNbPolling());
    ASSERT_EQ(0, Readers().WaitTillTNbThreadInitialized(60000));
    // A count above 15, then a read that fails: both are refused, the reader
    // goes on publishing what it holds and reads again.
    Module(kTNb).ReportCountOnce(16);
    m_sim->Step(5.0);
    EXPECT_TRUE(WaitFor([] { return CSystemErrorHandler::IsSystemErrorSet(0x20); }));
    ShortenReplyWait();
    Module(kTNb).FailReadsFrom(0, 1);
    m_sim->Step(5.0);
    // The read has failed once the kept block went unanswered five times.
    ASSERT_TRUE(WaitFor([this] { return Reads(kTNb, kKeptBlock).size() >= 5; }));
    m_sim->Step(5.0);
    EXPECT_TRUE(WaitFor([] { return Status().GetNitrogenDetectorSignal() >= 20; }));
    StopReaders();

    // One point a second went on; what the refused count held is lost, the
    // rest arrived in order, the points of the failed read with the next one.
    const std::vector<int> published = NumbersAfter("Setting ");
    EXPECT_GE(published.size(), 14u);
    CTOCRawTNbSignalDataHandler& handler = *CTOCRawTNbSignalDataHandler::GetInstance();
    const CTOCRawSignalDataBuffer& buffer = *handler.GetSignalBuffer();
    ASSERT_GE(buffer.m_wCount, 10);
    for (int i = 1; i < buffer.m_wCount; ++i) {
        EXPECT_LT(buffer.m_wData[i - 1], buffer.m_wData[i]) << i;
    }
    EXPECT_EQ(1, buffer.m_wData[0]);
    EXPECT_GE(buffer.m_wData[buffer.m_wCount - 1], 20);
}

} // namespace
} // namespace engine_test
