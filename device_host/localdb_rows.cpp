// The LOCALDB catalogue: stored records, mostly straight from the record
// services.
#include "analyzer_engine/core_interface/core_interface.h"
#include "device_host/page_rows.h"
#include "device_host/texts.h"
#include "local_records/records/audit_policy_service.h"
#include "local_records/records/config_service.h"
#include "local_records/records/method_service.h"
#include "local_records/records/sample_id_service.h"
#include "local_records/records/sequence_service.h"
#include "local_records/settings/active_service.h"
#include "shared_types/records/detection_settings.h"
#include "shared_types/records/device_config.h"
#include "shared_types/records/method.h"
#include "shared_types/records/module_settings.h"
#include "shared_types/records/named_config.h"
#include "shared_types/records/sequence.h"
#include "shared_types/records/system_settings.h"
#include "shared_types/records/users.h"

namespace catalogue {
namespace {

// Of the results that CCoreInterface::FindConfigByName gives, only this one makes the handler
// below add a line to the error text.
constexpr int kNotFound = -15;

// A template because the callers bring two array types, CArray<CString, CString> and
// CArray<CString>. An empty array still gives an answer, a list of no names, so the three key
// handlers answer with a list on success, on failure and without a service; the result tells these
// apart.
template <class Array> void AnswerNames(Call& call, const Array& names) {
    auto* answer = new CStringArray;
    for (INT_PTR i = 0; i < names.GetSize(); ++i) {
        // Add copies the name into the list, so the caller's array may go when its handler
        // returns.
        answer->Add(names[i]);
    }
    call.Answer(TOC_DT_KEY_NAMES, answer);
}

void FindAllConfigKeys(Call& call) {
    CArray<CString, CString> names;
    CConfigService* service = CConfigService::GetInstance();
    call.Result() = service == nullptr ? -1 : service->FindAllConfigKey(names, call.Error());
    AnswerNames(call, names);
}

void FindAllSequenceKey(Call& call) {
    CArray<CString> names;
    CSequenceService* service = CSequenceService::GetInstance();
    call.Result() = service == nullptr ? -1 : service->FindAllSequenceKey(names, call.Error());
    AnswerNames(call, names);
}

void FindAllMethodKeys(Call& call) {
    CArray<CString> names;
    CMethodService* service = CMethodService::GetInstance();
    call.Result() = service == nullptr ? -1 : service->FindAllMethodKey(names, call.Error());
    AnswerNames(call, names);
}

void FindAllMethodKeyInfo(Call& call) {
    // The header goes to call.Answer before its list is filled, so the path without a service
    // answers too, with -1 and nothing added to the list. The service then fills the list through
    // the same pointer.
    auto* header = new CTOCMethodKeyInfoHeader;
    call.Answer(TOC_DT_METHOD_KEY_INFO, header);
    CMethodService* service = CMethodService::GetInstance();
    // The mode travels as text in the first argument and is cast to the enum from its number, so
    // renumbering FindMethodKeyInfoMode would change what a request asks for.
    call.Result() =
        service == nullptr
            ? -1
            : service->FindAllMethodKeyInfo(call.user, header->lstMethodKeyInfo,
                                            static_cast<FindMethodKeyInfoMode>(ToInt(call.request.m_strArg1)),
                                            call.Error());
}

// Unlike FindAllMethodKeyInfo, this reads no argument of the request: the mode is fixed at 0 and
// the last argument at 1, and the call goes through CCoreInterface. The result is 0 in any case,
// which leaves a caller the list and the error text to go by.
void FindMethodKeyInfoForMonitor(Call& call) {
    auto* header = new CTOCMethodKeyInfoHeader;
    call.Answer(TOC_DT_METHOD_KEY_INFO, header);
    CCoreInterface::FindAllMethodKeyInfo(call.user, header->lstMethodKeyInfo,
                                         static_cast<FindMethodKeyInfoMode>(0), call.Error(), 1);
    call.Result() = 0;
}

void FindAllAuditPolicies(Call& call) {
    CLocalAuditPolicyService* service = CLocalAuditPolicyService::GetInstance();
    // A missing service ends this handler before an answer is made, so result and error stay as
    // they were on entry; the key handlers above set -1 instead.
    if (service == nullptr) {
        return;
    }
    auto* policies = new CTOCLocalAuditPolicyHeader;
    call.Answer(TOC_DT_LOCAL_AUDIT_POLICIES, policies);
    call.Result() = service->FindAllAuditPolicy(policies, call.Error());
}

void GetAuditPolicyByName(Call& call) {
    CLocalAuditPolicyService* service = CLocalAuditPolicyService::GetInstance();
    if (service == nullptr) {
        return;
    }
    auto* policy = new CTOCLocalAuditPolicy;
    call.Answer(TOC_DT_LOCAL_AUDIT_POLICY, policy);
    // The policy is handed over before the lookup runs, so a failed lookup shows in the result and
    // not in a missing payload.
    call.Result() = service->FindAuditPolicyByName(call.request.m_strArg1, policy, call.Error());
}

void FindMethodByName(Call& call) {
    auto* method = new TOCMethodStruct;
    call.Answer(TOC_DT_METHOD, method);
    CMethodService* service = CMethodService::GetInstance();
    call.Result() =
        service == nullptr ? -1 : service->FindMethodByName(call.request.m_strArg1, method, call.Error());
}

void FindConfigByName(Call& call) {
    auto* config = new TOCConfigStruct;
    call.Answer(TOC_DT_CONFIG, config);
    // The instance is asked for only to give a missing service its own error text; the lookup
    // itself goes through CCoreInterface.
    if (CConfigService::GetInstance() == nullptr) {
        call.Result() = -1;
        call.Error() = Text(device_text::kNoConfigService);
        return;
    }
    call.Result() = CCoreInterface::FindConfigByName(call.request.m_strArg1, config, call.Error());
    // This must follow the lookup, as it appends to the text left there: with -15 and the text "A"
    // the error becomes "A", a line break and the kMayBeDeleted text, while 0 or -1 leaves "A"
    // alone.
    if (call.Result() == kNotFound) {
        call.Error() += _T("\n") + Text(device_text::kMayBeDeleted);
    }
}

void FindSequenceByName(Call& call) {
    auto* sequence = new CTOCSequence;
    call.Answer(TOC_DT_SEQUENCE, sequence);
    call.Result() = CCoreInterface::FindSequenceByName(call.user, call.request.m_strArg1, sequence,
                                                       call.request.m_strArg5, call.Error());
}

void GetSampleId(Call& call) {
    auto* table = new CTOCSampleID;
    call.Answer(TOC_DT_SAMPLE_ID, table);
    CSampleIDService* service = CSampleIDService::GetInstance();
    if (service == nullptr) {
        call.Result() = -1;
        call.Error() = Text(device_text::kNoSampleIdService);
        return;
    }
    // The table is looked up by the user alone; no argument of the request takes part.
    call.Result() = service->GetCnfgSampleID(call.user.GetString(), table, call.Error());
}

// With the member function as a template argument, each instance is a plain function of Call& that
// fits a row, and the method and sequence rows share one body. `Save` must take the user first and
// the name second: both are CString, so the compiler would not notice them swapped.
template <int (CActiveService::*Save)(CString, CString, CString&)> void SaveEditorName(Call& call) {
    CActiveService* service = CActiveService::GetInstance();
    call.Result() =
        service == nullptr ? -1 : (service->*Save)(call.user, call.request.m_strArg1, call.Error());
}

// `Read` writes the name straight into the response's first result string, so no payload is
// answered. Its second parameter is a reference where that of `Save` is a value, so the compiler
// refuses a Save function here.
template <int (CActiveService::*Read)(CString, CString&, CString&)> void ReadEditorName(Call& call) {
    CActiveService* service = CActiveService::GetInstance();
    call.Result() =
        service == nullptr ? -1 : (service->*Read)(call.user, call.response.m_strResult1, call.Error());
}

// One right covers creating and updating a sequence; deleting has a bit of its own in its row.
constexpr DWORD kModifySequence = TOCQ750_AUDIT_EDITOR_SEQ_MODIFY_SEQ_SETTINGS;

// Fields go by position: name, activity, the right needed, the check of the payload's class (null
// where no payload is read), flags, handler, and a last pointer that is null in each row. Where a
// handler calls PayloadOf, the row's Is check names the same class; change the two together.
const Row kRows[] = {
    {_T("SetMethodAsLastLoadedMethod"), -1, 0, nullptr, kNoFlags,
     SaveEditorName<&CActiveService::SaveAsLastLoadedEditorMethod>, nullptr},
    {_T("SetSequenceAsLastLoadedSequence"), -1, 0, nullptr, kNoFlags,
     SaveEditorName<&CActiveService::SaveAsLastLoadedEditorSequence>, nullptr},
    {_T("GetLastLoadedMethodName"), -1, 0, nullptr, kNoFlags,
     ReadEditorName<&CActiveService::GetLastLoadedEditorMethodName>, nullptr},
    {_T("GetLastLoadedSequenceName"), -1, 0, nullptr, kNoFlags,
     ReadEditorName<&CActiveService::GetLastLoadedEditorSequenceName>, nullptr},
    {_T("FindAllMethodKeyInfo"), -1, 0, nullptr, kNoFlags, FindAllMethodKeyInfo, nullptr},
    {_T("FindAllMethodKeyInfoForMonitorSequence"), -1, 0, nullptr, kNoFlags, FindMethodKeyInfoForMonitor,
     nullptr},
    {_T("FindAllConfigKeys"), -1, 0, nullptr, kNoFlags, FindAllConfigKeys, nullptr},
    {_T("FindAllSequenceKey"), -1, 0, nullptr, kNoFlags, FindAllSequenceKey, nullptr},
    {_T("FindAllMethodKeys"), -1, 0, nullptr, kNoFlags, FindAllMethodKeys, nullptr},
    {_T("FindAllAuditPolicies"), -1, 0, nullptr, kNoFlags, FindAllAuditPolicies, nullptr},
    {_T("GetAuditPolicyByName"), -1, 0, nullptr, kNoFlags, GetAuditPolicyByName, nullptr},
    {_T("FindMethodByName"), -1, 0, nullptr, kNoFlags, FindMethodByName, nullptr},
    {_T("FindConfigByName"), -1, 0, nullptr, kNoFlags, FindConfigByName, nullptr},
    {_T("CreateSequence"), -1, kModifySequence, Is<CTOCSequence>, kNoFlags,
     [](Call& call) {
         // The address of the request's own payload is passed, with no copy made here, so the call
         // works on the very object whose class the row checks.
         call.Result() = CCoreInterface::CreateSequence(call.user, &PayloadOf<CTOCSequence>(call),
                                                        call.request.m_strArg5, call.Error());
     },
     nullptr},
    {_T("UpdateSequence"), -1, kModifySequence, Is<CTOCSequence>, kNoFlags,
     [](Call& call) {
         call.Result() = CCoreInterface::UpdateSequence(call.user, &PayloadOf<CTOCSequence>(call),
                                                        call.request.m_strArg5, call.Error());
     },
     nullptr},
    {_T("DeleteSequence"), -1, TOCQ750_AUDIT_EDITOR_SEQ_DELETE_SEQ, nullptr, kNoFlags,
     [](Call& call) {
         // The sequence is named by the first argument alone, so this row has no payload to check.
         call.Result() = CCoreInterface::DeleteSequence(call.user, call.request.m_strArg1,
                                                        call.request.m_strArg5, call.Error());
     },
     nullptr},
    {_T("FindSequenceByName"), -1, 0, nullptr, kNoFlags, FindSequenceByName, nullptr},
    {_T("SetSampleID"), -1, TOCQ750_AUDIT_EDITOR_SAMPLEID_MODIFY_SAMPLEID_SETTINGS, Is<CTOCSampleID>,
     kNoFlags,
     [](Call& call) {
         call.Result() = CCoreInterface::UpdateSampleID(call.user, &PayloadOf<CTOCSampleID>(call),
                                                        call.request.m_strArg5, call.Error());
     },
     nullptr},
    {_T("GetSampleID"), -1, 0, nullptr, kNoFlags, GetSampleId, nullptr},
    GetPageRow<CTOCCnfgTNbModule, UCT_CnfgTNbModule, TOC_DT_CNFG_TNB_MODULE>(_T("GetTNbDetector")),
    SetPageRow<CTOCCnfgTNbModule, UCT_CnfgTNbModule>(_T("SetTNbDetector")),
    GetPageRow<CTOCCnfgCO2Trap, UCT_CnfgCO2Trap, TOC_DT_CNFG_CO2_TRAP>(_T("GetCO2Trap")),
    SetPageRow<CTOCCnfgCO2Trap, UCT_CnfgCO2Trap>(_T("SetCO2Trap")),
    GetPageRow<CTOCCnfgHeatedZones, UCT_CnfgHeatedZones, TOC_DT_CNFG_HEATED_ZONES>(_T("GetHeatedZones")),
    SetPageRow<CTOCCnfgHeatedZones, UCT_CnfgHeatedZones>(_T("SetHeatedZones")),
    GetPageRow<CTOCCnfgDrainSettings, UCT_CnfgDrainSettings, TOC_DT_CNFG_DRAIN_SETTINGS>(
        _T("GetDrainSettings")),
    SetPageRow<CTOCCnfgDrainSettings, UCT_CnfgDrainSettings>(_T("SetDrainSettings")),
    GetPageRow<CTOCCnfgEPCEFCSettings, UCT_CnfgEPCEFCSettings, TOC_DT_CNFG_EPC_EFC_SETTINGS>(
        _T("GetEPCEFCSettings")),
    SetPageRow<CTOCCnfgEPCEFCSettings, UCT_CnfgEPCEFCSettings>(_T("SetEPCEFCSettings")),
    GetPageRow<CTOCCnfgPeakSettings, UCT_CnfgPeakSettings, TOC_DT_CNFG_PEAK_SETTINGS>(_T("GetPeakSettings")),
    SetPageRow<CTOCCnfgPeakSettings, UCT_CnfgPeakSettings>(_T("SetPeakSettings")),
    GetPageRow<CTOCCnfgPrinterSettings, UCT_CnfgPrinterSettings, TOC_DT_CNFG_PRINTER_SETTINGS>(
        _T("GetPrinterSettings")),
    SetPageRow<CTOCCnfgPrinterSettings, UCT_CnfgPrinterSettings>(_T("SetPrinterSettings")),
    GetPageRow<CTOCCnfgRWRBSettings, UCT_CnfgRWRBSettings, TOC_DT_CNFG_RWRB_SETTINGS>(_T("GetRWRBSettings")),
    SetPageRow<CTOCCnfgRWRBSettings, UCT_CnfgRWRBSettings>(_T("SetRWRBSettings")),
    GetPageRow<CDeviceConfigOtherSettings, UCT_DeviceConfigOtherSettings, TOC_DT_DEVICE_CONFIG_OTHER>(
        _T("GetDeviceConfigOtherSettings")),
    SetPageRow<CDeviceConfigOtherSettings, UCT_DeviceConfigOtherSettings>(
        _T("UpdateDeviceConfigOtherSettings")),
    GetPageRow<CEFCCarrierGasMode, UCT_EFCCarrierGasMode, TOC_DT_EFC_CARRIER_GAS_MODE>(
        _T("GetEFCCarrierGasMode")),
    SetPageRow<CEFCCarrierGasMode, UCT_EFCCarrierGasMode>(_T("SetEFCCarrierGasMode")),
};

} // namespace

// The span refers to the constant table itself, which lives as long as the program, so a caller
// may keep it without copying rows.
std::span<const Row> LocalDbCommands() {
    return kRows;
}

} // namespace catalogue
