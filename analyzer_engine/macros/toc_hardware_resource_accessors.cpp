// The pieces of the run context that states, drivers and macros fetch most
// often. The handlers live as long as the core, so nothing here locks.
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/run_context/active_config_handler.h"
#include "analyzer_engine/run_context/active_seq_handler.h"
#include "analyzer_engine/run_context/unnamed_active_config_handler.h"
#include "local_records/credentials/builtin_ids.h"
#include "shared_types/records/named_config.h"

const TOCConfigStruct* CTOCHardwareResource::GetActiveConfig() {
    return CActiveConfigHandler::GetInstance()->GetActiveConfig();
}

// Reads through GetActiveConfig without a null test, so an active configuration has to be in place
// before the call.
int CTOCHardwareResource::GetActiveSyringeSize() {
    return GetActiveConfig()->syringeSizeActive;
}

int CTOCHardwareResource::GetActiveSampleIntroDevice() {
    return GetActiveConfig()->siActvIntroDevice;
}

// Turns the active device number into its settings block, for example 3 into UCT_CnfgMnlSyringe. A
// number outside 1 to 6 gives nullptr without asking the handler, which AspirateSampleProc takes
// as a reason to stop with -1.
CObject* CTOCHardwareResource::GetSampleIntroDeviceConfig() {
    UnnamedConfigType type;
    switch (GetActiveSampleIntroDevice()) {
    case 1:
        type = UCT_CnfgRotaryAS;
        break;
    case 2:
        type = UCT_CnfgXyzAS;
        break;
    case 3:
        type = UCT_CnfgMnlSyringe;
        break;
    case 4:
        type = UCT_CnfgSipper;
        break;
    case 5:
        type = UCT_CnfgAtLineAS;
        break;
    case 6:
        type = UCT_CnfgSolids;
        break;
    default:
        return nullptr;
    }
    // The handler's text is dropped here, so a caller learns of a failure only from the pointer.
    CString ignored;
    return CUnnamedActiveConfigHandler::GetInstance()->GetUnnamedConfigStruct(type, ignored);
}

CTOCActiveSequence* CTOCHardwareResource::GetActiveSequence() {
    return CActiveSeqHandler::GetInstance()->GetActiveSequence();
}

// Resolves to the overload without arguments, so both forms give the same ID.
void CTOCHardwareResource::GetCoreUserID(CString& user) {
    user = GetCoreUserID();
}

CString CTOCHardwareResource::GetCoreUserID() {
    return builtin_ids::CoreUserId();
}
