// The NDIR reader against the simulated CO2 module on virtual time: the 1 Hz
// release of buffered reads, the read pacing, single mode and the failures
// of the start.
#include <algorithm>
#include <numeric>

#include "analyzer_engine/tests/signal_reader_test_support.h"

namespace engine_test {
namespace {

using NDIRReaderTest = SignalReaderTest;

TEST_F(NDIRReaderTest, ABufferedReadIsReleasedAtOnePointPerSecondAndALongListDrainsToTen) {
    CountingTrace(kCO2);
    m_sim->Step(8.0);
    Status().SetCO2DetectorMode(1); // published points are captured by the raw-signal handler
    ASSERT_EQ(0, Readers().StartNDIRPolling());
    ASSERT_EQ(0, Readers().WaitTillNDIRThreadInitialized(60000));
    // The first read took the 8 points; 12 more are waiting for the next read,
    // which comes five seconds after the first: after the fifth second of
    // publishing with 3 points pending, or, when the first read ended just
    // past a whole second, before it with 4 pending.
    m_sim->Step(12.0);
    platform::Clock::Sleep(10000);
    StopReaders();

    const std::string sizePrefix = "**** Size of NDIR Buffer: ";
    const std::string publishPrefix = "Setting ";
    std::vector<int> beforeRead;
    std::vector<int> afterRead;
    int size = -1;
    for (const std::string& line : Traces()) {
        if (size < 0 && line.rfind(sizePrefix, 0) == 0) {
            size = std::atoi(line.c_str() + sizePrefix.size());
        } else if (line.rfind(publishPrefix, 0) == 0) {
            (size < 0 ? beforeRead : afterRead).push_back(std::atoi(line.c_str() + publishPrefix.size()));
        }
    }
    ASSERT_TRUE(beforeRead.size() == 5 || beforeRead.size() == 4) << beforeRead.size();
    EXPECT_EQ(std::vector<int>(beforeRead.size(), 1), beforeRead);
    EXPECT_EQ(8 - static_cast<int>(beforeRead.size()) + 12, size);
    // The list is drained to ten at once (15 -> 5 points), then one a second.
    ASSERT_GE(afterRead.size(), 3u);
    afterRead.resize(3);
    EXPECT_EQ((std::vector<int>{size - 10, 1, 1}), afterRead);
    const std::vector<int> published = NumbersAfter(publishPrefix);

    // Every point reached the handler once, in order.
    CTOCRawSignalDataHandler& handler = *CTOCRawSignalDataHandler::GetInstance();
    const int count = handler.GetSignalDataCount();
    EXPECT_EQ(std::min(20, std::accumulate(published.begin(), published.end(), 0)), count);
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(i + 1, handler.GetSignalBufferData(i)) << i;
    }
    EXPECT_EQ(count, Status().GetCO2DetectorSignal());
    EXPECT_EQ(0, handler.GetSignalBufferData(count));
    EXPECT_EQ(0, handler.GetSignalBufferData(-1));
}

TEST_F(NDIRReaderTest, TheFirstReadWaitsTenSecondsAfterTheDeviceStart) {
    SetOxidationMode(OXIDATION_MODE_COMBUSTION);
    UseTNbModule(true);
    const DWORD start = platform::Clock::GetTickCount();
    CCoreInterface::m_dwDeviceStartTick = start;
    ASSERT_EQ(0, Readers().StartNDIRPolling());
    ASSERT_EQ(0, Readers().StartTNbPolling());
    ASSERT_EQ(0, Readers().WaitTillNDIRThreadInitialized(60000));
    ASSERT_EQ(0, Readers().WaitTillTNbThreadInitialized(60000));
    StopReaders();
    for (const int slave : {kCO2, kTNb}) {
        const std::vector<Request> reads = Reads(slave, kBlock);
        ASSERT_FALSE(reads.empty()) << slave;
        EXPECT_GE(reads.front().time - start, 10000u) << slave;
    }
}

TEST_F(NDIRReaderTest, NoReadFollowsTheLastWithinOneSecond) {
    CountingTrace(kCO2);
    m_sim->Step(10.0);
    ASSERT_EQ(0, Readers().StartNDIRPolling());
    ASSERT_EQ(0, Readers().WaitTillNDIRThreadInitialized(60000));
    // The bus is busy for 11 s: the read due after 5 s ends only then, when
    // the next one is already due.
    ASSERT_TRUE(Bus().Lock());
    platform::Clock::Sleep(11000);
    Bus().Unlock();
    platform::Clock::Sleep(4000);
    StopReaders();

    const std::vector<Request> reads = Reads(kCO2, kBlock);
    ASSERT_GE(reads.size(), 3u);
    EXPECT_GE(reads[1].time - reads[0].time, 5000u);
    EXPECT_GT(reads[2].time - reads[1].time, 1000u);
}

TEST_F(NDIRReaderTest, AReaderHeldOffLongerThanTheModuleKeepsPointsReportsTheLossInsteadOfAGap) {
    CountingTrace(kCO2);
    m_sim->Step(5.0);
    Status().SetCO2DetectorMode(1);
    ASSERT_EQ(0, Readers().StartNDIRPolling());
    ASSERT_EQ(0, Readers().WaitTillNDIRThreadInitialized(60000));
    // The reader cannot reach the bus while the module takes 20 points.
    ASSERT_TRUE(Bus().Lock());
    m_sim->Step(20.0);
    platform::Clock::Sleep(6000);
    Bus().Unlock();
    ASSERT_TRUE(WaitFor([] { return CSystemErrorHandler::IsSystemErrorSet(4); }));
    m_sim->Step(5.0);
    EXPECT_TRUE(WaitFor([] { return !CSystemErrorHandler::IsSystemErrorSet(4); }));
    // The first block's five points, then the first of the next block.
    CTOCRawSignalDataHandler& handler = *CTOCRawSignalDataHandler::GetInstance();
    EXPECT_TRUE(WaitFor([&handler] { return handler.GetSignalDataCount() >= 6; }));
    StopReaders();

    const std::vector<std::string> log = RunLog();
    EXPECT_NE(log.end(), std::find(log.begin(), log.end(), Text(2222)));
    // What reached the handler has no hidden gap: the first block, then the
    // block after the rejected one.
    std::vector<int> points;
    for (int i = 0; i < handler.GetSignalDataCount(); ++i) {
        points.push_back(handler.GetSignalBufferData(i));
    }
    const std::vector<int> expected{1, 2, 3, 4, 5, 26, 27, 28, 29, 30};
    ASSERT_LE(points.size(), expected.size());
    EXPECT_EQ(std::vector<int>(expected.begin(), expected.begin() + static_cast<long>(points.size())),
              points);
    EXPECT_GE(points.size(), 6u);
}

TEST_F(NDIRReaderTest, SingleModeReadsTheSignalOnceASecond) {
    Settings().UseBufferSignalReading = false;
    CountingTrace(kCO2); // a scripted module leaves its signal register to the test
    m_sim->SetRegister(kCO2, kSignal, 1234);
    Status().SetCO2DetectorMode(1);
    const DWORD started = platform::Clock::GetTickCount();
    ASSERT_EQ(0, Readers().StartNDIRPolling());
    ASSERT_EQ(0, Readers().WaitTillNDIRThreadInitialized(60000));
    EXPECT_TRUE(WaitFor([&] { return Reads(kCO2, kSignal).size() >= 5; }));
    StopReaders();

    // Each step begins a second after the one before; its read reaches the
    // module some time into the step, however long the bus and the
    // scheduler make that, so two reads may come closer than a second, but
    // the i-th never before i seconds from the start.
    const std::vector<Request> reads = Reads(kCO2, kSignal);
    ASSERT_GE(reads.size(), 5u);
    for (std::size_t i = 1; i < reads.size(); ++i) {
        EXPECT_GE(reads[i].time - started, 1000u * i) << i;
    }
    EXPECT_TRUE(Reads(kCO2, kBlock).empty());
    CTOCRawSignalDataHandler& handler = *CTOCRawSignalDataHandler::GetInstance();
    ASSERT_EQ(static_cast<int>(reads.size()), handler.GetSignalDataCount());
    EXPECT_EQ(1234, handler.GetSignalBufferData(0));
    EXPECT_EQ(1234, Status().GetCO2DetectorSignal());
}

TEST_F(NDIRReaderTest, AFailingFirstReadEndsTheReaderAndItsStartWaitTimesOut) {
    CountingTrace(kCO2);
    m_sim->Step(5.0);
    Module(kCO2).FailReadsFrom(0, 1);
    ShortenReplyWait();
    const std::size_t before = LastError().size();
    ASSERT_EQ(0, Readers().StartNDIRPolling());
    // The read fails once all its attempts have waited out their time; the
    // start wait then gives up.
    ASSERT_TRUE(WaitFor([] { return CSystemErrorHandler::IsSystemErrorSet(4); }));
    EXPECT_EQ(-1, Readers().WaitTillNDIRThreadInitialized(5000));
    const std::string added = LastError().substr(before);
    EXPECT_EQ(0u, added.rfind(Text(2222) + Text(1879), 0)) << added;
    const std::string tail = Text(2955) + "\n";
    ASSERT_GE(added.size(), tail.size());
    EXPECT_EQ(tail, added.substr(added.size() - tail.size()));
    EXPECT_TRUE(CSystemErrorHandler::IsSystemErrorSet(4));

    // The reader has ended: a new one starts, reads and clears the error.
    ASSERT_EQ(0, Readers().StartNDIRPolling());
    EXPECT_EQ(0, Readers().WaitTillNDIRThreadInitialized(60000));
    EXPECT_FALSE(CSystemErrorHandler::IsSystemErrorSet(4));
    StopReaders();
}

TEST_F(NDIRReaderTest, AReaderThatDoesNotEndIsReportedAndNoSecondOneStarts) {
    CountingTrace(kCO2);
    // The first read cannot get the bus: the start wait gives up and the
    // reader, asked to stop, is still stuck when the stop wait ends.
    ASSERT_TRUE(Bus().Lock());
    ASSERT_EQ(0, Readers().StartNDIRPolling());
    EXPECT_EQ(-1, Readers().WaitTillNDIRThreadInitialized(1000));
    EXPECT_EQ(-1, Readers().StartNDIRPolling());
    const std::string tail = Text(2955) + "\n";
    const std::string text = LastError();
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(tail, text.substr(text.size() - tail.size()));
    Bus().Unlock();

    // Once it has finished its read it sees the stop and ends; then a new
    // reader starts.
    ASSERT_TRUE(WaitFor([] { return Readers().StartNDIRPolling() == 0; }));
    EXPECT_EQ(0, Readers().WaitTillNDIRThreadInitialized(60000));
    StopReaders();
}

} // namespace
} // namespace engine_test
