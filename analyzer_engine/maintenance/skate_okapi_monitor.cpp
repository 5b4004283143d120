// The condition check of the solid-state NDIR monitor and the analysis mode
// texts of its log.
#include <array>

#include "analyzer_engine/bus/signal_data_handler.h"
#include "analyzer_engine/bus/system_error_handler.h"
#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/maintenance/skate_okapi_monitor.h"
#include "analyzer_engine/run_context/unnamed_active_config_handler.h"
#include "analyzer_engine/state_machine/run_flags.h"
#include "shared_types/records/detection_settings.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

constexpr UINT kNoConfigurationOperatorText = 4192;
constexpr UINT kNoDetectorOperatorText = 4193;

// One condition value: its reading, limits and texts.
struct Condition {
    // Points to the getter of one value, which lets CheckOne serve all four values with the same
    // code.
    int (CSignalDataHandler::*read)(float&, CString&);
    // Each value has a bit of its own, so raising or clearing one leaves the errors of the others
    // alone.
    DWORD bit;
    // Both texts are used as format strings by Report and must hold exactly one floating-point
    // placeholder.
    LPCTSTR alarmText;
    LPCTSTR warningText;
};

enum class Judgement { Inside, Warning, Alarm };

// Raises the value's bit as an alarm (run-log type -1, the run aborts) or a
// warning, or clears it.
void Report(const Condition& condition, Judgement judgement, float value, CString& error) {
    // A value back inside its limits withdraws its own earlier error, so no separate
    // acknowledgement is needed here.
    if (judgement == Judgement::Inside) {
        CSystemErrorHandler::ClearExtendedSystemError(condition.bit);
        return;
    }
    CString message;
    message.Format(judgement == Judgement::Alarm ? condition.alarmText : condition.warningText,
                   static_cast<double>(value));
    // Only an alarm fills the caller's error text. A warning leaves it untouched, and when several
    // values are in alarm the last one judged remains in it.
    if (judgement == Judgement::Alarm) {
        error = message;
        CSystemErrorHandler::RaiseExtendedSystemError(
            message, _T("[System Error]") + message + _T("\nThe current \"Run\" has been \"Aborted\"."),
            RUNLOG_ERROR, 0, condition.bit);
    } else {
        CSystemErrorHandler::RaiseExtendedSystemError(message, _T("[System Error]") + message + _T("\n"),
                                                      RUNLOG_WARNING, 0, condition.bit);
    }
}

// Limits are exclusive: a value equal to one is inside.
Judgement JudgeHigh(float value, float warningHigh, float alarmHigh) {
    // The alarm limit is tested first because a value above it is normally above the warning limit
    // too. With limits of, say, 40 and 50, 40.0 is inside, 40.1 and 50.0 are warnings and 50.1 is
    // an alarm.
    if (value > alarmHigh) {
        return Judgement::Alarm;
    }
    return value > warningHigh ? Judgement::Warning : Judgement::Inside;
}

// Reads and judges one value; a failed read leaves its bit as it was.
template <class Judge>
int CheckOne(CSignalDataHandler& detector, const Condition& condition, Judge judge, CString& error) {
    // The getter's message goes to a local string and is dropped, so a failed read cannot
    // overwrite an alarm text that an earlier value left in the caller's error.
    float value = 0.0F;
    CString readError;
    if ((detector.*condition.read)(value, readError) != 0) {
        return -1;
    }
    Report(condition, judge(value), value, error);
    return 0;
}

} // namespace

