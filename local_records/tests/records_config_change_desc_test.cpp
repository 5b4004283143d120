/*
 * Checks the text that CConfigService::GetModifiedDesc builds for two configuration records that
 * differ. A test states its difference as a small function that edits an old and a new record; the
 * fixture makes both from one initialized record, runs the function and asks for the text of one
 * relay group. Group 0 covers the general settings, group 1 the relay, analog output and alarm
 * reset settings, and a field shows up in one of them only. Labels, value texts and line starts
 * are compared character by character, so a reworded label fails here.
 */
#include "local_records/records/config_service.h"
#include "settings_test_support.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using Change = std::function<void(TOCConfigStruct& was, TOCConfigStruct& now)>;

// One row of the table: the edit, the group that must show it and the exact text of that group.
// The field text is only printed when a row fails and plays no part in the comparison.
struct ChangeLineCase {
    const char* field;
    Change change;
    int relayGroup;
    std::string expected;
};

class ConfigChangeDescTest : public settings_test::SettingsTest {
protected:
    // Builds a fresh pair of records for each call, so one row cannot influence the next and the
    // same edit can be run for both groups.
    static std::string Lines(const Change& change, int relayGroup) {
        TOCConfigStruct was;
        was.Initialize(OXIDATION_MODE_WET_CHEMISTRY);
        // The copy is taken before the edit, so the two records differ only where the edit makes
        // them differ. Edits normally set both sides, which keeps the expected old value
        // independent of the defaults that Initialize picks.
        TOCConfigStruct now(was);
        change(was, now);
        return CConfigService::GetModifiedDesc(was, now, relayGroup).ToUtf8();
    }
};

