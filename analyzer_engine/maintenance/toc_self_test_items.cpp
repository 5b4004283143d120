// The fifteen items of the self test and the conditions under which each
// is performed.
#include <array>
#include <cmath>
#include <functional>

#include "analyzer_engine/bus/at_line_valve_handler.h"
#include "analyzer_engine/bus/ext_io_module.h"
#include "analyzer_engine/bus/hardware.h"
#include "analyzer_engine/bus/system_error_handler.h"
#include "analyzer_engine/maintenance/maintenance_wait.h"
#include "analyzer_engine/maintenance/toc_self_test_handler.h"
#include "analyzer_engine/run_context/active_config_handler.h"
#include "analyzer_engine/run_context/core_util.h"
#include "local_records/credentials/builtin_ids.h"
#include "local_records/settings/device_ini_configs.h"
#include "platform/os/clock.h"
#include "shared_types/records/named_config.h"
#include "shared_types/util/toc_gen_util.h"
#include "uplink/dts_sender.h"
#include "uplink/dts_write_buffer.h"

namespace {

constexpr UINT kPassedText = 413;
constexpr UINT kNotCommunicatingText = 414;
constexpr UINT kNotEnabledText = 415;
constexpr UINT kBoardFailureText = 416;
constexpr UINT kPressureSetText = 418;
constexpr UINT kPressureReadText = 419;
constexpr UINT kFlowSetPointText = 420;
constexpr UINT kFlowSetText = 421;
constexpr UINT kFlowReadText = 422;
constexpr UINT kEPCRangeText = 557;
constexpr UINT kAbortedText = 2043;
constexpr UINT kNotRunText = 2660;
constexpr UINT kEFCNotEnabledText = 2467;
constexpr UINT kNoConfigText = 2899;
constexpr UINT kNoExtIOText = 2160;
constexpr UINT kExtIONotInstalledText = 2767;
constexpr UINT kRSXNotEnabledText = 2391;
constexpr DWORD kRSXBit = 0x2;

CString Text(UINT id) {
    return TOCGenUtil::LoadStringW(id);
}

// 416 formatted with the named text.
CString BoardFailure(UINT id) {
    CString text;
    text.Format(Text(kBoardFailureText), Text(id));
    return text;
}

bool ActiveConfig(TOCConfigStruct& config) {
    return CActiveConfigHandler::GetInstance()->GetActiveConfig(config);
}

// Ten readings, `pauseMs` apart; their mean (sum x 0.1), or false.
template <class Read> bool MeanOfTen(Read read, DWORD pauseMs, float& mean) {
    float sum = 0.0F;
    for (int i = 0; i < 10; ++i) {
        float value = 0.0F;
        // The first failed reading ends the series and leaves the mean untouched, so callers may
        // use it only after true.
        if (read(value) != 0) {
            return false;
        }
        sum += value;
        // The pause also follows the tenth reading, so 500 ms makes one mean take at least five
        // seconds.
        if (pauseMs != 0) {
            platform::Clock::Sleep(pauseMs);
        }
    }
    mean = sum * 0.1F;
    return true;
}

// One heater procedure's parameters.
struct HeaterCheck {
    // The board's heater number as SetHeaterSetpoint takes it. The checks use 0 and 1 for the
    // chambers, 2 for the POC reactor and 4 for the TC furnace; HeaterReading must map the same
    // numbers.
    int heater;
    // The set point written back after the check. It comes from the active configuration, not from
    // the temperature found at the start.
    WORD kept;
    // The highest mean at which the check may start. A mean equal to it is accepted, so the target
    // can reach this limit plus the step.
    int upperLimit;
    int step;
    DWORD waitMs;
    // The largest difference, up or down, between the rise measured and the step asked for.
    int allowed;
    CString limitText;
    UINT deviationText;
};

WORD HeaterReading(const CTOCHeaterTemp& temps, int heater) {
    switch (heater) {
    case 0:
        return temps.wChamber1Temp;
    case 1:
        return temps.wChamber2Temp;
    case 2:
        return temps.wPOCFurnaceTemp;
    // Number 4, the TC furnace, is read here, as is any number without a case of its own.
    default:
        return temps.wTCFurnaceTemp;
    }
}

// Ten readings back to back; the truncated mean, or the board's code.
int HeaterMean(int heater, int& mean, CString& text) {
    int sum = 0;
    for (int i = 0; i < 10; ++i) {
        CTOCHeaterTemp temps;
        if (const int result = CHardware::GetInstance()->GetTemperatures(temps, text); result != 0) {
            // Positive codes become -2, so a caller sees 0 for success and a negative value for
            // each failure.
            return result < 0 ? result : -2;
        }
        sum += HeaterReading(temps, heater);
    }
    // Integer division drops the fraction: a sum of 2347 gives 234.
    mean = sum / 10;
    return 0;
}

// Measures the present temperature, asks for a set point one step above it, waits, and measures
// again. The result depends on the rise and not on an absolute temperature, so the check works
// from whatever temperature the heater has, up to the limit.
int RunHeaterCheck(const HeaterCheck& check, CString& text) {
    CHardware* board = CHardware::GetInstance();
    int before = 0;
    if (const int result = HeaterMean(check.heater, before, text); result != 0) {
        return result < 0 ? result : -2;
    }
    // Tested before a set point is written, so a heater that is already too hot is not driven
    // higher and there is nothing to put back.
    if (before > check.upperLimit) {
        text = check.limitText;
        return -2;
    }
    const auto target = static_cast<WORD>(before + check.step);
    // The board's code and text go straight to the caller, and the write-back at the end is not
    // reached.
    if (const int result = board->SetHeaterSetpoint(check.heater, target, 0, text); result != 0) {
        return result;
    }
    maintenance::Wait(check.waitMs);
    int code = 0;
    int after = 0;
    // A failed second measurement only sets the code instead of returning, because the kept set
    // point must still be written back below.
    if (const int result = HeaterMean(check.heater, after, text); result != 0) {
        code = result;
    } else {
        // For a chamber with step 10 and tolerance 2, a start at 248 sets 258. An end at 256
        // deviates by -2 and passes; 255 deviates by -3 and fails.
        const int deviation = after - before - check.step;
        if (std::abs(deviation) <= check.allowed) {
            text = Text(kPassedText);
        } else {
            text = Text(check.deviationText);
            code = -2;
        }
    }
    CString scratch;
    // Runs after a pass and after a failed measurement alike. Its own failure changes the outcome
    // only when the check had passed, so an earlier failure keeps its code and text.
    if (board->SetHeaterSetpoint(check.heater, check.kept, 0, scratch) != 0 && code == 0) {
        text = Text(kNotCommunicatingText);
        code = -2;
    }
    return code;
}

// A check that needs the active configuration; without one 2899 and -2.
int WithActiveConfig(CString& text, const std::function<int(const TOCConfigStruct&)>& check) {
    TOCConfigStruct config;
    if (!ActiveConfig(config)) {
        text = Text(kNoConfigText);
        return CTOCSelfTestHandler::kFailed;
    }
    return check(config);
}

// One of the gas controller checks: at each of two set points the mean of
// ten readings must lie within the tolerance; the kept set point is
// written back at the end and after a failure past the first set point.
struct GasCheck {
    // Tried in this order; RunGasCheck treats a refused first set point differently from a refused
    // second one.
    std::array<float, 2> setPoints;
    float tolerance;
    // The wait between writing a set point and taking the first reading.
    DWORD settleMs;
    DWORD pauseMs;  // between readings
    UINT setText;   // 416 with it: a set point not taken
    UINT readText;  // 416 with it: a failed reading
    UINT rangeText; // a mean out of range
    std::function<int(float, CString&)> set;
    std::function<int(float&)> read;
};

int RunGasCheck(const GasCheck& check, float kept, CString& text) {
    CString scratch;
    // Errors from this write-back go to the scratch string, so the text of the failure that led to
    // it survives.
    const auto restore = [&] { check.set(kept, scratch); };
    for (std::size_t stage = 0; stage < check.setPoints.size(); ++stage) {
        const float setPoint = check.setPoints[stage];
        if (check.set(setPoint, scratch) != 0) {
            text = BoardFailure(check.setText);
            // A refusal at the first set point means this check has changed nothing yet; at the
            // second, the first one is still in force and has to be replaced by the kept value.
            if (stage != 0) {
                restore();
            }
            return CTOCSelfTestHandler::kFailed;
        }
        maintenance::Wait(check.settleMs);
        float mean = 0.0F;
        if (!MeanOfTen(check.read, check.pauseMs, mean)) {
            text = BoardFailure(check.readText);
            restore();
            return CTOCSelfTestHandler::kFailed;
        }
        // The limits themselves pass. At 20.0 with a tolerance of 0.5, means from 19.5 to 20.5 are
        // accepted and 20.6 is not.
        if (mean < setPoint - check.tolerance || mean > setPoint + check.tolerance) {
            text = Text(check.rangeText);
            restore();
            return CTOCSelfTestHandler::kFailed;
        }
        text = Text(kPassedText);
    }
    // Unlike the write-backs after a failure, this one is checked: a controller that passed both
    // stages but does not take its kept set point back fails the item.
    if (check.set(kept, scratch) != 0) {
        text = BoardFailure(check.setText);
        return CTOCSelfTestHandler::kFailed;
    }
    return 0;
}

// A communication check's outcome: "Passed", or "Not communicating" and -2.
int CommunicationOutcome(bool answered, CString& text) {
    // Replaces whatever text the communication check wrote, so the record shows one of these two
    // texts.
    text = Text(answered ? kPassedText : kNotCommunicatingText);
    return answered ? 0 : CTOCSelfTestHandler::kFailed;
}

// An autosampler's answer: "Passed", or not enabled with the check's text.
int SamplerOutcome(int checkResult, CString& text) {
    // A sampler that does not answer is recorded as not enabled, which the overall result does not
    // count as a failure. The text is left as the check set it.
    if (checkResult != 0) {
        return CTOCSelfTestHandler::kNotEnabled;
    }
    text = Text(kPassedText);
    return 0;
}

} // namespace

