#pragma once

// The driver of the solids gas controller (Solids-EFC module, Modbus slave
// 0x12) that feeds the CRDS analyser: split-fraction and flow-rate set
// points in hundredths, valves V0 and V1 and the flow controller's on/off
// (VSO control) in one register, the status bits, the firmware version and
// the panel's whole snapshot. Registers 0 to 8 are cached: a read without
// force answers from the cache while the entry is valid.
//
// Results: 0 success, -1 failure (the bus's text, or "Value out of range"),
// -100 without a bus (text 4075).
#include <array>
#include <mutex>

#include "platform/core/cstring.h"
#include "platform/os/critical_section.h"
#include "platform/os/wintypes.h"
#include "shared_types/status/module_status.h"

class CLocalModbus;

template <class T> class SingleInstance;

class CRingdownDevice {
public:
    static constexpr int kSlave = 0x12;
    static constexpr int kFirmwareRegister = 1;
    static constexpr int kStatusRegister = 2;
    static constexpr int kValveRegister = 3;
    static constexpr int kErrorRegister = 4;
    static constexpr int kSplitSetpointRegister = 5;
    static constexpr int kSplitRegister = 6;
    static constexpr int kFlowSetpointRegister = 7;
    static constexpr int kFlowRegister = 8;
    static constexpr int kCachedRegisters = 9;

    static CRingdownDevice* GetInstance();
    // Frees the driver (core clean-up); the next GetInstance builds it anew
    // with an empty cache.
    static void Release();
    static CLocalModbus* SetLocalModbus(CLocalModbus* bus);

    // Registers 0 to 8 only; others are refused (-1, "Value out of range").
    int GetRegisterValue(int reg, DWORD& value, CString& error, BOOL force);
    int SetRegisteValue(int reg, DWORD value, CString& error);
    // Percent, scaled by 100 and truncated; refused above 100.00, below 0
    // and when not a number.
    int SetEFCSplit(float percent, CString& error);
    int SetEFCFlowRate(float percent, CString& error);
    int SetEFCSplitNFlowrate(float split, float flowRate, CString& error);
    // The register times 0.01; the value is set only on success.
    int GetEFCSplitSetpoint(float& value, CString& error, BOOL force);
    int GetEFCSplitValue(float& value, CString& error, BOOL force);
    int GetEFCFlowRateSetpoint(float& value, CString& error, BOOL force);
    int GetEFCFlowRateValue(float& value, CString& error, BOOL force);
    // Each nonzero on, 0 off, -1 unchanged; read, changed and written under
    // the valve lock. When the read fails nothing is written.
    int SetIOCommandMask(CString& error, int v0, int v1, int vso);
    int GetDeviceStatusMask(RingdownDeviceStatusMask& mask, CString& error);
    int GetFirmwareVersion(CString& version, CString& error, BOOL force);
    // The whole snapshot; the record is changed only when every read succeeds.
    int GetUIStatus(RingdownUIStatusStruct& status, CString& error);

    CRingdownDevice(const CRingdownDevice&) = delete;
    CRingdownDevice& operator=(const CRingdownDevice&) = delete;

private:
    CRingdownDevice() = default;
    friend class SingleInstance<CRingdownDevice>;
    virtual ~CRingdownDevice() = default;

    int SetSetpoint(int reg, float percent, CString& error);
    int GetScaled(int reg, float& value, CString& error, BOOL force);
    void Store(int reg, DWORD value, bool valid);

    // Guards each value together with its validity flag.
    std::mutex m_cacheLock;
    std::array<DWORD, kCachedRegisters> m_cache{};
    std::array<BYTE, kCachedRegisters> m_valid{};
    // Held from the valve register's read to its write.
    CCriticalSection m_valveLock;
};