// The rows concentrate on the edges of the value texts: numbers without a text, flags other than 0
// and 1, and the numbering of relays. A field counts as changed when its stored value differs,
// even if both values read the same: the flag going from 2 to 1 still gives a line, "was True now
// True".
TEST_F(ConfigChangeDescTest, OneLinePerChangedFieldWithItsOldAndNewValueTexts) {
    const std::vector<ChangeLineCase> cases = {
        {"chamber 1 off", [](auto& w, auto& n) { w.m_bEnableChamber1 = TRUE, n.m_bEnableChamber1 = FALSE; },
         0, "\r\r\n\t Use Chamber1: was True now False"},
        {"any non-zero flag is True", [](auto& w, auto& n) { w.bUseCO2Trap = 2, n.bUseCO2Trap = 1; }, 0,
         "\r\r\n\t Use CO2 Trap: was True now True"},
        {"syringe from none",
         [](auto& w, auto& n) { w.syringeSizeActive = SYRINGE_NONE, n.syringeSizeActive = SYRINGE_1ML; }, 0,
         "\r\r\n\t Syringe Size: was Unknown now 1000uL"},
        {"syringe -1 to 0",
         [](auto& w, auto& n) {
             // Both -1 and SYRINGE_NONE read as Unknown, yet the line must appear because the
             // stored numbers differ.
             w.syringeSizeActive = static_cast<SyringeSize>(-1), n.syringeSizeActive = SYRINGE_NONE;
         },
         0, "\r\r\n\t Syringe Size: was Unknown now Unknown"},
        {"sample intro",
         [](auto& w, auto& n) {
             // Value 5 is given as a number to tie it to its text, AT Line A/S. Renumbering the
             // enumeration would change how stored records read.
             w.siActvIntroDevice = SI_ROTARY_AS, n.siActvIntroDevice = static_cast<SampleIntro>(5);
         },
         0, "\r\r\n\t Sample Intro: was Rotary A/S now AT Line A/S"},
        {"sample intro unknown",
         [](auto& w, auto& n) {
             // SI_NONE has an empty text, so the line ends with the blank after "now". That
             // trailing blank is part of the expected string.
             w.siActvIntroDevice = static_cast<SampleIntro>(4), n.siActvIntroDevice = SI_NONE;
         },
         0, "\r\r\n\t Sample Intro: was Sipper now "},
        {"run type",
         [](auto& w, auto& n) { w.seqRunType = SEQ_RUN_SIMPLE, n.seqRunType = SEQ_RUN_MULTIPLEXING; }, 0,
         "\r\r\n\t Sequence RunType: was Simple now Multiplexing"},
        {"repeat delay keeps days",
         [](auto& w, auto& n) {
             // 90000 seconds are 86400 + 3600, one day and one hour, so the day must be split off
             // instead of showing 25 hours. The old value of 3600 has no day part and shows the
             // time alone.
             w.ctspAutoRepeatSeq = CTimeSpan(3600), n.ctspAutoRepeatSeq = CTimeSpan(90000);
         },
         0, "\r\r\n\t Auto Repeat Delay: was 01:00:00 now 1 day 01:00:00"},
        {"repeat delay of days",
         [](auto& w, auto& n) {
             // 1805 seconds are 30 minutes and 5 seconds, which gives 00:30:05 after the two whole
             // days. From two days on the word is plural, and 59 seconds still print with all
             // three time fields.
             w.ctspAutoRepeatSeq = CTimeSpan(59), n.ctspAutoRepeatSeq = CTimeSpan(2 * 86400 + 1805);
         },
         0, "\r\r\n\t Auto Repeat Delay: was 00:00:59 now 2 days 00:30:05"},
        {"standby temperature",
         [](auto& w, auto& n) { w.wTOCTCStandbyTemp = 680, n.wTOCTCStandbyTemp = 65535; }, 0,
         "\r\r\n\t TOC/TC Standby Temp:: was 680 now 65535"},
        {"standby pressure",
         [](auto& w, auto& n) { w.m_fStandBySystemPressure = 1.5F, n.m_fStandBySystemPressure = 2.0F; }, 0,
         "\r\r\n\t Standby Pressure (psi):: was 1.500000 now 2.000000"},
        {"input relay frequency",
         [](auto& w, auto& n) {
             // Input and output relays have their own labels, and the relay number in the label
             // follows the field. Here 1 reads Once Per Sample and 3 Once Per Replication.
             w.BuiltInInputInternalRelay2InputFreq = static_cast<RelayInputFreq>(1);
             n.BuiltInInputInternalRelay2InputFreq = static_cast<RelayInputFreq>(3);
         },
         1, "\r\n\t Input Relay Frequency #2: was Once Per Sample now Once Per Replication"},
        {"output relay purpose",
         [](auto& w, auto& n) {
             w.BuiltInOutputInternalRelay1Purpose = static_cast<RelayPurpose>(7);
             n.BuiltInOutputInternalRelay1Purpose = static_cast<RelayPurpose>(15);
         },
         1, "\r\n\t Output Relay Purpose #1: was Concentration TIC now Reset Alarm Output"},
        {"relay action",
         [](auto& w, auto& n) {
             w.BuiltInOutputInternalRelay2Action = ACTION_ABORT,
             n.BuiltInOutputInternalRelay2Action = ACTION_CONTINUE;
         },
         1, "\r\n\t Action For Output Relay #2: was Abort now Continue"},
        {"built-in alarm reset",
         [](auto& w, auto& n) {
             // Together with the expansion row further down, this fixes the texts for 0 to 3:
             // none, User Acknowledgement Only, End of Current Replication, End of Current Sample.
             w.ResetBuiltInAlarmsAfter = static_cast<ResetAlarmsAfter>(1);
             n.ResetBuiltInAlarmsAfter = static_cast<ResetAlarmsAfter>(3);
         },
         1, "\r\n\t Reset Built-In Alarms After: was User Acknowledgement Only now End of Current Sample"},
        {"output frequency",
         [](auto& w, auto& n) {
             // The enumerator says REPLICATE but the text says Replication, the same wording the
             // relay frequency uses.
             w.outputFrequencyOutput = OUTPUT_ONCE_PER_REPLICATE,
             n.outputFrequencyOutput = OUTPUT_ONCE_PER_SAMPLE;
         },
         1, "\r\n\t Analog Data Output Frequency: was Once Per Replication now Once Per Sample"},
        {"data format without text",
         [](auto& w, auto& n) {
             // Value 7 has no text and leaves the new side empty, while the line itself still
             // appears.
             w.outputDataFormatLine3 = static_cast<OutputDataFormat>(5);
             n.outputDataFormatLine3 = static_cast<OutputDataFormat>(7);
         },
         1, "\r\n\t Output Data Format for Line #3: was Concentration POC now "},
        {"mass format",
         [](auto& w, auto& n) {
             // The new value may be lower than the old one; 14 and 10 are looked up separately,
             // each by its own number.
             w.outputDataFormatLine4 = static_cast<OutputDataFormat>(14);
             n.outputDataFormatLine4 = static_cast<OutputDataFormat>(10);
         },
         1, "\r\n\t Output Data Format for Line #4: was Mass POC now Mass TIC"},
        {"analog maximum", [](auto& w, auto& n) { w.dMaxRenge2 = 0.25, n.dMaxRenge2 = -1e3; }, 1,
         "\r\n\t Max Value For Analog Data Output Line #2: was 0.250000 now -1000.000000"},
        {"first expansion relay is relay 3",
         [](auto& w, auto& n) {
             // Expansion relays are numbered from 1 in the text while their fields continue from
             // the two built-in relays. The shown number is the field number minus 2, so field 3
             // becomes #1 and field 6 becomes #4.
             w.dExpansionOutputExternalRelay3Low = 1, n.dExpansionOutputExternalRelay3Low = 2;
         },
         1, "\r\n\t Low Value of Expansion Output Relay #1: was 1.000000 now 2.000000"},
        {"last expansion relay is relay 6",
         [](auto& w, auto& n) {
             // ACTION_NOT_SELECTED has an empty text, unlike the other actions in this table.
             w.ExpansionOutputExternalRelay6Action = ACTION_PROMPT,
             n.ExpansionOutputExternalRelay6Action = ACTION_NOT_SELECTED;
         },
         1, "\r\n\t Action For Expansion Output Relay #4: was Prompt now "},
        {"expansion alarm reset",
         [](auto& w, auto& n) {
             w.ResetExpansionAlarmsAfter = static_cast<ResetAlarmsAfter>(2);
             n.ResetExpansionAlarmsAfter = static_cast<ResetAlarmsAfter>(0);
         },
         1, "\r\n\t Reset Alarm After: was End of Current Replication now "},
    };
    for (const ChangeLineCase& c : cases) {
        // The whole text of the group is compared, so an extra line from another field would fail
        // the row as well.
        EXPECT_EQ(c.expected, Lines(c.change, c.relayGroup)) << c.field;
        // The other group never shows the change.
        EXPECT_EQ("", Lines(c.change, c.relayGroup == 0 ? 1 : 0)) << c.field;
    }
}

