// The active sequence, active method and active configuration commands:
// guarded against changes while a run uses them.
#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/core_interface/core_interface_run_guard.h"
#include "analyzer_engine/run_context/active_config_handler.h"
#include "analyzer_engine/run_context/active_seq_handler.h"
#include "analyzer_engine/run_context/toc_active_run_params_handler.h"
#include "local_records/records/config_service.h"
#include "local_records/settings/active_service.h"
#include "shared_types/records/active_sequence.h"
#include "shared_types/records/named_config.h"
#include "shared_types/util/toc_gen_util.h"

using core_run_guard::RunState;

namespace {

// Creates, updates, unloads and reads the active sequence, reads the active method and activates a
// named configuration, leaving the storage work to singleton handlers and services. Creating or
// unloading a sequence and activating a configuration first pass one shared run-state check, which
// turns a refusal into a negative code and a text. The name lookup scans a copy of the sequence in
// memory, while the marking of method keys reads the stored sequence. Activation runs in a fixed
// order: find, validate, set, then log and power up.
constexpr UINT kActiveSequenceCreatedText = 297;
constexpr UINT kNoMethodServiceText = 262;
constexpr UINT kConfigActiveDuringRunText = 2239;
constexpr UINT kSequenceActiveDuringRunText = 2240;
constexpr UINT kUnloadDuringRunText = 2252;
constexpr UINT kConfigActivatedText = 2299;
constexpr int kMethodInActiveSequence = 2;

// -1 with the text when the run state refuses the change, else 0.
int RefuseDuringRun(UINT refusalText, CString& error) {
    // Without a controller the error stays as Query left it; only an active run gets the caller's
    // own refusal text.
    switch (core_run_guard::Query(error)) {
    case RunState::NoController:
        return -1;
    case RunState::Active:
        error = TOCGenUtil::LoadStringW(refusalText);
        return -1;
    case RunState::Idle:
        break;
    }
    return 0;
}

bool HasCalibrationRecords(const TOCMethodStruct* method) {
    // A null method counts as having no records, so callers can pass a handler's pointer straight
    // in and dereference it after a true result.
    return method != nullptr && !method->lstCalibAna.IsEmpty();
}

bool NamesMethod(const CTOCActiveSequenceRow& row, const CString& name) {
    // The list holds the addresses of the row's three names, so no string is copied.
    for (const CString* method : {&row.strPrimaryMthNm, &row.strAltMthNm1, &row.strAltMthNm2}) {
        // Unused method slots are skipped, so an empty search name matches no row. Case is
        // ignored: "toc1" finds "TOC1".
        if (!method->IsEmpty() && method->CompareNoCase(name) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

int CCoreInterface::CreateActiveSeq(CString name, CTOCActiveSequence* sequence, CString& error) {
    // The check comes before the handler is touched, so a refused command changes nothing and
    // writes no audit entry.
    if (const int refused = RefuseDuringRun(kSequenceActiveDuringRunText, error); refused != 0) {
        return refused;
    }
    const int result = CActiveSeqHandler::GetInstance()->CreateActiveSeq(name, sequence, error);
    // AuditCommand skips only negative results, so each non-zero code is folded to -1 here. A
    // handler result of 1 would otherwise be audited as a created sequence.
    AuditCommand(result == 0 ? 0 : -1, TOCQ750_AUDIT_EDITOR_SEQ_MODIFY_SEQ_SETTINGS,
                 TOCGenUtil::LoadStringW(kActiveSequenceCreatedText));
    return result;
}

int CCoreInterface::UpdateActiveSeq(const OwnedList<CTOCActiveSequenceRow>* rows, CTOCActiveSequence* sequence,
                                    SmplPriority priority, CString& error) {
    // No run state is asked for here, unlike in create and unload; the handler alone decides about
    // the rows and the priority.
    return CActiveSeqHandler::GetInstance()->UpdateActiveSeq(rows, sequence, priority, error);
}

int CCoreInterface::RemoveAndUpdateActiveSeq(OwnedList<CTOCActiveSequenceRow>* rows, CTOCActiveSequence* sequence,
                                             CString& error) {
    return CActiveSeqHandler::GetInstance()->RemoveAndUpdateActiveSeq(rows, sequence, error);
}

int CCoreInterface::UnloadActiveSeq(CString user, CString& error) {
    // Unloading has its own refusal text, but the same rule as creating: no controller or an
    // active run ends the command with -1.
    if (const int refused = RefuseDuringRun(kUnloadDuringRunText, error); refused != 0) {
        return refused;
    }
    return CActiveSeqHandler::GetInstance()->UnloadActiveSeq(user, error);
}

int CCoreInterface::GetActiveSeq(CTOCActiveSequence* sequence) {
    if (sequence != nullptr) {
        // With nothing loaded the caller's object keeps its contents and the result is still 0, so
        // a caller must pass a fresh sequence to recognise the empty case.
        if (const CTOCActiveSequence* loaded = CActiveSeqHandler::GetInstance()->GetActiveSequence();
            loaded != nullptr) {
            *sequence = *loaded;
        }
    }
    return 0;
}

int CCoreInterface::GetActiveMethod(CString /*user*/, CString selector, TOCMethodStruct* method, CString& error) {
    if (method == nullptr) {
        return -1;
    }
    CTOCActiveRunParamsHandler* runParams = CTOCActiveRunParamsHandler::GetInstance();
    CActiveService* stored = CActiveService::GetInstance();
    // Fallback shared by the branches below. It fills the caller's method from the stored
    // selection and gives -1 when the service does not exist.
    const auto readStored = [&] { return stored == nullptr ? -1 : stored->GetActiveMethod(method, error); };
    // Stays 0 when the method comes from memory; only a read of the stored method can change it.
    int result = 0;
    if (selector.IsEmpty()) {
        // The method in memory is used only when it carries calibration records; otherwise the
        // stored one is read in its place.
        if (const TOCMethodStruct* current = runParams->GetCurrActiveMethod(); HasCalibrationRecords(current)) {
            *method = *current;
        } else {
            result = readStored();
        }
    } else if (selector == _T("SM1") || selector == _T("SM2")) {
        const StateMachineID machine = selector == _T("SM1") ? SM_FIRST : SM_SECOND;
        // The first call only inspects the state machine's method; the second overload fills the
        // caller's record.
        if (HasCalibrationRecords(runParams->GetActiveMethodForStateMC(machine))) {
            runParams->GetActiveMethodForStateMC(machine, method);
        } else {
            result = readStored();
        }
    }
    // The clean-up method runs between samples on its own; the panel shows
    // the method the operator made active.
    if (method->strName == CActiveService::kCleanUpMethodName) {
        // Replaces what was copied above, and the result of this read replaces the earlier one
        // too.
        result = readStored();
    }
    return result;
}

int CCoreInterface::IsMethodExistsInActiveSeq(CString name) {
    CTOCActiveSequence sequence;
    // The return value is 0 in each case, so it is not checked. With no sequence loaded the local
    // one stays as constructed and the loop decides.
    GetActiveSeq(&sequence);
    for (POSITION position = sequence.lstRows.GetHeadPosition(); position != nullptr;) {
        const CTOCActiveSequenceRow* row = sequence.lstRows.GetNext(position);
        if (row != nullptr && NamesMethod(*row, name)) {
            return 1;
        }
    }
    return 0;
}

int CCoreInterface::FindAllMethodKeyInfo(CString user, CMethodService::MethodKeyInfoList& list,
                                         FindMethodKeyInfoMode mode, CString& error, int markUsed) {
    CMethodService* service = CMethodService::GetInstance();
    if (service == nullptr) {
        error = TOCGenUtil::LoadStringW(kNoMethodServiceText);
        return -2;
    }
    service->FindAllMethodKeyInfo(user, list, mode, error);
    // The list is already filled at this point, so callers that want no marks, or get no methods,
    // are done without reading the sequence.
    if (markUsed == 0 || list.IsEmpty()) {
        return 0;
    }
    CActiveService* selection = CActiveService::GetInstance();
    if (selection == nullptr) {
        return -1;
    }
    // The stored active sequence, not the copy in memory: the mark must hold
    // for what a restart would load.
    CTOCActiveSequence sequence;
    if (const int read = selection->GetActiveSequence(&sequence, error); read != 0) {
        return read;
    }
    for (POSITION rowAt = sequence.lstRows.GetHeadPosition(); rowAt != nullptr;) {
        const CTOCActiveSequenceRow* row = sequence.lstRows.GetNext(rowAt);
        // Only rows of standards mark a method; a method used just by other sample types keeps its
        // value.
        if (row == nullptr || row->smplType != SMPL_TYPE_STANDARD) {
            continue;
        }
        for (POSITION keyAt = list.GetHeadPosition(); keyAt != nullptr;) {
            CTOCMethodKeyInfo* key = list.GetNext(keyAt);
            // Only the primary method counts here, whereas IsMethodExistsInActiveSeq also accepts
            // the two alternates.
            if (key != nullptr && key->strName.CompareNoCase(row->strPrimaryMthNm) == 0) {
                // A value of 1 is kept, anything else becomes 2. Several standard rows naming the
                // same method therefore give the same outcome as one.
                if (key->bCalibrated != 1) {
                    key->bCalibrated = kMethodInActiveSequence;
                }
                // Ends the search at the first key with this name; a later key of the same name is
                // not marked by this row.
                break;
            }
        }
    }
    return 0;
}

int CCoreInterface::CreateActiveConfig(CString name, CString user, CString reason, CString& error) {
    if (const int refused = RefuseDuringRun(kConfigActiveDuringRunText, error); refused != 0) {
        return refused;
    }
    CConfigService* service = CConfigService::GetInstance();
    TOCConfigStruct config;
    // The null test must come first, as the lookup is called through the pointer. A negative
    // lookup result stops before validation, since config would not hold the named configuration.
    if (service == nullptr || service->FindConfigByName(name, &config, error) < 0) {
        return -1;
    }
    CActiveConfigHandler* handler = CActiveConfigHandler::GetInstance();
    // Validation precedes SetActiveConfig, so a configuration that fails it never replaces the
    // active one.
    if (handler->ValidateConfigParams(config, error, true) < 0) {
        return -1;
    }
    const int result = handler->SetActiveConfig(
        name, user, reason, GetAuditLevel(TOCQ750_AUDIT_CONFIG_GENERAL_MODIFY_CONFIG_SETTINGS), error, false);
    // The run log line and the power-up belong to a completed activation; with another result the
    // caller just gets the code.
    if (result == 0) {
        CString notice;
        notice.Format(TOCGenUtil::LoadStringW(kConfigActivatedText), name.GetString());
        AddLog(notice, RUNLOG_INFO, 0);
        PowerUpAfterActivation();
    }
    return result;
}
