#pragma once

// The main board driver against the simulated instrument: the bus bound as
// the core binds it, the platform clock sped up so that the driver's 1 s
// retries pass quickly, and the requests the simulator took in decoded from
// their ASCII frames.
#include <cstdlib>
#include <string>
#include <vector>

#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/bus/hardware.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/tests/bus_test_support.h"
#include "shared_types/records/module_settings.h"
#include "shared_types/status/status_struct.h"
#include "sim/instrument/boards/main_board.h"
#include "sim/instrument/instrument_simulator.h"

namespace engine_test {

// One request as the slave saw it: function 3 carries the count in `value`.
struct Request {
    int slave = 0;
    int function = 0;
    int reg = 0;
    int value = 0;
    DWORD time = 0;
};

inline std::vector<Request> DecodeRequests(const std::vector<sim::TranscriptEntry>& entries) {
    std::vector<Request> requests;
    for (const sim::TranscriptEntry& entry : entries) {
        const std::vector<std::uint8_t>& b = entry.bytes;
        // ":" + six bytes in hexadecimal + LRC + CR LF.
        if (entry.direction != sim::Direction::ToDevice || b.size() < 17 || b[0] != ':') {
            continue;
        }
        auto byteAt = [&](std::size_t i) {
            return static_cast<int>(
                std::strtol(std::string(b.begin() + 1 + 2 * i, b.begin() + 3 + 2 * i).c_str(), nullptr, 16));
        };
        requests.push_back(
            {byteAt(0), byteAt(1), byteAt(2) * 256 + byteAt(3), byteAt(4) * 256 + byteAt(5), entry.time});
    }
    return requests;
}

class BoardTest : public BusTest {
protected:
    static constexpr int kMainBoard = 0x05;
    static constexpr int kWrite = 6;
    static constexpr int kRead = 3;

    void SetUp() override {
        BusTest::SetUp();
        sim::testing::SimulatedInstrument::ScaleClock(10);
        CTOCHardwareResource::SetOxidationMode(1);
        CTOCHardwareResource::SetFirmwareRevisions('I', CString("bf"));
        CTOCHardwareResource::GetStatusStruct()->SetSystemError(FALSE);
        CCoreInterface::SetRunLogService([this](const CString& text, RunLogType) {
            std::lock_guard lock(m_runLogLock);
            m_runLog.push_back(text.ToUtf8());
        });
    }

    void TearDown() override {
        ReleaseHardware();
        CCoreInterface::SetRunLogService(nullptr);
        CTOCHardwareResource::SetOxidationMode(0);
        CTOCHardwareResource::SetFirmwareRevisions(0, CString());
        sim::testing::SimulatedInstrument::ScaleClock(1);
        BusTest::TearDown();
    }

    // The driver as the instrument initialisation leaves it.
    CHardware& Board() {
        CHardware* board = CHardware::GetInstance();
        CHardware::SetLocalModbus(&Bus());
        return *board;
    }

    sim::MainBoard& SimBoard() {
        return dynamic_cast<sim::MainBoard&>(*m_sim->Simulator().Slave().ModbusAt(kMainBoard));
    }

    static CTOCCnfgHeatedZones& HeatedZones() {
        CString error;
        return *dynamic_cast<CTOCCnfgHeatedZones*>(
            CUnnamedActiveConfigHandler::GetInstance()->GetUnnamedConfigStruct(HeatedZonesSettings, error));
    }

    std::vector<Request> Requests() const { return DecodeRequests(m_sim->Transcript()); }

    // Requests of one function to one main-board register since the
    // transcript was cleared.
    std::vector<Request> To(int function, int reg) const {
        std::vector<Request> matching;
        for (const Request& request : Requests()) {
            if (request.slave == kMainBoard && request.function == function && request.reg == reg) {
                matching.push_back(request);
            }
        }
        return matching;
    }

    std::vector<std::string> RunLog() {
        std::lock_guard lock(m_runLogLock);
        return m_runLog;
    }

    std::mutex m_runLogLock;
    std::vector<std::string> m_runLog;
};

// A board test for the driver of one module: the driver is bound to the bus
// for each test and released after it.
template <class Driver, int Slave> class ModuleDriverTest : public BoardTest {
protected:
    void SetUp() override {
        BoardTest::SetUp();
        Driver::SetLocalModbus(&Bus());
    }
    void TearDown() override {
        Driver::Release();
        Driver::SetLocalModbus(nullptr);
        BoardTest::TearDown();
    }

    // Requests of one function to the module since the transcript was cleared.
    std::vector<Request> ModuleRequests(int function) const {
        std::vector<Request> matching;
        for (const Request& request : Requests()) {
            if (request.slave == Slave && request.function == function) {
                matching.push_back(request);
            }
        }
        return matching;
    }
};

} // namespace engine_test
