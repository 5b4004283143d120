// CORE commands of sample introduction (XYZ and rotary samplers), the solids
// and detector modules, the CRDS analyser, the data files and context
// printing.
#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/peripherals/rotary_maint_handler.h"
#include "device_host/catalogue.h"
#include "device_host/connection_holds.h"
#include "local_records/settings/device_ini_configs.h"
#include "shared_types/protocol/payload_types.h"
#include "shared_types/records/sample_intro_settings.h"
#include "shared_types/records/users.h"

namespace catalogue {
namespace {

// Activity numbers of the sampler, solids, detector module and CRDS commands. Rows that only read
// carry -1, and so do the rotary, polling, data file and printing commands.
constexpr int kXyzActivity = 33;
constexpr int kSolidsActivity = 46;
constexpr int kDetectorModuleActivity = 47;
constexpr int kCrdsActivity = 60;
// Standard vials are addressed as 1000 plus their number.
constexpr int kStandardVialBase = 1000;
// Highest number a client may give for a standard vial, which makes 1999 the highest address.
// Raising it widens the range of addresses that MoveToStdVial can send.
constexpr int kLastStandardVial = 999;
// The one kind of print for which PerformContextPrinting hands over the request's payload.
constexpr int kInstrumentLogPrint = 23;

void StartStopRotaryPoller(Call& call) {
    const int start = ToInt(call.request.m_strArg1);
    const CString& client = call.request.m_strRegistrationToken;
    call.Result() = CCoreInterface::StartRotaryStatusPolling(start, client, call.Error());
    // The hold changes only after the core has accepted the request, so a failed start leaves no
    // hold and a failed stop keeps the existing one. A call may come without holds, hence the null
    // check.
    if (call.Result() == 0 && call.holds != nullptr) {
        // A start such as 1 records the client's token and a stop, 0, passes an empty string in
        // its place. The conditional yields a temporary string in both cases, which lives only to
        // the end of this statement.
        call.holds->RotaryPoller(start != 0 ? client : CString());
    }
}

void StartStopMaintDataPolling(Call& call) {
    const int request = ToInt(call.request.m_strArg1);
    call.Result() = CCoreInterface::StartStopMaintDataPolling(request, call.Error());
    // Unlike the rotary poller, the hold follows the request and not the result, so it is set even
    // if the core reports a failure. Only 1 counts as polling; 0, 2 or any other number clears it.
    if (call.holds != nullptr) {
        call.holds->MaintPolling(request == 1);
    }
}

void MoveToStdVial(Call& call) {
    const int vial = ToInt(call.request.m_strArg1);
    // Both ends are allowed: 0 becomes address 1000 and 999 becomes 1999. Numbers such as -1 and
    // 1000 are refused before the core is called, so the sampler gets no command to move.
    if (vial < 0 || vial > kLastStandardVial) {
        RefuseBadData(call);
        return;
    }
    call.Result() = CCoreInterface::MoveToVialXYAs(kStandardVialBase + vial, call.Error());
}

void GetRotaryVersion(Call& call) {
    // The -1 values are placeholders for the core to overwrite. They do not reach the client on
    // failure, because the texts are set only after a result of 0.
    int major = -1;
    int minor = -1;
    call.Result() = CCoreInterface::GetFirmwareVersionRotaryAs(major, minor, call.Error());
    if (call.Result() == 0) {
        // Two digits with a leading zero, so version 3 and 12 is answered as "03" and "12" in
        // separate fields.
        call.response.m_strResult1 = Number(major, _T("%02d"));
        call.response.m_strResult2 = Number(minor, _T("%02d"));
    }
}

void RotaryMaint(Call& call) {
    RotaryMaintInfoStruct operation;
    operation.nOperation = ToInt(call.request.m_strArg1);
    operation.nValue = ToInt(call.request.m_strArg2);
    operation.strUser = call.user;
    // The token identifies who asked. Rotary_GetLastError passes the same field when it fetches
    // the error text, so both commands have to take the requester from the same place.
    operation.strRequester = call.request.m_strRegistrationToken;
    call.Result() = CCoreInterface::PerformRotaryMaint(operation, call.Error());
}

void RingdownEfcSetPoints(Call& call) {
    float split = 0;
    float flowRate = 0;
    // Both numbers must convert before either is sent, since the core sets split and flow rate in
    // one call. If the first fails, the second is not even read, and the command is refused.
    if (!ToReal(call.request.m_strArg1, split) || !ToReal(call.request.m_strArg2, flowRate)) {
        RefuseBadData(call);
        return;
    }
    call.Result() = CCoreInterface::SetRingdownEFCSplitNFlowrate(split, flowRate, call.Error());
}

void RingdownRequestCommands(Call& call) {
    const CRingdownCRDCommand& command = PayloadOf<CRingdownCRDCommand>(call);
    // Emptied before the call because the core writes its reply directly into this field. If it
    // writes nothing, the client gets an empty text and not an earlier value.
    call.response.m_strResult1.Empty();
    call.Result() = CCoreInterface::RingdownCRDCommandResponse(command.eCommand, command.lstArguments,
                                                               call.response.m_strResult1, call.Error());
}

// Common body of copying and removing files; the rows pass the core function to call. Both
// functions must have exactly this signature, since a function pointer allows no conversion of
// parameters.
void ChangeSelectedFiles(Call& call, int (*change)(CString, CList<int, int>*, CString&)) {
    // Set before the core call, so the answer has this type after a failure as well.
    call.response.m_nPayloadType = kValuesAnswer;
    CList<int, int> categories;
    CopyValueList(call, categories);
    call.Result() = change(call.request.m_strArg1, &categories, call.Error());
}

void PerformContextPrinting(Call& call) {
    const int kind = ToInt(call.request.m_strArg1);
    // Oxidation mode and instrument id come from the device's own configuration, not from the
    // client. The units and the kind of print are numbers in the request.
    const CTOCDeviceIniConfigs* device = CTOCDeviceIniConfigs::GetInstance();
    call.Result() = CCoreInterface::PerformContextPrinting(
        kind, call.request.m_strArg2, device->GetOxidationMode(),
        static_cast<VolUnits>(ToInt(call.request.m_strArg3)),
        static_cast<ConcUnits>(ToInt(call.request.m_strArg4)), call.user, device->GetInstrumentId(),
        call.Error(), kind == kInstrumentLogPrint ? call.request.GetData() : nullptr);
}

// The audit value of nearly every changing command below. Version queries, the last rotary error
// and context printing carry 0 in its place.
constexpr DWORD kMaint = TOCQ750_AUDIT_MAINT_PERFORM_SYS_MAINT;
constexpr unsigned kKey1 = kActivityFromKey1;

// The rows are grouped by device, but each stands for itself. The handlers of the two firmware
// queries flagged kKey1 do not read m_strArg1 themselves, so the flag is the only sign in these
// rows that the argument matters.
const Row kRows[] = {
    // XYZ and rotary autosamplers.
    {_T("XYZAs_Initialize"), kXyzActivity, kMaint, nullptr, kNoFlags,
     [](Call& call) { call.Result() = CCoreInterface::InitializeXYZSampler(call.user, call.Error()); },
     nullptr},
    {_T("XYZAs_RunWashPump"), kXyzActivity, kMaint, nullptr, kNoFlags,
     [](Call& call) {
         // The core takes a number, so the flag is reduced to exactly 1 or 0.
         call.Result() =
             CCoreInterface::RunWashPumpXYAs(ToFlag(call.request.m_strArg1) ? 1 : 0, call.Error());
     },
     nullptr},
    {_T("XYZAs_MoveToWashVial"), kXyzActivity, kMaint, nullptr, kNoFlags,
     [](Call& call) { call.Result() = CCoreInterface::MoveToWashVialXYAs(call.Error()); }, nullptr},
    {_T("XYZAs_MoveToWasteVial"), -1, kMaint, nullptr, kNoFlags,
     [](Call& call) {
         call.Result() = -1;
         call.Error() = _T("XYZAs_MoveToWasteVial is not yet Implemented ");
     },
     nullptr},
    {_T("XYZAs_MoveToSampleVial"), kXyzActivity, kMaint, nullptr, kNoFlags,
     [](Call& call) {
         // The number goes to the same core function as in MoveToStdVial, but without the base:
         // sample vial 5 is address 5, while standard vial 5 is address 1005.
         call.Result() = CCoreInterface::MoveToVialXYAs(ToInt(call.request.m_strArg1), call.Error());
     },
     nullptr},
    {_T("XYZAs_MoveToStdVial"), kXyzActivity, kMaint, nullptr, kNoFlags, MoveToStdVial, nullptr},
    {_T("XYZAs_MoveToNeedleDepth"), kXyzActivity, kMaint, nullptr, kNoFlags,
     [](Call& call) {
         call.Result() = CCoreInterface::MoveToNeedleDepthXYAs(ToInt(call.request.m_strArg1), call.Error());
     },
     nullptr},
    {_T("XYZAs_GetVerInfo"), -1, 0, nullptr, kNoFlags,
     [](Call& call) {
         call.Result() = CCoreInterface::GetVersionXYZAs(call.response.m_strResult1, call.Error());
     },
     nullptr},
    {_T("RotaryAs_GetVersion"), -1, 0, nullptr, kNoFlags, GetRotaryVersion, nullptr},
    {_T("Rotary_Maint"), -1, kMaint, nullptr, kNoFlags, RotaryMaint, nullptr},
    {_T("Rotary_StartStopPoller"), -1, kMaint, nullptr, kNoFlags, StartStopRotaryPoller, nullptr},
    {_T("Rotary_GetLastError"), -1, 0, nullptr, kNoFlags,
     [](Call& call) {
         // The fetched text is the answer itself and goes into m_strResult1. call.Error() is not
         // involved.
         call.Result() = CCoreInterface::GetRotaryMaintLastError(call.response.m_strResult1,
                                                                 call.request.m_strRegistrationToken);
     },
     nullptr},
    // Solids module and detector modules.
    {_T("SetLoaderPosition"), kSolidsActivity, kMaint, nullptr, kNoFlags,
     [](Call& call) {
         call.Result() =
             CCoreInterface::SetMaintSolidsModuleLoaderPosition(ToInt(call.request.m_strArg1), call.Error());
     },
     nullptr},
    {_T("SetSolidsValve"), kSolidsActivity, kMaint, nullptr, kNoFlags,
     [](Call& call) {
         call.Result() = CCoreInterface::SetMaintValvePumpState(ToInt(call.request.m_strArg1),
                                                                ToInt(call.request.m_strArg2), call.Error());
     },
     nullptr},
    {_T("SolidsRunMacro"), kSolidsActivity, kMaint, nullptr, kKeepsActivity,
     [](Call& call) {
         call.Result() = CCoreInterface::SolidsRunMacro(ToInt(call.request.m_strArg1), call.Error());
     },
     nullptr},
    {_T("GetSolidsFirmwareVer"), -1, 0, nullptr, kKey1,
     [](Call& call) {
         call.Result() = CCoreInterface::GetSolidsFirmVer(call.response.m_strResult1, call.Error());
     },
     nullptr},
    {_T("GetSkateOkapiDetectorFirmwareVer"), -1, 0, nullptr, kKey1,
     [](Call& call) {
         call.Result() =
             CCoreInterface::GetSkateOkapiDetectorFirmwareVer(call.response.m_strResult1, call.Error());
     },
     nullptr},
    {_T("SetSkateOkapiDetectorValve"), kDetectorModuleActivity, kMaint, nullptr, kNoFlags,
     [](Call& call) {
         call.Result() = CCoreInterface::SetMaintSkateOkapiDetectorValveState(
             ToInt(call.request.m_strArg1), ToInt(call.request.m_strArg2), call.Error());
     },
     nullptr},
    {_T("SkateOkapiDetectorRunMacro"), kDetectorModuleActivity, kMaint, nullptr, kNoFlags,
     [](Call& call) {
         // The macro number comes in m_strArg4, whereas SolidsRunMacro takes it from m_strArg1.
         call.Result() =
             CCoreInterface::SkateOkapiDetectorRunMacro(ToInt(call.request.m_strArg4), call.Error());
     },
     nullptr},
    {_T("StartStopMaintDataPolling"), -1, kMaint, nullptr, kNoFlags, StartStopMaintDataPolling, nullptr},
    // CRDS analyser.
    {_T("RingdownEFCSetPoints"), kCrdsActivity, kMaint, nullptr, kNoFlags, RingdownEfcSetPoints, nullptr},
    {_T("RingdownRequestCommands"), kCrdsActivity, kMaint, Is<CRingdownCRDCommand>, kNoFlags,
     RingdownRequestCommands, nullptr},
    {_T("SetRingdownValve"), kCrdsActivity, kMaint, nullptr, kNoFlags,
     [](Call& call) {
         // Both arguments go on as text, here and for SetRingdownEFCCtrl, so it is the core that
         // interprets them.
         call.Result() =
             CCoreInterface::SetRingdownValve(call.request.m_strArg1, call.request.m_strArg2, call.Error());
     },
     nullptr},
    {_T("SetRingdownEFCCtrl"), kCrdsActivity, kMaint, nullptr, kNoFlags,
     [](Call& call) {
         call.Result() = CCoreInterface::SetRingdownEFCVSOCtrl(call.request.m_strArg1, call.request.m_strArg2,
                                                               call.Error());
     },
     nullptr},
    {_T("RingdownCRDSMacros"), kCrdsActivity, kMaint, nullptr, kNoFlags,
     [](Call& call) {
         call.Result() = CCoreInterface::SetRingdownCRDSMacros(ToInt(call.request.m_strArg1), call.Error());
         // The text the core left in call.Error() is repeated as the first result, after success
         // as well as failure. The copy has to follow the call, or it would carry the text from
         // before.
         call.response.m_strResult1 = call.Error();
     },
     nullptr},
    // Data files.
    {_T("CopySelectedFiles"), -1, kMaint, Is<CTOCValueList>, kUserKey,
     [](Call& call) { ChangeSelectedFiles(call, CCoreInterface::CopySelectedFiles); }, nullptr},
    {_T("RemoveSelectedFiles"), -1, kMaint, Is<CTOCValueList>, kUserKey,
     [](Call& call) { ChangeSelectedFiles(call, CCoreInterface::RemoveSelectedFiles); }, nullptr},
    {_T("ResetCopyRemoveProgressStatus"), -1, kMaint, nullptr, kUserKey,
     [](Call& call) {
         CCoreInterface::ResetCopyRemoveProgressStatus(call.request.m_strArg1, call.Error());
         // The command answers 0 whatever the reset did. Only the error text can show that
         // something went wrong.
         call.Result() = 0;
     },
     nullptr},
    {_T("ResetDTSFile"), -1, kMaint, nullptr, kUserKey,
     [](Call& call) {
         call.response.m_nPayloadType = kValuesAnswer;
         call.Result() = CCoreInterface::ResetDTSFile(call.request.m_strArg1, call.Error());
     },
     nullptr},
    // Context printing.
    {_T("PerformContextPrinting"), -1, 0, nullptr, kNoFlags, PerformContextPrinting, nullptr},
};

} // namespace

// Rows can be added or moved within the table without a change here, as the span covers the whole
// array.
std::span<const Row> SampleIntroductionRows() {
    return kRows;
}

} // namespace catalogue
