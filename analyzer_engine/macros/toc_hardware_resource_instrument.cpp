// Instrument information and run inputs: the boards' firmware versions, the
// pump's version, the solid-state detector check, the remote-stop inputs and
// the pause with a message.
#include <mutex>

#include "analyzer_engine/bus/hardware.h"
#include "analyzer_engine/bus/signal_data_handler.h"
#include "analyzer_engine/bus/system_error_handler.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/peripherals/syringe.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "local_records/records/config_service.h"
#include "local_records/settings/active_service.h"
#include "shared_types/records/named_config.h"

namespace {

// Release number and build date of the core.
constexpr const char* kCoreSoftwareVersion = "1.0.0 (" __DATE__ ")";
constexpr LPCTSTR kNoTNbVersion = _T("n/a");
constexpr DWORD kSolidStateDetectorError = 0x2000;
constexpr WORD kSolidStateModelBits = 0x4 | 0x8;

struct BoardVersion {
    WORD number = 0;
    CString text;
};

// Written at start-up and configuration activation, read by the command
// interface's threads.
struct Versions {
    std::mutex lock;
    BoardVersion pic, epcEfc, ndir, tnb;
};

// One instance serves the whole process, built on the first call; C++ makes that construction
// thread-safe. The lock has to be held while a slot is read or written.
Versions& Held() {
    static Versions versions;
    return versions;
}

// The member pointer picks the board. The returned copy is built before the guard is released, so
// a concurrent store cannot change the text halfway through.
CString TextOf(BoardVersion Versions::*board) {
    std::lock_guard lock(Held().lock);
    return (Held().*board).text;
}

// One board's read into its slot; a failure's text is added to `errors`.
int ReadBoard(int (CHardware::*read)(WORD&, CString&, CString&), BoardVersion Versions::*board, CString& errors) {
    // The board is read into a local and the lock taken only for the store, so getters do not wait
    // on the hardware. A failed read is stored as well: unless the driver filled something in, the
    // slot then holds number 0 and an empty text.
    BoardVersion version;
    CString error;
    const int result = (CHardware::GetInstance()->*read)(version.number, version.text, error);
    if (result < 0) {
        errors += error;
    }
    std::lock_guard lock(Held().lock);
    Held().*board = version;
    return result;
}

} // namespace

// The first three reads report failure only through `error`; the result comes from the
// configuration lookup and the TNb read. A caller therefore has to look at both. When the lookup
// fails, its own text is not added to `error` and the TNb slot keeps its earlier value.
int CTOCHardwareResource::RetrieveFirmwareVersions(CString& error) {
    ReadBoard(&CHardware::RetrievePICVersionFromHardware, &Versions::pic, error);
    ReadBoard(&CHardware::RetrieveEPCEFCVersionFromHardware, &Versions::epcEfc, error);
    ReadBoard(&CHardware::RetrieveNDIRVersionFromHardware, &Versions::ndir, error);

    CActiveService* active = CActiveService::GetInstance();
    CConfigService* configs = CConfigService::GetInstance();
    if (active == nullptr || configs == nullptr) {
        return -1;
    }
    CString name;
    CString lookupError;
    int result = active->GetActiveConfigurationName(name, lookupError);
    if (result < 0) {
        return result;
    }
    TOCConfigStruct config;
    result = configs->FindConfigByName(name.GetString(), &config, lookupError);
    if (result < 0) {
        return result;
    }
    if (config.bUseTNbModule) {
        return ReadBoard(&CHardware::RetrieveTNbVersionFromHardware, &Versions::tnb, error);
    }
    std::lock_guard lock(Held().lock);
    // Overwrites what an earlier configuration with the module may have left in the slot.
    Held().tnb = BoardVersion{0, kNoTNbVersion};
    return 0;
}

WORD CTOCHardwareResource::GetEPCEFCRevision() {
    std::lock_guard lock(Held().lock);
    return Held().epcEfc.number;
}

CString CTOCHardwareResource::GetPICFirmwareVersion() {
    return TextOf(&Versions::pic);
}

