// The pre-run check: one pass over the active sequence and configuration,
// the loaded sequence's pre-load checks and the instrument's readiness. Most
// checks add their text and go on, so the operator sees every problem; the
// solids module's and the dispense speed's stops end the pass.
#include <cstdlib>
#include <ctime>
#include <string_view>

#include "analyzer_engine/bus/hardware.h"
#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/peripherals/solids_module.h"
#include "analyzer_engine/run_context/active_config_handler.h"
#include "analyzer_engine/run_context/active_seq_handler.h"
#include "analyzer_engine/run_context/active_seq_support.h"
#include "analyzer_engine/run_context/core_util.h"
#include "local_records/settings/active_service.h"
#include "platform/os/clock.h"
#include "shared_types/records/sample_intro_settings.h"
#include "shared_types/settings/toc_q750_ini_config.h"

namespace {

constexpr UINT kNoActiveConfigText = 51;
constexpr UINT kNoActiveSequenceText = 52;
constexpr UINT kEFCUnread = 9232;
constexpr UINT kEPCUnread = 9233;
constexpr UINT kSolidsSilentText = 4152;
constexpr UINT kSolidsPoweredOffOnText = 4122;
constexpr UINT kSolidsFurnaceOffText = 4124;
constexpr UINT kWaterTrapReminder = 4260;
const TCHAR* const kResetDateText = _T("[E.02.0526]Please re-set the date first");

constexpr WORD kSolidsErrorBit = 0x1;
constexpr WORD kSolidsPowerCycledBit = 0x40;
constexpr int kFurnaceTolerance = 20; // degrees

// The year this program was built: a clock set before it has never been set.
constexpr int BuildYear() {
    // A string_view leaves out the literal's closing zero, so the last four characters are exactly
    // the year.
    constexpr std::string_view date = __DATE__; // "Mmm dd yyyy"
    int year = 0;
    for (const char digit : date.substr(date.size() - 4)) {
        // Each digit shifts the ones before it up by one place: 1, 2, 3, 4 gives 1, 12, 123, 1234.
        year = year * 10 + (digit - '0');
    }
    return year;
}
constexpr int kBuildYear = BuildYear();
constexpr int kUnsetClockYear = 2000;

// The year is taken in UTC, so the instrument's time zone cannot move it; tm_year counts from
// 1900, so 100 means 2000.
int CurrentUtcYear() {
    const std::time_t now = static_cast<std::time_t>(platform::Clock::UnixTime());
    std::tm utc{};
    gmtime_r(&now, &utc);
    return utc.tm_year + 1900;
}

// One pass's state: the failed-check bits, the collected text and the result.
struct Pass {
    // Both references are bound to the caller's own outputs, so text that a check appends directly
    // to the caller's error joins the same collection.
    unsigned long& failed;
    CString& error;
    int result = 0;

