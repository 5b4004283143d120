/*
 * Sets and reads the heaters' temperatures, status, control coefficients, enable bits and fan duty
 * through board registers. Most register addresses are a base plus the heater number. Setting a
 * temperature runs in a fixed order: limit, heater status, fan duty, then write and read back, and
 * last the enable bit. The board works with values less a per-heater offset, which is subtracted
 * before writing and added after reading, so callers and the cached set points use the corrected
 * scale.
 */
#include "analyzer_engine/bus/hardware_board.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/run_context/unnamed_active_config_handler.h"
#include "shared_types/records/maintenance.h"

using namespace main_board;

namespace {

constexpr UINT kWhileRetrievingText = 1794;
constexpr UINT kWhileSettingText = 1795;
constexpr UINT kPwmFailedText = 2125;
constexpr UINT kInvalidZoneText = 2817;
constexpr UINT kLimitText = 4031;
constexpr UINT kStatusVerifyText = 4153;
constexpr UINT kStatusReadText = 4154;
constexpr int kWetChemistry = 1;
constexpr int kCombustion = 2;

// Index of a heater's cached set point, or -1 for a heater without one.
int SetpointSlot(int heater) {
    // Heater 3 has no cached set point, so RefreshHeaterSetpoint and IsHeaterSetpointApplied both
    // answer -1 for it.
    return heater == 0 || heater == 1 || heater == 2 || heater == 4 ? heater : -1;
}

// A board reading with the heater's offset added; 0 stays 0 (heater idle).
WORD WithOffset(int heater, WORD value) {
    // Mirrors the subtraction in SetHeaterSetpoint: with an offset of 5, a board value of 95
    // becomes 100.
    return value == 0 ? 0 : static_cast<WORD>(value + CTOCHardwareResource::GetHeaterOffsetTemp(heater));
}

CString HeaterName(int heater) {
    switch (heater) {
    case 0:
        return Text(2253);
    case 1:
        return Text(CTOCHardwareResource::GetOxidationMode() == kCombustion ? 4030 : 2254);
    case 2:
        return Text(2579);
    case 4:
        return Text(2332);
    default:
        return CString();
    }
}

// The set-point limit of a heater in the present mode; 0 for none.
unsigned SetpointLimit(int heater) {
    switch (heater) {
    case 0:
        return 200;
    case 1: {
        const int mode = CTOCHardwareResource::GetOxidationMode();
        // A mode other than these two gives 0, and heater 1 then has no limit check.
        return mode == kWetChemistry ? 200 : mode == kCombustion ? 300 : 0;
    }
    case 2:
        return 800;
    case 4:
        return 1000;
    default:
        return 0;
    }
}

struct StatusBit {
    WORD mask;
    const char* text;
};
constexpr StatusBit kHeaterStatusBits[] = {
    {0x04, "Heater Over-Temperature Error"},
    {0x08, "Thermocouple-Open Error"},
    {0x10, "No Response to New Temperature."},
    {0x20, "Thermocouple A/D Error."},
};
// Without this bit CheckHeaterStatus ignores the error bits and reports the heater as healthy.
constexpr WORD kHeaterStatusValid = 0x80;

} // namespace

// The limit itself is allowed: heater 0 accepts 200 and refuses 201. The comparison uses the
// caller's value, before the offset is taken off.
int CHardware::CheckHeaterSetpointLimit(int heater, WORD setpoint, CString& text) {
    const unsigned limit = SetpointLimit(heater);
    if (limit != 0 && setpoint > limit) {
        text.Format(Text(kLimitText), HeaterName(heater));
        return -1;
    }
    return 0;
}

