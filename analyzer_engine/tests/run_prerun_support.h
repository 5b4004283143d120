#pragma once

// The pre-run and readiness checks against a healthy simulated instrument in
// process: the run context's services on a fresh flash-store root, a rotary
// configuration stored and held as the active one, a loaded sequence of two
// samples, the main board ready (EPC and EFC ready, pressure at its set
// point), the syringe pump and the rotary sampler answering, and a CO2
// signal in range. Each test breaks one thing.
#include <memory>

#include "analyzer_engine/bus/hardware.h"
#include "analyzer_engine/bus/local_modbus.h"
#include "analyzer_engine/bus/system_error_handler.h"
#include "analyzer_engine/peripherals/ringdown_device.h"
#include "analyzer_engine/peripherals/rotary_sampler.h"
#include "analyzer_engine/peripherals/solids_module.h"
#include "analyzer_engine/peripherals/syringe.h"
#include "analyzer_engine/run_context/core_util.h"
#include "analyzer_engine/tests/active_configuration_support.h"
#include "analyzer_engine/tests/run_context_test_support.h"
#include "local_records/settings/maintenance_services.h"
#include "sim/instrument/boards/solids_module_board.h"
#include "sim/instrument/bus/faults.h"
#include "sim/instrument/instrument_simulator.h"
#include "sim/instrument/testing/simulated_instrument.h"

namespace engine_test {

class PreRunTest : public RunContextTest {
protected:
    static constexpr int kMainBoard = CHardware::kSlave;
    static constexpr int kEpcEfcStatus = CHardware::kEpcEfcStatusRegister;
    static constexpr int kEpcPressure = CHardware::kEpcPressureRegister;
    // EPC calibrated in pressure mode, EFC attached, calibrated, in flow mode.
    static constexpr WORD kGasReady = 0x02 | 0x20 | 0x80 | 0x08 | 0x10;

    void SetUp() override {
        RunContextTest::SetUp();
        sim::testing::SimulatedInstrumentOptions options;
        options.root = m_root.string();
        m_sim = std::make_unique<sim::testing::SimulatedInstrument>(std::move(options));
        sim::testing::SimulatedInstrument::ScaleClock(20);
        std::filesystem::create_directories(Host(ModeFolder(OXIDATION_MODE_WET_CHEMISTRY) + "/TestResults"));
        CTOCLeakTestService::SetOxidationMode(OXIDATION_MODE_WET_CHEMISTRY);
        CTOCSelfTestService::SetOxidationMode(OXIDATION_MODE_WET_CHEMISTRY);
        CHardware::GetInstance();
        CHardware::SetLocalModbus(&Bus());
        CSyringe::SetLocalModbus(&Bus());
        CRotarySampler::SetLocalModbus(&Bus());
        CSolidsModule::SetLocalModbus(&Bus());
        CRingdownDevice::SetLocalModbus(&Bus());
        m_sim->SetRegister(kMainBoard, kEpcEfcStatus, kGasReady);
        m_sim->SetRegister(kMainBoard, kEpcPressure, 0);
        Status().SetCO2DetectorSignal(5000);
        SetDispenseSpeed(30);

        m_config.strName = _T("Bench");
        m_config.siActvIntroDevice = SI_ROTARY_AS;
        m_config.syringeSizeActive = SYRINGE_25ML;
        m_config.m_bEnableChamber1 = FALSE;
        m_config.m_bEnableChamber2 = FALSE;
        m_config.bUsePOCModule = FALSE;
        m_config.bUseTNbModule = FALSE;
        Activate();

        TOCMethodStruct method;
        method.Initialize(OXIDATION_MODE_WET_CHEMISTRY);
        method.strName = _T("Plain");
        method.amActive = AM_NPOC;
        StoreMethod(method);
        m_sequence.strSeqNm = _T("Loaded");
        for (int vial : {1, 2}) {
            auto* row = new CTOCActiveSequenceRow;
            row->nSeqRowID = vial;
            row->nVialNum = vial;
            row->usReps = 1;
            row->smplType = SMPL_TYPE_SAMPLE;
            row->strSmplID = _T("Sample");
            row->strPrimaryMthNm = method.strName;
            row->nSmplPriority = PRIORITY_NORMAL;
            m_sequence.lstRows.AddTail(row);
        }
        LoadSequence();
    }

