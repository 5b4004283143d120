// The CRDS macros: the split chosen from the sniff, the pulse columns picked
// by name, and the sniff, pulse, pulse response and bag flush against the
// simulated analyser, Solids-EFC module and solids module.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "analyzer_engine/tests/macros_solids_test_support.h"
#include "platform/os/clock.h"

namespace engine_test {
namespace {

using HR = CTOCHardwareResource;

// A sniff whose last reading carries these values.
struct Readings {
    // Builds a list with one reading whose values stand in the order given; an empty vector yields
    // a reading without concentrations, which differs from a list without readings.
    explicit Readings(std::vector<float> last) {
        auto* reading = new Ringdown_Meas_GetConcExStruct();
        reading->m_strTimeStamp = _T("2026-12-13 06:00:00");
        for (float value : last) {
            reading->m_listConc.AddTail(value);
        }
        list.AddTail(reading);
    }
    // The list holds raw pointers made with new in the constructor, so they have to be deleted
    // here.
    ~Readings() { owned_list::DeleteAll(list); }
    HR::SniffReadings list;
};

// Fixture for the calculations that need no simulated device. It gives access to the ringdown
// configuration and drops the stored sample results after a test.
class CrdsSplitTest : public EngineTest {
protected:
    void TearDown() override {
        // The results handler is a singleton, so results stored by one test would otherwise still
        // be there for the next. It goes before the base class takes down the engine.
        CSampleResultsHandler::Release();
        EngineTest::TearDown();
    }
    // Returns a reference into the active configuration, not a copy: assigning to a field changes
    // what the code under test reads.
    static CTOCCnfgSolidsRingdown& Ringdown() {
        CString error;
        return *dynamic_cast<CTOCCnfgSolidsRingdown*>(
            CUnnamedActiveConfigHandler::GetInstance()->GetUnnamedConfigStruct(UCT_CnfgSolidsRingdown, error));
    }
};

// The split scales the initial split by target over measured 12CO2, rounds up to a multiple of 5
// and stops at 100.
TEST_F(CrdsSplitTest, TheSplitIsBoundedAndRoundedUpToFivePercent) {
    // Last reading 1000 ppmv at an initial split of 5 %: s = target / 200.
    struct Case {
        float target;
        float split;
    };
    // Worked through: 30000 gives 150 and is cut to 100; 600 gives 3 and becomes 5; 4000 gives
    // exactly 20 and stays; 4002 gives 20.01 and moves up to 25; 21000 gives 105 and is cut; 19000
    // gives exactly 95.
    for (const Case& c : {Case{30000.0f, 100.0f}, Case{600.0f, 5.0f}, Case{4000.0f, 20.0f}, Case{4002.0f, 25.0f},
                          Case{21000.0f, 100.0f}, Case{19000.0f, 95.0f}}) {
        Ringdown().fTargetC12Conc = c.target;
        Ringdown().nInitialSplitFraction = 5;
        // The first value is the 12CO2 concentration. The 11 behind it must have no influence on
        // the split or on the c12 returned.
        Readings readings({1000.0f, 11.0f});
        // A start value of -1 cannot be a valid result, so an output left unwritten fails the
        // checks below.
        float split = -1.0f;
        float c12 = -1.0f;
        CString error;
        ASSERT_EQ(0, HR::CalculateEFCSplitRatio(readings.list, split, c12, error)) << c.target;
        EXPECT_EQ(c.split, split) << c.target;
        EXPECT_EQ(1000.0f, c12);
    }
    // The example: 5000 ppmv wanted, 1500 read at 5 %: 16.67 gives 20.
    Ringdown().fTargetC12Conc = 5000.0f;
    // The initial split is still the 5 % set in the loop above, so this is 5000 / 1500 * 5.
    Readings example({1500.0f});
    float split = 0.0f;
    float c12 = 0.0f;
    CString error;
    ASSERT_EQ(0, HR::CalculateEFCSplitRatio(example.list, split, c12, error));
    EXPECT_EQ(20.0f, split);
}

TEST_F(CrdsSplitTest, NoReadingOrAZeroConcentrationIsRefused) {
    // 7 and 8 are markers: a refused calculation must leave both outputs as the caller had them.
    float split = 7.0f;
    float c12 = 8.0f;
    CString error;
    Readings zero({0.0f, 3.0f});
    EXPECT_EQ(-1, HR::CalculateEFCSplitRatio(zero.list, split, c12, error));
    EXPECT_EQ("Average Sniff Conc. has a value of zero", error.ToUtf8());
    EXPECT_EQ(7.0f, split);
    EXPECT_EQ(8.0f, c12);
    // Two kinds of missing data are refused: a list without any reading, and further down a
    // reading that has no concentrations.
    HR::SniffReadings none;
    EXPECT_EQ(-1, HR::CalculateEFCSplitRatio(none, split, c12, error));
    EXPECT_EQ("No data point value for Sniff Conc. calculation ", error.ToUtf8());
    Readings empty({});
    EXPECT_EQ(-1, HR::CalculateEFCSplitRatio(empty.list, split, c12, error));
}

TEST_F(CrdsSplitTest, SniffValuesPastTheFifthKeepTheirPlaceWithoutALabel) {
    // Sets the second label alone; the other labels expected below come from what this test leaves
    // untouched.
    Settings().SniffDataToken2 = _T("13CO2");
    Readings readings({400.0f, 4.4f, -25.0f, 0.85f, 1.0f, 2.0f});
    CString error;
    // The split and the 12CO2 value are handed in as already calculated; storing does not work
    // them out again from the readings.
    ASSERT_EQ(0, HR::StoreSniffResults(readings.list, 65.0f, 400.0f, error));
    CRingdownSniffResultsData stored;
    ASSERT_EQ(0, CSampleResultsHandler::GetInstance()->GetSniffResultsData(&stored, error));
    ASSERT_EQ(6, stored.lstConcentrations.GetCount());
    // There are five labels for six values. The sixth value must be stored with an empty label
    // instead of being dropped, and nNumber is the position counted from 0.
    const std::vector<std::string> labels = {"12CO2", "13CO2", "Label3", "Label4", "Label5", ""};
    POSITION at = stored.lstConcentrations.GetHeadPosition();
    for (int i = 0; i < 6; ++i) {
        const TokenValueWithLabelNumberStruct* value = stored.lstConcentrations.GetNext(at);
        EXPECT_EQ(labels[static_cast<std::size_t>(i)], value->strLabel.ToUtf8());
        EXPECT_EQ(i, value->nNumber);
    }
    EXPECT_EQ(65.0, stored.dCalculatedSplitFraction);
    // The initial split and the target were not passed to StoreSniffResults, so they have to come
    // from the configuration.
    EXPECT_EQ(5.0, stored.dInitialSplitFraction);
    EXPECT_EQ(5000.0, stored.dTargetConc);
    EXPECT_EQ("2026-12-13 06:00:00", stored.strTimeStamp.ToUtf8());
}

// The pulse columns as the analyser names them, with their values.
struct Column {
    const char* label;
    double value;
};

// Builds the pulse list as if read from the analyser, with nNumber as the column's position from
// 0. The list takes over the allocated values, and BuildPulseResults removes those it uses.
std::unique_ptr<CRingdownPulseListData> ListOf(const std::vector<Column>& columns) {
    auto list = std::make_unique<CRingdownPulseListData>();
    int number = 0;
    for (const Column& column : columns) {
        auto* value = new TokenValueWithLabelNumberStruct();
        value->strLabel = CString(column.label);
        value->dValue = column.value;
        value->nNumber = number++;
        list->lstValues.AddTail(value);
    }
    return list;
}

// Copies a token's values into a vector so that a test can compare content and order in one step.
// GetNext advances the position, which becomes null after the last value.
std::vector<double> ValuesOf(const CRingdownPulseToken& token) {
    std::vector<double> values;
    for (POSITION at = token.lstValues.GetHeadPosition(); at != nullptr;) {
        values.push_back(token.lstValues.GetNext(at));
    }
    return values;
}

// A column name is a token followed by a statistic suffix. Case and outer blanks do not matter:
// "h2o_MEAN " counts as the mean of H2O, and the result carries the token's own spelling.
TEST_F(CrdsSplitTest, PulseColumnsArePickedByNameIntoTokens) {
    // PulseName1 is the display name of the AUX0 token, so that column comes out as Methane.
    Settings().PulseName1 = _T("Methane");
    const auto list = ListOf({{"h2o_MEAN ", 1.5},
                              {"H2O_std_dev", 0.1},
                              {"H2O_max", 3.0},
                              {"H2O_min", 0.5},
                              {"12CO2_mean", 0.0},
                              {"12CO2_std_dev", 0.0000005},
                              {"AUX2_mean", 7.0},
                              {"AUX0_slope", -2.0},
                              {"Days_Since_Jan_mean", 346.25}});
    // The pulse time is taken from the label of the buffer's first entry, the text "12.25", and
    // not from a column.
    Ringdown_Pulse_GetBufferFirst buffer;
    PulseGetBufferStruct first;
    first.m_strLabel = _T("12.25");
    buffer.m_listEntries.AddTail(first);
    CRingdownPulseResultsData results;
    ASSERT_EQ(0, HR::BuildPulseResults(*list, buffer, results));

    EXPECT_EQ(12.25, results.dPulseTime);
    // A name that matches no token is kept as a labelled value, with its "_mean" ending removed.
    ASSERT_EQ(1, results.lstLabelledValues.GetCount());
    EXPECT_EQ("Days_Since_Jan", results.lstLabelledValues.GetHead()->strLabel.ToUtf8());
    EXPECT_EQ(346.25, results.lstLabelledValues.GetHead()->dValue);
    EXPECT_EQ(1, results.lstLabelledValues.GetHead()->nNumber);

    // 12CO2 reported only zeros (within a millionth) and is left out.
    ASSERT_EQ(3, results.lstTokens.GetCount());
    // Tokens follow their token numbers, not the order of the columns: AUX2 arrives before AUX0
    // but comes out after it.
    POSITION at = results.lstTokens.GetHeadPosition();
    const CRingdownPulseToken* water = results.lstTokens.GetNext(at);
    EXPECT_EQ("H2O", water->strTokenName.ToUtf8());
    EXPECT_EQ(4, water->nTokenNumber);
    // mean, std_dev, max, min arrived: min moves before max.
    EXPECT_EQ((std::vector<double>{1.5, 0.1, 0.5, 3.0}), ValuesOf(*water));
    const CRingdownPulseToken* named = results.lstTokens.GetNext(at);
    EXPECT_EQ("Methane", named->strTokenName.ToUtf8());
    EXPECT_EQ(5, named->nTokenNumber);
    const CRingdownPulseToken* unnamed = results.lstTokens.GetNext(at);
    EXPECT_EQ("AUX2", unnamed->strTokenName.ToUtf8()) << "an empty PulseName3 falls back to its token";
    EXPECT_EQ(7, unnamed->nTokenNumber);

    // The statistic names have the same order as the values of a token, so index 2 is min here as
    // it is in the water values above.
    ASSERT_EQ(5, results.astrTexts.GetSize());
    EXPECT_EQ("min", results.astrTexts[2].ToUtf8());
    // Columns that were matched are taken out of the input list, including the two 12CO2 columns
    // whose token was left out: 9 columns less 8 leaves 1.
    EXPECT_EQ(1, list->lstValues.GetCount()) << "only the day value stays unused";
}

// PulseSuffix1 is the ending looked for in the column name, PulseSuffixName1 the text shown for
// it. The token C12_Y has an underscore of its own, so a name cannot simply be cut at the first
// one.
TEST_F(CrdsSplitTest, TheExtraSuffixAddsItsStatisticName) {
    Settings().PulseSuffix1 = _T("median");
    Settings().PulseSuffixName1 = _T("Median");
    const auto list = ListOf({{"C12_Y_median", 2.0}});
    // An empty buffer is no error: the pulse time is then 0.
    Ringdown_Pulse_GetBufferFirst buffer;
    CRingdownPulseResultsData results;
    ASSERT_EQ(0, HR::BuildPulseResults(*list, buffer, results));
    EXPECT_EQ(0.0, results.dPulseTime);
    ASSERT_EQ(1, results.lstTokens.GetCount());
    EXPECT_EQ("C12_Y", results.lstTokens.GetHead()->strTokenName.ToUtf8());
    ASSERT_EQ(6, results.astrTexts.GetSize());
    EXPECT_EQ("Median", results.astrTexts[5].ToUtf8());
}

// Fixture for the macros that talk to the simulated devices. It shortens the pulse times so that a
// response without data ends after 20 s.
class CrdsMacroTest : public SolidsMacroTest {
protected:
    void SetUp() override {
        SolidsMacroTest::SetUp();
        Ringdown().ctsPulseDetectTime = CTimeSpanExt(0, 0, 10);
        // In milliseconds; the test of a response without data expects at least this wait.
        Settings().PULSE_MAX_TIMEOUT = 20000;
    }