// Returns 0 once the board holds the set point, and a negative code otherwise. A refusal by the
// limit, status or fan step returns early and leaves the set point and enable bit untouched.
int CHardware::SetHeaterSetpoint(int heater, WORD setpoint, int volume, CString& text) {
    // Held for the whole sequence, pauses included. CheckHeaterStatus and SetHeater take the same
    // lock again on this thread, so it must be a re-entrant one.
    CSingleLock lock(&m_boardLock, TRUE);
    if (CheckHeaterSetpointLimit(heater, setpoint, text) != 0) {
        return -1;
    }
    BOOL healthy = FALSE;
    if (const int checked = CheckHeaterStatus(heater, healthy, text); checked != 0) {
        text = Text(kStatusVerifyText);
        return checked;
    }
    if (!healthy) {
        return -1;
    }
    if (const int fan = SetHeaterFanPWM(heater, volume, text); fan < 0) {
        return fan;
    }
    const int offset = CTOCHardwareResource::GetHeaterOffsetTemp(heater);
    // A set point at or below the offset is written as 0, since the subtraction would otherwise
    // wrap in an unsigned WORD. With an offset of 5, 100 is written as 95.
    const WORD value = setpoint != 0 && setpoint > offset ? static_cast<WORD>(setpoint - offset) : 0;
    const int reg = kSetpointBase + heater;
    int result = -1;
    constexpr int kAttempts = 5;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        CString busText;
        if (WriteBoard(reg, value, busText) != 0) {
            text = busText + Text(kWhileSettingText);
            result = -1;
        } else if (RefreshHeaterSetpoint(reg, busText) != 0) {
            text = busText + Text(kWhileRetrievingText);
            result = -2;
        } else {
            // Compares with the uncorrected set point because the refresh has already added the
            // offset back: 95 on the board is cached as 100.
            result = IsHeaterSetpointApplied(reg, setpoint);
        }
        if (result == 0) {
            break;
        }
        if (attempt < kAttempts) {
            Pause(500);
        }
    }
    // The enable bit follows the outcome: a confirmed set point switches the heater on, and
    // failure of the last attempt switches it off.
    SetHeater(heater, result >= 0);
    return result;
}

// Tries each heater even when an earlier one fails, then reports a single code. The furnace
// checked first wins: if both heater 4 and heater 0 fail, the result is -4. Heater 4 is set only
// in combustion mode.
int CHardware::SetTemperatures(CTOCHeaterTemp& temps, double volume, CString& text) {
    // The fraction is cut off before the fan band is chosen, so 999.9 counts as 999.
    const int sampleVolume = static_cast<int>(volume);
    const int chamber1 = SetHeaterSetpoint(0, temps.wChamber1Temp, sampleVolume, text);
    const int chamber2 = SetHeaterSetpoint(1, temps.wChamber2Temp, sampleVolume, text);
    const int poc = SetHeaterSetpoint(2, temps.wPOCFurnaceTemp, sampleVolume, text);
    const int tc = CTOCHardwareResource::GetOxidationMode() == kCombustion
                       ? SetHeaterSetpoint(4, temps.wTCFurnaceTemp, sampleVolume, text)
                       : 0;
    if (tc != 0) {
        return -4;
    }
    if (poc != 0) {
        return -3;
    }
    if (chamber2 != 0) {
        return -2;
    }
    return chamber1 != 0 ? -1 : 0;
}

int CHardware::SetNOxFurnaceSetpoint(WORD setpoint, double volume, CString& text) {
    return SetHeaterSetpoint(1, setpoint, static_cast<int>(volume), text) == 0 ? 0 : -1;
}

// Answers from the cache without bus traffic; a heater without a slot gives 0.
WORD CHardware::GetHeaterSetpoint(int heater) const {
    const int slot = SetpointSlot(heater);
    return slot < 0 ? 0 : State().setpoints[static_cast<std::size_t>(slot)].load();
}

int CHardware::GetSetPointsForTemperatures(CTOCHeaterTemp& temps, CString& /*text*/) {
    temps.wChamber1Temp = GetHeaterSetpoint(0);
    temps.wChamber2Temp = GetHeaterSetpoint(1);
    temps.wTCFurnaceTemp = GetHeaterSetpoint(4);
    temps.wPOCFurnaceTemp = GetHeaterSetpoint(2);
    temps.wReserved1 = 0;
    temps.wReserved2 = 0;
    return 0;
}

// Reads the set point from the board but leaves the set-point cache alone; RefreshHeaterSetpoint
// is the one that stores it.
int CHardware::ReadHeaterSetpoint(int heater, WORD& value, CString& text) {
    WORD raw = 0;
    if (ReadBoard(kSetpointBase + heater, raw, text) != 0) {
        return -1;
    }
    value = WithOffset(heater, raw);
    return 0;
}