// Returns true when the abort code settles the item, with text and code filled in. On false both
// are untouched and the caller runs its check.
bool CTOCSelfTestHandler::AbortedOrNotRun(int abortCode, CString& text, int& code) {
    if (abortCode == kAborted) {
        text = Text(kAbortedText);
        code = kAborted;
        return true;
    }
    if (abortCode == kNotRun) {
        text = Text(kNotRunText);
        code = kNotRun;
        return true;
    }
    return false;
}

// Chooses the routine for one item from the configuration and oxidation mode, then records its
// code and text. The abort code goes only to the routines, so an item found not enabled is
// recorded as such even after an abort request.
int CTOCSelfTestHandler::PerformSelfTestItem(unsigned item, CString& text, int abortCode) {
    if (item >= kItemCount) {
        return 0;
    }
    // The worker passes the same string for each item; without this, a routine that sets no text
    // would show the previous item's.
    text.Empty();
    TOCConfigStruct config;
    // Without an active configuration, the items that depend on an enable flag or on the chosen
    // sampler count as not enabled.
    const bool haveConfig = ActiveConfig(config);
    const TOCOxidationMode mode = CTOCDeviceIniConfigs::GetInstance()->GetOxidationMode();
    // The recorded code is kNotEnabled in each case, while the returned code is the caller's
    // choice. The worker publishes the returned one as the last status.
    const auto notEnabled = [&](UINT id, int result) {
        text = Text(id);
        Record(item, kNotEnabled, text);
        return result;
    };
    // The routine runs while the argument is evaluated, so the text captured by reference is
    // already filled in when it is recorded.
    const auto perform = [&](int code) {
        Record(item, code, text);
        return code;
    };
    switch (item) {
    case 0:
        return perform(TestMainPICBoard(text, abortCode));
    case 1:
        return perform(TestSyringePump(text, abortCode));
    case 2:
        return perform(TestEPCModule(text, abortCode));
    case 3:
        return perform(TestCO2Detector(text, abortCode));
    case 4:
        return haveConfig && config.m_bEnableChamber1 ? perform(TestChamberHeater(text, abortCode, 1))
                                                      : notEnabled(kNotEnabledText, kNotEnabled);
    case 5:
        // One item serves two kinds of instrument: the second chamber's heater in wet chemistry
        // and the TC furnace in combustion.
        if (mode == OXIDATION_MODE_WET_CHEMISTRY) {
            return haveConfig && config.m_bEnableChamber2 ? perform(TestChamberHeater(text, abortCode, 2))
                                                          : notEnabled(kNotEnabledText, kNotEnabled);
        }
        return mode == OXIDATION_MODE_COMBUSTION ? perform(TestTCHeater(text, abortCode)) : 0;
    case 6: {
        BOOL attached = FALSE;
        CString details;
        if (CHardware::GetInstance()->IsEFCAttached(attached, details) < 0) {
            return 0;
        }
        return attached != FALSE ? perform(TestEFC(text, abortCode))
                                 : notEnabled(kEFCNotEnabledText, kNotEnabled);
    }
    case 7:
        return haveConfig && config.bUseTNbModule ? perform(TestTNbDetector(text, abortCode))
                                                  : notEnabled(kNotEnabledText, kNotEnabled);
    case 8:
        // Items 8 and 9 look at the same setting, so at most one of the two samplers is tested in
        // a run.
        return haveConfig && config.siActvIntroDevice == SI_ROTARY_AS
                   ? perform(TestRotarySampler(text, abortCode))
                   : notEnabled(kNotEnabledText, kNotEnabled);
    case 9:
        return haveConfig && config.siActvIntroDevice == SI_XYZ_AS ? perform(TestXYZSampler(text, abortCode))
                                                                   : notEnabled(kNotEnabledText, kNotEnabled);
    case 10:
        return perform(TestPOCReactor(text, abortCode));
    case 11:
        return perform(TestExternalIO(text, abortCode));
    case 12:
        // Reads back what item 11 recorded, so the external I/O must be tested first. If item 11
        // was aborted instead, its code is -6, not -8, and the routine is called and gives its own
        // abort result.
        return ItemCode(11) == kNotEnabled ? notEnabled(kNotEnabledText, 0)
                                           : perform(TestAtLineModule(text, abortCode));
    case 13:
        // This item has no routine: it is recorded as not enabled in each run, and the 0 returned
        // is what the worker publishes as its status.
        return notEnabled(kNotEnabledText, 0);
    default:
        // Item 14, the last one; higher numbers have been turned away at the top.
        return perform(TestDataTransfer(text, abortCode));
    }
}