// Needs the configuration first, then the detector handler, then judges humidity, cell pressure,
// detector temperature and gas temperature in that order. A value in alarm does not show in the
// return value: it is reported through its error bit and the error text. A return of 0 also covers
// a check cut short by an abort, so it does not prove that all four values were judged.
int CSkateOkapiMonitor::CheckDetectorConditions(CString& error) {
    CString configError;
    const auto* config = dynamic_cast<const CTOCCnfgCO2Detector*>(
        CUnnamedActiveConfigHandler::GetInstance()->GetUnnamedConfigStruct(UCT_CnfgCO2Detector, configError));
    // The cast gives null both when no structure comes back and when it is of another type, so one
    // test covers the two cases.
    if (config == nullptr) {
        error = _T("Error to get Skate/Okapi Config.");
        CSystemErrorHandler::RaiseExtendedSystemError(error,
                                                      TOCGenUtil::LoadStringW(kNoConfigurationOperatorText),
                                                      RUNLOG_ERROR, 0, kNoConfigurationBit);
        return -1;
    }
    CSignalDataHandler* detector = CSignalDataHandler::GetInstance();
    if (detector == nullptr) {
        error = _T("Skate/Okapi Communication Fails.");
        CSystemErrorHandler::RaiseExtendedSystemError(error, TOCGenUtil::LoadStringW(kNoDetectorOperatorText),
                                                      RUNLOG_ERROR, 0, kNoDetectorBit);
        // Reaching this point proves that the configuration was found, so its error is withdrawn
        // even though the check fails for another reason.
        CSystemErrorHandler::ClearExtendedSystemError(kNoConfigurationBit);
        return -1;
    }
    // A copy, so that all four values are judged against the same set of limits even if the active
    // configuration changes while the readings are taken.
    const CTOCCnfgCO2Detector limits(*config);
    const Condition humidity{&CSignalDataHandler::GetRelativeHumidity, kRelativeHumidityBit,
                             _T("Skate/Okapi Detector Relative Humidity is in Abort Range [Value = %f]."),
                             _T("Skate/Okapi Detector Relative Humidity is in Warning Range [Value = %f].")};
    const Condition pressure{&CSignalDataHandler::GetCellPressure, kCellPressureBit,
                             _T("Skate/Okapi Detector Cell Pressure is in Abort Range [Value = %f]."),
                             _T("Skate/Okapi Detector Cell Pressure is in Warning Range [Value = %f].")};
    const Condition detectorTemp{&CSignalDataHandler::GetDetectorTemperature, kDetectorTemperatureBit,
                                 _T("Skate/Okapi Detector Temperature is in Abort Range [Value = %f]."),
                                 _T("Skate/Okapi Detector Temperature is in Warning Range [Value = %f].")};
    const Condition gasTemp{&CSignalDataHandler::GetGasTemperature, kGasTemperatureBit,
                            _T("Skate/Okapi Gas Temperature is in Abort Range [Value = %f]."),
                            _T("Skate/Okapi Gas Temperature is in Warning Range [Value = %f].")};

    // The result of this check and of the next two is not used: a failed read only leaves that
    // value's bit as it was, and the remaining values are still checked.
    CheckOne(
        *detector, humidity,
        [&](float v) {
            return JudgeHigh(v, limits.m_fRelativeHumidityWarningHigh, limits.m_fRelativeHumidityAlarmHigh);
        },
        error);
    // Tested between the values, so that once the system is aborting no further reading is taken
    // and no further error is raised. The bits of the values not reached keep their state, as do
    // the two bits cleared at the end.
    if (RunFlags::systemAbort.load()) {
        return 0;
    }
    CheckOne(
        *detector, pressure,
        [&](float v) {
            return JudgeHigh(v, limits.m_fCellPressureWarningHigh, limits.m_fCellPressureAlarmHigh);
        },
        error);
    if (RunFlags::systemAbort.load()) {
        return 0;
    }
    CheckOne(
        *detector, detectorTemp,
        [&](float v) {
            // The one value with a lower limit, and that limit has no warning stage: with a lower
            // limit of, say, 10, a reading of 9.9 is an alarm at once, while 10.0 goes on to the
            // upper limits.
            if (v < limits.m_fDetectorTempAlarmLow) {
                return Judgement::Alarm;
            }
            return JudgeHigh(v, limits.m_fDetectorTempWarningHigh, limits.m_fDetectorTempAlarmHigh);
        },
        error);
    if (RunFlags::systemAbort.load()) {
        return 0;
    }
    // The only read whose failure reaches the caller.
    const int result = CheckOne(
        *detector, gasTemp,
        [&](float v) { return JudgeHigh(v, limits.m_fGasTempWarningHigh, limits.m_fGasTempAlarmHigh); },
        error);
    // Both causes are disproved once this line is reached, whatever the last read returned, so the
    // two bits are cleared together.
    CSystemErrorHandler::ClearExtendedSystemError(kNoDetectorBit | kNoConfigurationBit);
    return result;
}

// The code is the index into the table, so entries must not be moved or removed, and new ones
// belong at the end. Code 13 gives "TNb". Several codes share a text, such as 3, 26 and 32 with
// "NPOC", so a text cannot be turned back into its code.
CString CSkateOkapiMonitor::GetAnalysisModeText(int analysisModeCode) {
    static constexpr std::array<LPCTSTR, 34> kTexts = {_T("TIC/TOC"),
                                                       _T("TIC"),
                                                       _T("POC"),
                                                       _T("NPOC"),
                                                       _T("TC"),
                                                       _T("TOC"),
                                                       _T("TC TRUE"),
                                                       _T("TIC/POC"),
                                                       _T("TIC & NPOC"),
                                                       _T("TIC/POC/NPOC"),
                                                       _T("TC (TIC + NPOC)"),
                                                       _T("TOC/POC/NPOC"),
                                                       _T("TOC (TC - TIC)"),
                                                       _T("TNb"),
                                                       _T("NPOC/TNb"),
                                                       _T("TC/TNb"),
                                                       _T("TIC/NPOC/TNb"),
                                                       _T("TIC/POC/NPOC/TNb"),
                                                       _T("TOC/POC/NPOC/TNb"),
                                                       _T("TOC (TC - TIC)"),
                                                       _T("TIC (TC - TOC)"),
                                                       _T("TIC/TC/NPOC"),
                                                       _T(""),
                                                       _T("TC"),
                                                       _T("TIC"),
                                                       _T("TIC & NPOC"),
                                                       _T("NPOC"),
                                                       _T("Solids TC"),
                                                       _T("Solids NPOC"),
                                                       _T("Solids TC w/CRDS"),
                                                       _T("Solids NPOC w/CRDS"),
                                                       _T("TIC Only w/CRDS"),
                                                       _T("NPOC"),
                                                       _T("TC Only w/CRDS")};
    // Tested on the signed value before the cast, since a negative code would become a huge index.
    // Codes run from 0 to 33; others give an empty text, which the log header prints as a blank
    // mode.
    if (analysisModeCode < 0 || analysisModeCode >= static_cast<int>(kTexts.size())) {
        return CString();
    }
    return CString(kTexts[static_cast<std::size_t>(analysisModeCode)]);
}
