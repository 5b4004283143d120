#pragma once

// The driver of the optional BDD controller board (Modbus slave 0x06): it
// finds out whether the board answers, writes its five operating parameters
// and keeps per reaction chamber a status register whose bits switch the
// oxidation, the agitator and a third function.
#include <array>
#include <atomic>

#include "platform/core/cstring.h"
#include "platform/os/critical_section.h"
#include "platform/os/wintypes.h"

class CLocalModbus;

template <class T> class SingleInstance;

class CBDDController {
public:
    static constexpr int kSlave = 0x06;
    static constexpr int kRegisters = 7;
    static constexpr int kNotChecked = -999;

    static CBDDController* GetInstance();
    // Frees the controller (core clean-up); the next GetInstance builds it anew.
    static void Release();
    static void SetLocalModbus(CLocalModbus* bus);

    // 1 installed, 0 not connected (a read timed out), -1 not responding.
    int IsInstalled(CString& error);
    int RefreshRegisterValue(int reg);
    int SetRegisterBit(int reg, int bit, int value);
    int SetBDDPulseRate(int value, CString& error);
    int SetBDDPulseVoltage(int value, CString& error);
    int SetBDDCurrent(int value, CString& error);
    int SetBDDReference(int value, CString& error);
    int SetAgitatorMotorSpeed(int value, CString& error);
    // Register 0 chamber 1, 1 chamber 2; flags 1 set, 0 clear, -1 unchanged.
    // The register is read first; when that read fails nothing is written
    // (-1, bus text).
    int SetBDDStatusMask(int reg, CString& error, int oxidation, int agitator, int thirdSwitch);

    CBDDController(const CBDDController&) = delete;
    CBDDController& operator=(const CBDDController&) = delete;

private:
    CBDDController() = default;
    friend class SingleInstance<CBDDController>;
    ~CBDDController() = default;

    int WriteParameter(const char* function, const char* line, int reg, int value, CString& error);
    int Refresh(int reg, CString& error);

    CCriticalSection m_lock;
    std::atomic<int> m_installed{kNotChecked};
    std::array<std::atomic<int>, kRegisters> m_image{};
};
