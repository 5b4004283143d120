// The stored configurations, sequences, methods and the sample-ID table:
// each a call of its service with the policy's audit level, plus the rules
// that protect what the analyser is using.
#include "analyzer_engine/bus/signal_data_handler.h"
#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/core_interface/core_interface_run_guard.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/run_context/active_config_handler.h"
#include "analyzer_engine/run_context/toc_active_run_params_handler.h"
#include "analyzer_engine/run_context/unnamed_active_config_handler.h"
#include "local_records/records/config_service.h"
#include "local_records/records/method_service.h"
#include "local_records/records/sample_id_service.h"
#include "local_records/records/sequence_service.h"
#include "shared_types/records/detection_settings.h"
#include "shared_types/records/named_config.h"
#include "shared_types/records/sequence.h"
#include "shared_types/status/status_struct.h"
#include "shared_types/util/toc_gen_util.h"

using core_run_guard::RunState;

namespace {

constexpr UINT kServiceNotAvailableText = 243;
constexpr UINT kMethodCorruptText = 261;
constexpr UINT kNoMethodServiceText = 262;
constexpr UINT kDeleteActiveConfigText = 2241;
constexpr UINT kDeleteMethodInSequenceText = 2242;
constexpr UINT kModifyActiveConfigDuringRunText = 2243;
constexpr UINT kModifyMethodDuringRunText = 2244;
// UpdateMethodAndGet has these two texts of its own for a missing service and a missing record.
// The other method calls use 261 and 262 for the same cases.
constexpr UINT kNoMethodServiceUpdateText = 2310;
constexpr UINT kMethodCorruptUpdateText = 2311;

CString Text(UINT id) {
    return TOCGenUtil::LoadStringW(id);
}

// Sets the text and gives the result in one expression, so that the finders can use it inside a
// conditional.
int Unavailable(CString& error) {
    error = Text(kServiceNotAvailableText);
    return -1;
}

int Level(TOCQ750AuditPermissionsEnum bit) {
    return CCoreInterface::GetAuditLevel(bit);
}

CString ActiveConfigName() {
    TOCConfigStruct active;
    CCoreInterface::GetActiveConfig(active);
    return active.strName;
}

// -1 when the method may not change now: a run is active and uses it, or
// there is no controller to ask.
int RefuseMethodChangeDuringRun(const CString& name, CString& error) {
    // An idle controller allows the change without a look at the sequence. During a run only
    // methods in the active sequence are refused, so a method the run does not use can still be
    // edited. Without a controller this function adds no text of its own to the error.
    switch (core_run_guard::Query(error)) {
    case RunState::NoController:
        return -1;
    case RunState::Active:
        if (CCoreInterface::IsMethodExistsInActiveSeq(name) != 0) {
            error = Text(kModifyMethodDuringRunText);
            return -1;
        }
        break;
    case RunState::Idle:
        break;
    }
    return 0;
}

// The run parameters keep their own copy of the current method: a stored
// change reaches them here (a deletion leaves the copy emptied), and the
// panel reloads method and calibration on the stamps.
void RefreshCurrentMethod(const CString& name, const TOCMethodStruct* changed) {
    // There may be no current method, hence the null test. The names are compared with case here,
    // unlike the configuration names, which are compared without it.
    if (TOCMethodStruct* current = CTOCActiveRunParamsHandler::GetInstance()->GetCurrActiveMethod();
        current != nullptr && current->strName == name) {
        current->CleanUp(OXIDATION_MODE_WET_CHEMISTRY);
        if (changed != nullptr) {
            *current = *changed;
        }
    }
    // The stamps move on each call, also when the changed method is not the current one.
    CTOCStatusStruct* status = CTOCHardwareResource::GetStatusStruct();
    status->UpdateActvMthChangeCnt();
    status->UpdateActiveCalibChangeCnt();
}

// The read's result is dropped: when it fails, the caller goes on with the page as constructed, or
// as far as the read filled it.
template <class Page> Page ReadPage(UnnamedConfigType type) {
    Page page;
    CString ignored;
    CCoreInterface::GetUnnamedConfigStruct(&page, type, ignored);
    return page;
}

} // namespace

int CCoreInterface::CreateConfig(CString user, TOCConfigStruct* config, CString reason, CString& error) {
    CConfigService* service = CConfigService::GetInstance();
    if (service == nullptr) {
        return Unavailable(error);
    }
    return service->CreateConfig(user, config, Level(TOCQ750_AUDIT_CONFIG_GENERAL_MODIFY_CONFIG_SETTINGS), reason,
                                 error);
}

int CCoreInterface::FindConfigByName(CString name, TOCConfigStruct* config, CString& error) {
    CConfigService* service = CConfigService::GetInstance();
    return service == nullptr ? Unavailable(error) : service->FindConfigByName(name, config, error);
}

