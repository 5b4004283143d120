#pragma once

// The core command interface on a fresh flash-store root: the run context's
// services, the run-log, audit-log, counter and instrument-log services in
// the wet-chemistry mode, transfer to the RSX PC off, an audit policy set by
// the test, and everything released afterwards (the log services' mode too,
// so that later tests see a core without them). CoreInstrumentTest adds the
// simulated instrument in process, on which the core's start runs.
#include <memory>
#include <string>
#include <vector>

#include "analyzer_engine/bus/bdd_controller.h"
#include "analyzer_engine/bus/ext_io_module.h"
#include "analyzer_engine/bus/hardware.h"
#include "analyzer_engine/bus/local_modbus.h"
#include "analyzer_engine/bus/signal_data_handler.h"
#include "analyzer_engine/bus/system_error_handler.h"
#include "analyzer_engine/core_interface/core_interface.h"
#include "uplink/dts_write_buffer.h"
#include "analyzer_engine/peripherals/ringdown_device.h"
#include "analyzer_engine/peripherals/rotary_sampler.h"
#include "analyzer_engine/peripherals/solids_module.h"
#include "analyzer_engine/peripherals/syringe.h"
#include "analyzer_engine/peripherals/syringe_pump_valve_module.h"
#include "analyzer_engine/peripherals/xy_sampler.h"
#include "analyzer_engine/run_context/active_audit_log_handler.h"
#include "analyzer_engine/signal/toc_raw_signal_data_handler.h"
#include "analyzer_engine/signal/toc_raw_tnb_signal_data_handler.h"
#include "analyzer_engine/testing/bus_drivers.h"
#include "analyzer_engine/tests/run_context_test_support.h"
#include "local_records/records/audit_log_service.h"
#include "local_records/records/counter_service.h"
#include "local_records/records/instrument_log_service.h"
#include "local_records/records/raw_signal_data_service.h"
#include "local_records/records/run_log_service.h"
#include "local_records/settings/device_host_config_general_service.h"
#include "local_records/settings/instrument_log_setting_service.h"
#include "local_records/settings/maintenance_services.h"
#include "local_records/settings/network_service.h"
#include "shared_types/status/activity_controller.h"
#include "sim/instrument/testing/simulated_instrument.h"
#include "uplink/dts_configuration.h"

namespace engine_test {

class CoreTest : public RunContextTest {
protected:
    void SetUp() override {
        RunContextTest::SetUp();
        for (const char* folder : {"Maint", "RunLog", "InstrumentLog", "RawSignalData/CO2Data",
                                   "RawSignalData/N2Data", "DTSBuffer/BadFiles"}) {
            std::filesystem::create_directories(Host(ModeFolder(kMode) + "/" + folder));
        }
        CTOCDTSConfiguration::GetInstance()->SetDTSEnabled(0);
        SetLogModes(kMode);
        CActivityController::GetInstance()->ResetAllFlag();
        CCoreInterface::SetActiveUserID(_T("alice"));
    }

    void TearDown() override {
        CCoreInterface::SetActiveUserID(CString());
        CActivityController::GetInstance()->ResetAllFlag();
        CTOCRawSignalDataService::Release();
        CTOCRawSignalDataService::m_stcOxidationMode = OXIDATION_MODE_NONE;
        ReleaseLogServices();
        SetLogModes(OXIDATION_MODE_NONE);
        CDeviceHostConfigGeneralService::Release();
        // The instrument's start-up opened the uplink's queue in this test's
        // folder; a later test must open its own.
        CTOCDTSWriteBuffer::Release();
        CCoreInterface::m_bIsDTSEnabled.store(false);
        RunContextTest::TearDown();
    }

    // The active policy audits `mask` at `level`.
    static void Policy(unsigned level, unsigned mask) {
        CActiveAuditLogHandler::ms_nAuditLevel.store(level);
        CActiveAuditLogHandler::ms_nBitmask.store(mask);
    }

    struct Entry {
        std::string user;
        std::string text;
    };
    static std::vector<Entry> AuditEntries() {
        std::vector<Entry> entries;
        CTOCAuditLogService::AuditLogList list;
        CString error;
        CTOCAuditLogService::GetInstance()->GetLogDetails(_T("test"), 0, list, error);
        while (!list.IsEmpty()) {
            std::unique_ptr<CTOCAuditLog> entry(list.RemoveHead());
            entries.push_back({entry->m_strUserID.ToUtf8(), entry->m_strDescription.ToUtf8()});
        }
        return entries;
    }
    static std::vector<Entry> StoredRunLog() {
        std::vector<Entry> entries;
        CTOCRunLogService::RunLogList list;
        CString error;
        CTOCRunLogService::GetInstance()->GetLogDetails(_T("test"), 0, list, error);
        while (!list.IsEmpty()) {
            std::unique_ptr<CTOCRunLogStruct> entry(list.RemoveHead());
            entries.push_back({entry->strUserID.ToUtf8(), entry->strDescription.ToUtf8()});
        }
        return entries;
    }

    static constexpr TOCOxidationMode kMode = OXIDATION_MODE_WET_CHEMISTRY;

private:
    // The mode of a gated service stays after its release; it is set back
    // directly so that the services do not outlive the test.
    template <class... Services> static void SetModesOf(TOCOxidationMode mode) {
        (((mode == OXIDATION_MODE_NONE ? (Services::m_stcOxidationMode = mode, 0)
                                       : Services::SetOxidationMode(mode))),
         ...);
    }
    static void SetLogModes(TOCOxidationMode mode) {
        SetModesOf<CTOCRunLogService, CTOCAuditLogService, CTOCCounterService, CTOCInstrumentLogService,
                   CTOCInstrumentLogSettingService, CSystemInfoService>(mode);
        if (mode != OXIDATION_MODE_NONE) {
            CTOCRawSignalDataService::SetOxidationMode(mode);
        }
    }
    static void ReleaseLogServices() {
        CTOCRunLogService::Release();
        CTOCAuditLogService::Release();
        CTOCCounterService::Release();
        CTOCInstrumentLogService::Release();
        CTOCInstrumentLogSettingService::Release();
        CSystemInfoService::Release();
    }
};

// The core with the simulated instrument on the bus: the core's own start
// hands the bus to the drivers.
class CoreInstrumentTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        sim::testing::SimulatedInstrumentOptions options;
        options.root = m_root.string();
        m_sim = std::make_unique<sim::testing::SimulatedInstrument>(std::move(options));
        sim::testing::SimulatedInstrument::ScaleClock(20);
    }

    void TearDown() override {
        CSyringe::Release();
        CSyringe::SetLocalModbus(nullptr);
        CXYSampler::Release();
        CXYSampler::SetLocalModbus(nullptr);
        CRotarySampler::Release();
        CRotarySampler::SetLocalModbus(nullptr);
        CTOCRawSignalDataHandler::Release();
        CTOCRawTNbSignalDataHandler::Release();
        CStateMachineController1::Release();
        engine_harness::ReleaseModuleDrivers();
        CSolidsModule::Release();
        CSolidsModule::SetLocalModbus(nullptr);
        CRingdownDevice::Release();
        CRingdownDevice::SetLocalModbus(nullptr);
        ReleaseHardware();
        CHardware::SetLocalModbus(nullptr);
        CLocalModbus::Release();
        m_sim.reset();
        CSystemErrorHandler::ClearAllSystemErrors();
        sim::testing::SimulatedInstrument::ScaleClock(1);
        CoreTest::TearDown();
    }

    std::unique_ptr<sim::testing::SimulatedInstrument> m_sim;
};

} // namespace engine_test
