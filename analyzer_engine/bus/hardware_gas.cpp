/*
 * Drives the EPC pressure controller and the EFC flow controller through board registers: writes
 * set points, reads actual values, checks status bits and enables or disables the controllers. One
 * table entry per controller holds its register, scale and messages, so both share the same loop
 * of write, read back and compare. Set points read back go into the shared board state, from which
 * the set-point getters answer without bus traffic. Enabling and disabling go through two bits of
 * valve bank B; EnableEPC and EnableEFC bring the set point to zero before they disable. The
 * set-point loop holds the board lock for one attempt at a time and lets it go while it pauses.
 */
#include <cmath>

#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/bus/hardware_board.h"

using namespace main_board;

namespace {

constexpr UINT kEfcStatusReadText = 3018;
constexpr UINT kEpcStatusReadText = 3149;
constexpr UINT kEpcCalibrationReadText = 2776;

// Error and low gas report a fault when set; calibrated, mode and attached report one when clear.
// CheckGasStatus tests each bit in that sense, so a fault-free status is 0x22 in the EPC bits and
// 0x98 in the EFC bits.
constexpr WORD kEpcError = 0x01;
constexpr WORD kEpcCalibrated = 0x02;
constexpr WORD kEfcError = 0x04;
constexpr WORD kEfcCalibrated = 0x08;
constexpr WORD kEfcFlowMode = 0x10;
constexpr WORD kEpcPressureMode = 0x20;
constexpr WORD kEpcLowGas = 0x40;
constexpr WORD kEfcAttached = 0x80;

// A 1 in these bits disables the controller and a 0 enables it, so callers write the inverse of
// their enable flag. Valve 6 is array index 5 and mask 0x20.
constexpr int kBankBEpcDisabled = 6; // 1-based valve numbers of bank B
constexpr int kBankBEfcDisabled = 7;

// What differs between the pressure and the flow controller.
struct Controller {
    const char* name;
    const char* setFunction;
    const char* refreshFunction;
    // Also tells the two controllers apart: RefreshSetpoint compares it to choose the state field
    // to store into, so the two entries must not share a register.
    int setpointRegister;
    // Must stay the inverse of readFactor, or the value read back would not match the one asked
    // for: 12.5 psi is written as 1250 counts, and 1250 * 0.01 gives 12.5 again.
    float scale;       // register counts per unit, single precision
    double readFactor; // units per register count
    // Used as a format string with the attempt number, so it must keep its single %d;
    // refreshedLine likewise needs its one floating-point field.
    const char* writeFailed;
    const char* readingBack;
    const char* refreshedLine;
};

const Controller kEpc{"EPC",
                      "[CHardware::SetEPCSetpoint]",
                      "[CHardware::RefreshEPCSetpoint]",
                      CHardware::kEpcSetpointRegister,
                      100.0F,
                      0.01,
                      " - Attempt %d - Failed to write EPC setpoint to Hardware\n",
                      " - Reading back the setpoint value ...\n",
                      "[CHardware::RefreshEPCSetpoint] - EPC Setpoint from hardware is %.02f\n"};
const Controller kEfc{"EFC",
                      "[CHardware::SetEFCSetpoint]",
                      "[CHardware::RefreshEFCSetpoint]",
                      CHardware::kEfcSetpointRegister,
                      10.0F,
                      0.1,
                      " - Attempt %d - Failed to set EFC setpoint to Hardware\n",
                      " - Reading back the setpoint value\n",
                      "[CHardware::RefreshEfCSetpoint] - EFC Setpoint from hardware is %.02f\n"};

// Reads the set-point register, scales it to units and keeps it in the shared state as the last
// known set point. A failed read returns -1 with the bus message in text and leaves the stored set
// point as it was.
int RefreshSetpoint(const Controller& c, CString& text) {
    Trace(CString(c.refreshFunction) + _T(" - Retrieving ") + CString(c.name) +
          _T(" Setpoint from hardware... \n"));
    WORD raw = 0;
    if (ReadBoard(c.setpointRegister, raw, text) != 0) {
        Trace(CString(c.refreshFunction) + _T(" - Failed to read ") + CString(c.name) +
              _T(" Setpoint from hardware...\n"));
        return -1;
    }
    const double value = raw * c.readFactor;
    (c.setpointRegister == CHardware::kEpcSetpointRegister ? State().epcSetpoint : State().efcSetpoint)
        .store(static_cast<float>(value));
    CString line;
    line.Format(CString(c.refreshedLine), value);
    Trace(line);
    return 0;
}

// A status bit of register 156.
int ReadStatusBit(WORD mask, BOOL& flag, CString& text, const CString& failureLead) {
    WORD status = 0;
    CString busText;
    if (ReadBoard(CHardware::kEpcEfcStatusRegister, status, busText) != 0) {
        // Cleared on failure, so a caller that looks only at the flag sees FALSE. On success the
        // text is left alone.
        flag = FALSE;
        text = failureLead + busText;
        return -1;
    }
    flag = (status & mask) != 0;
    return 0;
}

} // namespace

