/*
 * Offers the main board's functions as methods, so that callers name a valve, heater, gas
 * controller or indicator and need not know its register. The object itself holds only a lock; the
 * bus pointer, the register cache and the setpoints live in main_board::BoardState, shared by the
 * source files behind this class. SetLocalModbus has to come before the first transfer, as the bus
 * helpers return -100 without a bus. The pressure and flow controllers share one command register
 * and one pair of data registers, so a sequence over these must end before the next one begins.
 */
#pragma once

// The driver of the main board (Modbus slave 0x05): control register, valve
// banks, heaters and temperatures, the pressure (EPC) and flow (EFC)
// controllers with their commands and constants, firmware revisions, the
// speaker and the error LED. One instance per process; every transfer goes
// through the bus object handed over by SetLocalModbus.
#include "analyzer_engine/bus/modbus.h"
#include "platform/core/cstring.h"
#include "platform/os/critical_section.h"
#include "platform/os/wintypes.h"

class CLocalModbus;
class CTOCHeaterTemp;

// The values are hardware codes: SetSpeakerState shifts them by 7 into the control register, where
// three bits leave room for 0 to 7. They also index its table of trace names, so the numbers and
// their order must stay.
enum SPEAKER_STATE : int {
    SPEAKER_OFF = 0,
    SPEAKER_BLEEP_5SEC = 1,
    SPEAKER_BLEEP_BLEEP_5SEC = 2,
    SPEAKER_BLEEP_BLEEP_BLEEP_BLEEP_5SEC = 3,
    SPEAKER_BRITISH_SIREN = 4,
    SPEAKER_BEEP_1SEC = 5,
    SPEAKER_PHASER = 6,
    SPEAKER_CONTINUOUS_ON = 7,
};

template <class T> class SingleInstance;

class CHardware {
public:
    static constexpr int kSlave = 0x05;
    static constexpr int kControlRegister = 0x00;
    static constexpr int kValveARegister = 0x01;
    static constexpr int kHeaterEnableRegister = 0x04;
    static constexpr int kPICVersionRegister = 0x08;
    static constexpr int kSetpointBase = 0x10;
    static constexpr int kPCoefBase = 0x20;
    static constexpr int kICoefBase = 0x30;
    static constexpr int kFanBase = 0x40;
    static constexpr int kTemperatureBase = 0x60;
    static constexpr int kHeaterStatusBase = 0x90;
    static constexpr int kValveBRegister = 155;
    static constexpr int kEpcEfcStatusRegister = 156;
    // Takes command codes as plain register writes. 157 is 0x9D, the register number seen in the
    // frames that the reset methods trace.
    static constexpr int kEpcEfcCommandRegister = 157;
    static constexpr int kEfcFlowRegister = 158;
    static constexpr int kEpcPressureRegister = 159;
    static constexpr int kEfcSetpointRegister = 160;
    static constexpr int kEpcSetpointRegister = 161;
    // Together these two carry a 32-bit constant, the upper 16 bits in the first. The high
    // register also returns the EPC/EFC revision after command 64.
    static constexpr int kDataHighRegister = 162;
    static constexpr int kDataLowRegister = 163;
    // The size of the cache, not its last register: indexes run from 0 to 162, so kDataLowRegister
    // (163) is just outside.
    static constexpr int kCachedRegisters = 163;
    // The same bit that SetErrorLED switches as bit 11, since 1 << 10 is 0x400.
    static constexpr WORD kControlErrorLED = 0x400;

    static CHardware* GetInstance();
    static void Release();
    // Stores the bus and reads the control register, so that the first bit
    // change of register 0 keeps the board's other bits. Returns the bus.
    static CLocalModbus* SetLocalModbus(CLocalModbus* bus);

    // Generic register access; bits count from 1 (bit 1 is mask 0x1).
    int GetIORegisterBit(int reg, int bit, BOOL& flag);
    // CExtIOModule switches the built-in relays through this as well, so changes of register 0
    // arrive from more than one class.
    int SetIORegisterBit(int reg, int bit, BOOL on);
    int SetCachedRegisterBit(int reg, int bit, int value);
    // Takes the complete register, not a mask of changes: a caller must first merge its bits into
    // the current value, as SetSpeakerState does while holding m_boardLock.
    int WriteControlRegister(WORD value);
    // The cached value of a register (0 for numbers outside the cache).
    WORD GetCachedRegister(int reg) const;

    // Valves: each argument 1 on, 0 off, -1 unchanged.
    int SetValveAStates(int a0, int a1, int a2, int a3, int a4, int a5, int a6, int a7, CString& text);
    int SetValveBStates(int b0, int b1, int b2, int b3, int b4, int b5, int b6, int b7, CString& text);
    int SetValve(char bank, int valve, BOOL on);
    int RefreshValveAStatus(WORD& value);
    int RefreshValveBStatus(WORD& value, CString& text);
    int ReadValveAStates(WORD& value);
    int ReadValveBStates(WORD& value);
    WORD GetValveAStates() const;
    WORD GetValveBStates() const;
    void FormatValveTrace(CString& text, int reg, WORD value) const;

