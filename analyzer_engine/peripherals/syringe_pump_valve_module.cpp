/*
 * Turns the pump valve operations into single register reads and writes on the slave, through the
 * bus that SetLocalModbus has to supply first. The setters go through Write and the getters
 * through Read; both store a value in m_cache only after the bus call has succeeded. SetValveMask
 * is the one read-modify-write: it refreshes the cached mask, changes bits with SetRegisterBit and
 * writes the word back, holding the lock throughout. Failed bus calls come back as -1.
 */
#include "analyzer_engine/peripherals/syringe_pump_valve_module.h"

#include "analyzer_engine/bus/local_modbus.h"
#include "analyzer_engine/bus/single_instance.h"
#include "analyzer_engine/bus/small_board_access.h"
#include "platform/os/clock.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

constexpr UINT kWhileSettingText = 1795;
constexpr DWORD kDefaultWaitMs = 300000;

constexpr WORD kBusy = 0x08;
constexpr int kSampleBit = 2; // 1-based: mask 0x02
constexpr int kWasteBit = 3;
constexpr int kThirdBit = 4;
constexpr int kFourthBit = 5;

// Each bus access loads this pointer anew, so a bus set later also serves an instance that already
// exists. Nothing here deletes the bus.
std::atomic<CLocalModbus*> g_bus{nullptr};

} // namespace

CSyringePumpValveModule* CSyringePumpValveModule::GetInstance() {
    return SingleInstance<CSyringePumpValveModule>::Get();
}

void CSyringePumpValveModule::Release() {
    SingleInstance<CSyringePumpValveModule>::Release();
}

CLocalModbus* CSyringePumpValveModule::SetLocalModbus(CLocalModbus* bus) {
    g_bus.store(bus);
    return bus;
}

int CSyringePumpValveModule::Read(int reg, WORD& value, CString& error) {
    if (small_board::ReadRegister(g_bus.load(), kSlave, reg, value, error) != 0) {
        return -1;
    }
    if (reg >= 0 && reg < kCachedRegisters) {
        m_cache[static_cast<std::size_t>(reg)].store(value);
    }
    return 0;
}

int CSyringePumpValveModule::Write(const char* function, int reg, WORD value, const char* line,
                                   CString& error) {
    small_board::TraceBracket bracket("CSyringePumpValveModule", function);
    CSingleLock lock(&m_lock, TRUE);
    if (small_board::WriteRegister(g_bus.load(), kSlave, reg, value, error) != 0) {
        return -1;
    }
    // Stored after the write has succeeded, so a failed write leaves the last known value in
    // place.
    if (reg >= 0 && reg < kCachedRegisters) {
        m_cache[static_cast<std::size_t>(reg)].store(value);
    }
    if (line != nullptr) {
        CString text;
        text.Format(CString(line), static_cast<int>(value));
        small_board::Trace(text);
    }
    return 0;
}

int CSyringePumpValveModule::SetSyringePumpControlMode(int mode, CString& error) {
    return Write("SetSyringePumpControlMode", kControlModeRegister, static_cast<WORD>(mode),
                 "Setting Syringe Pump Valve Control Auto/Manual Mode: %d\n", error);
}

int CSyringePumpValveModule::SetSyringePumpOnOff(int on, CString& error) {
    return Write("SetSyringePumpOnOff", kOnOffRegister, static_cast<WORD>(on),
                 "Setting Syringe Pump Valve Control On Off mode: %d\n", error);
}

int CSyringePumpValveModule::SetSyringePumpPosition(int position, CString& error) {
    return Write("SetSyringePumpPosition", kPositionSetRegister, static_cast<WORD>(position),
                 "Setting Syringe Pump valve control position: %d\n", error);
}

int CSyringePumpValveModule::SetSyringeHome(CString& error) {
    return Write("SetSyringeHome", kHomeRegister, 0, "Setting Syringe Pump position to home: %d\n", error);
}

int CSyringePumpValveModule::GetSyringePumpPosition(WORD& position, CString& error) {
    CSingleLock lock(&m_lock, TRUE);
    return Read(kPositionRegister, position, error);
}