// No difference must give an empty string, with no line start left over, so that a caller can tell
// "nothing changed" from the text alone.
TEST_F(ConfigChangeDescTest, IdenticalRecordsGiveNoLine) {
    const Change none = [](auto&, auto&) {};
    EXPECT_EQ("", Lines(none, 0));
    EXPECT_EQ("", Lines(none, 1));
    // Fields outside the compared ones (the authorship) make no line either.
    const Change authorship = [](TOCConfigStruct&, TOCConfigStruct& n) { n.strLastModifiedBy = _T("other"); };
    // Joining both groups checks them in one step: the sum is empty only if each part is.
    EXPECT_EQ("", Lines(authorship, 0) + Lines(authorship, 1));
}

// The edit sets its fields in roughly the reverse of the expected order and mixes the two groups,
// so text that followed the order of the assignments would fail.
TEST_F(ConfigChangeDescTest, ChangesComeOutInTableOrderWhateverOrderTheyWereMadeIn) {
    const Change change = [](TOCConfigStruct& w, TOCConfigStruct& n) {
        w.m_fStandBySystemPressure = 1, n.m_fStandBySystemPressure = 3;
        w.bUsePOCModule = 0, n.bUsePOCModule = 1;
        w.syringeSizeActive = SYRINGE_1ML, n.syringeSizeActive = SYRINGE_5ML;
        w.dMinRenge4 = 0, n.dMinRenge4 = 4;
        w.bBuiltInInputInternalRelay1 = 0, n.bBuiltInInputInternalRelay1 = 1;
    };
    // Expected order is syringe, POC module, pressure, although the pressure was set first and the
    // syringe last of the three. The relay group likewise shows the input relay before the analog
    // minimum.
    EXPECT_EQ("\r\r\n\t Syringe Size: was 1000uL now 5000uL"
              "\r\r\n\t Use POC Module: was False now True"
              "\r\r\n\t Standby Pressure (psi):: was 1.000000 now 3.000000",
              Lines(change, 0));
    EXPECT_EQ("\r\n\t Use Input Relay #1: was False now True"
              "\r\n\t Min Value For Analog Data Output Line #4: was 0.000000 now 4.000000",
              Lines(change, 1));
}

