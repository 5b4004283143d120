// The detector driver against the simulated CO2 and TNb modules: status and
// condition registers, valves and the buffered signal reads.
#include <numeric>

#include "analyzer_engine/bus/signal_data_handler.h"
#include "analyzer_engine/tests/board_test_support.h"
#include "sim/instrument/boards/detector_board.h"

namespace engine_test {
namespace {

// Bus addresses of the two modules. The handler's calls take an index instead: 0 for CO2, 1 for
// TNb.
constexpr int kCO2 = 0x20;
constexpr int kTNb = 0x25;

class DetectorTest : public BoardTest {
protected:
    // The handler gets the bus only after the base fixture has set it up.
    void SetUp() override {
        BoardTest::SetUp();
        CSignalDataHandler::SetLocalModbus(&Bus());
    }
    // The reverse of SetUp: the handler is released while its bus is still there, then the pointer
    // is cleared before the base fixture's own teardown.
    void TearDown() override {
        CSignalDataHandler::Release();
        CSignalDataHandler::SetLocalModbus(nullptr);
        BoardTest::TearDown();
    }

    static CSignalDataHandler& Detectors() { return *CSignalDataHandler::GetInstance(); }

    sim::DetectorBoard& Module(int address) {
        // A cast to a reference throws std::bad_cast if the board at this address is not a
        // detector, so a wrong address ends the test at once.
        return dynamic_cast<sim::DetectorBoard&>(
            *m_sim->Simulator().Slave().ModbusAt(static_cast<std::uint8_t>(address)));
    }

    // Point k of the scripted trace is k itself, so a lost or repeated point shows.
    void CountingTrace(int address) {
        Module(address).ScriptPoints([](std::uint64_t second) { return static_cast<std::uint16_t>(second); });
    }

