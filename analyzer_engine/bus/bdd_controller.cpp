/*
 * Reads and writes the registers of the board through the bus set with SetLocalModbus and keeps
 * the last known values in m_image. IsInstalled has to find the board first: until it has stored 1
 * in m_installed, the parameter setters write nothing and still return 0. SetBDDStatusMask does
 * not look at m_installed; it reads the register, changes single bits in the image and writes the
 * result back. m_lock is held over detection, parameter writes and that whole read-change-write
 * sequence.
 */
#include "analyzer_engine/bus/bdd_controller.h"

#include "analyzer_engine/bus/local_modbus.h"
#include "analyzer_engine/bus/single_instance.h"
#include "analyzer_engine/bus/small_board_access.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

constexpr UINT kNotRespondingText = 4150;
constexpr UINT kNotConnectedText = 4151;
constexpr int kDetectionReads = 3;
constexpr int kOxidationBit = 1;   // 1-based: 0x0001
constexpr int kAgitatorBit = 2;    // 0x0002
constexpr int kThirdSwitchBit = 8; // 0x0080

std::atomic<CLocalModbus*> g_bus{nullptr};

} // namespace

CBDDController* CBDDController::GetInstance() {
    return SingleInstance<CBDDController>::Get();
}

void CBDDController::Release() {
    SingleInstance<CBDDController>::Release();
}

void CBDDController::SetLocalModbus(CLocalModbus* bus) {
    g_bus.store(bus);
}

// The first successful read or the first timeout ends the loop, so a checksum error followed by a
// timeout gives 0 after two reads. Only three failures of other kinds leave -1. The bus text is
// dropped in favour of the two resource texts, and error stays untouched on success.
int CBDDController::IsInstalled(CString& error) {
    CSingleLock lock(&m_lock, TRUE);
    small_board::TraceBracket bracket("CBDDController", "IsInstalled");
    int installed = -1;
    for (int read = 1; read <= kDetectionReads; ++read) {
        WORD value = 0;
        ModbusErrorCode code = ModbusError::Success;
        CString busText;
        if (small_board::ReadRegister(g_bus.load(), kSlave, 0, value, busText, &code) == 0) {
            m_image[0].store(value);
            installed = 1;
            break;
        }
        // A board that stays silent is simply not there; other failures are retried.
        if (code == ModbusError::TimeOut) {
            installed = 0;
            error = TOCGenUtil::LoadStringW(kNotConnectedText);
            break;
        }
    }
    if (installed == -1) {
        error = TOCGenUtil::LoadStringW(kNotRespondingText);
    }
    m_installed.store(installed);
    return installed;
}

// Takes no lock itself; SetBDDStatusMask calls it with m_lock already held. A failed read leaves
// the image at its former value.
int CBDDController::Refresh(int reg, CString& error) {
    small_board::TraceBracket bracket("CBDDController", "RefreshRegisterValue");
    if (reg < 0 || reg >= kRegisters) {
        return -1;
    }
    WORD value = 0;
    if (small_board::ReadRegister(g_bus.load(), kSlave, reg, value, error) != 0) {
        return -1;
    }
    m_image[static_cast<std::size_t>(reg)].store(value);
    return 0;
}

int CBDDController::RefreshRegisterValue(int reg) {
    CString ignored;
    return Refresh(reg, ignored);
}

// Changes the image only; nothing reaches the board until SetBDDStatusMask writes the register.
// Arguments out of range are ignored and also return 0.
int CBDDController::SetRegisterBit(int reg, int bit, int value) {
    if (reg < 0 || reg >= kRegisters || bit < 1 || bit > 32 || (value != 0 && value != 1)) {
        return 0;
    }
    // Bits count from 1, so bit 8 becomes 1 << 7 = 0x80. The unsigned 1 keeps the shift for bit 32
    // defined.
    const auto mask = static_cast<int>(1U << (bit - 1));
    std::atomic<int>& entry = m_image[static_cast<std::size_t>(reg)];
    entry.store(value == 1 ? (entry.load() | mask) : (entry.load() & ~mask));
    return 0;
}

// The function name labels the trace bracket, and line is a format that must hold exactly one "%d"
// for the value.
int CBDDController::WriteParameter(const char* function, const char* line, int reg, int value,
                                   CString& error) {
    if (m_installed.load() != 1) {
        return 0;
    }
    small_board::TraceBracket bracket("CBDDController", function);
    CSingleLock lock(&m_lock, TRUE);
    if (small_board::WriteRegister(g_bus.load(), kSlave, reg, static_cast<WORD>(value), error) != 0) {
        return -1;
    }
    // Stored only after the write succeeded, so a failed write leaves the old value in the image.
    m_image[static_cast<std::size_t>(reg)].store(value);
    CString text;
    text.Format(CString(line), value);
    small_board::Trace(text);
    return 0;
}

int CBDDController::SetBDDPulseRate(int value, CString& error) {
    return WriteParameter("SetBDDPulseRate", "Setting BDD Controller Pulse Rate: %d\n", 2, value, error);
}

int CBDDController::SetBDDPulseVoltage(int value, CString& error) {
    return WriteParameter("SetBDDPulseVoltage", "Setting BDD Controller Pulse Voltage: %d\n", 3, value,
                          error);
}

int CBDDController::SetBDDCurrent(int value, CString& error) {
    return WriteParameter("SetBDDCurrent", "Setting BDD Controller Current: %d\n", 4, value, error);
}

int CBDDController::SetBDDReference(int value, CString& error) {
    return WriteParameter("SetBDDReference", "Setting BDD Controller Reference: %d\n", 5, value, error);
}

int CBDDController::SetAgitatorMotorSpeed(int value, CString& error) {
    return WriteParameter("SetAgitatorMotorSpeed", "Setting BDD Controller Agitator Motor Speed: %d\n", 6,
                          value, error);
}

int CBDDController::SetBDDStatusMask(int reg, CString& error, int oxidation, int agitator, int thirdSwitch) {
    if (reg != 0 && reg != 1) {
        return -1;
    }
    CSingleLock lock(&m_lock, TRUE);
    small_board::TraceBracket bracket("CBDDController", "SetBDDStatusMask");
    // A register that cannot be read is not guessed: its other bits would be lost.
    if (Refresh(reg, error) != 0) {
        return -1;
    }
    const int requests[][2] = {
        {kOxidationBit, oxidation}, {kAgitatorBit, agitator}, {kThirdSwitchBit, thirdSwitch}};
    bool change = false;
    for (const auto& request : requests) {
        if (request[1] != -1) {
            // With 0x0081 read, oxidation 0, agitator 1 and thirdSwitch -1, the image goes to
            // 0x0080 and then to 0x0082; bit 0x0080 survives because its request is skipped.
            SetRegisterBit(reg, request[0], request[1] != 0 ? 1 : 0);
            change = true;
        }
    }
    if (!change) {
        return 0;
    }
    const auto value = static_cast<WORD>(m_image[static_cast<std::size_t>(reg)].load() & 0xFFFF);
    // If this fails, the image already holds the new bits; the next call reads the register again
    // before it builds on them.
    if (small_board::WriteRegister(g_bus.load(), kSlave, reg, value, error) != 0) {
        return -1;
    }
    CString text;
    text.Format(_T("Setting BDD Controller [For Chamber = %d]: Oxidation Mode = %d, Agitator = %d\n"),
                reg + 1, oxidation, agitator);
    small_board::Trace(text);
    return 0;
}
