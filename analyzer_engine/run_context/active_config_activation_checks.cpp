// Whether a configuration can run on the connected hardware: the TNb
// detector, the sample-introduction device and the external I/O module it
// needs. Every check runs, so the operator sees every reason at once.
#include "analyzer_engine/bus/ext_io_module.h"
#include "analyzer_engine/bus/signal_data_handler.h"
#include "analyzer_engine/peripherals/rotary_sampler.h"
#include "analyzer_engine/peripherals/solids_module.h"
#include "analyzer_engine/peripherals/xy_sampler.h"
#include "analyzer_engine/run_context/active_config_handler.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "shared_types/settings/toc_q750_ini_config.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

constexpr int kTNbDetector = 1;
constexpr int kRotaryMajorRevision = 2;

// The signal value and text are discarded, since only a non-negative result code counts as an
// answer. A missing data handler also counts as no answer.
bool TNbDetectorAnswers() {
    CSignalDataHandler* detectors = CSignalDataHandler::GetInstance();
    WORD signal = 0;
    CString ignored;
    return detectors != nullptr && detectors->GetInstantaneousSignal(kTNbDetector, signal, ignored) >= 0;
}

// The failure text of the configured sample-introduction device, empty when
// it is ready. A cover that cannot be read gives a warning text but no
// failure (`failed` stays false).
CString SampleIntroFailure(const TOCConfigStruct& config, bool checkCover, bool& failed) {
    // Failure is assumed from the start, so each early return of a text counts as one. Only the
    // unreadable cover and the normal end of the function clear it.
    failed = true;
    CString text;
    switch (config.siActvIntroDevice) {
    case SI_ATLINE_AS: {
        CString reason;
        // Zero means not installed and a negative status means the query itself failed, so the two
        // get different texts. A positive status passes.
        const int status = CExtIOModule::GetInstance()->GetAtLineSamplerStatus(reason);
        if (status == 0) {
            return _T("[E.01.0338] At-Line A/S is not installed in the system.\n");
        }
        if (status < 0) {
            return _T("[E.01.0877 Unable to verify whether AT Line A/s is attached or not. ") + reason;
        }
        break;
    }
    case SI_ROTARY_AS: {
        CRotarySampler& rotary = *CRotarySampler::GetInstance();
        int major = 0;
        int minor = 0;
        CString reason;
        // Reading the firmware version doubles as the connection test, so a failed read is
        // reported as a missing sampler.
        if (rotary.GetFirmwareVersion(major, minor, reason) < 0) {
            return _T("[E.01.0557] Rotary Sampler is not connected with the system\n");
        }
        // Only the major number is compared, so 2.0 and 2.7 both pass, while a major of 3 is
        // refused and shown as <03>.
        if (major != kRotaryMajorRevision) {
            text.Format(_T("[E.01.0760] Incompatible Firmware Revision <%02d> in Rotary Sampler.\n"), major);
            return text;
        }
        if (checkCover) {
            BYTE off = 0;
            // The result code has to be tested before the flag. After a failed read `off` may
            // still hold its initial 0, which would pass for a cover in place.
            if (rotary.IsCoverOff(off) != 0) {
                failed = false;
                return _T("[W.01.0353] Unable to verify the Rotary Autosampler status.");
            }
            if (off) {
                return _T("[E.01.0562] Rotary Autosampler Cover is OFF.");
            }
        }
        break;
    }
    case SI_XYZ_AS: {
        CString reason;
        // Anything other than 1 is treated as not connected, error codes included.
        if (CXYSampler::GetInstance()->IsConnected(reason) != 1) {
            return _T("[E.01.0851] XYZ A/s is not connected with the system\n");
        }
        break;
    }
    case SI_SOLIDS:
        // The ini setting is tested before the connection, so a system set up without the module
        // is told that it is not present, not that a connection is lost.
        if (!CTOCQ750IniConfig::GetInstance()->SolidsModulePresent) {
            return _T("[E.02.0039] Solids Module is not present in the System");
        }
        if (!CSolidsModule::IsConnected()) {
            return _T("[E.02.0036] Solids Module is not connected in the System");
        }
        break;
    // The remaining devices have no check here and count as ready.
    default:
        break;
    }
    failed = false;
    return CString();
}

// One enabled output among these six is enough to make the module necessary.
bool UsesExternalIO(const TOCConfigStruct& config) {
    // External relays 5 and 6 sit on the main board.
    return config.bAnalogOutputLine1 || config.bAnalogOutputLine2 || config.bAnalogOutputLine3 ||
           config.bAnalogOutputLine4 || config.bExpansionOutputExternalRelay3 ||
           config.bExpansionOutputExternalRelay4;
}

} // namespace

// The result follows `valid` and not the text: an unreadable rotary cover leaves its warning in
// `error` while the function still returns 0. Callers must therefore test the code, not whether
// `error` is empty.
int CActiveConfigHandler::ValidateConfigParams(const TOCConfigStruct& config, CString& error,
                                               bool checkCover) {
    TOCGenUtil::WriteToDebugFile(
        _T(
        "CActiveConfigHandler::ValidateConfigParams... Validating whether the configuration can be activated or not\n"));
    bool valid = true;
    const auto fail = [&](const CString& text) {
        error = text;
        TOCGenUtil::WriteToDebugFile(_T("FAILED TO ACTIVATE CONFIGURATION (DETAILS) ->") + error + _T("\n"));
        valid = false;
    };
    if (config.bUseTNbModule == 1 && !TNbDetectorAnswers()) {
        fail(_T("[E.01.0432] TNb Module may not be present or is not connected.\n"));
    }
    bool introFailed = false;
    const CString introText = SampleIntroFailure(config, checkCover, introFailed);
    if (introFailed) {
        fail(introText);
    } else if (!introText.IsEmpty()) {
        error = introText;
    }
    if (UsesExternalIO(config)) {
        CString reason;
        if (CExtIOModule::GetInstance()->IsInstalled(reason) == 0) {
            // `fail` replaces `error`, so the text gathered so far is passed in again in front of
            // the new one.
            fail(error + _T("[E.01.0653] External-IO module is not connected with the system\n"));
        }
    }
    return valid ? 0 : -1;
}
