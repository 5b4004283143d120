// The audit text of a change of a configuration page: the page line and one
// line per setting whose new value differs from the core's snapshot.
#include <functional>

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

constexpr UINT kSettingsChanged = 314;
constexpr UINT kForSize = 2012;
// The wash flags at the end of a sequence, which the lines of the wash
// after each sample must not be mistaken for.
constexpr UINT kXyzWashAtEnd = 9861;
constexpr UINT kRotaryWashAtEnd = 9862;
const LPCTSTR kReagentAspirateLine = _T("\r\n\tReagent/Rinse Aspirate Speed: was %s now %s");
const LPCTSTR kWasteAspirateLine = _T("\r\n\tWaste/Flush Aspirate Speed: was %s now %s");

UINT PageNameId(UnnamedConfigType type) {
    switch (type) {
    case UCT_CnfgMnlSyringe: return 65;
    case UCT_CnfgSyringePump:
    case UCT_CnfgSyringePumpHeader: return 66;
    case UCT_CnfgCO2Detector: return 67;
    case UCT_CnfgTNbModule: return 68;
    case UCT_CnfgPOCModule: return 69;
    case UCT_CnfgCO2Trap: return 70;
    case UCT_CnfgHeatedZones: return 71;
    case UCT_CnfgAutoStartup: return 72;
    case UCT_CnfgPreferences: return 73;
    case UCT_CnfgReminders: return 74;
    case UCT_CnfgLIMSSettings: return 75;
    case UCT_CnfgSipper: return 76;
    case UCT_CnfgXyzAS: return 213;
    case UCT_CnfgRotaryAS: return 214;
    case UCT_CnfgEpcModules: return 2746;
    case UCT_CnfgEfcModules: return 2470;
    default: return 0;
    }
}

