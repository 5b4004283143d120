#pragma once

// The driver of the two detector modules on the instrument bus: the CO2
// detector (slave 0x20, a classic or a solid-state NDIR module) and the TNb
// detector (slave 0x25). It reads and caches their status words, reads the
// firmware version, the solid-state module's condition values and the
// instantaneous signal, runs the auto-zero, switches the module valves and
// reads the buffered signal blocks of up to fifteen points.
//
// The selector `detector` is 1 for the TNb detector and anything else for
// the CO2 detector.
#include <array>
#include <atomic>

#include "analyzer_engine/bus/modbus.h"
#include "platform/core/array.h"
#include "platform/core/cstring.h"
#include "platform/os/critical_section.h"

class CLocalModbus;

template <class T> class SingleInstance;

class CSignalDataHandler {
public:
    static constexpr int kCO2Slave = 0x20;
    static constexpr int kTNbSlave = 0x25;
    static constexpr int kBlockWords = 16;
    static constexpr int kMaxPoints = kBlockWords - 1;

    static CSignalDataHandler* GetInstance();
    // Frees the handler (core clean-up); the next GetInstance builds it anew.
    static void Release();
    static void SetLocalModbus(CLocalModbus* bus);

    int ReadStatusRegister(int detector, CString& error);
    // Model and valve queries answer from the CO2 detector's last status
    // word; the TNb detector's is kept apart.
    int IsDetectorModel1() const;
    int IsDetectorModel2() const;
    int IsSkateOrOkapiConnected() const;
    DWORD GetCachedStatus(int detector) const;
    int IsPowerupActivityPending();
    int ReadFirmwareVersionRegister(int detector, DWORD& version, CString& error);
    int GetDetectorFirmwareVersion(CString& version, CString& error);
    int GetRelativeHumidity(float& value, CString& error);
    int GetGasTemperature(float& value, CString& error);
    int GetCellPressure(float& value, CString& error);
    int GetDetectorTemperature(float& value, CString& error);
    int GetInstantaneousSignal(int detector, WORD& signal, CString& error);
    int SetResetAutoZero(CString& error);
    int GetDetectorValveStates(int& valve1, int& valve2, CString& error);
    int SetDetectorValveState(CString& error, int valve1, int valve2);
    int ReadBufferedSignal(int detector, CWordArray& points, int requested, CString& error);
    int AssembleSignalPoints(const CWordArray& block, CWordArray& points, int requested, CString& error);

    CSignalDataHandler(const CSignalDataHandler&) = delete;
    CSignalDataHandler& operator=(const CSignalDataHandler&) = delete;

private:
    CSignalDataHandler();
    friend class SingleInstance<CSignalDataHandler>;
    ~CSignalDataHandler() = default;

    // One register of a slave; -1 with the bus's plain description (or text
    // 4075 without a bus).
    int ReadRegister(int slave, int reg, WORD& value, CString& error, ModbusErrorCode* code = nullptr);
    int ReadScaled(int reg, float scale, float& value, CString& error);
    // One 16-word block read with one try.
    ModbusErrorCode ReadBlock(int slave, int firstReg, CWordArray& block);

    std::array<std::atomic<DWORD>, 2> m_status{}; // [0] CO2, [1] TNb
    std::atomic<DWORD> m_version{0};
    CCriticalSection m_lock;
};
