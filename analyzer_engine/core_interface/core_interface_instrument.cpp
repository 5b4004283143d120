// The instrument commands of the run context: thin forwards to the main
// board driver, the active configuration and the status record.
#include "analyzer_engine/bus/hardware.h"
#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/run_context/active_config_handler.h"
#include "analyzer_engine/run_context/life_line_data_handler.h"
#include "shared_types/records/maintenance.h"
#include "shared_types/records/named_config.h"

namespace {

// Answers instrument commands by passing them to shared singletons: the board driver for valves,
// pressure, flow, temperatures and speaker, the active configuration handler, and the life-line
// handler's status record for detector signals. Values come back through reference parameters,
// with the int result kept for status. The status record is dereferenced unchecked, so its handler
// must already supply one.
CTOCStatusStruct& Status() {
    return *CLifeLineDataHandler::GetInstance()->GetStatusStruct();
}

} // namespace

int CCoreInterface::GetActiveConfig(TOCConfigStruct& config) {
    config = *CActiveConfigHandler::GetInstance()->GetActiveConfig();
    return 0;
}

int CCoreInterface::GetActiveConfig(TOCConfigStruct* config) {
    // A null pointer is accepted and still gives 0, so the result does not tell whether a record
    // was filled.
    if (config != nullptr) {
        GetActiveConfig(*config);
    }
    return 0;
}

int CCoreInterface::GetAllValve(char bank, int& mask) {
    const CHardware& board = *CHardware::GetInstance();
    // Any other letter leaves the mask as the caller set it and still returns 0, so the mask needs
    // a starting value.
    if (bank == 'A' || bank == 'a') {
        mask = board.GetCachedRegister(CHardware::kValveARegister);
    } else if (bank == 'B' || bank == 'b') {
        mask = board.GetCachedRegister(CHardware::kValveBRegister);
    }
    return 0;
}

int CCoreInterface::GetCO2Signal(unsigned short& value, CString& /*error*/) {
    value = Status().GetCO2DetectorSignal();
    return 0;
}

int CCoreInterface::GetNitrogenSignal(unsigned short& value, CString& /*error*/) {
    value = Status().GetNitrogenDetectorSignal();
    return 0;
}

int CCoreInterface::GetEPCAndEFCCurrentValue(float& epc, float& efc) {
    // Both readings land in locals first, so a failed read changes neither of the caller's values;
    // any Modbus error becomes -1.
    float psi = 0.0F;
    float flow = 0.0F;
    if (CHardware::GetInstance()->GetEPCAndEFCCurrentValue(psi, flow) != ModbusError::Success) {
        return -1;
    }
    epc = psi;
    efc = flow;
    return 0;
}

int CCoreInterface::GetEPCPressureCurrentValue(float& psi) {
    return CHardware::GetInstance()->GetEPCPressureCurrentValue(psi);
}

int CCoreInterface::GetEPCPressureSetPoint(float& psi) {
    return CHardware::GetInstance()->GetEPCPressureSetPoint(psi);
}

int CCoreInterface::SetEPCPressureSetPoint(float psi) {
    // The driver's error text ends here; the caller learns of a failure through the return code
    // alone.
    CString ignored;
    return CHardware::GetInstance()->SetEPCSetpoint(psi, ignored);
}

int CCoreInterface::SetEFCFlowRateSetPoint(float flow) {
    CString ignored;
    return CHardware::GetInstance()->SetEFCSetpoint(flow, ignored);
}

int CCoreInterface::GetTemperatures(CTOCHeaterTemp& temps, CString& error) {
    // The driver fills a copy, so that a failed read leaves the caller's
    // record as it was.
    CTOCHeaterTemp read(temps);
    const int result = CHardware::GetInstance()->GetTemperatures(read, error);
    // Only a negative result counts as failure. A positive one still copies the record and is
    // reported as 0.
    if (result < 0) {
        return result;
    }
    temps = read;
    return 0;
}

int CCoreInterface::SetSpeakerOFF() {
    return CHardware::GetInstance()->SetSpeakerOFF();
}