// Updates a stored configuration and, if it is the active one, puts the new record in force at
// once. For the active one the order is: refuse during a run, validate against the hardware, keep
// the old record, store, activate, and go back to the old record if the activation fails. Other
// configurations are just stored.
int CCoreInterface::UpdateConfig(CString user, CString name, TOCConfigStruct* config, CString reason,
                                 CString& error) {
    CConfigService* service = CConfigService::GetInstance();
    // A missing record gives -1 without setting an error text.
    if (config == nullptr) {
        return -1;
    }
    if (service == nullptr) {
        return Unavailable(error);
    }
    // The state is asked for any configuration, so without a controller even an inactive one
    // cannot be updated. An active run, on the other hand, blocks only the active configuration.
    const RunState state = core_run_guard::Query(error);
    if (state == RunState::NoController) {
        return -1;
    }
    // Case is ignored, so an update of "MAIN" is treated as active when the configuration in force
    // is called "Main".
    const bool isActive = ActiveConfigName().CompareNoCase(name) == 0;
    TOCConfigStruct previous;
    if (isActive) {
        if (state == RunState::Active) {
            error = Text(kModifyActiveConfigDuringRunText);
            return -1;
        }
        // The record about to become active is the one that must suit the
        // connected hardware.
        if (CActiveConfigHandler::GetInstance()->ValidateConfigParams(*config, error, false) < 0) {
            return -1;
        }
        // This has to come before the store, which overwrites the record: the copy is all the
        // fallback below has to restore from. If it cannot be read, the update stops with nothing
        // changed.
        if (const int read = service->FindConfigByName(name, &previous, error); read < 0) {
            return read;
        }
    }
    const int configLevel = Level(TOCQ750_AUDIT_CONFIG_GENERAL_MODIFY_CONFIG_SETTINGS);
    const int advancedLevel = Level(TOCQ750_AUDIT_CONFIG_GENERAL_MODIFY_ADV_CONFIG_SETTINGS);
    const int result = service->UpdateConfig(user, name, configLevel, advancedLevel, reason, config, error);
    // A store that fails ends here with its own result, before the configuration in force has been
    // touched.
    if (result != 0 || !isActive) {
        return result;
    }
    CActiveConfigHandler* handler = CActiveConfigHandler::GetInstance();
    // The handler is given only the name and not the record, so the new record must already be
    // stored when it is called.
    const int activated = handler->SetActiveConfig(name, user, reason, configLevel, error, false);
    if (activated != 0) {
        // The stored active configuration and the one in force must not
        // part: the previous record goes back and is applied again.
        CString ignored;
        // Errors of the way back go to a separate string, so the caller sees why the activation
        // failed. The old record must be stored before it is activated, again because activation
        // goes by name.
        service->UpdateConfig(user, name, configLevel, advancedLevel, reason, &previous, ignored);
        // The level is 0 here, not the policy's level used for the first activation.
        handler->SetActiveConfig(name, user, reason, 0, ignored, false);
    } else {
        // Reached only when the new configuration is in force, so a fallback to the old record
        // does not start the power-up.
        PowerUpAfterActivation();
    }
    return activated;
}

// The active configuration is refused whether or not a run is going on, and this is decided before
// the service is asked for.
int CCoreInterface::DeleteConfig(CString user, CString name, CString reason, CString& error) {
    if (ActiveConfigName().CompareNoCase(name) == 0) {
        error = Text(kDeleteActiveConfigText);
        return -1;
    }
    CConfigService* service = CConfigService::GetInstance();
    if (service == nullptr) {
        return Unavailable(error);
    }
    return service->DeleteConfig(user, name, Level(TOCQ750_AUDIT_CONFIG_GENERAL_DELETE_CONFIGS), reason, error);
}

int CCoreInterface::CreateSequence(CString user, CTOCSequence* sequence, CString reason, CString& error) {
    CSequenceService* service = CSequenceService::GetInstance();
    if (service == nullptr) {
        return Unavailable(error);
    }
    return service->CreateSequence(user, sequence, Level(TOCQ750_AUDIT_EDITOR_SEQ_MODIFY_SEQ_SETTINGS), reason,
                                   error);
}

int CCoreInterface::UpdateSequence(CString user, CTOCSequence* sequence, CString reason, CString& error) {
    CSequenceService* service = CSequenceService::GetInstance();
    if (service == nullptr) {
        return Unavailable(error);
    }
    // The record must be tested before its name is read below. A null one gives -1 with no error
    // text.
    if (sequence == nullptr) {
        return -1;
    }
    // The record is stored under the name it carries itself, so this call cannot rename a
    // sequence.
    return service->UpdateSequence(user, sequence->strSeqNm, sequence,
                                   Level(TOCQ750_AUDIT_EDITOR_SEQ_MODIFY_SEQ_SETTINGS), reason, error);
}

int CCoreInterface::DeleteSequence(CString user, CString name, CString reason, CString& error) {
    CSequenceService* service = CSequenceService::GetInstance();
    if (service == nullptr) {
        return Unavailable(error);
    }
    return service->DeleteSequence(user, name, Level(TOCQ750_AUDIT_EDITOR_SEQ_DELETE_SEQ), reason, error);
}

int CCoreInterface::FindSequenceByName(CString /*user*/, CString name, CTOCSequence* sequence,
                                       CString& /*unused*/, CString& error) {
    CSequenceService* service = CSequenceService::GetInstance();
    return service == nullptr ? Unavailable(error) : service->FindSequenceByName(name, sequence, error);
}

