// The CRDS analyser's reply grammars, error replies, retry rule and month
// table, on reply texts alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "analyzer_engine/peripherals/ringdown_crd.h"
#include "analyzer_engine/peripherals/ringdown_date_time.h"
#include "analyzer_engine/tests/engine_test_support.h"
#include "shared_types/status/module_status.h"

namespace {

using engine_test::EngineTest;
using Fields = CList<CString, const CString&>;

// Copies the list head to tail into a vector, so one EXPECT_EQ checks length, order and text
// together. GetNext hands back the current element and moves the position on; the position turns
// null after the last one, and an empty list therefore gives an empty vector.
std::vector<std::string> Texts(const CList<CString, const CString&>& list) {
    std::vector<std::string> texts;
    for (POSITION at = list.GetHeadPosition(); at != nullptr;) {
        texts.push_back(list.GetNext(at).ToUtf8());
    }
    return texts;
}

// Matches only lists declared with the same type for the element and the argument, such as a list
// of floats passed by value. The CString list and the pulse entry list pass their elements by
// reference, so each has its own helper.
template <class T> std::vector<T> Values(const CList<T, T>& list) {
    std::vector<T> values;
    for (POSITION at = list.GetHeadPosition(); at != nullptr;) {
        values.push_back(list.GetNext(at));
    }
    return values;
}

// Flattens each entry into a label and value pair, which compares member by member. The doubles
// are compared exactly, so expected values must be written as the parser would read them.
std::vector<std::pair<std::string, double>> Entries(const CList<PulseGetBufferStruct>& list) {
    std::vector<std::pair<std::string, double>> entries;
    for (POSITION at = list.GetHeadPosition(); at != nullptr;) {
        const PulseGetBufferStruct& entry = list.GetNext(at);
        entries.emplace_back(entry.m_strLabel.ToUtf8(), entry.m_dValue);
    }
    return entries;
}

using CrdsRepliesTest = EngineTest;

TEST_F(CrdsRepliesTest, TextHelpers) {
    // One closing CR is dropped before the split, and a second one stays in the last field. A
    // separator at the end closes a field instead of opening an empty one: "1;2;3;" gives three
    // fields and ";" gives one empty field. Empty fields in the middle and blanks are kept.
    const struct {
        const char* text;
        std::vector<std::string> fields;
    } split[] = {
        {"1;2;3\r", {"1", "2", "3"}},
        {"1;2;3;\r", {"1", "2", "3"}},
        {"1;;3\r", {"1", "", "3"}},
        {";\r", {""}},
        {"\r", {}},
        {"", {}},
        {" a ; b\r\r", {" a ", " b\r"}},
    };
    for (const auto& c : split) {
        SCOPED_TRACE(c.text);
        Fields fields;
        CRingdownCRD::ParseResponseString(CString(c.text), _T(';'), fields);
        EXPECT_EQ(c.fields, Texts(fields));
    }

    // Each piece found pushes the earlier one forward, so "a=b=c" ends with "b" and "c". Without a
    // separator only the second output is written, with nothing after the separator only the
    // first, and an empty text writes neither. Both outputs start as "old" to make an untouched
    // one visible.
    const struct {
        const char* text;
        const char* first;
        const char* rest;
    } single[] = {
        {"a=b\r", "a", "b"},  {"a=b=c\r", "b", "c"}, {"abc\r", "old", "abc"},
        {"a=\r", "a", "old"}, {"", "old", "old"},
    };
    for (const auto& c : single) {
        SCOPED_TRACE(c.text);
        CString first = _T("old");
        CString rest = _T("old");
        CRingdownCRD::ParseSingleString(CString(c.text), _T('='), first, rest);
        EXPECT_EQ(c.first, first.ToUtf8());
        EXPECT_EQ(c.rest, rest.ToUtf8());
    }

    // Here the separator is a whole word, which lands in neither half, and the closing CR is kept.
    CString before;
    CString after = _T("old");
    CRingdownCRD::ParseSingleStringByWord(CString("x COLUMNS=a;b\r"), CString("COLUMNS="), before, after);
    EXPECT_EQ("x ", before.ToUtf8());
    EXPECT_EQ("a;b\r", after.ToUtf8());
    // When the word is missing, the whole text goes to the first output and the second is cleared.
    // It still holds "a;b\r" from the call above, so the empty result proves the overwrite;
    // ParseSingleString, by contrast, leaves an output alone.
    CRingdownCRD::ParseSingleStringByWord(CString("none\r"), CString("COLUMNS="), before, after);
    EXPECT_EQ("none\r", before.ToUtf8());
    EXPECT_EQ("", after.ToUtf8());

    // One call takes off a single CR at most, and an empty string passes through unchanged.
    EXPECT_EQ("12", CRingdownCRD::GetStringWithoutCR(CString("12\r")).ToUtf8());
    EXPECT_EQ("12\r", CRingdownCRD::GetStringWithoutCR(CString("12\r\r")).ToUtf8());
    EXPECT_EQ("", CRingdownCRD::GetStringWithoutCR(CString("")).ToUtf8());
}

TEST_F(CrdsRepliesTest, NumbersReadFromTheFieldStartAndOverflowReadsZero) {
    // Reading skips leading blanks and stops at the first character that doesn't fit, so "1.5e2;"
    // is 1 as an integer but 150 as a real. Overflow is judged per type: 1e300 fits a double and
    // reads as 0 only as a float. The lowest int is written as a subtraction because the literal
    // 2147483648 does not fit an int.
    const struct {
        const char* text;
        int integer;
        double real;
        float single;
    } cases[] = {
        {"42\r", 42, 42.0, 42.0f},
        {"  -7x", -7, -7.0, -7.0f},
        {"abc", 0, 0.0, 0.0f},
        {"", 0, 0.0, 0.0f},
        {"1.5e2;", 1, 150.0, 150.0f},
        {"99999999999", 0, 99999999999.0, 99999999999.0f},
        {"-2147483648", -2147483647 - 1, -2147483648.0, -2147483648.0f},
        {"1e999", 1, 0.0, 0.0f},
        {"1e300", 1, 1e300, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.integer, CRingdownCRD::ReadInteger(CString(c.text)));
        EXPECT_EQ(c.real, CRingdownCRD::ReadDouble(CString(c.text)));
        EXPECT_EQ(c.single, CRingdownCRD::ReadFloat(CString(c.text)));
    }
}

TEST_F(CrdsRepliesTest, ConcentrationsAppendInReplyOrder) {
    // A field that is empty, unreadable or too large still takes its place as 0, which keeps later
    // values at their positions. A reply holding only a CR adds nothing.
    const struct {
        const char* reply;
        std::vector<float> values;
    } cases[] = {
        {"1.5;2.25;-3\r", {1.5f, 2.25f, -3.0f}},
        {"1.5;2.25;\r", {1.5f, 2.25f}},
        {"1;;3\r", {1.0f, 0.0f, 3.0f}},
        {"n/a;1e999\r", {0.0f, 0.0f}},
        {"\r", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        Ringdown_Meas_GetConcStruct record;
        // The 9 already in the list must survive in front of the parsed values, which shows that
        // the parser appends and does not clear. A caller that reuses a record gathers the values
        // of all its replies.
        record.m_listConc.AddTail(9.0f);
        CRingdownCRD::ParseMeasGetConc(CString(c.reply), record);
        std::vector<float> expected{9.0f};
        expected.insert(expected.end(), c.values.begin(), c.values.end());
        EXPECT_EQ(expected, Values(record.m_listConc));
    }

    Ringdown_Meas_GetConcExStruct ex;
    // The first field is kept as text for the time stamp, and the numbers start with the second
    // field.
    CRingdownCRD::ParseMeasGetConcEx(CString("2026-12-12 10:00:00;412.5;0.5\r"), ex);
    EXPECT_EQ("2026-12-12 10:00:00", ex.m_strTimeStamp.ToUtf8());
    EXPECT_EQ((std::vector<float>{412.5f, 0.5f}), Values(ex.m_listConc));
    // Parsing an empty reply into the same record must change neither part: the stamp stays "kept"
    // and the list still has the two values from the first reply.
    ex.m_strTimeStamp = _T("kept");
    CRingdownCRD::ParseMeasGetConcEx(CString("\r"), ex);
    EXPECT_EQ("kept", ex.m_strTimeStamp.ToUtf8());
    EXPECT_EQ(2, ex.m_listConc.GetCount());
}

TEST_F(CrdsRepliesTest, ReadValuesCarryTheirWorkingStringsOver) {
    Ringdown_Meas_ReadValues record;
    // The four fields depend on their order, because name, value and unit are not reset between
    // them. "7 ppb" takes its name from the H2O field before it, and "=1" takes its value 7 from
    // "7 ppb".
    CRingdownCRD::ParseMeasReadValues(CString("CO2=412.5 ppm;H2O=0.8 %;7 ppb;=1\r"), record);
    std::vector<std::vector<std::string>> entries;
    for (POSITION at = record.m_listValues.GetHeadPosition(); at != nullptr;) {
        const TokenValueUnitStruct& entry = record.m_listValues.GetNext(at);
        entries.push_back({entry.m_strName.ToUtf8(), entry.m_strValue.ToUtf8(), entry.m_strUnit.ToUtf8()});
    }
    const std::vector<std::vector<std::string>> expected = {
        {"CO2", "412.5", "ppm"},
        {"H2O", "0.8", "%"},
        // No "=": the name stays, the field is the rest.
        {"H2O", "7", "ppb"},
        // An empty name; a rest without a space keeps the value and becomes the unit.
        {"", "7", "1"},
    };
    EXPECT_EQ(expected, entries);
}

TEST_F(CrdsRepliesTest, StatusAndErrorReplies) {
    const struct {
        const char* reply;
        int status;
    } statuses[] = {{"227\r", 227}, {"\r", 0}, {"x\r", 0}, {"99999999999\r", 0}, {"", -1}};
    for (const auto& c : statuses) {
        SCOPED_TRACE(c.reply);
        // Each round builds a new record, so the -1 expected for an empty reply is the record's
        // own starting value. A lone CR is not the same as an empty reply: it is parsed, and its
        // empty field reads as 0.
        RingdownCRDSStatusStruct record;
        CRingdownCRD::ParseInstrGetStatus(CString(c.reply), record);
        EXPECT_EQ(c.status, record.nCRDSStatus);
    }

    // The text is whatever follows the last tab, or the whole reply if there is none. The number
    // is read after the last colon of the piece before that tab, so "12:30:45:2001" gives 2001 and
    // the time is passed over. An empty reply leaves both members as they were.
    const struct {
        const char* reply;
        int number;
        const char* text;
    } errors[] = {
        {"12:30:45:2001\tThermal systems not locked\r", 2001, "Thermal systems not locked"},
        {"2001\tmsg\r", 2001, "msg"},
        {"a\tb\tc\r", 0, "c"},
        {"no tab here\r", 0, "no tab here"},
        {"1:99999999999\tbig\r", 0, "big"},
        {"", -1, "old"},
    };
    for (const auto& c : errors) {
        SCOPED_TRACE(c.reply);
        PulseInstr_GetErrorStruct record;
        record.m_strErrorText = _T("old");
        CRingdownCRD::ParseInstrGetError(CString(c.reply), record);
        EXPECT_EQ(c.number, record.m_nErrorCode);
        EXPECT_EQ(c.text, record.m_strErrorText.ToUtf8());
    }
}

TEST_F(CrdsRepliesTest, PulseBuffers) {
    // Names and values alternate, all split by semicolons. A single name has no earlier pair to
    // draw on and gets 0.
    const struct {
        const char* reply;
        std::vector<std::pair<std::string, double>> entries;
    } first[] = {
        {"Time;1.5;CO2;400\r", {{"Time", 1.5}, {"CO2", 400.0}}},
        // An odd last name takes the previous pair's value.
        {"Time;1.5;CO2\r", {{"Time", 1.5}, {"CO2", 1.5}}},
        {"Only\r", {{"Only", 0.0}}},
        {"", {}},
    };
    for (const auto& c : first) {
        SCOPED_TRACE(c.reply);
        Ringdown_Pulse_GetBufferFirst record;
        CRingdownCRD::ParsePulseGetBufferFirst(CString(c.reply), record);
        EXPECT_EQ(c.entries, Entries(record.m_listEntries));
    }

    // The leading number is stored as it reads and is not matched against the entries: a 3
    // followed by two entries is accepted.
    const struct {
        const char* reply;
        int count;
        std::vector<std::pair<std::string, double>> entries;
    } buffer[] = {
        {"3;Time\t1.5;CO2\t400\r", 3, {{"Time", 1.5}, {"CO2", 400.0}}},
        // No tab: the previous name, the field as the value.
        {"2;CO2\t1;7\r", 2, {{"CO2", 1.0}, {"CO2", 7.0}}},
        {"x\r", 0, {}},
        {"\r", -5, {}},
        {"99999999999;a\tb\r", 0, {{"a", 0.0}}},
    };
    for (const auto& c : buffer) {
        SCOPED_TRACE(c.reply);
        Ringdown_Pulse_GetBuffer record;
        // Starting from -5 separates two cases: a lone CR leaves the number untouched, while the
        // unreadable "x" sets it to 0.
        record.m_nLeadingNumber = -5;
        CRingdownCRD::ParsePulseGetBuffer(CString(c.reply), record);
        EXPECT_EQ(c.count, record.m_nLeadingNumber);
        EXPECT_EQ(c.entries, Entries(record.m_listEntries));
    }
}

TEST_F(CrdsRepliesTest, PulseStatusFindsTheColumnsWhereverTheyStand) {
    // What follows the marker is split at semicolons. The last field becomes the name and value
    // item and the ones before it become columns, so "Single=5" leaves the column list empty. With
    // blanks around the marker and fields, "Time " and " Last" each keep one blank, but the value
    // "2" loses its own.
    const struct {
        const char* reply;
        std::vector<std::string> columns;
        const char* name;
        const char* value;
    } cases[] = {
        {"Pulse COLUMNS=Time;CO2;Triggered=1\r", {"Time", "CO2"}, "Triggered", "1"},
        {"COLUMNS=Time;CO2;Triggered=0\r", {"Time", "CO2"}, "Triggered", "0"},
        {"Pulse COLUMNS = Time ; Last=2 \r", {"Time "}, " Last", "2"},
        {"Pulse COLUMNS=Single=5\r", {}, "Single", "5"},
        {"Pulse COLUMNS=\r", {}, "", ""},
        {"no marker\r", {}, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        Ringdown_Pulse_GetStatusStruct record;
        CRingdownCRD::ParsePulseGetStatus(CString(c.reply), record);
        EXPECT_EQ(c.columns, Texts(record.m_columns.m_listValues));
        EXPECT_EQ(c.name, record.m_lastItem.m_strToken.ToUtf8());
        EXPECT_EQ(c.value, record.m_lastItem.m_strValue.ToUtf8());
    }
}

TEST_F(CrdsRepliesTest, ErrorRepliesAndTheirTable) {
    // Every number is sent as a reply and must come back as the code with exactly this text, so
    // any change of wording in the analyser's table has to be repeated here.
    const struct {
        int number;
        const char* text;
    } table[] = {
        {1000, "Instrument communication not yet established"},
        {1001, "Processing previous command"},
        {1002, "Command not recognized"},
        {2000, "General system error"},
        {2001, "Thermal systems not locked"},
        {2002, "Ambient temperature outside recommended ranges"},
        {3000, "General Measurement System error"},
        {3001, "Measurement system disabledd"},
        {3002, "No measurement data exists yet"},
        {3003, "Requested buffering rate out of range"},
        {4000, "General Gas Management System error"},
        {4001, "Gas already flowing"},
        {4002, "Flow stopped; can't enable measurement system"},
        {4003, "Pressure not stabilized"},
        {4004, "Pump disabled; can't start flow"},
        {5000, "General EIF System error"},
        {5001, "Invalid descriptor specified"},
        {5002, "Requested output level out of range"},
    };
    for (const auto& entry : table) {
        SCOPED_TRACE(entry.number);
        CString error;
        RingdownErrorCode code = RINGDOWN_ERR_UNKNOWN;
        CString reply;
        reply.Format(_T("ERR:%d\r"), entry.number);
        EXPECT_TRUE(CRingdownCRD::GetInstance()->CheckForError(reply, error, code));
        EXPECT_EQ(entry.number, code);
        EXPECT_EQ(entry.text, error.ToUtf8());
    }

    const char* kUnknown = "Invalid Error Message found in GetErrorMessage";
    // Being an error and filling the outputs are separate matters. "ERR:" with nothing behind it
    // returns true but writes neither output, an unlisted number writes -1 and the fallback text,
    // and an empty reply sets the text but leaves the code. The prefix is case-sensitive.
    const struct {
        const char* reply;
        bool isError;
        int code;
        const char* text;
    } cases[] = {
        {"ERR:9999\r", true, -1, kUnknown},
        {"ERR:abc\r", true, -1, kUnknown},
        {"ERR:99999999999\r", true, -1, kUnknown},
        {"ERR: 3002\r", true, 3002, "No measurement data exists yet"},
        {"ERR:\r", true, 77, "old"},
        {"ERR:", true, 77, "old"},
        {"", true, 77, "Blank Response Message Recieved"},
        {"err:3002\r", false, 77, "old"},
        {"227\r", false, 77, "old"},
        {"\r", false, 77, "old"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        CString error = _T("old");
        // 77 is not a number in the table, so finding it afterwards means the code was not
        // written.
        auto code = static_cast<RingdownErrorCode>(77);
        EXPECT_EQ(c.isError, CRingdownCRD::GetInstance()->CheckForError(CString(c.reply), error, code));
        EXPECT_EQ(c.code, code);
        EXPECT_EQ(c.text, error.ToUtf8());
    }
    // The traced line ends in "\r\n" because the reply's own CR is kept in front of the newline.
    // The search relies on the "227\r" case in the loop above having run.
    const auto& traces = engine_test::Traces();
    EXPECT_NE(std::find(traces.begin(), traces.end(), "CheckForError::Response String=>227\r\n"),
              traces.end());

    // Called directly with an empty string, GetErrorMessage returns false and touches nothing,
    // whereas CheckForError treats an empty reply as an error.
    CString error = _T("old");
    auto code = static_cast<RingdownErrorCode>(77);
    EXPECT_FALSE(CRingdownCRD::GetErrorMessage(CString(), error, code));
    EXPECT_EQ(77, code);
    EXPECT_EQ("old", error.ToUtf8());
    // Must stay behind the last use of GetInstance in this test.
    CRingdownCRD::Release();
}

TEST_F(CrdsRepliesTest, OnlyBusyAndUnrecognisedRepliesAreTriedAgain) {
    // A result of 0 turns into -1 only for codes 1001 and 1002; other errors, such as 3002, leave
    // it at 0. Only the first four digits count, so 10012 is taken as 1001. If the result is
    // already -1, the reply is not used and the code keeps its 77.
    const struct {
        int result;
        const char* reply;
        int after;
        int code;
    } cases[] = {
        {0, "ERR:1001\r", -1, 1001}, {0, "ERR:1002\r", -1, 1002}, {0, "ERR:10012\r", -1, 1001},
        {0, "ERR:3002\r", 0, 77},    {0, "ERR:1\r", 0, 77},       {0, "ERR:", 0, 77},
        {0, "12\r", 0, 77},          {-1, "ERR:1001\r", -1, 77},  {-1, "12\r", -1, 77},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        auto code = static_cast<RingdownErrorCode>(77);
        EXPECT_EQ(c.after, CRingdownCRD::CheckForReties(c.result, CString(c.reply), code));
        EXPECT_EQ(c.code, code);
    }
}

TEST(CrdsDateTime, MonthTable) {
    // The day of the year counts from 0, and so does the day of the month. January covers 0 to 30,
    // so 31 is February with day 0, and 59 (31 + 28) is March with day 0, as in a year without a
    // leap day. Outside 0 to 364 none of the three outputs is written.
    const struct {
        int dayOfYear;
        int month;
        int day;
        const char* name;
    } cases[] = {
        {0, 1, 0, "Jan"},    {30, 1, 30, "Jan"},      {31, 2, 0, "Feb"},    {58, 2, 27, "Feb"},
        {59, 3, 0, "Mar"},   {180, 6, 29, "Jun"},     {364, 12, 30, "Dec"}, {365, -9, -9, "old"},
        {-1, -9, -9, "old"}, {100000, -9, -9, "old"},
    };
    CRingdownDateTime table;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dayOfYear);
        int month = -9;
        int day = -9;
        CString name = _T("old");
        table.GetMonthAndDays(c.dayOfYear, month, day, name);
        EXPECT_EQ(c.month, month);
        EXPECT_EQ(c.day, day);
        EXPECT_EQ(c.name, name.ToUtf8());
    }
    // The result is 1 or 0. Century years tell the full rule from a plain test for division by
    // four: 1900 and 2100 are not leap years, but 2000 and 2400 divide by 400 and are.
    const std::pair<int, int> leap[] = {{2000, 1}, {1900, 0}, {2024, 1}, {2023, 0}, {2100, 0}, {2400, 1}};
    for (const auto& [year, expected] : leap) {
        EXPECT_EQ(expected, CRingdownDateTime::IsLeapYear(year)) << year;
    }
}

} // namespace
