/*
 * Carries the register traffic between the program and the board and keeps the shared state behind
 * it: the bus pointer, a cache of register values, the valve banks and the set points. ReadBoard
 * fills the cache after a good read, while plain Read and ReadBlock leave it alone. The control
 * register is special: its cached value is seeded by the first read and then changed only by
 * explicit cache updates. Bit changes build on the register's present value, so unrelated bits
 * survive. A bus must be bound with SetLocalModbus first; without one the helpers return -100.
 */
#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/bus/hardware_board.h"
#include "analyzer_engine/bus/single_instance.h"
#include "platform/os/clock.h"
#include "shared_types/settings/toc_q750_ini_config.h"
#include "shared_types/util/toc_gen_util.h"

namespace main_board {

namespace {

constexpr UINT kNoBusText = 4075;

// Maps a Modbus code to 0 or -1; busText is written only on failure.
int Result(ModbusErrorCode code, CString& busText) {
    if (code == ModbusError::Success) {
        return 0;
    }
    busText = CModbus::GetErrorText(code);
    return -1;
}

bool Bound(CString& busText) {
    if (State().bus.load() != nullptr) {
        return true;
    }
    busText = Text(kNoBusText);
    return false;
}

} // namespace

// Resets values and the control-known mark but not the bus pointer, so a bus that is already bound
// stays bound.
void BoardState::Clear() {
    for (auto& entry : cache) {
        entry.store(0);
    }
    for (auto& setpoint : setpoints) {
        setpoint.store(0);
    }
    controlKnown.store(false);
    valveA.store(0);
    valveB.store(0);
    epcSetpoint.store(0.0F);
    efcSetpoint.store(0.0F);
}

// The state is built on first use, and that construction is thread-safe for a function-local
// static.
BoardState& State() {
    static BoardState state;
    return state;
}

// Returns 0, -1 for a bus error or -100 when no bus is bound, so callers can tell a missing
// connection from a failed transfer.
int Read(int slave, int reg, WORD& value, CString& busText) {
    if (!Bound(busText)) {
        return -100;
    }
    return Result(State().bus.load()->ReadSingleRegister(slave, reg, value), busText);
}

int Write(int slave, int reg, WORD value, CString& busText) {
    if (!Bound(busText)) {
        return -100;
    }
    return Result(State().bus.load()->WriteSingleRegister(slave, reg, value), busText);
}

// Reads a register of the board and remembers it. A control register reading goes through
// KnowControl, which keeps a value already known; other registers replace their cached value each
// time.
int ReadBoard(int reg, WORD& value, CString& busText) {
    const int result = Read(CHardware::kSlave, reg, value, busText);
    if (result == 0 && reg == CHardware::kControlRegister) {
        KnowControl(value);
    } else if (result == 0) {
        Cache(reg, value);
    }
    return result;
}

// Does not touch the cache; callers that need it current call Cache or read the register back.
int WriteBoard(int reg, WORD value, CString& busText) {
    return Write(CHardware::kSlave, reg, value, busText);
}

int ReadBlock(int firstReg, int count, CWordArray& values, CString& busText) {
    if (!Bound(busText)) {
        return -100;
    }
    return Result(State().bus.load()->ReadOutputRegisters(CHardware::kSlave, firstReg, count, values),
                  busText);
}

// Stores a register value; for the control register it also marks it as known. Registers outside
// the cached range are silently passed over.
void Cache(int reg, WORD value) {
    if (reg == CHardware::kControlRegister) {
        // The value and its known mark change under one lock, so KnowControl cannot slip in
        // between and overwrite a newer value.
        std::lock_guard lock(State().controlLock);
        State().cache[0].store(value);
        State().controlKnown.store(true);
    } else if (reg > 0 && reg < CHardware::kCachedRegisters) {
        State().cache[static_cast<std::size_t>(reg)].store(value);
    }
}

// Accepts a control value only while none is known. The test and the store share the lock; done
// separately, a value cached in between could be lost.
void KnowControl(WORD value) {
    std::lock_guard lock(State().controlLock);
    if (!State().controlKnown.load()) {
        State().cache[0].store(value);
        State().controlKnown.store(true);
    }
}

// Gives 0 for a register outside the cache, which looks the same as a cached 0.
WORD Cached(int reg) {
    return reg >= 0 && reg < CHardware::kCachedRegisters ? State().cache[static_cast<std::size_t>(reg)].load()
                                                         : 0;
}

void Trace(const CString& text) {
    CCoreInterface::WriteToDebugFile(text);
}

CString Text(UINT id) {
    return TOCGenUtil::LoadStringW(id);
}

bool ValveLogging() {
    return CTOCQ750IniConfig::GetInstance()->EnableValveCommandsLogging;
}

void Pause(DWORD ms) {
    platform::Clock::Sleep(ms);
}

} // namespace main_board