// Writes one controller's set point and accepts it only after reading it back from the board. The
// result is that of the last attempt: 0 applied, -1 not written, -2 not read back, -3 read back
// with a different value. A value that does not fit also gives -1, before any bus traffic.
int CHardware::SetGasSetpoint(bool epc, float value, CString& text) {
    const Controller& c = epc ? kEpc : kEfc;
    const CString function(c.setFunction);
    Trace(function + _T(" - Begins ...\n"));
    // The single-precision product, truncated toward zero, as the board
    // expects; a value that does not fit the register is never written.
    const float counts = value * c.scale;
    // The finite test is needed because comparisons with NaN are false and would let it pass. For
    // the EPC, 655 gives 65500 counts and passes, while 656 gives 65600 and is refused.
    if (!std::isfinite(counts) || counts < 0.0F || counts >= 65536.0F) {
        CString detail;
        detail.Format(_T("Set point %.2f does not fit the board register."), static_cast<double>(value));
        text = detail;
        Trace(function + _T(" - ") + detail + _T("\n"));
        return -1;
    }
    // The fraction is dropped here: a product of 1234.7 counts is written as 1234.
    const WORD registerValue = static_cast<WORD>(counts);
    int result = -1;
    constexpr int kAttempts = 10;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        {
            // The lock covers the write and its read-back together, so no other lock holder can
            // change the set point between them. The enclosing block ends before the pause, which
            // leaves the board free for others between attempts.
            CSingleLock lock(&m_boardLock, TRUE);
            Trace(function + _T(" - Setting the ") + CString(c.name) + _T(" setpoint to Hardware ...\n"));
            CString busText;
            if (WriteBoard(c.setpointRegister, registerValue, busText) != 0) {
                CString line;
                line.Format(function + CString(c.writeFailed), attempt);
                Trace(line);
                text = busText;
                result = -1;
            } else {
                Trace(function + CString(c.readingBack));
                if (RefreshSetpoint(c, busText) != 0) {
                    text = busText;
                    result = -2;
                } else {
                    const float held = (epc ? State().epcSetpoint : State().efcSetpoint).load();
                    // The difference is cut to a whole number, so a held value less than one unit
                    // away counts as applied. Asking for 12.5 with 12.49 held gives 0; with 14
                    // held it gives -1 and the attempt ends as -3.
                    const int difference = static_cast<int>(value - held);
                    result = std::abs(difference) < 0.0001 ? 0 : -3;
                    if (result != 0) {
                        CString line;
                        line.Format(_T("[CHardware::SetEPCSetpoint] - Attempt %d - EPC setpoint not yet ")
                                    _T("applied to Hardware\n"),
                                    attempt);
                        Trace(line);
                    }
                }
            }
        }
        if (result == 0) {
            break;
        }
        // No wait follows the last attempt, so a complete failure pauses nine times, not ten.
        if (attempt < kAttempts) {
            Pause(1000);
        }
    }
    Trace(function + _T(" - ENDS\n"));
    return result;
}

int CHardware::SetEPCSetpoint(float psi, CString& text) {
    return SetGasSetpoint(true, psi, text);
}

int CHardware::SetEFCSetpoint(float flow, CString& text) {
    return SetGasSetpoint(false, flow, text);
}