int CTOCSelfTestHandler::TestMainPICBoard(CString& text, int abortCode) {
    return UnlessAborted(abortCode, text,
                         [&] { return CommunicationOutcome(CCoreUtil::CheckPICBoard(text) == 0, text); });
}

int CTOCSelfTestHandler::TestSyringePump(CString& text, int abortCode) {
    return UnlessAborted(abortCode, text,
                         [&] { return CommunicationOutcome(CCoreUtil::CheckSyringePump(text) == 0, text); });
}

int CTOCSelfTestHandler::TestCO2Detector(CString& text, int abortCode) {
    return UnlessAborted(abortCode, text, [&] {
        // The same check serves both detectors: 0 selects the CO2 detector here, and 1 the TNb
        // detector in TestTNbDetector.
        return CommunicationOutcome(CCoreUtil::CheckSignalData(0, text) == 0, text);
    });
}

int CTOCSelfTestHandler::TestTNbDetector(CString& text, int abortCode) {
    // A detector that does not answer is "Not communicating", as item 3 says.
    return UnlessAborted(abortCode, text, [&] {
        return CommunicationOutcome(CCoreUtil::CheckSignalData(1, text) == 0, text);
    });
}

int CTOCSelfTestHandler::TestRotarySampler(CString& text, int abortCode) {
    return UnlessAborted(abortCode, text, [&] {
        return SamplerOutcome(CCoreUtil::CheckASResponse(SI_ROTARY_AS, text), text);
    });
}