// Collects the lines of the settings that changed.
class Lines {
public:
    template <class Value, class Show>
    void Field(LPCTSTR format, const Value& was, const Value& now, Show show) {
        if (!(was == now)) {
            m_text.AppendFormat(format, show(was).GetString(), show(now).GetString());
        }
    }
    template <class Value, class Show> void Field(UINT id, const Value& was, const Value& now, Show show) {
        const CString format = TOCGenUtil::LoadStringW(id);
        Field(format.GetString(), was, now, show);
    }
    // A clock time with its AM/PM value, "was %s%s now %s%s".
    void Clock(UINT id, const CTimeSpan& was, int wasHalf, const CTimeSpan& now, int nowHalf) {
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

CString Bool(BOOL value) { return GetBoolText(value); }
CString Short(int value) { return GetShortText(static_cast<unsigned short>(value)); }
CString Int(int value) { return GetIntText(value); }
CString Double(double value) { return GetDoubleText(value); }
CString Span(const CTimeSpan& value) { return GetTimeSpanText(value); }
CString AsStored(const CString& value) { return value; }

void DescribeSyringePumps(const CTOCCnfgSyringePumpHeader& was, const CTOCCnfgSyringePumpHeader& now,
                          Lines& lines) {
    POSITION oldAt = was.lstSyringePumps.GetHeadPosition();
    for (INT_PTR left = was.lstSyringePumps.GetCount(); left > 0; --left) {
        const CTOCCnfgSyringePump* a = was.lstSyringePumps.GetNext(oldAt);
        const CTOCCnfgSyringePump* b = nullptr;
        POSITION newAt = now.lstSyringePumps.GetHeadPosition();
        for (INT_PTR remaining = now.lstSyringePumps.GetCount(); remaining > 0 && b == nullptr; --remaining) {
            const CTOCCnfgSyringePump* candidate = now.lstSyringePumps.GetNext(newAt);
            if (a != nullptr && candidate != nullptr && candidate->syringesizePump == a->syringesizePump) {
                b = candidate;
            }
        }
        if (b == nullptr) {
            continue;
        }
        Lines pump;
        pump.Field(318, a->sSmplAspirateSpeedpct, b->sSmplAspirateSpeedpct, Short);
        pump.Field(319, a->sSmplDispenseSpeedpct, b->sSmplDispenseSpeedpct, Short);
        pump.Field(kReagentAspirateLine, a->sReagentAspirateSpeedpct, b->sReagentAspirateSpeedpct, Short);
        pump.Field(kWasteAspirateLine, a->sWasteFlushSpeedpct, b->sWasteFlushSpeedpct, Short);
        pump.Field(507, a->dSyringeFlushVol, b->dSyringeFlushVol, Double);
        pump.Field(508, a->dSyringeLoopVol, b->dSyringeLoopVol, Double);
        pump.Field(330, a->dVolToAcidBottle, b->dVolToAcidBottle, Double);
        pump.Field(331, a->dVolToPsulfBottle, b->dVolToPsulfBottle, Double);
        pump.Field(332, a->dVolToRinseBottle, b->dVolToRinseBottle, Double);
        // Each pump's heading stands right before its own lines.
        if (!pump.Text().IsEmpty()) {
            CString heading;
            heading.Format(TOCGenUtil::LoadStringW(kForSize).GetString(),
                           CCoreInterface::GetSyringePumpSizeText(a->syringesizePump).GetString());
            lines.Append(heading + pump.Text());
        }
    }
}

template <class Detector> void DescribeCoefficients(const Detector& a, const Detector& b, int count, Lines& lines) {
    const double Detector::*mantissas[] = {&Detector::m_dMantissaCoeff0, &Detector::m_dMantissaCoeff1,
                                           &Detector::m_dMantissaCoeff2, &Detector::m_dMantissaCoeff3};
    const INT Detector::*exponents[] = {&Detector::m_nExponentCoeff0, &Detector::m_nExponentCoeff1,
                                        &Detector::m_nExponentCoeff2, &Detector::m_nExponentCoeff3};
    for (int i = 0; i < count && i < 4; ++i) {
        lines.Field(333 + 2 * i, a.*mantissas[i], b.*mantissas[i], Double);
        lines.Field(334 + 2 * i, a.*exponents[i], b.*exponents[i], Int);
    }
}

void DescribeCO2Detector(const CTOCCnfgCO2Detector& a, const CTOCCnfgCO2Detector& b, Lines& lines) {
    DescribeCoefficients(a, b, 4, lines);
    lines.Field(341, a.m_dMantissaCoeff4, b.m_dMantissaCoeff4, Double);
    lines.Field(342, a.m_nExponentCoeff4, b.m_nExponentCoeff4, Int);
    lines.Field(343, a.m_dMantissaCoeff5, b.m_dMantissaCoeff5, Double);
    lines.Field(344, a.m_nExponentCoeff5, b.m_nExponentCoeff5, Int);
    lines.Field(345, a.m_dLinearBreakpoint, b.m_dLinearBreakpoint, Double);
}

void DescribeTNb(const CTOCCnfgTNbModule& a, const CTOCCnfgTNbModule& b, Lines& lines) {
    DescribeCoefficients(a, b, 3, lines);
    lines.Field(345, a.m_dLinearBreakpoint, b.m_dLinearBreakpoint, Double);
}

void DescribePOC(const CTOCCnfgPOCModule& a, const CTOCCnfgPOCModule& b, Lines& lines) {
    lines.Field(346, a.wPOCTrapStandbyTemp, b.wPOCTrapStandbyTemp, Short);
    lines.Field(347, a.wPOCTrapDesorbTemp, b.wPOCTrapDesorbTemp, Short);
    lines.Field(348, a.wPOCTrapBakeTemp, b.wPOCTrapBakeTemp, Short);
    lines.Field(349, a.wPOCReactorStandbyTemp, b.wPOCReactorStandbyTemp, Short);
    lines.Field(350, a.wPOCReactorReactTemp, b.wPOCReactorReactTemp, Short);
    lines.Field(351, a.sPOCReactorTCOffset, b.sPOCReactorTCOffset, Short);
}

void DescribeCO2Trap(const CTOCCnfgCO2Trap& a, const CTOCCnfgCO2Trap& b, Lines& lines) {
    lines.Field(352, a.wCO2TrapStandbyTemp, b.wCO2TrapStandbyTemp, Short);
    lines.Field(353, a.wCO2TrapDesorbTemp, b.wCO2TrapDesorbTemp, Short);
    lines.Field(354, a.wCO2TrapBakeTemp, b.wCO2TrapBakeTemp, Short);
    lines.Field(355, a.ctspDesorbTime, b.ctspDesorbTime, Span);
    lines.Field(356, a.ctspDelayAfterDetect, b.ctspDelayAfterDetect, Span);
    lines.Field(357, a.ctspBakeTime, b.ctspBakeTime, Span);
}

void DescribeHeatedZones(const CTOCCnfgHeatedZones& a, const CTOCCnfgHeatedZones& b, Lines& lines) {
    lines.Field(358, a.m_sOffsetTempTCFurnace, b.m_sOffsetTempTCFurnace, Short);
    lines.Field(358, a.m_sOffsetTempChamber1, b.m_sOffsetTempChamber1, Short);
    lines.Field(358, a.m_sOffsetTempChamber2, b.m_sOffsetTempChamber2, Short);
}

void DescribeAutoStartup(const CTOCCnfgAutoStartup& a, const CTOCCnfgAutoStartup& b, Lines& lines) {
    lines.Clock(359, a.ctspWakeupTime, a.nWakeupAMPM, b.ctspWakeupTime, b.nWakeupAMPM);
    lines.Field(360, a.nWakeupOccurrence, b.nWakeupOccurrence,
                [](Occurrence value) { return GetStartupOccuranceText(value); });
    lines.Field(361, a.bRunCleanUpReplicates, b.bRunCleanUpReplicates, Bool);
    lines.Field(362, a.bPrimeReagents, b.bPrimeReagents, Bool);
    lines.Clock(366, a.ctspShutdownTime, a.nShutdownAMPM, b.ctspShutdownTime, b.nShutdownAMPM);
    lines.Field(367, a.wInactivityTimeout, b.wInactivityTimeout, Short);
    lines.Field(2471, a.bEnableShutdown, b.bEnableShutdown, Bool);
    lines.Field(2472, a.bEnableStartup, b.bEnableStartup, Bool);
    lines.Field(2935, a.bShutdownOnInactivity, b.bShutdownOnInactivity, Bool);
    lines.Field(2437, a.bShutdownAtTime, b.bShutdownAtTime, Bool);
}

void DescribePreferences(const CTOCCnfgPreferences& a, const CTOCCnfgPreferences& b, Lines& lines) {
    lines.Field(369, a.volUnit, b.volUnit, [](VolUnits value) { return GetVolUnitText(value); });
    lines.Field(370, a.concUnit, b.concUnit, [](ConcUnits value) { return GetConcUnitText(value); });
    lines.Field(371, a.wNumberOfReps, b.wNumberOfReps, Short);
    lines.Field(372, a.wNumberOfCalibReps, b.wNumberOfCalibReps, Short);
    lines.Field(373, a.bClearLogAtStartOfSequence, b.bClearLogAtStartOfSequence, Bool);
}

void DescribeReminders(const CTOCCnfgReminders& a, const CTOCCnfgReminders& b, Lines& lines) {
    const auto frequency = [](ReminderFrequency value) { return GetReminderFreqText(value); };
    lines.Field(374, a.bRecalibrationReminder, b.bRecalibrationReminder, Bool);
    lines.Field(375, a.recalibrationFrequency, b.recalibrationFrequency, frequency);
    lines.Field(376, a.bFreshReagentReminder, b.bFreshReagentReminder, Bool);
    lines.Field(377, a.reagentFrequency, b.reagentFrequency, frequency);
}

void DescribeLIMS(const CTOCCnfgLIMSSettings& a, const CTOCCnfgLIMSSettings& b, Lines& lines) {
    lines.Field(378, a.bEnableLIMSExport, b.bEnableLIMSExport, Bool);
    lines.Field(379, a.strLIMSExportDir, b.strLIMSExportDir, AsStored);
    lines.Field(380, a.strLIMSFileName, b.strLIMSFileName, AsStored);
    lines.Field(381, a.nLIMSExportFrequency, b.nLIMSExportFrequency,
                [](ExportFrequency value) { return GetLIMSFreqText(value); });
    lines.Field(382, a.bEnableLIMSImport, b.bEnableLIMSImport, Bool);
    lines.Field(383, a.strLIMSImportDir, b.strLIMSImportDir, AsStored);
}

void DescribeSipper(const CTOCCnfgSipper& a, const CTOCCnfgSipper& b, Lines& lines) {
    lines.Field(384, a.bPromptStartOfSmpl, b.bPromptStartOfSmpl, Bool);
    lines.Field(385, a.bFlushWithAcid, b.bFlushWithAcid, Bool);
    lines.Field(386, a.bFlushWithWtr, b.bFlushWithWtr, Bool);
    lines.Field(387, a.dSmplInletVol, b.dSmplInletVol, Double);
}

CString Vial(VialType value) {
    return GetVialTypeText(value);
}

void DescribeXyz(const CTOCCnfgXyzAS& a, const CTOCCnfgXyzAS& b, Lines& lines) {
    lines.Field(509, a.vtVialType, b.vtVialType, Vial);
    lines.Field(390, a.dSmplInletVol, b.dSmplInletVol, Double);
    lines.Field(391, a.ctspTimeOfNeedleWashStartSample, b.ctspTimeOfNeedleWashStartSample, Span);
    lines.Field(392, a.sSmplNeedleDpthpct, b.sSmplNeedleDpthpct, Short);
    lines.Field(393, a.sWshNeedleDpthpct, b.sWshNeedleDpthpct, Short);
    lines.Field(kXyzWashAtEnd, a.bWashNeedleAtEndSequence, b.bWashNeedleAtEndSequence, Bool);
    lines.Field(510, a.bWashNeedleAtStartSample, b.bWashNeedleAtStartSample, Bool);
}

void DescribeRotary(const CTOCCnfgRotaryAS& a, const CTOCCnfgRotaryAS& b, Lines& lines) {
    lines.Field(395, a.sttrTrayType, b.sttrTrayType, [](SmplTrayTypeRotaryAS value) { return GetTrayTypeText(value); });
    lines.Field(511, a.vtVialType, b.vtVialType, Vial);
    lines.Field(396, a.dSmplInletVol, b.dSmplInletVol, Double);
    lines.Field(398, a.sSmplNeedleDpthpct, b.sSmplNeedleDpthpct, Short);
    lines.Field(399, a.sWshNeedleDpthpct, b.sWshNeedleDpthpct, Short);
    lines.Field(483, static_cast<int>(a.wSmplStirringSpeed), static_cast<int>(b.wSmplStirringSpeed), Int);
    lines.Field(512, a.bWashNeedleAtStartSample, b.bWashNeedleAtStartSample, Bool);
    lines.Field(kRotaryWashAtEnd, a.bWashNeedleAtEndSequence, b.bWashNeedleAtEndSequence, Bool);
}

// Pressure and flow keep their decimals, so that a change of a fraction
// shows.
void DescribeEpc(const CTOCCnfgEpcModules& a, const CTOCCnfgEpcModules& b, Lines& lines) {
    lines.Field(401, static_cast<double>(a.fSystemPressure), static_cast<double>(b.fSystemPressure), Double);
}

void DescribeEfc(const CTOCCnfgEfcModules& a, const CTOCCnfgEfcModules& b, Lines& lines) {
    lines.Field(402, static_cast<double>(a.fBaseCarrierFlowRate), static_cast<double>(b.fBaseCarrierFlowRate),
                Double);
}

// Runs the page's comparison when both records are of its class.
template <class Page>
void Compare(const CObject* held, const CObject* record, void (*describe)(const Page&, const Page&, Lines&),
             Lines& lines) {
    const auto* was = dynamic_cast<const Page*>(held);
    const auto* now = dynamic_cast<const Page*>(record);
    if (was != nullptr && now != nullptr) {
        describe(*was, *now, lines);
    }
}

} // namespace

CString CCoreInterface::GetUnnamedCnfgLogText(int level, CString /*reason*/, CObject* record,
                                              UnnamedConfigType type) {
    const UINT name = PageNameId(type);
    CString text;
    text.Format(TOCGenUtil::LoadStringW(kSettingsChanged).GetString(),
                (name != 0 ? TOCGenUtil::LoadStringW(name) : CString()).GetString());
    if (level >= 2) {
        text += GetUnnamedCnfgLogDesc(record, type);
    }
    return text;
}

CString CCoreInterface::GetUnnamedCnfgLogDesc(CObject* record, UnnamedConfigType type) {
    // Both syringe types carry the list of every pump.
    if (type == UCT_CnfgSyringePump) {
        type = UCT_CnfgSyringePumpHeader;
    }
    CString ignored;
    const CObject* held = CUnnamedActiveConfigHandler::GetInstance()->GetUnnamedConfigStruct(type, ignored);
    if (held == nullptr || record == nullptr) {
        return CString();
    }
    Lines lines;
    switch (type) {
    case UCT_CnfgMnlSyringe:
        Compare<CTOCCnfgMnlSyringe>(
            held, record,
            [](const CTOCCnfgMnlSyringe& a, const CTOCCnfgMnlSyringe& b, Lines& out) {
                out.Field(315, a.bPromptStartSmpl, b.bPromptStartSmpl, Bool);
            },
            lines);
        break;
    case UCT_CnfgSyringePumpHeader: Compare(held, record, &DescribeSyringePumps, lines); break;
    case UCT_CnfgCO2Detector: Compare(held, record, &DescribeCO2Detector, lines); break;
    case UCT_CnfgTNbModule: Compare(held, record, &DescribeTNb, lines); break;
    case UCT_CnfgPOCModule: Compare(held, record, &DescribePOC, lines); break;
    case UCT_CnfgCO2Trap: Compare(held, record, &DescribeCO2Trap, lines); break;
    case UCT_CnfgHeatedZones: Compare(held, record, &DescribeHeatedZones, lines); break;
    case UCT_CnfgAutoStartup: Compare(held, record, &DescribeAutoStartup, lines); break;
    case UCT_CnfgPreferences: Compare(held, record, &DescribePreferences, lines); break;
    case UCT_CnfgReminders: Compare(held, record, &DescribeReminders, lines); break;
    case UCT_CnfgLIMSSettings: Compare(held, record, &DescribeLIMS, lines); break;
    case UCT_CnfgSipper: Compare(held, record, &DescribeSipper, lines); break;
    case UCT_CnfgXyzAS: Compare(held, record, &DescribeXyz, lines); break;
    case UCT_CnfgRotaryAS: Compare(held, record, &DescribeRotary, lines); break;
    case UCT_CnfgEpcModules: Compare(held, record, &DescribeEpc, lines); break;
    case UCT_CnfgEfcModules: Compare(held, record, &DescribeEfc, lines); break;
    default: break;
    }
    return lines.Text();
}

CString CCoreInterface::GetSyringePumpSizeText(SyringeSize size) {
    CTOCCnfgPreferences preferences;
    CString ignored;
    if (GetUnnamedConfigStruct(&preferences, UCT_CnfgPreferences, ignored) != 0) {
        return CString();
    }
    CString text;
    if (preferences.volUnit == VOL_UNIT_UL) {
        text.Format(_T("%duL"), static_cast<int>(size));
    } else {
        text.Format(_T("%fmL"), static_cast<double>(size) * 0.001);
    }
    return text;
}
