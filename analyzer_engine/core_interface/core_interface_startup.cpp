// Bringing the core up at DeviceHost's start and tearing it down at its end,
// in the order the hardware and the services depend on each other.
#include "analyzer_engine/bus/bdd_controller.h"
#include "analyzer_engine/bus/ext_io_module.h"
#include "analyzer_engine/bus/hardware.h"
#include "analyzer_engine/bus/local_modbus.h"
#include "analyzer_engine/bus/signal_data_handler.h"
#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/peripherals/ringdown_device.h"
#include "analyzer_engine/peripherals/rotary_sampler.h"
#include "analyzer_engine/peripherals/solids_module.h"
#include "analyzer_engine/peripherals/syringe.h"
#include "analyzer_engine/peripherals/syringe_pump_valve_module.h"
#include "analyzer_engine/peripherals/xy_sampler.h"
#include "analyzer_engine/run_context/active_config_handler.h"
#include "analyzer_engine/run_context/unnamed_active_config_handler.h"
#include "analyzer_engine/signal/toc_raw_signal_data_handler.h"
#include "analyzer_engine/signal/toc_raw_tnb_signal_data_handler.h"
#include "analyzer_engine/state_machine/state1.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "local_records/credentials/builtin_ids.h"
#include "report_printer/printer_service.h"
#include "report_printer/serial_printer.h"
#include "shared_types/records/detection_settings.h"
#include "shared_types/records/device_config.h"
#include "shared_types/settings/toc_q750_ini_config.h"
#include "shared_types/util/step_times.h"
#include "shared_types/util/toc_gen_util.h"
#include "uplink/dts_write_buffer.h"

namespace {

constexpr UINT kNoConfigHandlerText = 2049;
constexpr UINT kStateMachineInitText = 2748;
constexpr UINT kSyringeInitText = 2749;
constexpr UINT kXyzSamplerInitText = 2750;
constexpr USHORT kDefaultPrinterPort = 2;
constexpr DWORD kDefaultDetectDelayMs = 2000;
constexpr int kCombustionHeater = 1;

// The page class has to match the type asked for. A mismatch gives null just as a missing page
// does, and the caller then goes on with its default without any message.
template <class Page> const Page* SnapshotPage(UnnamedConfigType type) {
    CString ignored;
    return dynamic_cast<const Page*>(
        CUnnamedActiveConfigHandler::GetInstance()->GetUnnamedConfigStruct(type, ignored));
}

void HandOutBus() {
    // All device classes share this one bus object. It is set on the classes and not on instances,
    // so it can be handed out before the devices are created; CheckPeripherals, which asks for the
    // instances, therefore has to run after this function.
    CLocalModbus* bus = CLocalModbus::GetInstance();
    CHardware::SetLocalModbus(bus);
    // Called to bring the controller into being once the board has its bus. The pointer is not
    // looked at here; CheckPeripherals tests for a missing controller later.
    CStateMachineController1::GetInstance();
    CSignalDataHandler::SetLocalModbus(bus);
    CSyringe::SetLocalModbus(bus);
    CXYSampler::SetLocalModbus(bus);
    CRotarySampler::SetLocalModbus(bus);
    CExtIOModule::SetLocalModbus(bus);
    CBDDController::SetLocalModbus(bus);
    CSyringePumpValveModule::SetLocalModbus(bus);
    CSolidsModule::SetLocalModbus(bus);
    CRingdownDevice::SetLocalModbus(bus);
}

// The first peripheral that cannot be had names the failure.
int CheckPeripherals(CString& error) {
    // Zero stands for nothing missing. The chain stops at the first null, so without a syringe
    // neither the sampler nor the controller is asked for, and the error names the syringe only.
    UINT missing = 0;
    if (CSyringe::GetInstance() == nullptr) {
        missing = kSyringeInitText;
    } else if (CXYSampler::GetInstance() == nullptr) {
        missing = kXyzSamplerInitText;
    } else if (CStateMachineController1::GetInstance() == nullptr) {
        missing = kStateMachineInitText;
    }
    if (missing == 0) {
        return 0;
    }
    error = TOCGenUtil::LoadStringW(missing);
    return -1;
}

} // namespace

// InitializeInstrument takes the heater coefficients from this same ini object, so the file has to
// be read before that call.
int CCoreInterface::ReadINIFileAndPopulateToVariables() {
    return CTOCQ750IniConfig::GetInstance()->Initialize();
}