using namespace main_board;

namespace {

// Bits count from 1: bit 3 is mask 0x04, so switching it on turns 0x01 into 0x05. The caller must
// keep bit within 1 to 16.
WORD WithBit(WORD value, int bit, bool on) {
    const WORD mask = static_cast<WORD>(1U << (bit - 1));
    return on ? static_cast<WORD>(value | mask) : static_cast<WORD>(value & ~mask);
}

// Bank A compares its six valves; bank B leaves out its spare bits 3 and 4.
constexpr WORD kBankACompared = 0x3F;
constexpr WORD kBankBCompared = 0xE7;

constexpr UINT kOnText = 2650;
constexpr UINT kValveStatusText = 3101;
constexpr UINT kValveVerifyText = 3147;

} // namespace

CHardware* CHardware::GetInstance() {
    return SingleInstance<CHardware>::Get([] {
        // Clearing comes before construction, so the new object starts without values left by a
        // former one.
        State().Clear();
        return new CHardware;
    });
}

void CHardware::Release() {
    SingleInstance<CHardware>::Release([](CHardware* hardware) {
        // The speaker is switched off only while a bus is bound, since the command needs it; this
        // is why the pointer is dropped last.
        if (State().bus.load() != nullptr) {
            hardware->SetSpeakerState(SPEAKER_OFF);
        }
    });
    State().bus.store(nullptr);
}

// Binds a bus, or unbinds with null. The pointer is only stored: neither this method nor Release
// deletes the bus.
CLocalModbus* CHardware::SetLocalModbus(CLocalModbus* bus) {
    State().bus.store(bus);
    // Must come before the read below, because KnowControl would otherwise keep the value from the
    // former bus. If that read fails, the mark stays false and SetIORegisterBit reads the register
    // itself later.
    State().controlKnown.store(false);
    if (bus != nullptr) {
        WORD control = 0;
        CString ignored;
        ReadBoard(kControlRegister, control, ignored);
    }
    return bus;
}

WORD CHardware::GetCachedRegister(int reg) const {
    return Cached(reg);
}

int CHardware::GetIORegisterBit(int reg, int bit, BOOL& flag) {
    WORD value = 0;
    CString busText;
    const int result = ReadBoard(reg, value, busText);
    if (result != 0) {
        return result;
    }
    // A bit number outside 1 to 16 gives FALSE with a return of 0; the range test comes first so
    // the shift is never done with a bad count.
    flag = bit >= 1 && bit <= 16 && (value & (1U << (bit - 1))) != 0;
    return 0;
}

// Changes one bit and writes the whole register back. The lock spans both steps so that two
// callers cannot undo each other's bits.
int CHardware::SetIORegisterBit(int reg, int bit, BOOL on) {
    if (bit < 1 || bit > 16) {
        return -1;
    }
    CSingleLock lock(&m_boardLock, TRUE);
    CString busText;
    WORD base = 0;
    // The control register is rebuilt from the cache, which is read from the
    // board first when it was never known, so no other bit is lost.
    if (reg != kControlRegister || !State().controlKnown.load()) {
        if (const int result = ReadBoard(reg, base, busText); result != 0) {
            return result;
        }
    } else {
        base = Cached(kControlRegister);
    }
    const WORD value = WithBit(base, bit, on != FALSE);
    if (const int result = WriteBoard(reg, value, busText); result != 0) {
        return result;
    }
    // Cached only after a successful write, so the base for the next change matches what was last
    // sent.
    if (reg == kControlRegister) {
        Cache(kControlRegister, value);
    }
    return 0;
}