    // A failed check: its text on a line of its own, its bits, and -1.
    void Fail(const CString& text, unsigned long bits = 0) {
        // Bits may be 0: the pass then fails with a text but without a named check in the mask.
        error += text;
        error += _T('\n');
        failed |= bits;
        result = -1;
    }
    // Runs a readiness check with an empty scratch text; a non-zero result fails it.
    template <class Check> void Run(unsigned long bits, Check&& check) {
        // A fresh text for each check keeps one check's wording out of the next. Positive results
        // fail too, so a check with a harmless positive result has to be wrapped before it comes
        // here.
        CString scratch;
        if (check(scratch) != 0) {
            Fail(scratch, bits);
        }
    }
};

// Decides whether CheckPreRunSanity validates the configuration at all: one non-zero output line
// or relay is enough.
bool UsesAnyOutput(const TOCConfigStruct& config) {
    return config.bAnalogOutputLine1 != 0 || config.bAnalogOutputLine2 != 0 || config.bAnalogOutputLine3 != 0 ||
           config.bAnalogOutputLine4 != 0 || config.bExpansionOutputExternalRelay3 != 0 ||
           config.bExpansionOutputExternalRelay4 != 0 || config.bExpansionOutputExternalRelay5 != 0 ||
           config.bExpansionOutputExternalRelay6 != 0;
}

// Checks the EPC first and then, only if one is attached, the EFC. Both report through the same
// lambda and set no bit in the mask, so only the text tells them apart.
void CheckGasControl(Pass& pass) {
    CHardware* board = CHardware::GetInstance();
    BOOL ready = FALSE;
    CString text;
    const auto fail = [&pass, &text](UINT unread) {
        // A failed read names what could not be read.
        pass.Fail(text.IsEmpty() ? TOCGenUtil::LoadStringW(unread) : text);
    };
    if (board->CheckEPCStatus(ready, text) < 0 || ready == FALSE) {
        fail(kEPCUnread);
    }
    BOOL attached = FALSE;
    // The lambda reads this text by reference; left filled, it would report the EPC's message for
    // an EFC failure.
    text.Empty();
    if (board->IsEFCAttached(attached, text) < 0) {
        fail(kEFCUnread);
        // Without knowing whether an EFC is attached, its status cannot be judged, so the check
        // stops after this one failure.
        return;
    }
    if (attached != FALSE) {
        text.Empty();
        if (board->CheckEFCStatus(ready, text) < 0 || ready == FALSE) {
            fail(kEFCUnread);
        }
    }
}

// Looks for the first row whose vial number does not fit the sample introduction device and stops
// there, so a sequence with many wrong vials gives one message. With a rotary sampler, a row with
// vial 90 ends the loop.
void CheckVials(Pass& pass, const CTOCActiveSequence& sequence, SampleIntro intro) {
    for (POSITION position = sequence.lstRows.GetHeadPosition(); position != nullptr;) {
        // GetNext moves the position on before the row is judged, so the continue below cannot
        // loop on the same row.
        const CTOCActiveSequenceRow* row = sequence.lstRows.GetNext(position);
        if (row == nullptr || row->smplType == SMPL_TYPE_REAGENT_BLANK || row->smplType == SMPL_TYPE_CLEAN_UP ||
            (row->smplType == SMPL_TYPE_STANDARD && row->nStdNo == 0)) {
            continue;
        }
        CString scratch;
        if (CCoreUtil::CheckForVialPositionVsSampleIntro(intro, row->nVialNum, scratch) != 0) {
            // The text is added only if an earlier check has not already put the same words in the
            // collection; the pass fails either way.
            if (pass.error.Find(scratch.GetString()) < 0) {
                pass.Fail(scratch);
            }
            pass.result = -1;
            return;
        }
    }
}

// The solids module's stops: -50 to -53 (0 when it may run). The texts
// collected before stay in front of the stop's own.
int CheckSolidsModule(Pass& pass) {
    CSolidsModule* module = CSolidsModule::GetInstance();
    WORD status = 0;
    CString ignored;
    if (module == nullptr || module->GetStatusMask(status, ignored) != 0) {
        pass.error += TOCGenUtil::LoadStringW(kSolidsSilentText);
        return CCoreUtil::kSolidsNotAnswering;
    }
    // The error bit is looked at before the power-cycle bit, so a module showing both is reported
    // with its error texts.
    if ((status & kSolidsErrorBit) != 0) {
        WORD errors = 0;
        module->GetErrorMask(errors, ignored);
        pass.error += CSolidsModule::GetErrorMaskText(errors);
        return CCoreUtil::kSolidsModuleError;
    }
    if ((status & kSolidsPowerCycledBit) != 0) {
        pass.error += TOCGenUtil::LoadStringW(kSolidsPoweredOffOnText);
        return CCoreUtil::kSolidsPoweredOffOn;
    }
    const auto* settings = active_seq::SnapshotBlock<CTOCCnfgSolids>(UCT_CnfgSolids);
    // Without a settings block the set point counts as 0, and a furnace above 20 degrees is then
    // reported as off.
    const int setPoint = settings != nullptr ? settings->nStandbyTemp : 0;
    int furnace = 0;
    // A difference equal to the tolerance still passes: with a set point of 900, a furnace at 880
    // is accepted and one at 879 is not.
    if (module->GetTCFurnaceTemp(furnace, ignored) != 0 || std::abs(setPoint - furnace) > kFurnaceTolerance) {
        pass.error += TOCGenUtil::LoadStringW(kSolidsFurnaceOffText) + _T("\n");
        pass.failed |= CCoreUtil::kSolidsFurnaceFailed;
        return CCoreUtil::kSolidsFurnaceOff;
    }
    if (CTOCQ750IniConfig::GetInstance()->RemindForWaterTrap != 0) {
        // A reminder for the operator, not a reason to refuse the run.
        CCoreInterface::AddLog(TOCGenUtil::LoadStringW(kWaterTrapReminder), RUNLOG_WARNING, 0);
    }
    return 0;
}

} // namespace