CString CTOCHardwareResource::GetEPCEFCFirmwareVersion() {
    return TextOf(&Versions::epcEfc);
}

CString CTOCHardwareResource::GetNDIRFirmwareVersion() {
    return TextOf(&Versions::ndir);
}

CString CTOCHardwareResource::GetTNbFirmwareVersion() {
    return TextOf(&Versions::tnb);
}

CString CTOCHardwareResource::GetCoreSoftwareVersion() {
    return CString(kCoreSoftwareVersion);
}

// Sets just the EPC/EFC number and the PIC text; the EPC/EFC text and the PIC number keep their
// values.
void CTOCHardwareResource::SetFirmwareRevisions(WORD epcEfcRevision, CString picVersion) {
    std::lock_guard lock(Held().lock);
    Held().epcEfc.number = epcEfcRevision;
    Held().pic.text = picVersion;
}

CString CTOCHardwareResource::GetSyringePumpFirmwareVersion() {
    CString version;
    // Without a syringe instance, the result is an empty string.
    if (CSyringe::HasInstance()) {
        CString error;
        CSyringe::GetInstance()->GetSyringeFWVersion(version, error);
    }
    return version;
}

// Returns 1 or 0 for the detector check, -1 without a signal handler and -2 when the register
// cannot be read. Only the -2 case fills `error` and raises the system error; a good read clears
// that error whichever way the check goes.
int CTOCHardwareResource::CheckSolidStateNDIRDetector(CString& error) {
    CSignalDataHandler* detector = CSignalDataHandler::GetInstance();
    if (detector == nullptr) {
        return -1;
    }
    CString readError;
    if (detector->ReadStatusRegister(0, readError) < 0) {
        error = _T("[E.02.0034] Improved SSNDIR/Solid-State NDIRDetector - Communication Fails\n");
        CSystemErrorHandler::RaiseExtendedSystemError(
            error,
            _T("[E.02.0035][System Error] The Improved SSNDIR/Solid-State NDIR Detector Hardware Communication ")
            _T("failed.\nThe current \"Run\" has been \"Aborted\".\n"),
            RUNLOG_ERROR, 1, kSolidStateDetectorError);
        return -2;
    }
    CSystemErrorHandler::ClearExtendedSystemError(kSolidStateDetectorError);
    // Either bit is enough: a status of 0x4, 0x8 or 0xC gives 1, while 0x3 gives 0.
    return (detector->GetCachedStatus(0) & kSolidStateModelBits) != 0 ? 1 : 0;
}

int CTOCHardwareResource::CheckExternalRunInputs() {
    // Outside a run, or once an abort is being processed, the inputs are not read and the
    // external-input flag stays as it stands.
    if (CStateMachineController1::IsStateMachineRunning() == 0 || IsAbortInProgress()) {
        return 0;
    }
    const TOCConfigStruct* config = GetActiveConfig();
    // A remote-stop input asks for the stop when it reads 0.
    auto readsStop = [](BOOL enabled, RelayPurpose purpose, int bit) {
        // A failed read never asks for a stop, because the result must be 0 or more before `on`
        // counts. The register is not touched for a relay that is disabled or has another purpose.
        BOOL on = TRUE;
        return enabled && purpose == RELAY_REMOTE_STOP && CHardware::GetInstance()->GetIORegisterBit(0, bit, on) >= 0 &&
               !on;
    };
    // Both inputs are read, whichever asks.
    const bool first = readsStop(config->bBuiltInInputInternalRelay1, config->BuiltInInputInternalRelay1Purpose, 3);
    const bool second = readsStop(config->bBuiltInInputInternalRelay2, config->BuiltInInputInternalRelay2Purpose, 4);
    const bool stop = first || second;
    // The flag is written on each pass, false included, so a stop request is withdrawn once
    // neither input asks for it.
    CStateMachineController1::GetInstance()->SetExternalInputFlag(stop);
    return 0;
}

int CTOCHardwareResource::PauseRunWithMessage(StateMachineID machine, UINT textId) {
    return CStateMachineController1::GetInstance()->InternalPause(machine, _T("Waiting..."), Text(textId), 3, true);
}
