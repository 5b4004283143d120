#pragma once

// The rotary autosampler (Modbus slave 0x34): a tray that turns and moves in
// and out, a needle, a stirrer, wash and waste pumps and a cover switch.
// Each movement writes one register and then polls the sampler once a
// second until it is done, an error bit shows or the time runs out; vial,
// needle and homing moves are tried up to three times. One driver object
// for the process; the last status, vial and depth read are kept as a
// snapshot for the maintenance screen.
#include "platform/core/cstring.h"
#include "platform/os/wintypes.h"
#include "shared_types/status/module_status.h"

class CLocalModbus;

template <class T> class SingleInstance;

class CRotarySampler {
public:
    static constexpr int kSlave = 0x34;

    // Registers.
    static constexpr int kFirmwareRegister = 0;
    static constexpr int kStatusRegister = 1;
    static constexpr int kCommandRegister = 2;
    static constexpr int kStirrerRegister = 3;
    static constexpr int kVialRegister = 4;
    static constexpr int kGoToVialRegister = 5;
    static constexpr int kDepthRegister = 7;
    static constexpr int kDepthSetPointRegister = 8;
    static constexpr int kStirrerSpeedRegister = 13;
    static constexpr int kWashPumpRegister = 14;
    static constexpr int kWastePumpRegister = 15;

    // Status bits.
    static constexpr WORD kCoverOff = 0x0002;
    static constexpr WORD kBusyMask = 0x003C;
    static constexpr WORD kNeedleHome = 0x0040;
    static constexpr WORD kThetaHome = 0x0080;
    static constexpr WORD kTrayXHome = 0x0100;
    static constexpr WORD kStirrerOn = 0x0200;
    static constexpr WORD kWashPumpOn = 0x0400;
    static constexpr WORD kWastePumpOn = 0x0800;
    static constexpr WORD kTrayError = 0x1000;
    static constexpr WORD kThetaError = 0x2000;
    static constexpr WORD kNeedleError = 0x4000;
    static constexpr WORD kErrorMask = kTrayError | kThetaError | kNeedleError;

    // Commands (n runs as 1 << (n - 1)).
    static constexpr int kAbortCommand = 1;
    static constexpr int kTestAllVialsCommand = 3;
    static constexpr int kHomeNeedleCommand = 6;
    static constexpr int kHomeTrayXCommand = 7;
    static constexpr int kHomeTrayThetaCommand = 8;
    static constexpr int kExtendTrayCommand = 9;

    static constexpr WORD kWashStation = 999;
    static constexpr WORD kMaxStirrerSpeed = 10;

    // Flags byte of the snapshot.
    static constexpr BYTE kStatusReadFailed = 0x01;
    static constexpr BYTE kPositionReadFailed = 0x02;

    static CRotarySampler* GetInstance();
    static void Release();
    static CLocalModbus* SetLocalModbus(CLocalModbus* bus);

    // 1 when register 0 can be read within 5 s (a try a second), else 0.
    int IsResponding();
    // 0 with the cover bit; -1 (off = 1) when the status cannot be read.
    int IsCoverOff(BYTE& off);
    int GetFirmwareVersion(int& major, int& minor, CString& error);
    // Reads registers 1, 4 and 7 into the snapshot. 0 with the value of the
    // requested one when it was read, -1 when its read failed, 1 when the
    // register is none of the three.
    int ReadStatusRegisters(int reg, WORD& value);
    // Refreshes the snapshot and copies it.
    void GetStatusSnapshot(RotaryAsInfo& info);

    // 0 ready (not busy, cover on), -1 an error bit (composed text), -2 time-out.
    int WaitForSamplerReady(DWORD milliseconds, CString& error);
    // Polls `reg` once a second until it equals `value` or, bitwise, until
    // (reg AND value) is non-zero (zero with `clear`); a tray or theta error
    // ends the wait early. 0 done, -1 with the error or time-out text.
    int WaitForRegisterValue(int reg, DWORD milliseconds, WORD value, BOOL bitwise, CString& error,
                             BOOL clear);
    // Writes 1 << (n - 1) to the command register (0 for n outside 1 to 16).
    int SendCommand(int command, CString& error);

    int GoToVialPos(WORD vial, CString& error);
    int NeedleDown(WORD depth, CString& error);
    int HomeNeedle(CString& error);
    int HomeTrayX(CString& error);
    int HomeTrayTheta(CString& error);
    int ExtendTray(CString& error);
    int RetractTray(CString& error);
    int MoveToWashStation(CString& error);
    int TestAllVials(CString& error);
    int AbortMovement(CString& error);
    int SetWashPump(BOOL on, CString& error);
    int SetWastePump(BOOL on, CString& error);
    int SetStirrerStatus(BOOL on, CString& error);
    int SetStirrerSpeed(WORD speed, CString& error);
    int HomeAll(CString& error);
    int InitializeRotarySampler(CString& error);

    // The text of the error bits in a status word: "... error occurred at
    // Tray and Theta " and so on; empty when none is set.
    static CString ErrorBitsText(WORD status);

    CRotarySampler(const CRotarySampler&) = delete;
    CRotarySampler& operator=(const CRotarySampler&) = delete;

private:
    CRotarySampler() = default;
    friend class SingleInstance<CRotarySampler>;
    virtual ~CRotarySampler() = default;

    struct Movement;
    int RunMovement(const Movement& movement, CString& error);
    int Switch(int reg, BOOL on, WORD bit, DWORD milliseconds, UINT failureText, CString& error);
};
