/*
 * Reads and writes the module's registers over a shared Modbus pointer and keeps the last good
 * value of each register in a cache. The set-point, scaled-value, valve, status and version calls
 * end in GetRegisterValue or SetRegisteValue, which check the register number, invalidate the
 * cache entry, use the bus and store the value again on success. The bus has to be set before the
 * first transfer. The cache lock is held for single cache accesses and not during bus traffic,
 * while the valve lock spans a whole read and write.
 */
#include "analyzer_engine/peripherals/ringdown_device.h"

#include <atomic>
#include <cmath>

#include "analyzer_engine/bus/local_modbus.h"
#include "analyzer_engine/bus/single_instance.h"
#include "analyzer_engine/bus/small_board_access.h"
#include "analyzer_engine/bus/firmware_text.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

constexpr UINT kNoBusText = 4075;
constexpr double kMaxScaled = 10000.0;
constexpr DWORD kMaxRegisterValue = 0xFFFF;
constexpr WORD kV0Bit = 0x1;
constexpr WORD kV1Bit = 0x2;
constexpr WORD kVsoBit = 0x4;

// Kept outside the driver object, so releasing the driver does not unset the bus for the next
// instance. Atomic, because it can be set while another thread starts a transfer.
std::atomic<CLocalModbus*> g_bus{nullptr};

int OutOfRange(CString& error) {
    error = CString(_T("Value out of range"));
    return -1;
}

bool Cacheable(int reg) {
    return reg >= 0 && reg < CRingdownDevice::kCachedRegisters;
}

void Trace(LPCTSTR format, DWORD value, int result, const CString& error) {
    CString line;
    line.Format(format, value, result == 0 ? CString(_T("Success")) : error);
    small_board::Trace(line);
}

// The -1 test has to come first, as any other nonzero request sets the bit. With value 0x5 and bit
// 0x1, request 0 gives 0x4, 1 gives 0x5 and -1 leaves 0x5.
WORD ApplyBit(WORD value, WORD bit, int request) {
    if (request == -1) {
        return value;
    }
    return static_cast<WORD>(request != 0 ? value | bit : value & ~bit);
}

} // namespace

CRingdownDevice* CRingdownDevice::GetInstance() {
    return SingleInstance<CRingdownDevice>::Get();
}

void CRingdownDevice::Release() {
    SingleInstance<CRingdownDevice>::Release();
}

CLocalModbus* CRingdownDevice::SetLocalModbus(CLocalModbus* bus) {
    g_bus.store(bus);
    return bus;
}

// Indexes the arrays without a check of its own, so callers must have passed the register through
// Cacheable.
void CRingdownDevice::Store(int reg, DWORD value, bool valid) {
    std::lock_guard lock(m_cacheLock);
    m_cache[static_cast<std::size_t>(reg)] = value;
    m_valid[static_cast<std::size_t>(reg)] = valid ? 1 : 0;
}

int CRingdownDevice::GetRegisterValue(int reg, DWORD& value, CString& error, BOOL force) {
    if (!Cacheable(reg)) {
        return OutOfRange(error);
    }
    if (!force) {
        std::lock_guard lock(m_cacheLock);
        if (m_valid[static_cast<std::size_t>(reg)] != 0) {
            value = m_cache[static_cast<std::size_t>(reg)];
            return 0;
        }
    }
    // The entry is invalidated before the bus is tried, so after a failed read or without a bus an
    // unforced call tries the bus again instead of returning the old value. `value` itself is left
    // alone on failure.
    Store(reg, 0, false);
    CLocalModbus* bus = g_bus.load();
    if (bus == nullptr) {
        error = TOCGenUtil::LoadStringW(kNoBusText);
        return -100;
    }
    WORD read = 0;
    const int result = small_board::ReadRegister(bus, kSlave, reg, read, error) == 0 ? 0 : -1;
    if (result == 0) {
        Store(reg, read, true);
        value = read;
    }
    Trace(_T("CRingdownDevice::GetRegisterValue = %x [%s]\n"), read, result, error);
    return result;
}

int CRingdownDevice::SetRegisteValue(int reg, DWORD value, CString& error) {
    // Values above 16 bits are refused here because the cast to WORD below would drop the high
    // bits: 0x10001 would be written as 1. A refusal leaves the cache entry as it was.
    if (!Cacheable(reg) || value > kMaxRegisterValue) {
        return OutOfRange(error);
    }
    Store(reg, 0, false);
    CLocalModbus* bus = g_bus.load();
    if (bus == nullptr) {
        error = TOCGenUtil::LoadStringW(kNoBusText);
        return -100;
    }
    const int result =
        small_board::WriteRegister(bus, kSlave, reg, static_cast<WORD>(value), error) == 0 ? 0 : -1;
    if (result == 0) {
        // Cached only once the write has succeeded; the next unforced read then returns the
        // written value without using the bus.
        Store(reg, value, true);
    }
    Trace(_T("CRingdownDevice:: SetRegisteValue = %d  [%s]\n"), static_cast<DWORD>(reg), result, error);
    return result;
}

