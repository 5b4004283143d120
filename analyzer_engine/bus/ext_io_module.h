#pragma once

// The external I/O module (Modbus slave 0x14): four expansion output relays,
// the at-line autosampler's stream valves and presence signal, and four
// analog output lines. It also switches the main board's built-in relays, so
// that every relay change goes through one operation.
#include "analyzer_engine/bus/modbus.h"
#include "platform/core/cstring.h"
#include "platform/os/wintypes.h"

class CLocalModbus;

template <class T> class SingleInstance;

class CExtIOModule {
public:
    static constexpr int kSlave = 0x14;
    static constexpr int kStatusRegister = 0;
    static constexpr int kRelayRegister = 1;
    static constexpr int kAtLineValveRegister = 2;
    static constexpr int kAnalogBase = 3; // line n (1 to 4) is register 3 + n
    static constexpr WORD kAtLineAttached = 0x4;

    static CExtIOModule* GetInstance();
    static void Release();
    static CLocalModbus* SetLocalModbus(CLocalModbus* bus);

    // 1 installed, 0 not connected (a time-out, text 3107), -1 not responding
    // after three failed reads (text 3106).
    int IsInstalled(CString& text);
    // 1 attached, 0 not, -1 with the bus text when the status cannot be read.
    int GetAtLineSamplerStatus(CString& text);
    // Reads the relay register into `mask` and the cache; the bus code.
    ModbusErrorCode GetOutputRelayStatus(WORD& mask, CString& text);
    // Each relay -1 leave, 0 off, other on. Built-in relays 1 and 2 are
    // switched whatever the configuration says; with onlyEnabled 1 an
    // expansion relay (3 to 6) changes only when the active configuration
    // enables it. -1 without an active configuration (built-in relays already
    // switched) or when the relay register cannot be read or written.
    int SetOutputRelays(int builtIn1, int builtIn2, int relay3, int relay4, int relay5, int relay6,
                        int onlyEnabled, CString& text);
    // Bit `bit` (from 1) of the cached register: 1 sets, 0 clears.
    int SetCachedRelayBit(int reg, int bit, int value);
    // Built-in input relays 1 and 2 (control register bits 0x4 and 0x8): -1
    // leave, 0 clear, other set. Returns 0.
    int SetBuiltInInputRelays(int relay1, int relay2, CString& text);
    int SetAtLineValves(WORD mask);
    int GetAtLineValves(WORD& mask);
    // 0 written, or 0 with text 3102 when the module is not attached; -1 with
    // the bus text when the write fails, or with text 3103 when the module
    // does not respond.
    int SetAnalogOutput(int line, WORD count, CString& text);
    int GetAnalogOutput(int line, WORD& count, CString& text);

    CExtIOModule(const CExtIOModule&) = delete;
    CExtIOModule& operator=(const CExtIOModule&) = delete;

private:
    CExtIOModule() = default;
    friend class SingleInstance<CExtIOModule>;
    virtual ~CExtIOModule() = default;
};