    // The valve register of the Solids-EFC module as written, oldest first.
    std::vector<int> ValveWrites() const { return Writes(kEfc, CRingdownDevice::kValveRegister); }
};

TEST_F(CrdsMacroTest, ASniffReadsAboutOnceASecondForItsDetectTimeAndStoresTheSplit) {
    // The time and count limits below are worked out for 180 s, so a changed default should stop
    // the test here.
    ASSERT_EQ(180, Ringdown().ctsSniffDetectTime.GetTotalSeconds());
    float split = -1.0f;
    float c12 = -1.0f;
    CString error;
    const DWORD start = platform::Clock::GetTickCount();
    ASSERT_EQ(0, HR::TOCRingdownCRDSSniff(split, c12, error)) << error.ToUtf8();
    // Unsigned subtraction stays right when the tick counter wraps once: from 0xFFFFFFF0 to 0x10
    // gives 32.
    const DWORD elapsed = platform::Clock::GetTickCount() - start;

    // The timer starts after the first reading and its second.
    EXPECT_GT(elapsed, 181000u);
    // The upper limit catches a loop that does not pause between readings, the lower one a loop
    // that takes more than about 6 s for each.
    const std::size_t readings = CommandsNamed("_Meas_GetConcEx");
    EXPECT_LE(readings, 183u);
    EXPECT_GE(readings, 30u);
    EXPECT_EQ(1u, CommandsNamed("_Pulse_GetBuffer"));
    // 400 ppmv at 5 % towards 5000: 62.5 % rounds up to 65 %.
    EXPECT_EQ(400.0f, c12);
    EXPECT_EQ(65.0f, split);
    // The register counts hundredths of a percent, so 500 is the initial 5 %. The calculated 65 %
    // would be 6500 and must not be written by the sniff itself.
    EXPECT_EQ((std::vector<int>{500}), Writes(kEfc, CRingdownDevice::kSplitSetpointRegister));
    const std::vector<int> valves = ValveWrites();
    // V0 opens for the sniff and closes after it. The other bits are masked out because they
    // belong to other valves.
    ASSERT_EQ(2u, valves.size());
    EXPECT_EQ(1, valves[0] & 1);
    EXPECT_EQ(0, valves[1] & 1);

    CRingdownSniffResultsData stored;
    ASSERT_EQ(0, CSampleResultsHandler::GetInstance()->GetSniffResultsData(&stored, error));
    EXPECT_EQ(65.0, stored.dCalculatedSplitFraction);
    ASSERT_EQ(4, stored.lstConcentrations.GetCount());
    EXPECT_EQ(400.0, stored.lstConcentrations.GetHead()->dValue);
    EXPECT_TRUE(Traced("CTOCHardwareResource::TOCRingdownCRDSSniff - Setting Valve V0 to ON state"));
}

TEST_F(CrdsMacroTest, ASniffStartsItsOwnTimer) {
    // A timer left running by a sniff that an abort ended, long expired.
    EXPECT_EQ(0, HR::HasSniffDetectTimeElapsed());
    // The call above started the timer. After 30 s, and with the detect time then cut to 5 s, that
    // old timer counts as expired; a sniff that went on using it would stop far too early.
    platform::Clock::Sleep(30000);
    Ringdown().ctsSniffDetectTime = CTimeSpanExt(0, 0, 5);
    float split = -1.0f;
    float c12 = -1.0f;
    CString error;
    const DWORD start = platform::Clock::GetTickCount();
    ASSERT_EQ(0, HR::TOCRingdownCRDSSniff(split, c12, error)) << error.ToUtf8();
    // A first reading and its second, then the full 5 s.
    EXPECT_GT(platform::Clock::GetTickCount() - start, 6000u);
    EXPECT_GE(CommandsNamed("_Meas_GetConcEx"), 2u);
}

TEST_F(CrdsMacroTest, TheBagFlushBeforeACrdsSampleWaitsForTheModulesFlush) {
    Solids().ctsFlushFillTime = CTimeSpanExt(0, 0, 2);
    Solids().ctsFlushSqueezeTime = CTimeSpanExt(0, 0, 3);
    Solids().nFlushCycles = 1;
    CString error;
    EXPECT_EQ(0, HR::RingdownFlushBag(SM_FIRST, error)) << error.ToUtf8();
    EXPECT_EQ(std::vector<int>{1}, Writes(kModule, CSolidsModule::kMacroRegister));
    int state = -1;
    // A loader state of 0 straight after the return shows that the macro waited for the flush and
    // did not just send the command.
    ASSERT_EQ(0, CSolidsModule::GetInstance()->GetLoaderMoveState(state));
    EXPECT_EQ(0, state) << "the flush is over";

    // A flush the module refuses ends it with the command's result.
    m_sim->ReplyException(kModule, 4);
    EXPECT_LT(HR::RingdownFlushBag(SM_FIRST, error), 0);
    EXPECT_TRUE(CSystemErrorHandler::IsExtendedSystemErrorSet(HR::kSolidsMacroCommandBit));
    m_sim->ClearFaults();
}

TEST_F(CrdsMacroTest, AtAHundredPercentThePulseSwitchesTheVsoOffAroundTheTrigger) {
    for (const bool full : {true, false}) {
        m_sim->ClearTranscript();
        // Commands are counted from here, so that the second round does not compare those of the
        // first.
        const std::size_t before = Analyser().Commands().size();
        // The expected writes build on the register's value before the pulse, because the macro
        // must leave the other valve bits alone.
        const int start = m_sim->GetRegister(kEfc, CRingdownDevice::kValveRegister);
        CString error;
        if (full) {
            ASSERT_EQ(0, HR::TOCRingdownCRDSPulseExecute(error, true)) << error.ToUtf8();
        } else {
            // The maintenance pulse: pulse and response in one.
            ASSERT_EQ(0, HR::TOCRingdownCRDSPulse(error)) << error.ToUtf8();
        }
        // With a start value of 4, the full pulse writes 5, 1, 5, 4: V0 on, VSO off, VSO on, V0
        // off. The maintenance pulse lacks the VSO off step and writes 5, 5, 4.
        std::vector<int> expected = {start | 1};
        if (full) {
            expected.push_back((start | 1) & ~4);
        }
        expected.push_back(expected.back() | 4);
        expected.push_back(expected.back() & ~1);
        EXPECT_EQ(expected, ValveWrites()) << full;
        // One local copy keeps both iterators of the range below in the same vector.
        const std::vector<std::string> commands = Analyser().Commands();
        // Takes the three commands that follow the earlier ones; what the maintenance pulse sends
        // afterwards for its response is not compared.
        const std::vector<std::string> sent(commands.begin() + static_cast<std::ptrdiff_t>(before),
                                            commands.begin() + static_cast<std::ptrdiff_t>(before) + 3);
        EXPECT_EQ((std::vector<std::string>{"_Pulse_ClearBuffer", "_Pulse_Trigger_ON", "_Pulse_Trigger_OFF"}), sent);
    }
}

TEST_F(CrdsMacroTest, APulseResponseWithoutDataStoresWhatItReadResetsTheSplitAndFails) {
    Analyser().SetFaults({.nonNumeric = true}); // every number reads as 0: no pulse yet
    CString error;
    const DWORD start = platform::Clock::GetTickCount();
    EXPECT_EQ(-1, HR::TOCRingdownCRDSPulseResponse(error));
    EXPECT_GE(platform::Clock::GetTickCount() - start, 20000u);
    const std::size_t tries = CommandsNamed("_Pulse_GetBufferFirst");
    // With a step of 5 s in a limit of 20 s, requests can fall at 0, 5, 10, 15 and 20 s, which
    // makes five at most.
    EXPECT_GE(tries, 2u);
    EXPECT_LE(tries, 5u) << "one request every 5 s";
    EXPECT_EQ(1u, CommandsNamed("_Pulse_GetStatus"));
    // The split goes back to the initial 5 % although the response failed.
    EXPECT_EQ((std::vector<int>{500}), Writes(kEfc, CRingdownDevice::kSplitSetpointRegister));
    EXPECT_EQ(1u, RunLogCount(Text(9715)));
    CRingdownPulseResultsData stored;
    // The results are stored even though the macro returned -1.
    EXPECT_EQ(0, CSampleResultsHandler::GetInstance()->GetPulseResultsData(&stored, error));
    const std::filesystem::path folder = m_root / "NAND_FLASH/qxctoc/Database/W/Ringdown";
    // Iterating over a missing folder would throw, so the test ends here if it was not created.
    ASSERT_TRUE(std::filesystem::exists(folder));
    bool unknown = false;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        // One log file with the marker is enough, whatever order the directory gives.
        unknown = unknown || ReadText(entry.path()).find("Unknown\t") != std::string::npos;
    }
    EXPECT_TRUE(unknown) << "the pulse log names no columns without data";
}

TEST_F(CrdsMacroTest, RefusedBufferRequestsArePacedAndEndTheResponseWithTheirResult) {
    // Here the analyser refuses the request itself, unlike the test above, where it answers
    // without usable data; the status is then not asked for.
    Analyser().SetFaults({.errorCode = 3002});
    CString error;
    EXPECT_LT(HR::TOCRingdownCRDSPulseResponse(error), 0);
    const std::size_t tries = CommandsNamed("_Pulse_GetBufferFirst");
    EXPECT_GE(tries, 2u);
    EXPECT_LE(tries, 5u) << "a refusal waits the 5 s step too";
    EXPECT_EQ(0u, CommandsNamed("_Pulse_GetStatus"));
    EXPECT_FALSE(CSystemErrorHandler::IsExtendedSystemErrorSet(HR::kCrdsCommandErrorBit)) << "3002 is not fatal";

    // A fatal code ends the wait at its first refusal.
    Analyser().SetFaults({.errorCode = 3000});
    // The count runs on from the 3002 part, so the fatal case is measured as a difference: exactly
    // one more request.
    const std::size_t before = CommandsNamed("_Pulse_GetBufferFirst");
    EXPECT_LT(HR::TOCRingdownCRDSPulseResponse(error), 0);
    EXPECT_EQ(before + 1, CommandsNamed("_Pulse_GetBufferFirst"));
    EXPECT_TRUE(CSystemErrorHandler::IsExtendedSystemErrorSet(HR::kCrdsCommandErrorBit));
    EXPECT_EQ(1u, RunLogCount("Solids-CRDS _Pulse_GetBufferFirst command failed."));
}

TEST_F(CrdsMacroTest, APulseResponseWithDataStoresItAndSetsTheInitialSplit) {
    // 15 instead of the usual 5 shows that the split written afterwards is read from the
    // configuration: 15 % is 1500 in the register.
    Ringdown().nInitialSplitFraction = 15;
    CString error;
    ASSERT_EQ(0, HR::TOCRingdownCRDSPulseResponse(error)) << error.ToUtf8();
    // Data in the first answer ends the wait at once, without a second request.
    EXPECT_EQ(1u, CommandsNamed("_Pulse_GetBufferFirst"));
    EXPECT_EQ((std::vector<int>{1500}), Writes(kEfc, CRingdownDevice::kSplitSetpointRegister));
}

} // namespace
} // namespace engine_test
