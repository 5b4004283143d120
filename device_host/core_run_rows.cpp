// CORE commands of run control and of the system settings.
#include "analyzer_engine/core_interface/core_interface.h"
#include "device_host/catalogue.h"
#include "local_records/settings/device_wide_services.h"
#include "shared_types/records/device_config.h"
#include "shared_types/records/maintenance.h"
#include "shared_types/records/users.h"
#include "shared_types/settings/toc_q750_ini_config.h"

namespace catalogue {
namespace {

// Used by ResetAlarms, UpdateNetworkSettings and UpdateSystemInfo. The other rows carry -1, among
// them starting, pausing and aborting a run.
constexpr int kResetAlarmActivity = 1;
constexpr int kNetworkActivity = 24;
constexpr int kSystemInformationActivity = 43;

void SetSystemDateTime(Call& call) {
    CTimeZoneInfoRegistryService* clock = CTimeZoneInfoRegistryService::GetInstance();
    CString previous;
    CString ignored;
    // The old time must be read before the change, because the audit entry needs both and the old
    // one is gone afterwards. An error text from this read lands in a string nobody looks at, and
    // the change goes ahead even if the read failed.
    clock->GetSystemDateTime(previous, ignored);
    const int changed = clock->ChangeSystemDateTime(call.request.m_strArg1, call.Error());
    // A refused change returns its own code and text and writes no audit entry. Zero and positive
    // values go on to the audit step.
    if (changed < 0) {
        call.Result() = changed;
        return;
    }
    // The audit step has its own error string, so call.Error() keeps what the clock change left
    // there. The result is that of the audit entry, and by then the clock has already been
    // changed.
    CString auditError;
    call.Result() = CCoreInterface::UpdateAuditLogForConfigDateTime(call.user, previous,
                                                                    call.request.m_strArg1, auditError);
}

void GetNetworkSettings(Call& call) {
    auto* settings = new CNetworkSettings;
    // Initialize comes before the record is attached and filled, so fields the core does not set
    // hold their initial values.
    settings->Initialize();
    call.Answer(TOC_DT_NETWORK_SETTINGS, settings);
    CString error;
    call.Result() = CCoreInterface::GetNetworkSettings(settings, error);
    // Copied whatever the result was, so it replaces any text that call.Error() held before.
    call.Error() = error;
}

// Shared by setting the clock and by updating the network settings.
constexpr DWORD kSystemSettings = TOCQ750_AUDIT_CONFIG_SYSTEM_MODIFY_CONFIG_SYS_SETTINGS;

const Row kRows[] = {
    {_T("StartRun"), -1, TOCQ750_AUDIT_MONITOR_START_RUN, nullptr, kNoFlags,
     [](Call& call) {
         // StartRun takes the error text first and the flag second, while PauseRun below has them
         // the other way round.
         call.Result() = CCoreInterface::StartRun(call.Error(), ToFlag(call.request.m_strArg1));
     },
     nullptr},
    {_T("UserPause"), -1, TOCQ750_AUDIT_MONITOR_HOLD_RUN, nullptr, kNoFlags,
     [](Call& call) {
         call.Result() = CCoreInterface::PauseRun(ToFlag(call.request.m_strArg1), call.Error());
     },
     nullptr},
    {_T("AbortRun"), -1, TOCQ750_AUDIT_MONITOR_ABORT_RUN, nullptr, kNoFlags,
     [](Call& call) { call.Result() = CCoreInterface::AbortRun(call.Error()); }, nullptr},
    {_T("IsSMRunning"), -1, 0, nullptr, kNoFlags,
     [](Call& call) { call.Result() = CCoreInterface::IsSMRunning(call.user, call.Error()); }, nullptr},
    {_T("SMStartup"), -1, kPanelUnchecked, nullptr, kNoFlags,
     [](Call& call) { call.Result() = CCoreInterface::SMStartup(call.user, true, call.Error()); }, nullptr},
    {_T("SMShutDown"), -1, kPanelUnchecked, nullptr, kNoFlags,
     [](Call& call) { call.Result() = CCoreInterface::SMShutdown(call.user, true, call.Error()); }, nullptr},
    {_T("ResetAlarms"), kResetAlarmActivity, TOCQ750_AUDIT_MONITOR_RESET_ALARMS, nullptr, kNoFlags,
     [](Call& call) { call.Result() = CCoreInterface::ResetAlarms(call.user, call.Error()); }, nullptr},
    {_T("GetSystemDateTime"), -1, 0, nullptr, kNoFlags,
     [](Call& call) {
         // The time goes straight into the text field of the answer, so no record is attached.
         call.Result() = CTimeZoneInfoRegistryService::GetInstance()->GetSystemDateTime(
             call.response.m_strResult1, call.Error());
     },
     nullptr},
    {_T("SetSystemDateTime"), -1, kSystemSettings, nullptr, kNoFlags, SetSystemDateTime, nullptr},
    {_T("GetSystemInfo"), -1, 0, nullptr, kNoFlags,
     [](Call& call) {
         auto* info = new CTOCSystemInfo;
         call.Answer(TOC_DT_SYSTEM_INFO, info);
         call.Result() = CCoreInterface::GetSystemInfo(info, call.Error());
     },
     nullptr},
    {_T("UpdateSystemInfo"), kSystemInformationActivity, TOCQ750_AUDIT_MAINT_PERFORM_SYS_MAINT,
     Is<CTOCSystemInfo>, kNoFlags,
     [](Call& call) {
         // The core gets the address of the request's own record and not a copy. The pointer is
         // valid only as long as the request keeps its payload. UpdateNetworkSettings works in the
         // same way.
         call.Result() = CCoreInterface::UpdateSystemInfo(&PayloadOf<CTOCSystemInfo>(call), call.Error());
     },
     nullptr},
    {_T("GetNetworkSettings"), -1, 0, nullptr, kNoFlags, GetNetworkSettings, nullptr},
    {_T("UpdateNetworkSettings"), kNetworkActivity, kSystemSettings, Is<CNetworkSettings>, kNoFlags,
     [](Call& call) {
         call.Result() =
             CCoreInterface::UpdateNetworkSettings(&PayloadOf<CNetworkSettings>(call), call.Error());
     },
     nullptr},
    {_T("GetReplNumberForCRDS"), -1, 0, nullptr, kNoFlags,
     [](Call& call) {
         // The number is read from the ini configuration without a core call, so no step returns a
         // code and the result has to be set here. A setting of 5 is answered as the text "5".
         call.Result() = 0;
         call.response.m_strResult1.Format(_T("%d"), CTOCQ750IniConfig::GetInstance()->CRDSReplicatesNumber);
     },
     nullptr},
};

} // namespace

// The returned span views the static table and copies nothing, so callers can keep it but cannot
// change a row through it.
std::span<const Row> RunAndSystemRows() {
    return kRows;
}

} // namespace catalogue
