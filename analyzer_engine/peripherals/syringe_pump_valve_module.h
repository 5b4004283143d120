#pragma once

// The driver of the syringe pump valve module (Modbus slave 0x08): control
// mode, drive on/off, plunger position and home, the busy status and the
// four valves of the valve mask. One instance per process; its lock
// serialises every operation.
#include <array>
#include <atomic>

#include "platform/core/cstring.h"
#include "platform/os/critical_section.h"
#include "platform/os/wintypes.h"

class CLocalModbus;

template <class T> class SingleInstance;

class CSyringePumpValveModule {
public:
    static constexpr int kSlave = 0x08;
    static constexpr int kStatusRegister = 0;
    static constexpr int kPositionSetRegister = 9;
    static constexpr int kPositionRegister = 10;
    static constexpr int kHomeRegister = 13;
    static constexpr int kOnOffRegister = 16;
    static constexpr int kValveMaskRegister = 17;
    static constexpr int kControlModeRegister = 20;
    static constexpr int kCachedRegisters = 21;

    static CSyringePumpValveModule* GetInstance();
    // Frees the module (core clean-up); the next GetInstance builds it anew.
    static void Release();
    static CLocalModbus* SetLocalModbus(CLocalModbus* bus);

    int SetSyringePumpControlMode(int mode, CString& error);
    int SetSyringePumpOnOff(int on, CString& error);
    int SetSyringePumpPosition(int position, CString& error);
    int SetSyringeHome(CString& error);
    int GetSyringePumpPosition(WORD& position, CString& error);
    int GetSyringePumpValveStatusMask(WORD& status, CString& error);
    // 1 busy, 0 idle; -1 (with the bus text) when the status cannot be read:
    // a module that does not answer is not taken for idle.
    int IsSyringePumpBusy(CString& error);
    // 0 once idle; -1 when the time (0: 300000 ms) passes first.
    int WaitTillSyringePumpIdle(DWORD milliseconds, CString& error);
    int RefreshRegisterValue(int reg, CString& error);
    int SetRegisterBit(int reg, int bit, int value);
    // Each argument 1 open, 0 closed, -1 unchanged. The mask is read first;
    // when that read fails nothing is written (-1, bus text).
    int SetValveMask(CString& error, int sample, int waste, int third, int fourth);

    CSyringePumpValveModule(const CSyringePumpValveModule&) = delete;
    CSyringePumpValveModule& operator=(const CSyringePumpValveModule&) = delete;

private:
    CSyringePumpValveModule() = default;
    friend class SingleInstance<CSyringePumpValveModule>;
    ~CSyringePumpValveModule() = default;

    int Write(const char* function, int reg, WORD value, const char* line, CString& error);
    int Read(int reg, WORD& value, CString& error);

    CCriticalSection m_lock;
    std::array<std::atomic<WORD>, kCachedRegisters> m_cache{};
};