    void TearDown() override {
        CSyringe::Release();
        CSyringe::SetLocalModbus(nullptr);
        CRotarySampler::Release();
        CRotarySampler::SetLocalModbus(nullptr);
        CSolidsModule::Release();
        CSolidsModule::SetLocalModbus(nullptr);
        CRingdownDevice::Release();
        CRingdownDevice::SetLocalModbus(nullptr);
        ReleaseHardware();
        CHardware::SetLocalModbus(nullptr);
        CLocalModbus::Release();
        m_sim.reset();
        CTOCLeakTestService::Release();
        CTOCSelfTestService::Release();
        CSystemErrorHandler::ClearAllSystemErrors();
        sim::testing::SimulatedInstrument::ScaleClock(1);
        RunContextTest::TearDown();
    }

    static CLocalModbus& Bus() { return *CLocalModbus::GetInstance(); }

    sim::SolidsModuleBoard& SolidsBoard() {
        return dynamic_cast<sim::SolidsModuleBoard&>(*m_sim->Simulator().Bank(CSolidsModule::kSlave));
    }

    // Drives a plant input and lets the plant settle on it.
    void Settle(std::initializer_list<std::pair<const char*, double>> inputs) {
        for (const auto& [name, value] : inputs) {
            ASSERT_TRUE(m_sim->SetInput(name, value)) << name;
        }
        m_sim->Step(3600);
    }

    // The configuration stored as the active one and held by the handler.
    void Activate() {
        StoreActiveConfiguration(m_root, m_config);
        CActiveConfigHandler::GetInstance()->SetActiveConfig(&m_config);
    }

    // The sequence stored as the active one and held by the handler.
    void LoadSequence() {
        CString error;
        ASSERT_EQ(0, CActiveService::GetInstance()->SetActiveSequence(_T("tester"), &m_sequence, error))
            << error.ToUtf8();
        ASSERT_EQ(0, CActiveSeqHandler::GetInstance()->LoadActiveSeq());
    }

    // The sample dispense speed of every syringe in the stored list, as the
    // snapshot reloads the active one.
    static void SetDispenseSpeed(short percent) {
        CTOCCnfgSyringePumpHeader syringes;
        CTOCCnfgSyringePumpHeader::CreateDefaultSyringes(syringes);
        for (POSITION position = syringes.lstSyringePumps.GetHeadPosition(); position != nullptr;) {
            syringes.lstSyringePumps.GetNext(position)->sSmplDispenseSpeedpct = percent;
        }
        CString user = _T("tester");
        CString error;
        ASSERT_EQ(0, CCnfgSyringePumpService::GetInstance()->UpdateCnfgSyringePumps(user, &syringes, error))
            << error.ToUtf8();
        ASSERT_EQ(0, Snapshot().LoadAllConfigs(error)) << error.ToUtf8();
    }

    static void Store(const CObject& block, UnnamedConfigType type) {
        CString error;
        ASSERT_EQ(0, Snapshot().UpdateUnnamedConfigStruct(&block, type, error)) << error.ToUtf8();
    }

    struct Outcome {
        int result = 0;
        unsigned long failed = 0;
        unsigned long preLoad = 0;
        std::string error;
    };
    static Outcome Check() {
        Outcome outcome;
        CString error;
        outcome.result = CCoreUtil::CheckPreRunSanity(outcome.failed, outcome.preLoad, error);
        outcome.error = error.ToUtf8();
        return outcome;
    }

    TOCConfigStruct m_config;
    CTOCActiveSequence m_sequence;
    std::unique_ptr<sim::testing::SimulatedInstrument> m_sim;
};

} // namespace engine_test
