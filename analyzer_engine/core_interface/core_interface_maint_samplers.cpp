// The autosamplers' maintenance commands: the XYZ sampler's moves, wash pump
// and park, the rotary sampler's version, maintenance operations, status
// poller and stirrer. Moves that succeed are audited as maintenance.
#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/core_interface/core_interface_maint.h"
#include "analyzer_engine/peripherals/rotary_maint_handler.h"
#include "analyzer_engine/peripherals/rotary_sampler.h"
#include "analyzer_engine/peripherals/xy_sampler.h"
#include "shared_types/records/named_config.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

// Commands fetch the device or handler through its GetInstance, pass the request on and return the
// answer, with a negative number for failure. On the XYZ side, Sampler supplies the device and
// AuditXyz lets the result through while logging a success; the needle move builds its own text
// because it carries a number. Both routes meet in UpdateAuditLogForMaint, which asks for the
// audit level before anything is written. Rotary maintenance operations and polling go to the
// maintenance handler, while the version and the stirrer go straight to the sampler.
constexpr UINT kNoXyzText = 2168;
constexpr UINT kNoRotaryText = 2169;
constexpr UINT kStirrerRotaryOnlyText = 4189;
constexpr UINT kWashPumpText = 310;
constexpr UINT kMoveToVialText = 311;
constexpr UINT kNeedleDepthText = 312;
constexpr UINT kWashVialText = 313;

// Sample vials, and standard vials above 1000, as the sampler numbers them.
constexpr int kLastVial = 1999;

// The XYZ sampler, or null with its text.
CXYSampler* Sampler(CString& error) {
    // The error text is written only when there is no sampler, so callers test the pointer and
    // need no text of their own.
    CXYSampler* sampler = CXYSampler::GetInstance();
    if (sampler == nullptr) {
        error = TOCGenUtil::LoadStringW(kNoXyzText);
    }
    return sampler;
}

// The audit entry of an XYZ action that succeeded.
int AuditXyz(int result, UINT textId) {
    // Zero and positive results both count as success. The result is returned unchanged, so a call
    // can be wrapped in this function without altering what the client sees.
    if (result >= 0) {
        CCoreInterface::UpdateAuditLogForRotaryXYZAutoSamplerMaint(textId);
    }
    return result;
}

} // namespace

int CCoreInterface::UpdateAuditLogForRotaryXYZAutoSamplerMaint(UINT textId) {
    return UpdateAuditLogForMaint(TOCGenUtil::LoadStringW(textId));
}

int CCoreInterface::UpdateAuditLogForMaint(const CString& text) {
    // With the maintenance audit level at 0 nothing is logged and the function still returns 0, so
    // the return value does not tell whether an entry was made.
    if (GetAuditLevel(TOCQ750_AUDIT_MAINT_PERFORM_SYS_MAINT) > 0) {
        WriteToDebugFile(
            _T("A/s Maintenance Auditing Service - Updating Audit Log for Rotary/XYZ A/s Maintenance\n"));
        AuditMaintenance(0, text);
    }
    return 0;
}

int CCoreInterface::GetVersionXYZAs(CString& version, CString& error) {
    CXYSampler* sampler = Sampler(error);
    return sampler != nullptr ? sampler->GetVersion(version, error) : -1;
}

int CCoreInterface::InitializeXYZSampler(CString /*user*/, CString& error) {
    CXYSampler* sampler = Sampler(error);
    return sampler != nullptr ? sampler->InitializeXYZSampler(error) : -1;
}

// A move without a depth is the full move with depth 0, so it passes the same checks and leaves
// the same audit entry.
int CCoreInterface::MoveToVialXYAs(int vial, CString& error) {
    return MoveToVialXYAs(vial, 0, error);
}

int CCoreInterface::MoveToVialXYAs(int vial, int depth, CString& error) {
    CXYSampler* sampler = Sampler(error);
    if (sampler == nullptr) {
        return -1;
    }
    // The limits are inclusive: vial 1999 with depth 0 is accepted, vial 0 or 2000 is refused
    // before the sampler gets a command. A missing sampler has already been reported by then, so
    // its text wins over the one for bad data.
    if (vial < 1 || vial > kLastVial || depth < 0 || depth > CXYSampler::kMaxDepth) {
        error = maint::BadDataText();
        return -1;
    }
    return AuditXyz(sampler->MoveToVial(vial, depth, error), kMoveToVialText);
}

int CCoreInterface::MoveToNeedleDepthXYAs(int depth, CString& error) {
    CXYSampler* sampler = Sampler(error);
    if (sampler == nullptr) {
        return -1;
    }
    const int result = sampler->NeedleDown(depth, error);
    if (result >= 0) {
        CString text;
        CString number;
        number.Format(_T("%d"), depth);
        // The loaded text serves as the format string, so it must keep exactly one string
        // placeholder for the depth, which is why the number is turned into a string first.
        text.Format(TOCGenUtil::LoadStringW(kNeedleDepthText), number.GetString());
        UpdateAuditLogForMaint(text);
    }
    return result;
}

int CCoreInterface::RunWashPumpXYAs(int on, CString& error) {
    CXYSampler* sampler = Sampler(error);
    return sampler != nullptr ? AuditXyz(sampler->RunWashPump(on, error), kWashPumpText) : -1;
}

int CCoreInterface::MoveToWashVialXYAs(CString& error) {
    CXYSampler* sampler = CXYSampler::GetInstance();
    // The wash vial position is reached through the sampler's Park, and the audit entry names the
    // wash vial.
    return sampler != nullptr ? AuditXyz(sampler->Park(error), kWashVialText) : -1;
}

int CCoreInterface::GetFirmwareVersionRotaryAs(int& major, int& minor, CString& error) {
    CRotarySampler* sampler = CRotarySampler::GetInstance();
    if (sampler == nullptr) {
        error = TOCGenUtil::LoadStringW(kNoRotaryText);
        return -1;
    }
    return sampler->GetFirmwareVersion(major, minor, error);
}

int CCoreInterface::PerformRotaryMaint(RotaryMaintInfoStruct operation, CString& error) {
    // Both names are copied before the structure is moved. Read inside the call, they could
    // already be empty, since the order in which arguments are evaluated is not fixed.
    const CString user = operation.strUser;
    const CString requester = operation.strRequester;
    return CRotaryMaintHandler::GetInstance()->PerformRotaryMaint(std::move(operation), user, requester, error);
}

int CCoreInterface::GetRotaryMaintLastError(CString& lastError, CString client) {
    return CRotaryMaintHandler::GetInstance()->GetRotaryMaintLastError(0, lastError, client);
}

int CCoreInterface::StartRotaryStatusPolling(int start, CString client, CString& error) {
    return CRotaryMaintHandler::GetInstance()->StartRotaryStatusPolling(start, client, error);
}

int CCoreInterface::SetSampleStirringInAS(int on, CString& error) {
    TOCConfigStruct config;
    GetActiveConfig(config);
    // The active configuration decides, not the presence of a sampler object: with another
    // introduction device selected, the request is refused before the sampler is looked up.
    if (config.siActvIntroDevice != SI_ROTARY_AS) {
        error = TOCGenUtil::LoadStringW(kStirrerRotaryOnlyText);
        return -1;
    }
    CRotarySampler* sampler = CRotarySampler::GetInstance();
    return sampler != nullptr ? sampler->SetStirrerStatus(on != 0 ? TRUE : FALSE, error) : 0;
}
