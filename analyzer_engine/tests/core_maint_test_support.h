#pragma once

// The maintenance commands on the simulated instrument: the core's start
// binds the bus, the solids and Solids-EFC modules are bound as the solids
// start-up binds them, maintenance is audited at level 1, and the carrier gas
// reads 20 psi. The requests the simulator took are decoded for the tests.
#include <vector>

#include "analyzer_engine/bus/analog_data_output.h"
#include "analyzer_engine/bus/at_line_valve_handler.h"
#include "analyzer_engine/core_interface/file_cleanup_handler.h"
#include "analyzer_engine/peripherals/ringdown_device.h"
#include "analyzer_engine/peripherals/solids_module.h"
#include "analyzer_engine/testing/condition_wait.h"
#include "analyzer_engine/tests/board_test_support.h"
#include "analyzer_engine/tests/core_test_support.h"
#include "platform/os/clock.h"
#include "shared_types/records/named_config.h"
#include "shared_types/status/activity_controller.h"

namespace engine_test {

class CoreMaintTest : public CoreInstrumentTest {
protected:
    static constexpr int kMainBoard = 0x05;
    static constexpr int kExtIO = CExtIOModule::kSlave;
    static constexpr int kSolids = CSolidsModule::kSlave;
    static constexpr int kWrite = 6;

    void SetUp() override {
        CoreInstrumentTest::SetUp();
        CString error;
        ASSERT_EQ(0, CCoreInterface::InitializeInstrument(error)) << error.ToUtf8();
        CSolidsModule::SetLocalModbus(CLocalModbus::GetInstance());
        CRingdownDevice::SetLocalModbus(CLocalModbus::GetInstance());
        Policy(1, TOCQ750_AUDIT_MAINT_PERFORM_SYS_MAINT);
        Status().SetEPC(20.0F);
    }

    void TearDown() override {
        // Workers of the commands end before the instrument goes.
        WaitFor([] { return !CFileCleanupHandler::IsBusy(); });
        for (const int activity : {40, 45, 46}) {
            WaitFor([activity] { return !Running(activity); });
        }
        CActiveConfigHandler::GetInstance()->SetActiveConfig(nullptr);
        CAnalogDataOutput::Release();
        CAtLineValveHandler::Release();
        CRingdownDevice::Release();
        CRingdownDevice::SetLocalModbus(nullptr);
        CSolidsModule::Release();
        CSolidsModule::SetLocalModbus(nullptr);
        CoreInstrumentTest::TearDown();
    }

    // The active configuration with its sample introduction and CRDS flag.
    static void ActivateConfig(SampleIntro device, BOOL withCrds = FALSE) {
        TOCConfigStruct config;
        config.Initialize(kMode);
        config.siActvIntroDevice = device;
        config.bWithSolidsCRDS = withCrds;
        CActiveConfigHandler::GetInstance()->SetActiveConfig(&config);
    }

    static bool Running(int activity) {
        return CActivityController::GetInstance()->IsExecutingActivity(
                   static_cast<CActivityController::ACTIVITY_MASK>(activity)) != 0;
    }

    static void Hold(int activity) {
        CString error;
        ASSERT_EQ(0, CCoreInterface::SetActivityToController(activity, error)) << error.ToUtf8();
    }

    // The shared wait, with two platform minutes unless a test says otherwise.
    template <class Condition> static bool WaitFor(Condition condition, DWORD ms = 120000) {
        return engine_harness::WaitFor(condition, ms);
    }

    // Values written to one register of a slave since the transcript was
    // cleared.
    std::vector<int> Writes(int slave, int reg) const {
        std::vector<int> values;
        for (const Request& request : DecodeRequests(m_sim->Transcript())) {
            if (request.slave == slave && request.function == kWrite && request.reg == reg) {
                values.push_back(request.value);
            }
        }
        return values;
    }

    std::vector<std::string> AuditTexts() {
        std::vector<std::string> texts;
        for (const Entry& entry : AuditEntries()) {
            texts.push_back(entry.text);
        }
        return texts;
    }
};

} // namespace engine_test