// Every compared field changed at once: 17 general and 51 relay lines, each
// of its group's form.
TEST_F(ConfigChangeDescTest, EveryComparedFieldHasItsLine) {
    const Change everything = [](TOCConfigStruct& w, TOCConfigStruct& n) {
        // The name is equal on both sides, so it cannot add to the line counts below.
        w.strName = n.strName = _T("x");
        for (TOCConfigStruct* c : {&w, &n}) {
            // The old record gets 1 and the new one 2 in every field set from v, which makes each
            // of them differ. For the flags both values mean True, but they still count as
            // changed. A newly compared field must be added to this loop and to the totals below.
            const int v = c == &w ? 1 : 2;
            c->syringeSizeActive = static_cast<SyringeSize>(v);
            c->siActvIntroDevice = static_cast<SampleIntro>(v);
            c->seqRunType = static_cast<SequenceRuntype>(v);
            for (BOOL* flag : {&c->m_bEnableChamber1,
                               &c->m_bEnableChamber2,
                               &c->bUsePOCModule,
                               &c->bUseCO2Trap,
                               &c->bUseTNbModule,
                               &c->bUseEFCModule,
                               &c->bUseAttachedPrinter,
                               &c->bUseAttachedKeyboard,
                               &c->bEnableUserNotice,
                               &c->bEnableAutoRepeatOfSeq,
                               &c->bBuiltInInputInternalRelay1,
                               &c->bBuiltInInputInternalRelay2,
                               &c->bBuiltInOutputInternalRelay1,
                               &c->bBuiltInOutputInternalRelay2,
                               &c->bAnalogOutputLine1,
                               &c->bAnalogOutputLine2,
                               &c->bAnalogOutputLine3,
                               &c->bAnalogOutputLine4,
                               &c->bExpansionOutputExternalRelay3,
                               &c->bExpansionOutputExternalRelay4,
                               &c->bExpansionOutputExternalRelay5,
                               &c->bExpansionOutputExternalRelay6}) {
                *flag = v;
            }
            c->ctspAutoRepeatSeq = CTimeSpan(v);
            c->wTOCTCStandbyTemp = c->wTICStandbyTemp = static_cast<WORD>(v);
            c->m_fStandBySystemPressure = static_cast<float>(v);
            for (RelayPurpose* purpose :
                 {&c->BuiltInInputInternalRelay1Purpose, &c->BuiltInInputInternalRelay2Purpose,
                  &c->BuiltInOutputInternalRelay1Purpose, &c->BuiltInOutputInternalRelay2Purpose,
                  &c->ExpansionOutputExternalRelay3Purpose, &c->ExpansionOutputExternalRelay4Purpose,
                  &c->ExpansionOutputExternalRelay5Purpose, &c->ExpansionOutputExternalRelay6Purpose}) {
                *purpose = static_cast<RelayPurpose>(v);
            }
            c->BuiltInInputInternalRelay1InputFreq = c->BuiltInInputInternalRelay2InputFreq =
                static_cast<RelayInputFreq>(v);
            for (RelayAction* action :
                 {&c->BuiltInOutputInternalRelay1Action, &c->BuiltInOutputInternalRelay2Action,
                  &c->ExpansionOutputExternalRelay3Action, &c->ExpansionOutputExternalRelay4Action,
                  &c->ExpansionOutputExternalRelay5Action, &c->ExpansionOutputExternalRelay6Action}) {
                *action = static_cast<RelayAction>(v);
            }
            c->ResetBuiltInAlarmsAfter = c->ResetExpansionAlarmsAfter = static_cast<ResetAlarmsAfter>(v);
            c->outputFrequencyOutput = static_cast<OutputFrequency>(v);
            for (OutputDataFormat* format : {&c->outputDataFormatLine1, &c->outputDataFormatLine2,
                                             &c->outputDataFormatLine3, &c->outputDataFormatLine4}) {
                *format = static_cast<OutputDataFormat>(v);
            }
            for (double* value :
                 {&c->dMinRenge1, &c->dMaxRenge1, &c->dMinRenge2, &c->dMaxRenge2, &c->dMinRenge3,
                  &c->dMaxRenge3, &c->dMinRenge4, &c->dMaxRenge4, &c->dExpansionOutputExternalRelay3Low,
                  &c->dExpansionOutputExternalRelay3High, &c->dExpansionOutputExternalRelay4Low,
                  &c->dExpansionOutputExternalRelay4High, &c->dExpansionOutputExternalRelay5Low,
                  &c->dExpansionOutputExternalRelay5High, &c->dExpansionOutputExternalRelay6Low,
                  &c->dExpansionOutputExternalRelay6High}) {
                *value = v;
            }
        }
    };
    const auto count = [](const std::string& text, const std::string& start) {
        std::size_t lines = 0;
        // Moving on by one character after each hit is enough to find every occurrence and ends
        // the loop when nothing is left.
        for (std::size_t at = text.find(start); at != std::string::npos; at = text.find(start, at + 1)) {
            ++lines;
        }
        return lines;
    };
    const std::string general = Lines(everything, 0);
    const std::string relays = Lines(everything, 1);
    // Three selections, ten flags, the repeat delay, two standby temperatures and the standby
    // pressure make 17.
    EXPECT_EQ(17u, count(general, "\r\r\n\t "));
    EXPECT_EQ(17u, count(general, ": was "));
    // Twelve flags, eight purposes, two input frequencies, six actions, two alarm resets, one
    // output frequency, four data formats and sixteen limits make 51.
    EXPECT_EQ(51u, count(relays, "\r\n\t "));
    // The relay line start is also contained in the general one, so the count of 51 alone would
    // accept general lines. Finding no doubled carriage return rules them out.
    EXPECT_EQ(0u, count(relays, "\r\r\n"));
    EXPECT_EQ(51u, count(relays, ": was "));
}

} // namespace