// Alters the cache only. A value other than 0 or 1 means no change, which is how SetValveBank lets
// callers pass -1 for valves to leave alone.
int CHardware::SetCachedRegisterBit(int reg, int bit, int value) {
    if (reg >= 0 && reg < kCachedRegisters && bit >= 1 && bit <= 16 && (value == 0 || value == 1)) {
        Cache(reg, WithBit(Cached(reg), bit, value == 1));
    }
    return 0;
}

int CHardware::WriteControlRegister(WORD value) {
    CSingleLock lock(&m_boardLock, TRUE);
    CString busText;
    const int result = WriteBoard(kControlRegister, value, busText);
    if (result == 0) {
        Cache(kControlRegister, value);
    }
    return result;
}

int CHardware::SetValveAStates(int a0, int a1, int a2, int a3, int a4, int a5, int a6, int a7,
                               CString& text) {
    const int states[8] = {a0, a1, a2, a3, a4, a5, a6, a7};
    return SetValveBank(kValveARegister, states, text);
}

int CHardware::SetValveBStates(int b0, int b1, int b2, int b3, int b4, int b5, int b6, int b7,
                               CString& text) {
    const int states[8] = {b0, b1, b2, b3, b4, b5, b6, b7};
    return SetValveBank(kValveBRegister, states, text);
}

// Sets up to eight valves of one bank, with up to ten attempts a second apart. The last attempt
// gives the result: 0 applied, -1 first read failed, -2 write failed, -3 read-back failed, -4 not
// yet taken over by the board. For bank A, text is set only by a failed write.
int CHardware::SetValveBank(int reg, const int (&states)[8], CString& text) {
    const bool bankB = reg == kValveBRegister;
    const char* name = bankB ? "B" : "A";
    const CString function = bankB ? _T("[CHardware::SetValveBStates]") : _T("[CHardware::SetValveAStates]");
    const WORD compared = bankB ? kBankBCompared : kBankACompared;
    constexpr int kAttempts = 10;
    Trace(function + _T(" - Begins ...\n"));
    int result = -1;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        {
            CSingleLock lock(&m_boardLock, TRUE);
            WORD current = 0;
            CString busText;
            // Refreshing first puts the board's present bits into the cache, so valves passed as
            // -1 are written back unchanged.
            result = bankB ? RefreshValveBStatus(current, busText) : RefreshValveAStatus(current);
            if (result != 0) {
                Trace(function + _T(" - Pre-Write RefreshValve") + CString(name) +
                      _T("Status from H/W call FAILED!!!\n"));
                if (bankB) {
                    text = Text(kValveStatusText);
                }
                result = -1;
            } else {
                // Removes the message of an earlier failed attempt, so a later success does not
                // return it.
                if (bankB) {
                    text.Empty();
                }
                for (int bit = 0; bit < 8; ++bit) {
                    SetCachedRegisterBit(reg, bit + 1, states[bit]);
                }
                // With 0x05 on bank B and only index 5 set to 1, the value to write is 0x25.
                const WORD wanted = Cached(reg);
                if (ValveLogging()) {
                    CString line;
                    line.Format(
                        _T("Setting Valve %s : %s0=%d %s1=%d %s2=%d %s3=%d %s4=%d %s5=%d %s6=%d %s7=%d \n"),
                        name, name, states[0], name, states[1], name, states[2], name, states[3], name,
                        states[4], name, states[5], name, states[6], name, states[7]);
                    CString valves;
                    FormatValveTrace(valves, reg, wanted);
                    Trace(line + _T("Setting from Program ") + valves);
                }
                WORD applied = 0;
                if (WriteBoard(reg, wanted, busText) != 0) {
                    text = busText;
                    result = -2;
                } else if (ReadBoard(reg, applied, busText) != 0) {
                    Trace(function + _T(" - Post-Write RefreshValve") + CString(name) +
                          _T("Status from H/W call FAILED!!!\n"));
                    if (bankB) {
                        text = Text(kValveVerifyText) + busText;
                    }
                    result = -3;
                } else {
                    bankB ? State().valveB.store(applied) : State().valveA.store(applied);
                    // Only the compared bits decide: on bank B a read-back of 0x3D matches a
                    // wanted 0x25, because mask 0xE7 removes the two spare bits.
                    result = (applied & compared) == (wanted & compared) ? 0 : -4;
                    if (ValveLogging()) {
                        Trace(CString(_T("Request to set Valve ")) + CString(name) +
                              (result == 0 ? _T(" SUCCEEDED \n\n")
                                           : _T(" has not yet been applied by Hardware. \n\n")));
                    }
                }
            }
        }
        if (result == 0) {
            break;
        }
        // The lock has already been released here, so other callers can reach the board during the
        // wait.
        if (attempt < kAttempts) {
            Pause(1000);
        }
    }
    Trace(function + _T(" - ENDS ...\n"));
    return result;
}