// Loads the pages from which InitializeInstrument takes the printer port and the detection delay.
// If they are not there by then, it uses port 2 and 2000 ms.
int CCoreInterface::RestoreUnnamedActiveConfig(CString& error) {
    return CUnnamedActiveConfigHandler::GetInstance()->LoadAllConfigs(error);
}

// Start-up runs through all its steps even when a peripheral is missing, so that the logs, the
// speaker and the heater are set up in any case. The result is the one from CheckPeripherals; the
// other steps do not change it.
int CCoreInterface::InitializeInstrument(CString& error) {
    CStepTimes times(_T("DEVICE:: [InitializeInstrument] Step times"));
    // Each Step call names the work just finished. The collected text is written at the very end,
    // to the debug file that is initialised just below.
    CStateMachineController1::InitializeNDIRLog();
    CStateMachineController1::InitializeDebugFile();
    CSerialPrinter::InitializeDebugPrintDump();

    const auto* other = SnapshotPage<CDeviceConfigOtherSettings>(UCT_DeviceConfigOtherSettings);
    CPrinterService::SetPrinterPort(other != nullptr ? static_cast<UINT>(other->nPrinterPort)
                                                     : kDefaultPrinterPort);

    CState1::WriteStateMemDumpHeader();
    CTOCDTSWriteBuffer* uplink = CTOCDTSWriteBuffer::GetInstance();
    // Only an answer of exactly 1 from an existing write buffer turns the flag on; a missing
    // buffer counts as disabled.
    m_bIsDTSEnabled.store(uplink != nullptr && uplink->IsEnabled() == 1);
    CTOCRawSignalDataHandler::GetInstance()->InitializeCO2PeakLog();
    CTOCRawTNbSignalDataHandler::GetInstance()->InitializeN2PeakLog();

    const auto* peak = SnapshotPage<CTOCCnfgPeakSettings>(UCT_CnfgPeakSettings);
    // The detection delay is carried in the page's dwReserved field, in spite of that name, so the
    // field is not free for other use. Without a page the delay is 2000 ms.
    g_dwDetectDelay.store(peak != nullptr ? peak->dwReserved : kDefaultDetectDelayMs);

    times.Step(_T("files and settings"));
    // The bus must be handed out before the peripherals are checked, because the check asks for
    // instances that work over it.
    HandOutBus();
    times.Step(_T("bus"));
    const int result = CheckPeripherals(error);
    times.Step(_T("peripherals"));

    CString firmwareError;
    CTOCHardwareResource::RetrieveFirmwareVersions(firmwareError);
    // A firmware error fills the text only when the peripherals were fine, so it never covers the
    // name of a missing device. The result stays 0, which means a caller can get a success
    // together with a text.
    if (result == 0 && !firmwareError.IsEmpty()) {
        error = firmwareError;
    }
    times.Step(_T("firmware versions"));
    CHardware* board = CHardware::GetInstance();
    board->SetSpeakerState(SPEAKER_OFF);
    if (CTOCHardwareResource::GetOxidationMode() == OXIDATION_MODE_COMBUSTION) {
        const CTOCQ750IniConfig& ini = *CTOCQ750IniConfig::GetInstance();
        CString ignored;
        board->SetHeaterPCoef(kCombustionHeater, ini.CombNOxPCoef, ignored);
        board->SetHeaterICoef(kCombustionHeater, ini.CombNOxICoef, ignored);
    }
    times.Step(_T("speaker and heater"));
    WriteToDebugFile(times.Text());
    return result;
}

int CCoreInterface::RestoreActiveConfig(CString& error, bool unloadOnFailure) {
    CActiveConfigHandler* handler = CActiveConfigHandler::GetInstance();
    if (handler == nullptr) {
        // Start-up goes on, but the failure is not reported as a success.
        error = TOCGenUtil::LoadStringW(kNoConfigHandlerText);
        return -1;
    }
    const int result = handler->RestoreActiveConfig(error, unloadOnFailure);
    // Only a negative result counts as a failure. The active sequence is then unloaded as well,
    // but only if the caller asked for unloading. That step has its own error string, so the
    // reason for the failed restore stays in error.
    if (result < 0 && unloadOnFailure) {
        CString ignored;
        UnloadActiveSeq(builtin_ids::UserId(), ignored);
    }
    return result;
}