// Takes a register address, not a heater number, and turns it back into the heater by subtracting
// the base. The cached value changes only after a good read.
int CHardware::RefreshHeaterSetpoint(int reg, CString& text) {
    const int slot = SetpointSlot(reg - kSetpointBase);
    if (slot < 0) {
        return -1;
    }
    WORD value = 0;
    if (ReadHeaterSetpoint(slot, value, text) != 0) {
        return -1;
    }
    State().setpoints[static_cast<std::size_t>(slot)].store(value);
    return 0;
}

int CHardware::IsHeaterSetpointApplied(int reg, WORD value) const {
    const int slot = SetpointSlot(reg - kSetpointBase);
    return slot >= 0 && State().setpoints[static_cast<std::size_t>(slot)].load() == value ? 0 : -1;
}

int CHardware::GetTemperatures(CTOCHeaterTemp& temps, CString& text) {
    CWordArray values;
    // One block read covers heaters 0 to 4. A short answer counts as a failure, so the indexing
    // below stays in range.
    if (ReadBlock(kTemperatureBase, 5, values, text) != 0 || values.GetSize() < 5) {
        return -1;
    }
    temps.wChamber1Temp = WithOffset(0, values[0]);
    temps.wChamber2Temp = WithOffset(1, values[1]);
    temps.wPOCFurnaceTemp = WithOffset(2, values[2]);
    // Index 4, not 3: values are placed by heater number and heater 3 is passed over.
    temps.wTCFurnaceTemp = WithOffset(4, values[4]);
    temps.wReserved1 = 0;
    temps.wReserved2 = 0;
    return 0;
}

// Changes one enable bit by reading the mask, altering it and writing it back. The lock keeps
// another holder from changing a different heater's bit in between.
int CHardware::SetHeater(int heater, BOOL on) {
    if (heater < 0 || heater > 15) {
        return -1;
    }
    CSingleLock lock(&m_boardLock, TRUE);
    WORD mask = 0;
    CString busText;
    if (ReadBoard(kHeaterEnableRegister, mask, busText) != 0) {
        return -1;
    }
    // Heaters count from 0 here: heater 2 is bit 0x04, so switching it off turns mask 0x07 into
    // 0x03.
    const WORD bit = static_cast<WORD>(1U << heater);
    mask = on ? static_cast<WORD>(mask | bit) : static_cast<WORD>(mask & ~bit);
    Cache(kHeaterEnableRegister, mask);
    return WriteBoard(kHeaterEnableRegister, mask, busText) == 0 ? 0 : -1;
}

// Counts from 1, unlike SetHeater, so heater 0 there is number 1 here. A failed read also gives 0
// and cannot be told from a heater that is off.
int CHardware::GetHeater(int number) {
    BOOL on = FALSE;
    if (number < 1 || GetIORegisterBit(kHeaterEnableRegister, number, on) != 0) {
        return 0;
    }
    return on ? 1 : 0;
}

// Replaces the whole mask at once; the cache follows only after the write has succeeded.
int CHardware::SetHeaterEnableMask(WORD mask) {
    CString busText;
    if (WriteBoard(kHeaterEnableRegister, mask, busText) != 0) {
        return -1;
    }
    Cache(kHeaterEnableRegister, mask);
    return 0;
}

int CHardware::ReadHeaterEnableMask(WORD& mask) {
    CString busText;
    return ReadBoard(kHeaterEnableRegister, mask, busText) == 0 ? 0 : -1;
}