int CTOCSelfTestHandler::TestXYZSampler(CString& text, int abortCode) {
    return UnlessAborted(abortCode, text,
                         [&] { return SamplerOutcome(CCoreUtil::CheckASResponse(SI_XYZ_AS, text), text); });
}

int CTOCSelfTestHandler::TestEPCModule(CString& text, int abortCode) {
    return UnlessAborted(abortCode, text, [&] {
        CHardware* board = CHardware::GetInstance();
        TOCConfigStruct config;
        // A missing configuration does not stop this check; the pressure set point is then left at
        // 0 at the end.
        const float kept = ActiveConfig(config) ? config.m_fStandBySystemPressure : 0.0F;
        // Two stages, each with 10 s of settling and ten readings 500 ms apart, take at least 30 s
        // in all. An abort request made meanwhile takes effect at the next item.
        const GasCheck check{{20.0F, 25.0F},
                             0.5F,
                             10000,
                             500,
                             kPressureSetText,
                             kPressureReadText,
                             kEPCRangeText,
                             [board](float psi, CString& error) { return board->SetEPCSetpoint(psi, error); },
                             [board](float& psi) { return board->GetEPCPressureCurrentValue(psi); }};
        return RunGasCheck(check, kept, text);
    });
}

int CTOCSelfTestHandler::TestEFC(CString& text, int abortCode) {
    return UnlessAborted(abortCode, text, [&] {
        TOCConfigStruct config;
        // Without a configuration there is no standby flow to return to, so the item fails before
        // the controller is touched.
        if (!ActiveConfig(config)) {
            text = BoardFailure(kFlowSetPointText);
            return kFailed;
        }
        CHardware* board = CHardware::GetInstance();
        // The readings follow each other without a pause, so the two 15 s settling times make up
        // nearly the whole duration.
        const GasCheck check{
            {100.0F, 300.0F},
            5.0F,
            15000,
            0,
            kFlowSetText,
            kFlowReadText,
            kNotCommunicatingText,
            [board](float flow, CString& error) { return board->SetEFCSetpoint(flow, error); },
            [board](float& flow) { return board->GetEFCFlowRateCurrentValue(flow); }};
        return RunGasCheck(check, config.m_fStandbyFlowrate, text);
    });
}

