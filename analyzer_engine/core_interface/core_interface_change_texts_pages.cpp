// The audit text of a change of a configuration page: the page line and one
// line per setting whose new value differs from the core's snapshot.
#include <initializer_list>
#include <utility>

#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/core_interface/core_interface_change_texts.h"
#include "analyzer_engine/run_context/unnamed_active_config_handler.h"
#include "shared_types/records/detection_settings.h"
#include "shared_types/records/module_settings.h"
#include "shared_types/records/sample_intro_settings.h"
#include "shared_types/records/system_settings.h"
#include "shared_types/util/toc_gen_util.h"

using namespace change_texts;

namespace {

// Builds the audit text of a changed configuration page by comparing the new record with the one
// the core still holds. A table ties each page type to its name and to a comparison function,
// which checks the class of both records before reading their settings. The comparisons feed a
// line collector that adds text only for values that differ. The comparison has to run while the
// core still holds the old values, because the "was" side is read at the time of the call.
constexpr UINT kSettingsChanged = 314;
constexpr UINT kForSize = 2012;
// The wash flags at the end of a sequence, which the lines of the wash
// after each sample must not be mistaken for.
constexpr UINT kXyzWashAtEnd = 9861;
constexpr UINT kRotaryWashAtEnd = 9862;
// The two aspirate lines are literals that take the old and the new text, in that order, like the
// loaded formats.
const LPCTSTR kReagentAspirateLine = _T("\r\n\tReagent/Rinse Aspirate Speed: was %s now %s");
const LPCTSTR kWasteAspirateLine = _T("\r\n\tWaste/Flush Aspirate Speed: was %s now %s");

// Collects the lines of the settings that changed.
class Lines {
public:
    // The base of the collector: the other field helpers end here, except Clock. The show function
    // turns a value into its text, and the format must take exactly two strings, old before new.
    template <class Value, class Show>
    void Field(LPCTSTR format, const Value& was, const Value& now, Show show) {
        // Written with == alone, so a value type needs no != operator. Raw values are compared,
        // not their texts, so a tiny change of a double still gives a line even if both sides
        // print the same.
        if (!(was == now)) {
            // The strings made by show live until the end of this statement, which keeps their
            // GetString pointers valid during formatting.
            m_text.AppendFormat(format, show(was).GetString(), show(now).GetString());
        }
    }
    template <class Value, class Show> void Field(UINT id, const Value& was, const Value& now, Show show) {
        // The format is held in a local because the call below receives only a pointer into it.
        const CString format = TOCGenUtil::LoadStringW(id);
        Field(format.GetString(), was, now, show);
    }
    // Settings shown alike whose texts have consecutive ids from `firstId`.
    template <class Page, class Show, class... Members>
    void Fields(UINT firstId, const Page& was, const Page& now, Show show, Members... members) {
        // The id advances for each member, changed or not, and the comma fold runs left to right.
        // Fields(330, ...) with three members uses 330, 331 and 332, so the order of the members
        // must follow the order of the texts.
        UINT id = firstId;
        (Field(id++, was.*members, now.*members, show), ...);
    }
    // Settings in pairs (a flag and its frequency, a mantissa and its
    // exponent), the texts' ids counting on from `firstId` through every pair.
    template <class Page, class First, class Second, class ShowFirst, class ShowSecond>
    void Pairs(UINT firstId, const Page& was, const Page& now, ShowFirst showFirst, ShowSecond showSecond,
               std::initializer_list<std::pair<First Page::*, Second Page::*>> pairs) {
        // Each pair uses two ids. Starting at 333, the first pair takes 333 and 334 and the second
        // 335 and 336; an unchanged value still uses up its id.
        UINT id = firstId;
        for (const auto& [first, second] : pairs) {
            Field(id++, was.*first, now.*first, showFirst);
            Field(id++, was.*second, now.*second, showSecond);
        }
    }
    // A clock time with its AM/PM value, "was %s%s now %s%s".
    void Clock(UINT id, const CTimeSpan& was, int wasHalf, const CTimeSpan& now, int nowHalf) {
        // Time and half of the day form one setting: a change of either prints both in full.
        // 07:30:00 staying the same while the half goes from 0 to 1 still gives a line.
        if (!(was == now) || wasHalf != nowHalf) {
            m_text.AppendFormat(TOCGenUtil::LoadStringW(id).GetString(), GetTimeSpanText(was).GetString(),
                                GetAMPMText(wasHalf).GetString(), GetTimeSpanText(now).GetString(),
                                GetAMPMText(nowHalf).GetString());
        }
    }
    void Append(const CString& text) { m_text += text; }
    const CString& Text() const { return m_text; }

private:
    CString m_text;
};

// These wrappers give the templates plain functions with a single signature to take as the show
// argument.
CString Bool(BOOL value) { return GetBoolText(value); }
// The narrowing affects only the display; Field has already compared the stored values at their
// own width.
CString Short(int value) { return GetShortText(static_cast<unsigned short>(value)); }
CString Int(int value) { return GetIntText(value); }
CString Double(double value) { return GetDoubleText(value); }
CString Span(const CTimeSpan& value) { return GetTimeSpanText(value); }
CString AsStored(const CString& value) { return value; }
CString Vial(VialType value) { return GetVialTypeText(value); }

void DescribeSyringePump(const CTOCCnfgSyringePump& a, const CTOCCnfgSyringePump& b, Lines& pump) {
    using P = CTOCCnfgSyringePump;
    // Uses ids 318 and 319. The order of these calls is the order of the lines in the audit text.
    pump.Fields(318, a, b, Short, &P::sSmplAspirateSpeedpct, &P::sSmplDispenseSpeedpct);
    pump.Field(kReagentAspirateLine, a.sReagentAspirateSpeedpct, b.sReagentAspirateSpeedpct, Short);
    pump.Field(kWasteAspirateLine, a.sWasteFlushSpeedpct, b.sWasteFlushSpeedpct, Short);
    pump.Fields(507, a, b, Double, &P::dSyringeFlushVol, &P::dSyringeLoopVol);
    // Uses ids 330 to 332, one for each bottle in the order given.
    pump.Fields(330, a, b, Double, &P::dVolToAcidBottle, &P::dVolToPsulfBottle, &P::dVolToRinseBottle);
}

// Pairs the old and new pumps by syringe size, not by list position, so a reordered list reports
// no change. A size found in only one of the lists adds no line.
void DescribeSyringePumps(const CTOCCnfgSyringePumpHeader& was, const CTOCCnfgSyringePumpHeader& now,
                          Lines& lines) {
    POSITION oldAt = was.lstSyringePumps.GetHeadPosition();
    for (INT_PTR left = was.lstSyringePumps.GetCount(); left > 0; --left) {
        const CTOCCnfgSyringePump* a = was.lstSyringePumps.GetNext(oldAt);
        const CTOCCnfgSyringePump* b = nullptr;
        POSITION newAt = now.lstSyringePumps.GetHeadPosition();
        // Stops at the first new pump of the same size; a second one of that size would not be
        // compared.
        for (INT_PTR remaining = now.lstSyringePumps.GetCount(); remaining > 0 && b == nullptr; --remaining) {
            const CTOCCnfgSyringePump* candidate = now.lstSyringePumps.GetNext(newAt);
            // The null tests skip empty list entries. A null old pump can never find a partner,
            // which is what makes the dereference of both pointers below valid.
            if (a != nullptr && candidate != nullptr && candidate->syringesizePump == a->syringesizePump) {
                b = candidate;
            }
        }
        if (b == nullptr) {
            continue;
        }
        // A separate collector for each pump shows whether this pump changed at all before its
        // heading is written.
        Lines pump;
        DescribeSyringePump(*a, *b, pump);
        // Each pump's heading stands right before its own lines.
        if (!pump.Text().IsEmpty()) {
            // The size in the heading follows the volume unit of the held preferences, so the same
            // pump can be headed in uL or in mL.
            CString heading;
            heading.Format(TOCGenUtil::LoadStringW(kForSize).GetString(),
                           CCoreInterface::GetSyringePumpSizeText(a->syringesizePump).GetString());
            lines.Append(heading + pump.Text());
        }
    }
}

// The detectors' coefficients, mantissa before exponent, then the linear
// breakpoint.
void DescribeCO2Detector(const CTOCCnfgCO2Detector& a, const CTOCCnfgCO2Detector& b, Lines& lines) {
    using D = CTOCCnfgCO2Detector;
    // The member types are spelled out because they cannot be deduced from the nested braces. The
    // six pairs use ids 333 to 344, and the breakpoint follows with 345.
    lines.Pairs<D, double, INT>(333, a, b, Double, Int,
                                {{&D::m_dMantissaCoeff0, &D::m_nExponentCoeff0},
                                 {&D::m_dMantissaCoeff1, &D::m_nExponentCoeff1},
                                 {&D::m_dMantissaCoeff2, &D::m_nExponentCoeff2},
                                 {&D::m_dMantissaCoeff3, &D::m_nExponentCoeff3},
                                 {&D::m_dMantissaCoeff4, &D::m_nExponentCoeff4},
                                 {&D::m_dMantissaCoeff5, &D::m_nExponentCoeff5}});
    lines.Field(345, a.m_dLinearBreakpoint, b.m_dLinearBreakpoint, Double);
}

void DescribeTNb(const CTOCCnfgTNbModule& a, const CTOCCnfgTNbModule& b, Lines& lines) {
    using D = CTOCCnfgTNbModule;
    // Shares the texts of the CO2 detector. Three pairs use only 333 to 338, so the breakpoint's
    // 345 has to be given separately and does not follow on.
    lines.Pairs<D, double, INT>(333, a, b, Double, Int,
                                {{&D::m_dMantissaCoeff0, &D::m_nExponentCoeff0},
                                 {&D::m_dMantissaCoeff1, &D::m_nExponentCoeff1},
                                 {&D::m_dMantissaCoeff2, &D::m_nExponentCoeff2}});
    lines.Field(345, a.m_dLinearBreakpoint, b.m_dLinearBreakpoint, Double);
}

void DescribePOC(const CTOCCnfgPOCModule& a, const CTOCCnfgPOCModule& b, Lines& lines) {
    using M = CTOCCnfgPOCModule;
    // Ids 346 to 351 in this order; a member inserted in the middle would shift the texts of those
    // after it.
    lines.Fields(346, a, b, Short, &M::wPOCTrapStandbyTemp, &M::wPOCTrapDesorbTemp, &M::wPOCTrapBakeTemp,
                 &M::wPOCReactorStandbyTemp, &M::wPOCReactorReactTemp, &M::sPOCReactorTCOffset);
}

void DescribeCO2Trap(const CTOCCnfgCO2Trap& a, const CTOCCnfgCO2Trap& b, Lines& lines) {
    using T = CTOCCnfgCO2Trap;
    // Temperatures take 352 to 354 and times 355 to 357. They are separate calls because one call
    // shows its members with a single function.
    lines.Fields(352, a, b, Short, &T::wCO2TrapStandbyTemp, &T::wCO2TrapDesorbTemp, &T::wCO2TrapBakeTemp);
    lines.Fields(355, a, b, Span, &T::ctspDesorbTime, &T::ctspDelayAfterDetect, &T::ctspBakeTime);
}

// The three offsets share one text.
void DescribeHeatedZones(const CTOCCnfgHeatedZones& a, const CTOCCnfgHeatedZones& b, Lines& lines) {
    using Z = CTOCCnfgHeatedZones;
    // With one shared text, the order of the lines is all that tells the offsets apart, and if
    // only one changed its line does not say which.
    for (const auto offset :
         {&Z::m_sOffsetTempTCFurnace, &Z::m_sOffsetTempChamber1, &Z::m_sOffsetTempChamber2}) {
        lines.Field(358, a.*offset, b.*offset, Short);
    }
}

void DescribeAutoStartup(const CTOCCnfgAutoStartup& a, const CTOCCnfgAutoStartup& b, Lines& lines) {
    using S = CTOCCnfgAutoStartup;
    // Wake-up and shutdown times go through Clock, so that switching only the AM/PM value is
    // reported as well.
    lines.Clock(359, a.ctspWakeupTime, a.nWakeupAMPM, b.ctspWakeupTime, b.nWakeupAMPM);
    lines.Field(360, a.nWakeupOccurrence, b.nWakeupOccurrence,
                [](Occurrence value) { return GetStartupOccuranceText(value); });
    // Uses 361 and 362; the shutdown texts start again at 366, so the numbering cannot simply run
    // on.
    lines.Fields(361, a, b, Bool, &S::bRunCleanUpReplicates, &S::bPrimeReagents);
    lines.Clock(366, a.ctspShutdownTime, a.nShutdownAMPM, b.ctspShutdownTime, b.nShutdownAMPM);
    lines.Field(367, a.wInactivityTimeout, b.wInactivityTimeout, Short);
    // Uses 2471 and 2472 for shutdown and then startup; swapping the members would exchange their
    // texts.
    lines.Fields(2471, a, b, Bool, &S::bEnableShutdown, &S::bEnableStartup);
    lines.Field(2935, a.bShutdownOnInactivity, b.bShutdownOnInactivity, Bool);
    lines.Field(2437, a.bShutdownAtTime, b.bShutdownAtTime, Bool);
}

void DescribePreferences(const CTOCCnfgPreferences& a, const CTOCCnfgPreferences& b, Lines& lines) {
    using P = CTOCCnfgPreferences;
    // The enum values are passed through lambdas, as the text functions take an int and return an
    // empty text for a unit outside their list.
    lines.Field(369, a.volUnit, b.volUnit, [](VolUnits value) { return GetVolUnitText(value); });
    lines.Field(370, a.concUnit, b.concUnit, [](ConcUnits value) { return GetConcUnitText(value); });
    lines.Fields(371, a, b, Short, &P::wNumberOfReps, &P::wNumberOfCalibReps);
    lines.Field(373, a.bClearLogAtStartOfSequence, b.bClearLogAtStartOfSequence, Bool);
}

void DescribeReminders(const CTOCCnfgReminders& a, const CTOCCnfgReminders& b, Lines& lines) {
    using R = CTOCCnfgReminders;
    // Flag and frequency alternate: 374 and 375 belong to recalibration, 376 and 377 to the
    // reagent. A changed frequency is reported even while its flag is off.
    lines.Pairs<R, BOOL, ReminderFrequency>(
        374, a, b, Bool, [](ReminderFrequency value) { return GetReminderFreqText(value); },
        {{&R::bRecalibrationReminder, &R::recalibrationFrequency},
         {&R::bFreshReagentReminder, &R::reagentFrequency}});
}

void DescribeLIMS(const CTOCCnfgLIMSSettings& a, const CTOCCnfgLIMSSettings& b, Lines& lines) {
    using L = CTOCCnfgLIMSSettings;
    lines.Field(378, a.bEnableLIMSExport, b.bEnableLIMSExport, Bool);
    // Directory and file name use 379 and 380 and appear as entered. CString's == respects case,
    // so a change of case alone also gives a line.
    lines.Fields(379, a, b, AsStored, &L::strLIMSExportDir, &L::strLIMSFileName);
    lines.Field(381, a.nLIMSExportFrequency, b.nLIMSExportFrequency,
                [](ExportFrequency value) { return GetLIMSFreqText(value); });
    lines.Field(382, a.bEnableLIMSImport, b.bEnableLIMSImport, Bool);
    lines.Field(383, a.strLIMSImportDir, b.strLIMSImportDir, AsStored);
}

void DescribeSipper(const CTOCCnfgSipper& a, const CTOCCnfgSipper& b, Lines& lines) {
    using S = CTOCCnfgSipper;
    // Uses 384 to 386, with the inlet volume continuing at 387.
    lines.Fields(384, a, b, Bool, &S::bPromptStartOfSmpl, &S::bFlushWithAcid, &S::bFlushWithWtr);
    lines.Field(387, a.dSmplInletVol, b.dSmplInletVol, Double);
}

void DescribeXyz(const CTOCCnfgXyzAS& a, const CTOCCnfgXyzAS& b, Lines& lines) {
    using X = CTOCCnfgXyzAS;
    lines.Field(509, a.vtVialType, b.vtVialType, Vial);
    lines.Field(390, a.dSmplInletVol, b.dSmplInletVol, Double);
    lines.Field(391, a.ctspTimeOfNeedleWashStartSample, b.ctspTimeOfNeedleWashStartSample, Span);
    lines.Fields(392, a, b, Short, &X::sSmplNeedleDpthpct, &X::sWshNeedleDpthpct);
    // The end-of-sequence flag has its own id, apart from the start-of-sample flag on the next
    // line, so the two can be told apart in the log.
    lines.Field(kXyzWashAtEnd, a.bWashNeedleAtEndSequence, b.bWashNeedleAtEndSequence, Bool);
    lines.Field(510, a.bWashNeedleAtStartSample, b.bWashNeedleAtStartSample, Bool);
}

void DescribeRotary(const CTOCCnfgRotaryAS& a, const CTOCCnfgRotaryAS& b, Lines& lines) {
    using R = CTOCCnfgRotaryAS;
    lines.Field(395, a.sttrTrayType, b.sttrTrayType,
                [](SmplTrayTypeRotaryAS value) { return GetTrayTypeText(value); });
    lines.Field(511, a.vtVialType, b.vtVialType, Vial);
    lines.Field(396, a.dSmplInletVol, b.dSmplInletVol, Double);
    lines.Fields(398, a, b, Short, &R::sSmplNeedleDpthpct, &R::sWshNeedleDpthpct);
    // Both sides are cast to int so that the value type matches the Int function, which shows the
    // number without the 16-bit narrowing of Short.
    lines.Field(483, static_cast<int>(a.wSmplStirringSpeed), static_cast<int>(b.wSmplStirringSpeed), Int);
    lines.Field(512, a.bWashNeedleAtStartSample, b.bWashNeedleAtStartSample, Bool);
    lines.Field(kRotaryWashAtEnd, a.bWashNeedleAtEndSequence, b.bWashNeedleAtEndSequence, Bool);
}

void DescribeMnlSyringe(const CTOCCnfgMnlSyringe& a, const CTOCCnfgMnlSyringe& b, Lines& lines) {
    lines.Field(315, a.bPromptStartSmpl, b.bPromptStartSmpl, Bool);
}

// Pressure and flow keep their decimals, so that a change of a fraction
// shows.
void DescribeEpc(const CTOCCnfgEpcModules& a, const CTOCCnfgEpcModules& b, Lines& lines) {
    // Float widens to double without loss, so the comparison still sees each stored change while
    // the text has six decimals.
    lines.Field(401, static_cast<double>(a.fSystemPressure), static_cast<double>(b.fSystemPressure), Double);
}

void DescribeEfc(const CTOCCnfgEfcModules& a, const CTOCCnfgEfcModules& b, Lines& lines) {
    lines.Field(402, static_cast<double>(a.fBaseCarrierFlowRate), static_cast<double>(b.fBaseCarrierFlowRate),
                Double);
}

// Runs the page's comparison when both records are of its class.
template <class Page, void (*describe)(const Page&, const Page&, Lines&)>
void Compare(const CObject* held, const CObject* record, Lines& lines) {
    // The records arrive as CObject, so the casts check the real class. A null pointer or a record
    // of another class fails the cast and leaves the lines as they were.
    const auto* was = dynamic_cast<const Page*>(held);
    const auto* now = dynamic_cast<const Page*>(record);
    if (was != nullptr && now != nullptr) {
        describe(*was, *now, lines);
    }
}

// A page's name in the audit text and its comparison.
struct PageText {
    UnnamedConfigType type;
    UINT name;
    // Compare takes the page class and its describe function as template arguments, so each
    // instance has this one signature and fits in the table.
    void (*compare)(const CObject* held, const CObject* record, Lines& lines);
};

// The two syringe types are one page.
const PageText kPages[] = {
    {UCT_CnfgMnlSyringe, 65, &Compare<CTOCCnfgMnlSyringe, &DescribeMnlSyringe>},
    {UCT_CnfgSyringePump, 66, &Compare<CTOCCnfgSyringePumpHeader, &DescribeSyringePumps>},
    {UCT_CnfgSyringePumpHeader, 66, &Compare<CTOCCnfgSyringePumpHeader, &DescribeSyringePumps>},
    {UCT_CnfgCO2Detector, 67, &Compare<CTOCCnfgCO2Detector, &DescribeCO2Detector>},
    {UCT_CnfgTNbModule, 68, &Compare<CTOCCnfgTNbModule, &DescribeTNb>},
    {UCT_CnfgPOCModule, 69, &Compare<CTOCCnfgPOCModule, &DescribePOC>},
    {UCT_CnfgCO2Trap, 70, &Compare<CTOCCnfgCO2Trap, &DescribeCO2Trap>},
    {UCT_CnfgHeatedZones, 71, &Compare<CTOCCnfgHeatedZones, &DescribeHeatedZones>},
    {UCT_CnfgAutoStartup, 72, &Compare<CTOCCnfgAutoStartup, &DescribeAutoStartup>},
    {UCT_CnfgPreferences, 73, &Compare<CTOCCnfgPreferences, &DescribePreferences>},
    {UCT_CnfgReminders, 74, &Compare<CTOCCnfgReminders, &DescribeReminders>},
    {UCT_CnfgLIMSSettings, 75, &Compare<CTOCCnfgLIMSSettings, &DescribeLIMS>},
    {UCT_CnfgSipper, 76, &Compare<CTOCCnfgSipper, &DescribeSipper>},
    {UCT_CnfgXyzAS, 213, &Compare<CTOCCnfgXyzAS, &DescribeXyz>},
    {UCT_CnfgRotaryAS, 214, &Compare<CTOCCnfgRotaryAS, &DescribeRotary>},
    {UCT_CnfgEpcModules, 2746, &Compare<CTOCCnfgEpcModules, &DescribeEpc>},
    {UCT_CnfgEfcModules, 2470, &Compare<CTOCCnfgEfcModules, &DescribeEfc>},
};

// Null for a page without a name or lines.
const PageText* FindPage(UnnamedConfigType type) {
    // Takes the first entry of the type. A new page needs a row in the table, or its changes are
    // audited without a name and without setting lines.
    for (const PageText& page : kPages) {
        if (page.type == type) {
            return &page;
        }
    }
    return nullptr;
}

} // namespace