// Clears the mask and the text, then collects failures in one Pass. The result is 0 when nothing
// failed, -1 for collected failures, or a code of its own for a missing sequence, a solids stop, a
// dispense speed that is too high or an unset date. preLoad is written only when the pre-load
// check fails.
int CCoreUtil::CheckPreRunSanity(unsigned long& failed, unsigned long& preLoad, CString& error) {
    failed = 0;
    error.Empty();
    Pass pass{failed, error};

    CActiveService* active = CActiveService::GetInstance();
    CTOCActiveSequence sequence;
    CString scratch;
    const int read = active != nullptr ? active->GetActiveSequence(&sequence, scratch) : -1;
    // Everything below works on the sequence, so the pass ends here and hands back the read's own
    // code.
    if (read != 0) {
        pass.Fail(TOCGenUtil::LoadStringW(kNoActiveSequenceText), kNoActiveSequence);
        return read;
    }
    TOCConfigStruct config;
    if (active->GetActiveConfiguration(&config, scratch) != 0) {
        // The later checks run with the defaults of a configuration.
        config = TOCConfigStruct();
        pass.Fail(TOCGenUtil::LoadStringW(kNoActiveConfigText), kNoActiveConfig);
    } else if (UsesAnyOutput(config)) {
        // Validation sets no bit; its failure shows only in the text and the result.
        pass.Run(0, [&config](CString& text) {
            return CActiveConfigHandler::GetInstance()->ValidateConfigParams(config, text, true);
        });
    }

    CActiveSeqHandler* handler = CActiveSeqHandler::GetInstance();
    CTOCSequence converted;
    // The pre-load check works on the edit form of the sequence, so it runs only when the
    // conversion succeeded and the sequence has a name.
    if (handler->ConvertActvSequenceRowListToEdtSequence(&sequence.lstRows, &converted) == 0 &&
        !sequence.strSeqNm.IsEmpty()) {
        scratch.Empty();
        if (const int checked = handler->CheckPreLoadSanity(&converted, 0, 1, scratch); checked < 0) {
            // The negative code is stored unsigned, so -1 arrives as the largest value; cast it
            // back to a signed type before comparing.
            preLoad = static_cast<unsigned long>(checked);
            pass.Fail(scratch);
        }
    }
    CUnnamedActiveConfigHandler::GetInstance()->LoadAllConfigs(scratch);

    CheckGasControl(pass);
    pass.Run(kDiskSpaceFailed, CheckFreeDiskSpace);
    pass.Run(kPICBoardFailed, CheckPICBoard);
    pass.Run(kSyringePumpFailed, CheckSyringePump);
    pass.Run(kAutosamplerFailed,
             [&config](CString& text) { return CheckASResponse(config.siActvIntroDevice, text); });
    bool nitrogen = false;
    if (config.bUseTNbModule != 0) {
        bool contains = false;
        scratch.Empty();
        // Nitrogen is judged only when the module is in use and the sequence has TNb rows, so its
        // signal cannot hold up a run that does not measure it.
        nitrogen = handler->DoesActiveSequenceContainTNbRows(contains, scratch) >= 0 && contains;
    }
    // The lambda lets the default values of the remaining parameters apply, which a plain function
    // pointer would not.
    pass.Run(kCO2DetectorTypeChanged, [](CString& text) { return CheckForCO2DetectorType(text); });
    pass.Run(kSignalFailed, [nitrogen](CString& text) { return CheckSignalData(nitrogen ? 1 : 0, text); });
    pass.Run(kPressureFailed, CheckPressure);
    pass.Run(kFlowFailed, CheckFlow);

    scratch.Empty();
    // -2 is a warning with a bit of its own, while -1 and -3 share the failure bit. All three add
    // a line and make the result -1.
    if (const int leak = CheckLastLeakTest(scratch); leak == -1 || leak == -2 || leak == -3) {
        pass.Fail(scratch, leak == -2 ? kLeakTestWarning : kLeakTestFailed);
    }
    scratch.Empty();
    if (const int self = CheckLastSelfTest(scratch); self == -1 || self == -2 || self == -3) {
        pass.Fail(scratch, self == -2 ? kSelfTestWarning : kSelfTestFailed);
    }
    // CheckDtsRsx returns 1 when the transfer is switched off, which Run would take for a failure,
    // so only negative codes are let through as one.
    pass.Run(kRsxLinkFailed, [](CString& text) { return CheckDtsRsx(text) < 0 ? -1 : 0; });

    const auto intro = static_cast<SampleIntro>(CTOCHardwareResource::GetActiveSampleIntroDevice());
    if (intro != SI_SOLIDS) {
        // Both heater checks share one bit, so only their texts show whether a temperature or a
        // heater status failed.
        pass.Run(kHeatersFailed, [&config](CString& text) { return CheckHeatedZones(config, text); });
        pass.Run(kHeatersFailed, [&config](CString& text) { return CheckHeater(config, text); });
    }
    CheckVials(pass, sequence, config.siActvIntroDevice);

    if (intro == SI_SOLIDS || config.bWithSolidsCRDS != 0) {
        // A stop's code replaces the -1 of earlier failures and skips the CRDS, dispense speed and
        // date checks.
        if (const int stop = CheckSolidsModule(pass); stop != 0) {
            return stop;
        }
    }
    // This check appends to the collected text itself, so only the result is left to set.
    if (config.bWithSolidsCRDS != 0 && CheckPreRunSanityForSolidsCRDS(error) != 0) {
        pass.result = -1;
    }
    if (const int speed = CheckDispenseSpeed(error); speed == kDispenseSpeedTooHigh) {
        return kDispenseSpeedTooHigh;
    } else if (speed != 0) {
        pass.result = -1;
    }
    if (const int year = CurrentUtcYear(); year == kUnsetClockYear || year < kBuildYear) {
        error += kResetDateText;
        // The date code replaces a -1 from earlier checks, while their texts and bits stay.
        pass.result = kDateNotSet;
    }
    return pass.result;
}