int CTOCSelfTestHandler::TestChamberHeater(CString& text, int abortCode, int chamber) {
    return UnlessAborted(abortCode, text, [&] {
        return WithActiveConfig(text, [&](const TOCConfigStruct& config) {
            CString limit;
            // The limit text names the chamber, so it is formatted here, where the number is
            // known, and handed over complete.
            limit.Format(Text(2256), chamber);
            // The second chamber shares its standby field with the TC furnace, which TestTCHeater
            // writes back from the same value.
            const WORD kept = chamber == 1 ? config.wTICStandbyTemp : config.wTOCTCStandbyTemp;
            // Chambers count from 1 and the board's heaters from 0, so chamber 2 is heater 1. A
            // start at 300 is still allowed and sets 310.
            return RunHeaterCheck(HeaterCheck{chamber - 1, kept, 300, 10, 20000, 2, limit, 3042}, text);
        });
    });
}

int CTOCSelfTestHandler::TestTCHeater(CString& text, int abortCode) {
    return UnlessAborted(abortCode, text, [&] {
        return WithActiveConfig(text, [&](const TOCConfigStruct& config) {
            // Step 50 with tolerance 10: from 680 the set point becomes 730, and a mean of 720 to
            // 740 after the minute's wait passes.
            return RunHeaterCheck(
                HeaterCheck{4, config.wTOCTCStandbyTemp, 1000, 50, 60000, 10, Text(2344), 2330}, text);
        });
    });
}

int CTOCSelfTestHandler::TestPOCReactor(CString& text, int abortCode) {
    return UnlessAborted(abortCode, text, [&] {
        return WithActiveConfig(text, [&](const TOCConfigStruct& config) {
            // Decided inside the routine and not in PerformSelfTestItem, so after an abort request
            // the item shows the abort result even when the module is not in use.
            if (!config.bUsePOCModule) {
                text = _T("Not Found");
                return kNotEnabled;
            }
            // Step 100 with tolerance 30: from 850 the set point becomes 950, and a mean of 920 to
            // 980 passes.
            return RunHeaterCheck(
                HeaterCheck{2, config.wPOCReactorTemp, 1000, 100, 60000, 30, Text(2581), 2328}, text);
        });
    });
}

int CTOCSelfTestHandler::TestExternalIO(CString& text, int abortCode) {
    return UnlessAborted(abortCode, text, [&] {
        CExtIOModule* module = CExtIOModule::GetInstance();
        if (module == nullptr) {
            text = Text(kNoExtIOText);
            return kFailed;
        }
        WORD mask = 0;
        CString details;
        // The relay mask itself is not used; the call only shows whether the module answers. The
        // kNotEnabled returned on an error also makes item 12 skip its test.
        if (module->GetOutputRelayStatus(mask, details) != 0) {
            text = Text(kExtIONotInstalledText);
            return kNotEnabled;
        }
        return 0;
    });
}

int CTOCSelfTestHandler::TestAtLineModule(CString& text, int abortCode) {
    return UnlessAborted(abortCode, text, [&] {
        CAtLineValveHandler* atLine = CAtLineValveHandler::GetInstance();
        // The null test must come first, since the connection is asked of the handler itself.
        if (atLine == nullptr || !atLine->IsAtLineSamplerConnected()) {
            text = _T("Not Found");
            return kNotEnabled;
        }
        return SamplerOutcome(CCoreUtil::CheckASResponse(SI_ATLINE_AS, text), text);
    });
}

int CTOCSelfTestHandler::TestDataTransfer(CString& text, int abortCode) {
    return UnlessAborted(abortCode, text, [&] {
        CTOCDTSWriteBuffer* buffer = CTOCDTSWriteBuffer::GetInstance();
        if (buffer == nullptr || buffer->IsEnabled() == 0) {
            text = Text(kRSXNotEnabledText);
            return kNotEnabled;
        }
        const int result = CTOCDTSSender::ConnectToPC(builtin_ids::SenderUserId(), text);
        // Besides 0 and above, -3 also counts as passed. Any other negative result, such as -1,
        // fails with the text as ConnectToPC left it.
        if (result >= 0 || result == -3) {
            text = Text(kPassedText);
            return 0;
        }
        // Reached only when the connection failed; a disabled buffer returned earlier and reports
        // no system error.
        CSystemErrorHandler::SetSystemErrorSilently(kRSXBit);
        return kFailed;
    });
}