int CHardware::RefreshEPCSetpoint(CString& text) {
    return RefreshSetpoint(kEpc, text);
}

int CHardware::RefreshEFCSetpoint(CString& text) {
    return RefreshSetpoint(kEfc, text);
}

// Answers with the set point last read back, not with the measured pressure. BoardState::Clear
// resets it to 0.
int CHardware::GetEPCPressureSetPoint(float& psi) const {
    psi = State().epcSetpoint.load();
    return 0;
}

int CHardware::GetEFCFlowRateSetPoint(float& flow) const {
    flow = State().efcSetpoint.load();
    return 0;
}

// Reads the measured pressure, which the board holds in hundredths: raw 1234 gives 12.34. On
// failure psi keeps its old value and the bus message is dropped.
int CHardware::GetEPCPressureCurrentValue(float& psi) {
    WORD raw = 0;
    CString busText;
    if (ReadBoard(kEpcPressureRegister, raw, busText) != 0) {
        return -1;
    }
    psi = static_cast<float>(raw * 0.01);
    return 0;
}

// Same pattern for the measured flow, held in tenths: raw 505 gives 50.5.
int CHardware::GetEFCFlowRateCurrentValue(float& flow) {
    WORD raw = 0;
    CString busText;
    if (ReadBoard(kEfcFlowRegister, raw, busText) != 0) {
        return -1;
    }
    flow = static_cast<float>(raw * 0.1);
    return 0;
}

// Reads flow and pressure in one bus transaction of two consecutive registers. It calls the bus
// directly, so the caller gets the original Modbus code and the register cache is not updated.
ModbusErrorCode CHardware::GetEPCAndEFCCurrentValue(float& psi, float& flow) {
    // The pointer is loaded once, so the null test and the call work on the same bus object.
    CLocalModbus* bus = State().bus.load();
    if (bus == nullptr) {
        return ModbusError::PortNotOpen;
    }
    CWordArray values;
    const ModbusErrorCode code = bus->ReadOutputRegisters(kSlave, kEfcFlowRegister, 2, values);
    // Flow comes first because the block starts at the flow register. When the read fails or
    // brings fewer than two values, both outputs stay unchanged.
    if (code == ModbusError::Success && values.GetSize() >= 2) {
        flow = static_cast<float>(values[0] * 0.1);
        psi = static_cast<float>(values[1] * 0.01);
    }
    return code;
}

// Hands out the count unscaled and folds the bus failures, including the -100 for a missing bus,
// into -1.
int CHardware::ReadEFCFlowRaw(WORD& value, CString& text) {
    return ReadBoard(kEfcFlowRegister, value, text) == 0 ? 0 : -1;
}

int CHardware::ReadEPCPressureRaw(WORD& value, CString& text) {
    return ReadBoard(kEpcPressureRegister, value, text) == 0 ? 0 : -1;
}

// A return of 0 only says that the status was read; whether the controller is there is told by
// attached.
int CHardware::IsEFCAttached(BOOL& attached, CString& text) {
    return ReadStatusBit(kEfcAttached, attached, text, Text(kEfcStatusReadText) + _T(" "));
}

int CHardware::IsEPCInError(BOOL& error, CString& text) {
    return ReadStatusBit(kEpcError, error, text, Text(kEpcStatusReadText) + _T(" "));
}

int CHardware::IsEPCCalibrated(BOOL& calibrated, CString& text) {
    return ReadStatusBit(kEpcCalibrated, calibrated, text, Text(kEpcCalibrationReadText));
}

int CHardware::CheckEFCStatus(BOOL& ok, CString& text) {
    Trace(_T("[CHardware::CheckEFCStatus] - Checking EFC Status (1)\n"));
    return CheckGasStatus(false, kEfcAttached | kEfcError | kEfcCalibrated | kEfcFlowMode, true, ok, text);
}

// A mask of 0x84 is cut to 0x80, while 0x0C passes unchanged and the attached bit is then not
// tested.
int CHardware::CheckEFCStatusBits(BOOL& ok, WORD mask, CString& text) {
    Trace(_T("[CHardware::CheckEFCStatus] - Checking EFC Status (2)\n"));
    // With the attached bit in the mask only that bit is examined.
    return CheckGasStatus(false, (mask & kEfcAttached) != 0 ? kEfcAttached : mask, false, ok, text);
}