// A return of 0 means the register was read, and ok tells the heater's health. When the read fails
// ok is not touched, so callers should give it a starting value.
int CHardware::CheckHeaterStatus(int heater, BOOL& ok, CString& text) {
    CSingleLock lock(&m_boardLock, TRUE);
    Trace(_T("[CHardware::CheckHeaterStatus] - Checking Heater Status\n"));
    WORD status = 0;
    CString busText;
    if (ReadBoard(kHeaterStatusBase + heater, status, busText) != 0) {
        text = Text(kStatusReadText) + _T(" ") + busText;
        return -1;
    }
    ok = TRUE;
    if ((status & kHeaterStatusValid) == 0) {
        return 0;
    }
    CString detail;
    for (const StatusBit& bit : kHeaterStatusBits) {
        // Several errors are joined with commas: status 0x8C has the valid bit plus 0x04 and 0x08
        // and lists over-temperature and open thermocouple.
        if ((status & bit.mask) != 0) {
            ok = FALSE;
            detail += detail.IsEmpty() ? CString(bit.text) : CString(_T(", ")) + CString(bit.text);
        }
    }
    if (!ok) {
        text += text.IsEmpty() ? detail : CString(_T("\n")) + detail;
        CString line;
        line.Format(_T("[CHardware::CheckHEATERStatus - Check HEATER Status - FAILED. Detail(s): %s]\n"),
                    detail);
        Trace(line);
    }
    return 0;
}

// Common path for single writes of heater parameters. The text changes only on failure.
int CHardware::WriteUnderLock(int reg, WORD value, CString& text) {
    CSingleLock lock(&m_boardLock, TRUE);
    CString busText;
    if (WriteBoard(reg, value, busText) != 0) {
        text = busText + Text(kWhileSettingText);
        return -1;
    }
    return 0;
}

int CHardware::SetHeaterStatusMask(int heater, WORD mask, CString& text) {
    return WriteUnderLock(kHeaterStatusBase + heater, mask, text);
}

int CHardware::ResetHeaterStatusMasks(CString& text) {
    // Stops at the first failed write, so the heaters after it keep their status.
    for (int heater : {0, 1, 2, 4}) {
        if (SetHeaterStatusMask(heater, 0, text) != 0) {
            return -2;
        }
    }
    return 0;
}

int CHardware::SetHeaterPCoef(int heater, WORD value, CString& text) {
    return WriteUnderLock(kPCoefBase + heater, value, text);
}

int CHardware::SetHeaterICoef(int heater, WORD value, CString& text) {
    return WriteUnderLock(kICoefBase + heater, value, text);
}

// Sets the fan duty from the sample volume band. A negative return makes SetHeaterSetpoint stop
// before it writes a temperature.
int CHardware::SetHeaterFanPWM(int heater, int volume, CString& text) {
    CString ignored;
    // The cast gives null when the settings are absent or of another type; default-constructed
    // settings then supply the percentages.
    const auto* held = dynamic_cast<const CTOCCnfgHeatedZones*>(
        CUnnamedActiveConfigHandler::GetInstance()->GetUnnamedConfigStruct(HeatedZonesSettings, ignored));
    const CTOCCnfgHeatedZones zones = held != nullptr ? *held : CTOCCnfgHeatedZones();
    // A volume of -1 asks for the fan to be left as it is, for each heater number.
    if (volume == -1) {
        return 0;
    }
    // The bands are tested in rising order: 999 takes the second percentage, 1000 the third and
    // 5000 the last.
    const WORD percent = volume == 0     ? zones.m_wPWMPctStandby
                         : volume < 1000 ? zones.m_wPWMPct0ToLessThan1ml
                         : volume < 5000 ? zones.m_wPWMPct1ToLessThan5ml
                                         : zones.m_wPWMPctForMoreThanEqualTo5ml;
    int reg = 0;
    switch (heater) {
    case 0:
    case 1:
    case 3:
        reg = kFanBase + heater;
        break;
    // These heaters get no fan write, yet report success so that their set point is still applied.
    case 2:
    case 4:
        return 0;
    default:
        text = Text(kInvalidZoneText);
        return -1;
    }
    // Scales percent to a duty out of 120, multiplying first so integer division does not lose the
    // value: 50 gives 60, and 33 gives 39.
    const WORD duty = static_cast<WORD>(percent * 120U / 100U);
    CString line;
    line.Format(_T("Setting PWM Value = %d {Range 1..120}\n"), static_cast<int>(duty));
    Trace(line);
    CString busText;
    if (WriteBoard(reg, duty, busText) != 0) {
        text = Text(kPwmFailedText);
        Trace(text);
        return -1;
    }
    return 0;
}