CString CCoreInterface::GetUnnamedCnfgLogText(int level, CString /*reason*/, CObject* record,
                                              UnnamedConfigType type) {
    const PageText* page = FindPage(type);
    CString text;
    // A type missing from the table still gets the page line, with an empty name. The temporary
    // strings last until Format has returned.
    text.Format(TOCGenUtil::LoadStringW(kSettingsChanged).GetString(),
                (page != nullptr ? TOCGenUtil::LoadStringW(page->name) : CString()).GetString());
    // Level 1 records only that the page changed; from level 2 on the single settings follow.
    if (level >= 2) {
        text += GetUnnamedCnfgLogDesc(record, type);
    }
    return text;
}

CString CCoreInterface::GetUnnamedCnfgLogDesc(CObject* record, UnnamedConfigType type) {
    // Both syringe types carry the list of every pump.
    if (type == UCT_CnfgSyringePump) {
        // The type is switched before the snapshot is fetched, since the comparison expects the
        // header class on both sides. A single pump's record would otherwise fail the cast and
        // give no lines.
        type = UCT_CnfgSyringePumpHeader;
    }
    CString ignored;
    // Reads what the core holds at this moment. Once the new record has been stored there, both
    // sides are equal and the description comes out empty.
    const CObject* held = CUnnamedActiveConfigHandler::GetInstance()->GetUnnamedConfigStruct(type, ignored);
    // Without both sides there is nothing to compare; the empty text leaves the page line to stand
    // alone.
    if (held == nullptr || record == nullptr) {
        return CString();
    }
    Lines lines;
    if (const PageText* page = FindPage(type)) {
        page->compare(held, record, lines);
    }
    return lines.Text();
}

CString CCoreInterface::GetSyringePumpSizeText(SyringeSize size) {
    CTOCCnfgPreferences preferences;
    CString ignored;
    // The unit is read from the preferences on each call. If they cannot be read the size text is
    // empty, as no unit can be chosen.
    if (GetUnnamedConfigStruct(&preferences, UCT_CnfgPreferences, ignored) != 0) {
        return CString();
    }
    CString text;
    // The enum's number is the volume in microlitres. A value of 250 gives "250uL" here; with
    // another unit it is multiplied by 0.001 and gives "0.250000mL".
    if (preferences.volUnit == VOL_UNIT_UL) {
        text.Format(_T("%duL"), static_cast<int>(size));
    } else {
        text.Format(_T("%fmL"), static_cast<double>(size) * 0.001);
    }
    return text;
}