int CHardware::CheckEPCStatus(BOOL& ok, CString& text) {
    Trace(_T("[CHardware::CheckEPCStatus - Check EPC Status begins...]\n"));
    return CheckGasStatus(true, kEpcError | kEpcCalibrated | kEpcPressureMode | kEpcLowGas, true, ok, text);
}

int CHardware::CheckEPCStatusBits(BOOL& ok, WORD mask, CString& text) {
    Trace(_T("[CHardware::CheckEPCStatus - Check EPC Status begins...]\n"));
    return CheckGasStatus(true, mask, false, ok, text);
}

// Shared status check for both controllers, repeated up to ten times a second apart until no
// selected bit shows a fault. A return of 0 with ok FALSE means the status was read and a fault
// was found, so callers need both values. The mask selects the bits to test; full changes one
// message number and how a failed flow read is judged.
int CHardware::CheckGasStatus(bool epc, WORD mask, bool full, BOOL& ok, CString& text) {
    const CString function = epc ? _T("[CHardware::CheckEPCStatus") : _T("[CHardware::CheckEFCStatus");
    // The full check names the pressure-mode fault with text 3151, the masked
    // one with 3148 (same words).
    const UINT adcText = full ? 3151 : 3148;
    int result = 0;
    CString detail;
    constexpr int kAttempts = 10;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        // Findings start afresh on each attempt, so the caller gets only what the last one saw.
        detail.Empty();
        ok = TRUE;
        WORD status = 0;
        CString busText;
        bool missing = false;
        if (ReadBoard(kEpcEfcStatusRegister, status, busText) != 0) {
            result = -1;
            detail = Text(epc ? kEpcStatusReadText : kEfcStatusReadText) + _T(" ") + busText;
            // Only the full flow check counts a failed read as unhealthy.
            if (!epc && full) {
                ok = FALSE;
            }
        } else if (epc) {
            if ((mask & kEpcError) != 0 && (status & kEpcError) != 0) {
                ok = FALSE;
                detail += Text(3150);
            }
            if ((mask & kEpcCalibrated) != 0 && (status & kEpcCalibrated) == 0) {
                ok = FALSE;
                detail += _T("\n") + Text(2743);
            }
            if ((mask & kEpcPressureMode) != 0 && (status & kEpcPressureMode) == 0) {
                ok = FALSE;
                detail += _T("\n") + Text(adcText);
            }
            if ((mask & kEpcLowGas) != 0 && (status & kEpcLowGas) != 0) {
                ok = FALSE;
                detail += _T("\n") + Text(3024);
                CString ignored;
                // Low gas is acted on, not just reported: the pressure set point is driven to zero
                // and the outcome goes to the run log. This repeats on each attempt that still
                // sees the bit, and SetEPCSetpoint has its own retries, so the check can take far
                // longer than its own pauses.
                const bool reset = SetEPCSetpoint(0.0F, ignored) == 0;
                CCoreInterface::AddLog(Text(reset ? 3153 : 3154), RUNLOG_ERROR, 0);
            }
        } else if ((mask & kEfcAttached) != 0 && (status & kEfcAttached) == 0) {
            ok = FALSE;
            detail += _T("\n") + Text(3021);
            // A controller that is not attached ends the loop at once: its other bits are not
            // examined and no retry is made.
            result = -1;
            missing = true;
        } else {
            // With the full mask, status 0x88 is attached and calibrated but lacks 0x10, so only
            // the flow-mode message is added.
            if ((mask & kEfcError) != 0 && (status & kEfcError) != 0) {
                ok = FALSE;
                detail += Text(3020);
            }
            if ((mask & kEfcCalibrated) != 0 && (status & kEfcCalibrated) == 0) {
                ok = FALSE;
                detail += _T("\n") + Text(2466);
            }
            if ((mask & kEfcFlowMode) != 0 && (status & kEfcFlowMode) == 0) {
                ok = FALSE;
                detail += _T("\n") + Text(3023);
            }
        }
        if (missing || (ok && result == 0)) {
            break;
        }
        CString line;
        line.Format(function + _T("] - Attempt %d Failed. Details(s) %s.\n"), attempt, detail);
        Trace(line);
        if (attempt < kAttempts) {
            Pause(1000);
        }
    }
    // Appended, so text the caller already holds is kept in front of the findings.
    if (!detail.IsEmpty()) {
        text += _T("\n") + detail;
    }
    CString line;
    if (ok) {
        line = function + _T(" - Check ") + (epc ? CString(_T("EPC")) : CString(_T("EFC"))) +
               _T(" Status - PASSED]\n");
    } else {
        line.Format(function + _T(" - Check ") + (epc ? CString(_T("EPC")) : CString(_T("EFC"))) +
                        _T(" Status - FAILED. Detail(s): %s]\n"),
                    detail);
    }
    Trace(line);
    return result;
}