    // Copied into a vector so that a whole block can be compared, and printed when it differs.
    static std::vector<WORD> Points(const CWordArray& array) {
        std::vector<WORD> points;
        for (INT_PTR i = 0; i < array.GetSize(); ++i) {
            points.push_back(array[i]);
        }
        return points;
    }
};

TEST_F(DetectorTest, MinutesOfBufferedReadsNeitherLoseNorRepeatAPoint) {
    CountingTrace(kCO2);
    CountingTrace(kTNb);
    std::vector<WORD> all[2];
    // Three minutes as the signal readers run them: 10 points first, then 15,
    // every 5 s, for both detectors.
    for (int read = 0; read < 36; ++read) {
        // Five new points per read, always fewer than the 10 or 15 asked for, so each read should
        // empty the module.
        m_sim->Step(5.0);
        for (const int detector : {0, 1}) {
            CWordArray points;
            CString error;
            ASSERT_EQ(0, Detectors().ReadBufferedSignal(detector, points, read == 0 ? 10 : 15, error))
                << read;
            const std::vector<WORD> got = Points(points);
            all[detector].insert(all[detector].end(), got.begin(), got.end());
        }
    }
    // 36 reads of 5 points give 180. The trace starts at 1, as the first step ends at second 5
    // with points 1 to 5.
    std::vector<WORD> expected(180);
    std::iota(expected.begin(), expected.end(), WORD{1});
    EXPECT_EQ(expected, all[0]);
    EXPECT_EQ(expected, all[1]);
}

TEST_F(DetectorTest, ThePointsHandedOnAreTheFewerOfRequestedAndHeld) {
    CountingTrace(kCO2);
    CString error;
    CWordArray points;
    m_sim->Step(7.0);
    ASSERT_EQ(0, Detectors().ReadBufferedSignal(0, points, 10, error));
    // Ten were asked for but only seven seconds have passed, so seven points come back.
    EXPECT_EQ((std::vector<WORD>{1, 2, 3, 4, 5, 6, 7}), Points(points));
    m_sim->Step(12.0);
    ASSERT_EQ(0, Detectors().ReadBufferedSignal(0, points, 10, error));
    // Now 12 points are held and 10 asked for: the oldest ten are handed on, and 18 and 19 are not
    // among them.
    EXPECT_EQ((std::vector<WORD>{8, 9, 10, 11, 12, 13, 14, 15, 16, 17}), Points(points));
}

TEST_F(DetectorTest, CountsAboveFifteenAreRejected) {
    CountingTrace(kCO2);
    m_sim->Step(3.0);
    // The module claims 16 points for one read although only 3 seconds have passed.
    Module(kCO2).ReportCountOnce(16);
    CWordArray points;
    // A value left in the array beforehand shows that a rejected read empties it.
    points.Add(99);
    CString error;
    EXPECT_EQ(-1, Detectors().ReadBufferedSignal(0, points, 2, error));
    EXPECT_EQ(Text(2944), error.ToUtf8());
    EXPECT_EQ(0, points.GetSize());

    // Here the caller asks for too many. This is refused with a text of its own and before
    // anything goes out on the bus, so the transcript stays empty.
    m_sim->ClearTranscript();
    EXPECT_EQ(-1, Detectors().ReadBufferedSignal(1, points, 16, error));
    EXPECT_EQ(Text(2698), error.ToUtf8());
    EXPECT_EQ(0u, m_sim->TranscriptLength());
}

TEST_F(DetectorTest, AModuleReadTooLateCountsWhatItDroppedSoTheBlockIsRejectedNotGapped) {
    CountingTrace(kCO2);
    CWordArray points;
    CString error;
    m_sim->Step(4.0);
    ASSERT_EQ(0, Detectors().ReadBufferedSignal(0, points, 15, error));
    EXPECT_EQ((std::vector<WORD>{1, 2, 3, 4}), Points(points));

    // 17 points since the block was handed over: the module kept 15.
    m_sim->Step(17.0);
    // The module reports 17, which is above the limit of 15, so the block is refused although 15
    // points are still held.
    EXPECT_EQ(-1, Detectors().ReadBufferedSignal(0, points, 15, error));
    EXPECT_EQ(Text(2944), error.ToUtf8());
    EXPECT_EQ(0, points.GetSize());
    m_sim->Step(3.0);
    ASSERT_EQ(0, Detectors().ReadBufferedSignal(0, points, 15, error));
    // The rejected read still counts as a hand-over: points 5 to 21 are gone and the next block
    // starts at 22.
    EXPECT_EQ((std::vector<WORD>{22, 23, 24}), Points(points));

    // A master that asks for the firmware version has just started: its
    // first read, however late, takes the newest 15 points.
    m_sim->Step(20.0);
    DWORD version = 0;
    ASSERT_EQ(0, Detectors().ReadFirmwareVersionRegister(0, version, error));
    ASSERT_EQ(0, Detectors().ReadBufferedSignal(0, points, 15, error));
    std::vector<WORD> newest(15);
    // The trace has reached 44 (24 + 20), so the newest 15 points are 30 to 44.
    std::iota(newest.begin(), newest.end(), WORD{30});
    EXPECT_EQ(newest, Points(points));
}

TEST_F(DetectorTest, APrimaryTimeOutFallsBackToTheKeptBlock) {
    CountingTrace(kTNb);
    m_sim->Step(4.0);
    CWordArray first;
    CString error;
    ASSERT_EQ(0, Detectors().ReadBufferedSignal(1, first, 15, error));
    ASSERT_EQ(4, first.GetSize());

    m_sim->Step(4.0);
    Module(kTNb).FailPrimaryReads(1);
    // Cleared so that the counts below cover only the second read.
    m_sim->ClearTranscript();
    CWordArray fallback;
    error.Empty();
    ASSERT_EQ(0, Detectors().ReadBufferedSignal(1, fallback, 15, error));
    // The fallback repeats the block of the last good read, points 1 to 4, and not the waiting 5
    // to 8. The caller gets 0 and no error text.
    EXPECT_EQ(Points(first), Points(fallback));
    EXPECT_TRUE(error.IsEmpty());
    // A time-out is not retried on the primary block: one read of each.
    std::size_t primary = 0;
    std::size_t secondary = 0;
    for (const Request& request : Requests()) {
        // Register 0x10 starts the primary block and 0x20 the kept one; the conditional takes both
        // comparisons as its condition.
        primary += request.slave == kTNb && request.reg == 0x10 ? 1 : 0;
        secondary += request.slave == kTNb && request.reg == 0x20 ? 1 : 0;
    }
    EXPECT_EQ(1u, primary);
    EXPECT_EQ(1u, secondary);
}

TEST_F(DetectorTest, StatusWordsAreCachedApartAndModelsComeFromTheCO2Detector) {
    // The two words differ, so a shared cache would show: the second read would replace 0x24 with
    // 0x08 and change the model answers.
    m_sim->SetRegister(kCO2, 0, 0x04 | 0x20);
    m_sim->SetRegister(kTNb, 0, 0x08);
    CString error;
    ASSERT_EQ(0, Detectors().ReadStatusRegister(0, error));
    ASSERT_EQ(0, Detectors().ReadStatusRegister(1, error));
    EXPECT_EQ(1, Detectors().IsDetectorModel1());
    EXPECT_EQ(0, Detectors().IsDetectorModel2());
    EXPECT_EQ(1, Detectors().IsSkateOrOkapiConnected());
    EXPECT_EQ(0x08u, Detectors().GetCachedStatus(1));

    // Valve 1 on, valve 2 asked on: the word carries both.
    ASSERT_EQ(0, Detectors().SetDetectorValveState(error, -1, 1));
    EXPECT_EQ(3, m_sim->GetRegister(kCO2, 9));
    int valve1 = 0;
    int valve2 = 0;
    Detectors().GetDetectorValveStates(valve1, valve2, error);
    EXPECT_EQ(1, valve1);
    EXPECT_EQ(1, valve2);

    m_sim->Silence(kCO2);
    EXPECT_EQ(-1, Detectors().ReadStatusRegister(0, error));
    EXPECT_EQ(Text(2887) + CModbus::GetErrorText(ModbusError::TimeOut).ToUtf8(), error.ToUtf8());
    EXPECT_EQ(1, Detectors().IsDetectorModel1()); // the cache keeps the last word read
}

TEST_F(DetectorTest, ConditionValuesAreScaledInSinglePrecision) {
    struct Case {
        int reg;
        WORD raw;
        float expected;
        int (CSignalDataHandler::*read)(float&, CString&);
    };
    // The expected values are computed in float just as they are written here, so they can be
    // compared exactly; doing the sum in double could differ in the last bits.
    const Case cases[] = {
        {5, 437, 437.0F * 0.1F, &CSignalDataHandler::GetRelativeHumidity},
        {6, 3512, 3512.0F * 0.01F, &CSignalDataHandler::GetGasTemperature},
        {7, 123, 123.0F * 0.1F, &CSignalDataHandler::GetCellPressure},
    };
    for (const Case& c : cases) {
        m_sim->SetRegister(kCO2, static_cast<std::uint16_t>(c.reg), c.raw);
        // Starts at a value that no case expects, so a read that sets nothing fails.
        float value = -1;
        CString error;
        ASSERT_EQ(0, (Detectors().*c.read)(value, error)) << c.reg;
        EXPECT_EQ(c.expected, value) << c.reg;
    }
    // Checks the expected values themselves against the plain decimals.
    EXPECT_NEAR(43.7, 437.0F * 0.1F, 1e-5);
    EXPECT_NEAR(35.12, 3512.0F * 0.01F, 1e-5);
}

TEST_F(DetectorTest, TNbWordsCarryTheirRange) {
    struct Case {
        double counts;
        WORD word;
    };
    // The reading in the low 14 bits, x 1, 8, 64 or 512 by the top two bits.
    const Case cases[] = {
        {100, 100}, {16383, 16383}, {16384, 0x4000 | 2048}, {20000, 0x4000 | 2500}, {1048576, 0xC000 | 2048},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.word, sim::DetectorBoard::RangeCode(c.counts)) << c.counts;
    }
}

} // namespace
} // namespace engine_test