int CSyringePumpValveModule::GetSyringePumpValveStatusMask(WORD& status, CString& error) {
    CSingleLock lock(&m_lock, TRUE);
    if (Read(kStatusRegister, status, error) != 0) {
        small_board::Trace(
            _T("[CSyringePumpValveModule::GetSyringePumpValveStatusMask] - Failed to read Syringe Pump ")
            _T("Valve Status ")
            _T("Mask from hardware...\n"));
        error += TOCGenUtil::LoadStringW(kWhileSettingText);
        return -1;
    }
    return 0;
}

int CSyringePumpValveModule::IsSyringePumpBusy(CString& error) {
    WORD status = 0;
    if (GetSyringePumpValveStatusMask(status, error) != 0) {
        return -1;
    }
    // A status of 0x0A gives 0x0A & 0x08 = 0x08 and so 1; 0x02 gives 0.
    return (status & kBusy) != 0 ? 1 : 0;
}

// Asks once a second and takes the lock only inside each status read, so other operations can run
// between two polls. The time is checked after a poll that did not find idle: a limit of 2500 ms
// ends at about 3000 ms.
int CSyringePumpValveModule::WaitTillSyringePumpIdle(DWORD milliseconds, CString& error) {
    const DWORD limit = milliseconds == 0 ? kDefaultWaitMs : milliseconds;
    const DWORD start = platform::Clock::GetTickCount();
    // An unreadable status (-1) keeps the wait going just as busy does, until the time runs out.
    while (IsSyringePumpBusy(error) != 0) {
        // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFF00 to
        // 0x00000100 it gives 0x200, 512 ms.
        if (platform::Clock::GetTickCount() - start >= limit) {
            return -1;
        }
        platform::Clock::Sleep(1000);
    }
    return 0;
}

int CSyringePumpValveModule::RefreshRegisterValue(int reg, CString& error) {
    small_board::TraceBracket bracket("CSyringePumpValveModule", "RefreshRegisterValue");
    WORD value = 0;
    return Read(reg, value, error);
}

// Changes the cached word only; nothing reaches the module until SetValveMask writes it. Bits
// count from 1, so bit 3 uses mask 0x04. Arguments out of range change nothing and still return 0.
int CSyringePumpValveModule::SetRegisterBit(int reg, int bit, int value) {
    if (reg < 0 || reg >= kCachedRegisters || bit < 1 || bit > 16 || (value != 0 && value != 1)) {
        return 0;
    }
    const WORD mask = static_cast<WORD>(1U << (bit - 1));
    std::atomic<WORD>& entry = m_cache[static_cast<std::size_t>(reg)];
    entry.store(value == 1 ? static_cast<WORD>(entry.load() | mask)
                           : static_cast<WORD>(entry.load() & ~mask));
    return 0;
}

// With a mask of 0x12, sample 0, waste 1 and the others -1, bit 2 is cleared (0x10), bit 3 is set
// and 0x14 is written. The lock spans the read and the write, so no Write of this module can slip
// in between and have its mask overwritten.
int CSyringePumpValveModule::SetValveMask(CString& error, int sample, int waste, int third, int fourth) {
    CSingleLock lock(&m_lock, TRUE);
    small_board::TraceBracket bracket("CSyringePumpValveModule", "SetValveMask");
    // A mask that cannot be read is not guessed: the other bits would be lost.
    if (RefreshRegisterValue(kValveMaskRegister, error) != 0) {
        return -1;
    }
    const int requests[][2] = {
        {kSampleBit, sample}, {kWasteBit, waste}, {kThirdBit, third}, {kFourthBit, fourth}};
    bool change = false;
    for (const auto& request : requests) {
        if (request[1] != -1) {
            // Any value but -1 and 0 counts as open, since SetRegisterBit accepts only 0 and 1.
            SetRegisterBit(kValveMaskRegister, request[0], request[1] != 0 ? 1 : 0);
            change = true;
        }
    }
    if (!change) {
        return 0;
    }
    if (small_board::WriteRegister(g_bus.load(), kSlave, kValveMaskRegister,
                                   m_cache[kValveMaskRegister].load(), error) != 0) {
        return -1;
    }
    CString text;
    text.Format(_T("Setting Syringe Pump Valve Mask: Sample Valve = %d, Waste Valve = %d\n"), sample, waste);
    small_board::Trace(text);
    return 0;
}