// Switches a single valve once, without the retries and comparison of SetValveBank. Codes tell the
// step: -1 unknown bank, -2 valve outside 1 to 8, -3 change failed, -4 refresh failed.
int CHardware::SetValve(char bank, int valve, BOOL on) {
    int reg = 0;
    if (bank == 'A' || bank == 'a') {
        reg = kValveARegister;
    } else if (bank == 'B' || bank == 'b') {
        reg = kValveBRegister;
    } else {
        return -1;
    }
    if (valve < 1 || valve > 8) {
        return -2;
    }
    if (SetIORegisterBit(reg, valve, on) != 0) {
        return -3;
    }
    // Reads the bank again so that the stored valve state follows the board; the value is not
    // compared with the request.
    WORD value = 0;
    CString text;
    const int refreshed =
        reg == kValveARegister ? RefreshValveAStatus(value) : RefreshValveBStatus(value, text);
    return refreshed == 0 ? 0 : -4;
}

// Reads bank A and stores it as the state GetValveAStates returns. A failed read leaves that state
// unchanged.
int CHardware::RefreshValveAStatus(WORD& value) {
    CString busText;
    if (ReadBoard(kValveARegister, value, busText) != 0) {
        return -1;
    }
    State().valveA.store(value);
    if (ValveLogging()) {
        CString valves;
        FormatValveTrace(valves, kValveARegister, value);
        Trace(_T("Current H/w Status of ") + valves);
    }
    return 0;
}

int CHardware::RefreshValveBStatus(WORD& value, CString& text) {
    if (ReadBoard(kValveBRegister, value, text) != 0) {
        return -1;
    }
    State().valveB.store(value);
    if (ValveLogging()) {
        CString valves;
        FormatValveTrace(valves, kValveBRegister, value);
        Trace(_T("Current H/w Status of ") + valves);
    }
    return 0;
}

// Uses the plain Read, so neither the register cache nor the stored valve state changes, unlike
// RefreshValveAStatus.
int CHardware::ReadValveAStates(WORD& value) {
    CString busText;
    return Read(kSlave, kValveARegister, value, busText) == 0 ? 0 : -1;
}

int CHardware::ReadValveBStates(WORD& value) {
    CString busText;
    return Read(kSlave, kValveBRegister, value, busText) == 0 ? 0 : -1;
}

// Returns the bank as last read back, without asking the board.
WORD CHardware::GetValveAStates() const {
    return State().valveA.load();
}

WORD CHardware::GetValveBStates() const {
    return State().valveB.load();
}

void CHardware::FormatValveTrace(CString& text, int reg, WORD value) const {
    CString on = Text(kOnText);
    CString off = _T("OFF");
    // Bits count from 0 here, lowest first, while valve numbers count from 1: state(5) in bank B
    // is valve 6, the EPC disable bit.
    auto state = [&](int bit) { return (value & (1U << bit)) != 0 ? on : off; };
    if (reg == kValveARegister) {
        text.Format(_T("Valve bank A\n\t\tC1_Drain=%s  C1_Flow=%s  C1_Select=%s  C2_Drain=%s  C2_Flow=%s  ")
                    _T("C2_Select=%s  Spare=%s  Spare=%s\n\n"),
                    state(0), state(1), state(2), state(3), state(4), state(5), state(6), state(7));
    } else if (reg == kValveBRegister) {
        text.Format(_T("Valve bank B\n\t\tSmpl_Sprg=%s  C1_Carrier=%s  C2_Carrier=%s  Spare=%s  Spare=%s  ")
                    _T("EPC_Dsbld=%s  EFC_Dsbld=%s  Fan=%s\n\n"),
                    state(0), state(1), state(2), state(3), state(4), state(5), state(6), state(7));
    } else {
        text = _T("Invalid Valve Bank specified. Valve TRACING not possible!\n\n");
    }
}
