#pragma once

// The detector readers against the simulated detector modules over the real
// bus, on the sped-up platform clock: buffered reading with the detail lines
// of the debug log on, the device started long ago (so the first read comes
// at once) and wet chemistry unless a test says otherwise. Everything the
// readers leave behind (singletons, status fields, system errors) is reset.
#include <cstdlib>
#include <string>
#include <vector>

#include "analyzer_engine/bus/signal_data_handler.h"
#include "analyzer_engine/bus/system_error_handler.h"
#include "analyzer_engine/run_context/active_config_handler.h"
#include "analyzer_engine/run_context/life_line_data_handler.h"
#include "analyzer_engine/signal/buffered_signal_handler.h"
#include "analyzer_engine/signal/toc_raw_signal_data_handler.h"
#include "analyzer_engine/signal/toc_raw_tnb_signal_data_handler.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "analyzer_engine/testing/condition_wait.h"
#include "analyzer_engine/tests/board_test_support.h"
#include "sim/instrument/boards/detector_board.h"

namespace engine_test {

using engine_harness::WaitFor;

class SignalReaderTest : public BoardTest {
protected:
    static constexpr int kCO2 = sim::DetectorBoard::kCO2Address;
    static constexpr int kTNb = sim::DetectorBoard::kTNbAddress;
    static constexpr int kBlock = 0x10;
    static constexpr int kKeptBlock = 0x20;
    static constexpr int kSignal = 8;

    void SetUp() override {
        BoardTest::SetUp();
        CSignalDataHandler::SetLocalModbus(&Bus());
        Settings().UseBufferSignalReading = true;
        Settings().DisableUsingHW = true;
        SetOxidationMode(OXIDATION_MODE_WET_CHEMISTRY);
        CCoreInterface::m_dwDeviceStartTick = platform::Clock::GetTickCount() - 60000;
        CSystemErrorHandler::ClearAllSystemErrors();
        ResetStatus();
    }

    void TearDown() override {
        CBufferedSignalHandler::Release();
        CTOCRawSignalDataHandler::Release();
        CTOCRawTNbSignalDataHandler::Release();
        CSignalDataHandler::Release();
        CSignalDataHandler::SetLocalModbus(nullptr);
        CStateMachineController1::Release();
        CActiveConfigHandler::GetInstance()->SetActiveConfig(nullptr);
        CSystemErrorHandler::ClearAllSystemErrors();
        CCoreInterface::SetRunLogService(nullptr);
        ResetStatus();
        BoardTest::TearDown();
    }

    static void SetOxidationMode(TOCOxidationMode mode) { CTOCDeviceIniConfigs::GetInstance()->SetOxidationMode(mode); }

    static void UseTNbModule(bool use) {
        TOCConfigStruct config;
        config.bUseTNbModule = use ? TRUE : FALSE;
        CActiveConfigHandler::GetInstance()->SetActiveConfig(&config);
    }

    static CBufferedSignalHandler& Readers() { return *CBufferedSignalHandler::GetInstance(); }
    static CTOCStatusStruct& Status() { return *CLifeLineDataHandler::GetInstance()->GetStatusStruct(); }

    static void ResetStatus() {
        Status().SetCO2DetectorMode(0);
        Status().SetNitrogenDetectorMode(0);
        Status().SetCO2DetectorSignal(0);
        Status().SetNitrogenDetectorSignal(0);
    }

    // Stops both readers and waits for their end, so that what they left
    // (debug lines, buffers) can be read without racing them.
    static void StopReaders() {
        Readers().StopPolling();
        EXPECT_EQ(0, Readers().WaitTillNDIRThreadTerminated(0));
        EXPECT_EQ(0, Readers().WaitTillTNbThreadTerminated(0));
    }

    sim::DetectorBoard& Module(int address) { return m_sim->Detector(static_cast<std::uint8_t>(address)); }

    // Point k of the trace is k, so a lost or repeated point shows.
    void CountingTrace(int address) {
        Module(address).ScriptPoints([](std::uint64_t second) { return static_cast<std::uint16_t>(second); });
    }

    // Read requests of one register of a module since the transcript was cleared.
    std::vector<Request> Reads(int slave, int reg) const {
        std::vector<Request> reads;
        for (const Request& request : Requests()) {
            if (request.slave == slave && request.function == kRead && request.reg == reg) {
                reads.push_back(request);
            }
        }
        return reads;
    }

    // The numbers that follow `prefix` in the debug lines, in order.
    static std::vector<int> NumbersAfter(const std::string& prefix) {
        std::vector<int> numbers;
        for (const std::string& line : Traces()) {
            if (line.rfind(prefix, 0) == 0) {
                numbers.push_back(std::atoi(line.c_str() + prefix.size()));
            }
        }
        return numbers;
    }

    static std::string LastError() { return CBufferedSignalHandler::GetLastErrorText().ToUtf8(); }
};

} // namespace engine_test