// Switches a controller through its disable bit in valve bank B. The caller gets the set-point
// failure if there was one, otherwise the result of the valve write.
int CHardware::SetGasEnabled(bool epc, BOOL enable, CString& text) {
    const int valve = epc ? kBankBEpcDisabled : kBankBEfcDisabled;
    auto bank = [&](int disabled) {
        // SetValveBank changes only entries that are 0 or 1, so -1 leaves the other seven valves
        // as the board has them.
        int states[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
        states[valve - 1] = disabled;
        return SetValveBank(kValveBRegister, states, text);
    };
    if (enable) {
        return bank(0);
    }
    // Disabling first brings the set point to zero, then closes the controller.
    // A set point that cannot be zeroed still has the controller closed, so no
    // gas keeps flowing; the failure is what the caller learns.
    CString zeroText;
    const int zeroed = epc ? SetEPCSetpoint(0.0F, zeroText) : SetEFCSetpoint(0.0F, zeroText);
    // The two-second wait lies between the confirmed zero set point and the closing; without a
    // confirmed zero there is nothing to wait for.
    if (zeroed == 0) {
        Pause(2000);
    }
    const int closed = bank(1);
    // Comes after the closing because bank() may write its own message into text; the set-point
    // message replaces it.
    if (zeroed != 0) {
        text = zeroText;
        return zeroed;
    }
    return closed;
}

int CHardware::EnableEFC(BOOL enable, CString& text) {
    return SetGasEnabled(false, enable, text);
}

int CHardware::EnableEPC(BOOL enable, CString& text) {
    return SetGasEnabled(true, enable, text);
}

// Sets only the disable bit. Unlike EnableEPC, it neither zeroes the set point nor waits before
// disabling.
int CHardware::SetEPCEnabled(BOOL enable, CString& text) {
    Trace(enable ? _T("Setting EPC - ENABLED...\n") : _T("Setting EPC - DISABLED...\n"));
    int states[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    states[kBankBEpcDisabled - 1] = enable ? 0 : 1;
    return SetValveBank(kValveBRegister, states, text);
}

// Switches the EFC disable bit only when the controller reports itself attached. A missing
// controller and a failed status read both give 1, which keeps this skipped case apart from the
// negative valve errors.
int CHardware::SetEFCAutoMode(BOOL enable, CString& text) {
    Trace(_T("Checking whether EFC is enabled or not...\n"));
    BOOL attached = FALSE;
    CString statusText;
    if (IsEFCAttached(attached, statusText) != 0 || !attached) {
        text = Text(3155);
        Trace(_T("EFC is not enabled. Skipping to Enable EFC\n"));
        return 1;
    }
    Trace(_T("EFC is ENABLED. Will attempt to set it to Auto Mode\n"));
    Trace(enable ? _T("Setting EFC - ENABLED...\n") : _T("Setting EFC - DISABLED...\n"));
    int states[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    states[kBankBEfcDisabled - 1] = enable ? 0 : 1;
    const int result = SetValveBank(kValveBRegister, states, text);
    Trace(result == 0 ? _T("EFC has been set to Auto Mode\n") : _T("Failed to set EFC to Auto Mode\n"));
    return result;
}