    // Heaters (numbers 0, 1, 2, 4; 3 has only a fan register).
    int SetHeaterSetpoint(int heater, WORD setpoint, int volume, CString& text);
    int SetTemperatures(CTOCHeaterTemp& temps, double volume, CString& text);
    int SetNOxFurnaceSetpoint(WORD setpoint, double volume, CString& text);
    WORD GetHeaterSetpoint(int heater) const;
    int GetSetPointsForTemperatures(CTOCHeaterTemp& temps, CString& text);
    int ReadHeaterSetpoint(int heater, WORD& value, CString& text);
    int RefreshHeaterSetpoint(int reg, CString& text);
    int IsHeaterSetpointApplied(int reg, WORD value) const;
    int GetTemperatures(CTOCHeaterTemp& temps, CString& text);
    int SetHeater(int heater, BOOL on);
    int GetHeater(int number);
    int SetHeaterEnableMask(WORD mask);
    int ReadHeaterEnableMask(WORD& mask);
    int CheckHeaterStatus(int heater, BOOL& ok, CString& text);
    int SetHeaterStatusMask(int heater, WORD mask, CString& text);
    int ResetHeaterStatusMasks(CString& text);
    int SetHeaterPCoef(int heater, WORD value, CString& text);
    int SetHeaterICoef(int heater, WORD value, CString& text);
    int SetHeaterFanPWM(int heater, int volume, CString& text);
    int CheckHeaterSetpointLimit(int heater, WORD setpoint, CString& text);

    // Pressure and flow controllers.
    int SetEPCSetpoint(float psi, CString& text);
    int SetEFCSetpoint(float flow, CString& text);
    int RefreshEPCSetpoint(CString& text);
    int RefreshEFCSetpoint(CString& text);
    int GetEPCPressureSetPoint(float& psi) const;
    int GetEFCFlowRateSetPoint(float& flow) const;
    int GetEPCPressureCurrentValue(float& psi);
    int GetEFCFlowRateCurrentValue(float& flow);
    ModbusErrorCode GetEPCAndEFCCurrentValue(float& psi, float& flow);
    int ReadEFCFlowRaw(WORD& value, CString& text);
    int ReadEPCPressureRaw(WORD& value, CString& text);
    int IsEFCAttached(BOOL& attached, CString& text);
    int IsEPCInError(BOOL& error, CString& text);
    int IsEPCCalibrated(BOOL& calibrated, CString& text);
    int CheckEFCStatus(BOOL& ok, CString& text);
    int CheckEFCStatusBits(BOOL& ok, WORD mask, CString& text);
    int CheckEPCStatus(BOOL& ok, CString& text);
    int CheckEPCStatusBits(BOOL& ok, WORD mask, CString& text);
    int EnableEFC(BOOL enable, CString& text);
    int EnableEPC(BOOL enable, CString& text);
    int SetEPCEnabled(BOOL enable, CString& text);
    int SetEFCAutoMode(BOOL enable, CString& text);
    // For each controller 1 selects the ADC command and 0 the value command; other numbers, such
    // as -1, leave that controller alone.
    int SetEPCEFCValueType(int epcType, int efcType, CString& text);

    // Board commands, constants and revisions.
    int ResetEPCDefaults(CString& text);
    // Mode 1 writes the N2O2 constants and mode 2 the He constants from the ini settings; other
    // modes write none. With constants to write, the call blocks for about 27 seconds.
    int ResetEFCDefaults(int carrierGasMode, CString& text);
    int ClearEPCEFCError(CString& text);
    // Blocks the calling thread: a pause of one second follows each of the six register writes.
    int WriteEPCOffsetAndSlope(DWORD offset, DWORD slope, CString& text);
    int WriteCalibrationConstants(DWORD a0, DWORD a1, DWORD a2, CString& text);
    // Same registers and commands as WriteCalibrationConstants, but with the words already split
    // and pauses of three seconds instead of one.
    int WriteCalibrationConstantWords(WORD a0High, WORD a0Low, WORD a1High, WORD a1Low, WORD a2High,
                                      WORD a2Low, CString& text);
    int WriteEPCPressureSetpointStatus(CString& text);
    int WriteEFCFlowSetpointStatus(CString& text);
    // Returns -1 when the command fails and -2 when the answer cannot be read; in both cases
    // `revision` is emptied and `number` keeps its old value.
    int RetrieveEPCEFCVersionFromHardware(WORD& number, CString& revision, CString& error);
    int RetrievePICVersionFromHardware(WORD& number, CString& revision, CString& error);
    int RetrieveNDIRVersionFromHardware(WORD& number, CString& revision, CString& error);
    int RetrieveTNbVersionFromHardware(WORD& number, CString& revision, CString& error);

    // Indicators.
    int SetSpeakerState(int state);
    int SetSpeakerOFF();
    int SetErrorLED(BOOL on);

    CHardware(const CHardware&) = delete;
    CHardware& operator=(const CHardware&) = delete;

private:
    // Constructor and destructor are closed to callers, so that only SingleInstance can create or
    // destroy the driver.
    CHardware() = default;
    friend class SingleInstance<CHardware>;
    virtual ~CHardware() = default;

    int WriteUnderLock(int reg, WORD value, CString& text);
    int SetValveBank(int reg, const int (&states)[8], CString& text);
    int SetGasSetpoint(bool epc, float value, CString& text);
    int CheckGasStatus(bool epc, WORD mask, bool full, BOOL& ok, CString& text);
    int SetGasEnabled(bool epc, BOOL enable, CString& text);
    // The three text ids belong to the high word, the low word and the command, so that the error
    // text tells which write failed. pauseMs applies after each of them.
    int WriteConstant(DWORD value, WORD command, UINT highText, UINT lowText, UINT commandText, DWORD pauseMs,
                      CString& text);
    int RetrieveTwoCharacterVersion(int slave, int reg, UINT failureText, WORD& number, CString& revision,
                                    CString& error);

    // Guards a read, change and write of board registers as one step; SetSpeakerState holds it
    // from its look at the cached control register until the new value is written.
    CCriticalSection m_boardLock;
};
