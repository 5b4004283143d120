#pragma once

// The driver of the solids module (Modbus slave 0x13): the loader that
// carries the sample cup between Home, TIC and Reactor, the module's
// macros, its seven outputs (valves, vacuum pump, NDIR select), the TC
// furnace and auxiliary temperatures, the purge-bag settings, the error
// mask with the sample door bit, and a cache of the last values read.
//
// The bus binding and the cache are module-wide: they outlive the object,
// so IsConnected keeps working after Release. Results: 0 success, -100
// without a bus (text 4075), the negative codes of each operation below
// with the bus's error text.
#include "platform/core/cstring.h"
#include "platform/os/critical_section.h"
#include "platform/os/wintypes.h"
#include "shared_types/status/module_status.h"

class CLocalModbus;

template <class T> class SingleInstance;

class CSolidsModule {
public:
    static constexpr int kSlave = 0x13;
    static constexpr int kStatusRegister = 0;
    static constexpr int kFirmwareRegister = 1;
    static constexpr int kLoaderRegister = 2;
    static constexpr int kOutputRegister = 3;
    static constexpr int kMacroRegister = 4;
    static constexpr int kErrorRegister = 5;
    static constexpr int kFurnaceSetRegister = 6;
    static constexpr int kFurnaceTempRegister = 7;
    static constexpr int kAuxTempRegister = 8;
    static constexpr int kSqueezeTimeRegister = 12;
    static constexpr int kFillTimeRegister = 13;
    static constexpr int kFlushCycleRegister = 14;
    static constexpr int kOutputCount = 7;
    static constexpr WORD kDoorOpenBit = 0x40;

    static CSolidsModule* GetInstance();
    static void Release();
    static CLocalModbus* SetLocalModbus(CLocalModbus* bus);

    // 1 when the firmware register answers within about 5 s, 0 when not,
    // -100 without a bus.
    static int IsConnected();

    int GetStatusMask(WORD& mask, CString& error);
    int ReadFirmwareVersion(DWORD& word, CString& error);
    // The two characters of the firmware register; empty on failure.
    int GetFirmwareVersion(CString& version, CString& error);
    int SetLoaderCommand(int command, CString& error);
    int RunMacroCommands(int command, CString& error);
    // Writes the temperature less the thermocouple offset (0 when below 0).
    int SetTCFurnaceTemp(int temperature, CString& error);
    // The furnace temperature with the thermocouple offset added.
    int GetTCFurnaceTemp(int& temperature, CString& error);
    int GetAuxTemp(int& temperature, CString& error);
    int SetPurgeBagSqueezeTime(int seconds, CString& error);
    int SetPurgeBagFillTime(int seconds, CString& error);
    int SetPurgeBagFlushCycle(int cycles, CString& error);
    // Squeeze time, fill time, then cycles; stops at the first failure.
    int SetPurgeBagConfig(int fillSeconds, int squeezeSeconds, int cycles, CString& error);
    int GetErrorMask(WORD& mask, CString& error);
    // The door bit of a fresh error-mask read; the read's result.
    int IsDoorOpen(int& open);
    // State 1 loader moving, 2 macro running, 0 idle; result 1 while busy,
    // 0 idle, -1 (state 0) when the status cannot be read.
    int GetLoaderMoveState(int& state);
    // From the cache: the loader position (1 Home, 2 TIC, 3 Reactor, 0 none)
    // and the seven output states.
    int GetLoaderPosition(int& position);
    int GetOutputStates(int& output0, int& output1, int& output2, int& output3, int& output4, int& output5,
                        int& output6);
    // Each output nonzero on, 0 off, -1 unchanged. The present outputs are
    // read from the status first; when that read fails nothing is written.
    int SetIOCommand(CString& error, int output0, int output1, int output2, int output3, int output4,
                     int output5, int output6);
    int RefreshModuleInfo(CString& error);
    int GetModuleInfo(SolidsModuleInfo& info, CString& error);
    int GetCachedModuleInfo(SolidsModuleInfo& info);

    static CString GetErrorBitText(int bit);
    // The texts of the set bits 0 to 6, each followed by a line feed.
    static CString GetErrorMaskText(WORD mask);

    CSolidsModule(const CSolidsModule&) = delete;
    CSolidsModule& operator=(const CSolidsModule&) = delete;

private:
    CSolidsModule();
    friend class SingleInstance<CSolidsModule>;
    virtual ~CSolidsModule() = default;

    // Held from the status read to the output write of SetIOCommand.
    CCriticalSection m_outputLock;
};