int CRingdownDevice::SetSetpoint(int reg, float percent, CString& error) {
    // Widened before scaling, then truncated: 0.29 gives 28. Negative and
    // non-finite values have no register value.
    const double scaled = std::trunc(static_cast<double>(percent) * 100.0);
    // The sign is tested on the percentage itself, since -0.001 would truncate to zero and pass a
    // test on the scaled value. The upper bound is on the scaled number, so 10000 is the highest
    // value sent.
    if (!std::isfinite(percent) || percent < 0.0f || scaled > kMaxScaled) {
        return OutOfRange(error);
    }
    return SetRegisteValue(reg, static_cast<DWORD>(scaled), error);
}

int CRingdownDevice::SetEFCSplit(float percent, CString& error) {
    return SetSetpoint(kSplitSetpointRegister, percent, error);
}

int CRingdownDevice::SetEFCFlowRate(float percent, CString& error) {
    return SetSetpoint(kFlowSetpointRegister, percent, error);
}

int CRingdownDevice::SetEFCSplitNFlowrate(float split, float flowRate, CString& error) {
    // The split goes first, and if it fails the flow rate is not sent. If the flow rate fails, the
    // new split stays in the module.
    const int result = SetEFCSplit(split, error);
    return result == 0 ? SetEFCFlowRate(flowRate, error) : result;
}

int CRingdownDevice::GetScaled(int reg, float& value, CString& error, BOOL force) {
    DWORD raw = 0;
    const int result = GetRegisterValue(reg, raw, error, force);
    if (result == 0) {
        // A raw value of 2850 becomes 28.5; on failure the caller's value is kept.
        value = static_cast<float>(raw * 0.01);
    }
    return result;
}

int CRingdownDevice::GetEFCSplitSetpoint(float& value, CString& error, BOOL force) {
    return GetScaled(kSplitSetpointRegister, value, error, force);
}

int CRingdownDevice::GetEFCSplitValue(float& value, CString& error, BOOL force) {
    return GetScaled(kSplitRegister, value, error, force);
}

int CRingdownDevice::GetEFCFlowRateSetpoint(float& value, CString& error, BOOL force) {
    return GetScaled(kFlowSetpointRegister, value, error, force);
}

int CRingdownDevice::GetEFCFlowRateValue(float& value, CString& error, BOOL force) {
    return GetScaled(kFlowRegister, value, error, force);
}

int CRingdownDevice::SetIOCommandMask(CString& error, int v0, int v1, int vso) {
    // A lock separate from the cache's is needed: the calls below take the cache lock themselves,
    // and std::mutex must not be locked twice by one thread.
    CSingleLock lock(&m_valveLock, TRUE);
    DWORD present = 0;
    // Forced, so that the bits left unchanged come from the module and not from an older cached
    // value.
    const int result = GetRegisterValue(kValveRegister, present, error, TRUE);
    if (result != 0) {
        return result;
    }
    // With 0x5 present, v0 = 0, v1 = 1 and vso = -1 go from 0x5 to 0x4 to 0x6, and 0x6 is written.
    // Bits above these three are written back as read.
    WORD value = static_cast<WORD>(present);
    value = ApplyBit(value, kV0Bit, v0);
    value = ApplyBit(value, kV1Bit, v1);
    value = ApplyBit(value, kVsoBit, vso);
    return SetRegisteValue(kValveRegister, value, error);
}

int CRingdownDevice::GetDeviceStatusMask(RingdownDeviceStatusMask& mask, CString& error) {
    DWORD status = 0;
    const int result = GetRegisterValue(kStatusRegister, status, error, TRUE);
    if (result == 0) {
        for (int bit = 0; bit < RingdownDeviceStatusMask::kFlagCount; ++bit) {
            // Bit n goes to slot n as 0 or 1: status 0x5 sets slots 0 and 2.
            mask.anStatusBit[bit] = static_cast<int>((status >> bit) & 0x1);
        }
    }
    return result;
}

int CRingdownDevice::GetFirmwareVersion(CString& version, CString& error, BOOL force) {
    // Emptied before the read, so a failure does not leave an older version text with the caller.
    version.Empty();
    DWORD word = 0;
    const int result = GetRegisterValue(kFirmwareRegister, word, error, force);
    if (result == 0) {
        version = FirmwareText(word);
    }
    return result;
}

int CRingdownDevice::GetUIStatus(RingdownUIStatusStruct& status, CString& error) {
    // Gathered in a local record, so a failure halfway does not mix new and old values in the
    // caller's. Later reads are skipped after a failure, which keeps the first error's text and
    // code.
    RingdownUIStatusStruct fresh;
    int result = GetDeviceStatusMask(fresh.statusMask, error);
    DWORD errors = 0;
    if (result == 0) {
        result = GetRegisterValue(kErrorRegister, errors, error, TRUE);
        fresh.wRegister4 = static_cast<WORD>(errors);
    }
    if (result == 0) {
        // Unforced: once the version has been read, later snapshots take it from the cache and
        // save a bus transfer.
        result = GetFirmwareVersion(fresh.strFirmwareVersion, error, FALSE);
    }
    // Set points first, then the present values, in the record's order.
    const std::pair<int, int> analog[] = {
        {kSplitSetpointRegister, 0}, {kFlowSetpointRegister, 2}, {kSplitRegister, 1}, {kFlowRegister, 3}};
    // The slot differs from the reading order: the record holds split set point, split value, flow
    // set point and flow value in slots 0 to 3.
    for (const auto& [reg, slot] : analog) {
        if (result == 0) {
            result = GetScaled(reg, fresh.afAnalog[slot], error, TRUE);
        }
    }
    if (result == 0) {
        status = fresh;
    }
    return result;
}