// The method calls answer -2 when their service is missing, where the configuration, sequence and
// sample-ID calls answer -1.
int CCoreInterface::CreateMethodAndGet(CString user, TOCMethodStruct* method, CString& error) {
    CMethodService* service = CMethodService::GetInstance();
    if (service == nullptr) {
        error = Text(kNoMethodServiceText);
        return -2;
    }
    return service->CreateMethodAndGet(user, method, error);
}

// Checks come in a fixed order: the record, the run, then the service. The record is first because
// the run check reads its name.
int CCoreInterface::UpdateMethodAndGet(CString user, CString name, TOCMethodStruct* method, CString& error) {
    if (method == nullptr) {
        error = Text(kMethodCorruptUpdateText);
        return -1;
    }
    if (const int refused = RefuseMethodChangeDuringRun(method->strName, error); refused != 0) {
        return refused;
    }
    CMethodService* service = CMethodService::GetInstance();
    if (service == nullptr) {
        error = Text(kNoMethodServiceUpdateText);
        return -2;
    }
    const int result = service->UpdateMethodAndGet(user, name, method, error);
    // Only a stored change reaches the running copy. On any other result the current method and
    // the change stamps stay as they were.
    if (result == 0) {
        RefreshCurrentMethod(name, method);
    }
    return result;
}

// Stores a new calibration version of a method together with the hardware settings it belongs to:
// the detector, TNb, peak and RW/RB pages and the linearization data are collected here and passed
// to the service in one call.
int CCoreInterface::SetMethodCalibVerAndGet(CString user, CString name, TOCMethodStruct* method, int minorRelease,
                                            CString& reason, int mode, CString& error) {
    if (method == nullptr) {
        error = Text(kMethodCorruptText);
        return -1;
    }
    CMethodService* service = CMethodService::GetInstance();
    if (service == nullptr) {
        error = Text(kNoMethodServiceText);
        return -2;
    }
    // A major release keeps the running calibration as it is, so only a
    // minor one waits for the run.
    if (minorRelease != 0) {
        if (const int refused = RefuseMethodChangeDuringRun(method->strName, error); refused != 0) {
            return refused;
        }
    }
    auto co2Detector = ReadPage<CTOCCnfgCO2Detector>(UCT_CnfgCO2Detector);
    const CSignalDataHandler* detector = CSignalDataHandler::GetInstance();
    // The connected hardware overrides the detector type stored in the page. A positive answer
    // from the signal handler gives kSolidState, while a missing handler or an answer of 0 gives
    // kGolayCell. Only this local copy changes, not the stored page.
    co2Detector.sDetectorType = static_cast<short>(detector != nullptr && detector->IsSkateOrOkapiConnected() != 0
                                                       ? CTOCCnfgCO2Detector::kSolidState
                                                       : CTOCCnfgCO2Detector::kGolayCell);
    auto tnbModule = ReadPage<CTOCCnfgTNbModule>(UCT_CnfgTNbModule);
    auto peakSettings = ReadPage<CTOCCnfgPeakSettings>(UCT_CnfgPeakSettings);
    auto rwrbSettings = ReadPage<CTOCCnfgRWRBSettings>(UCT_CnfgRWRBSettings);
    CTOCLinearizationInfo linearization;
    CString ignored;
    GetLinearizationInfo(linearization, ignored);
    // The settings are passed as pointers to locals and are valid only until the call returns. The
    // level comes from the calibration permission, so the policy can treat these changes apart
    // from other edits.
    const int result = service->SetMethodCalibVerAndGet(
        user, name, method, minorRelease, Level(TOCQ750_AUDIT_EDITOR_MTH_MODIFY_CALIB_SETTINGS), reason,
        &co2Detector, &tnbModule, &peakSettings, &rwrbSettings, &linearization, mode, error);
    if (result == 0) {
        RefreshCurrentMethod(name, method);
    }
    return result;
}

int CCoreInterface::DeleteMethod(CString user, CString name, CString& error) {
    CMethodService* service = CMethodService::GetInstance();
    if (service == nullptr) {
        error = Text(kNoMethodServiceText);
        return -2;
    }
    // No run state is asked for: a method in the active sequence cannot be deleted even when the
    // analyser is idle. This refusal gives -1, a missing service -2.
    if (IsMethodExistsInActiveSeq(name) != 0) {
        error = Text(kDeleteMethodInSequenceText);
        return -1;
    }
    const int result = service->DeleteMethod(user, name, error);
    if (result == 0) {
        // With null in place of a record, a matching current method is emptied and not replaced.
        RefreshCurrentMethod(name, nullptr);
    }
    return result;
}

int CCoreInterface::UpdateSampleID(CString user, CTOCSampleID* table, CString reason, CString& error) {
    CSampleIDService* service = CSampleIDService::GetInstance();
    if (service == nullptr) {
        return Unavailable(error);
    }
    return service->UpdateSampleID(user, table, Level(TOCQ750_AUDIT_EDITOR_SAMPLEID_MODIFY_SAMPLEID_SETTINGS),
                                   reason, error);
}
