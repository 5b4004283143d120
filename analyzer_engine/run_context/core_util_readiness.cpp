// Readiness of the instrument's own parts: main board, syringe pump,
// autosampler, detector signals, pressure, flow, heated zones and heaters.
#include <cmath>
#include <cstdlib>
#include <vector>

#include "analyzer_engine/bus/at_line_valve_handler.h"
#include "analyzer_engine/bus/hardware.h"
#include "analyzer_engine/bus/system_error_handler.h"
#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/peripherals/rotary_sampler.h"
#include "analyzer_engine/peripherals/syringe.h"
#include "analyzer_engine/peripherals/xy_sampler.h"
#include "analyzer_engine/run_context/active_seq_support.h"
#include "analyzer_engine/run_context/core_util.h"
#include "shared_types/records/maintenance.h"
#include "shared_types/records/named_config.h"

using active_seq::Text;

namespace {

constexpr UINT kPICBoardSilent = 247;
constexpr UINT kSyringeSilent = 248;
constexpr UINT kRotaryStatusUnknown = 2105;
constexpr UINT kRotaryCoverOff = 2502;
constexpr UINT kRotarySilent = 2499;
constexpr UINT kXyzSilent = 269;
constexpr UINT kAtLineSilent = 2091;
constexpr UINT kCO2Silent = 2286;
constexpr UINT kCO2OutOfRange = 270;
constexpr UINT kTNbSilent = 2287;
constexpr UINT kN2OutOfRange = 2555;
constexpr UINT kPressureOff = 2565;
constexpr UINT kPressureUnread = 9230;
constexpr UINT kSetPointsUnread = 257;
constexpr UINT kTemperaturesUnread = 258;
constexpr UINT kTemperaturesOff = 259;
constexpr UINT kHeaterError = 4036;
constexpr UINT kHeaterUnread = 9231;

// First-mask system-error bits of the checks.
constexpr DWORD kBoardBit = 0x1;
constexpr DWORD kCO2CommBit = 0x4;
// Low and high have separate bits although the operator sees the same out-of-range text for both.
constexpr DWORD kCO2LowBit = 0x8;
constexpr DWORD kCO2HighBit = 0x10;
constexpr DWORD kTNbCommBit = 0x20;
constexpr DWORD kN2LowBit = 0x40;
constexpr DWORD kN2HighBit = 0x80;
constexpr DWORD kSyringeBit = 0x2000;
constexpr DWORD kXyzBit = 0x4000;
constexpr DWORD kRotaryBit = 0x8000;
constexpr DWORD kAtLineBit = 0x10000;
constexpr DWORD kPressureBit = 0x40000;

// Valid raw detector counts, both ends included.
constexpr int kCO2Min = 500;
constexpr int kCO2Max = 10000;
constexpr int kN2Min = 50;
constexpr int kN2Max = 1000;

constexpr int kPressureTolerance = 2; // psi
constexpr int kChamberTolerance = 5;  // degrees
constexpr int kFurnaceTolerance = 20; // degrees, TC furnace and POC

// One row of CheckHeater's table: the number the board knows the heater by, the text id of its
// zone name, and whether the configuration uses it.
struct Heater {
    int number;
    UINT name;
    bool used;
};

// The subtraction is signed, so a zone below its set point gives a negative difference and not a
// huge one. The tolerance itself still passes: with 5 degrees and a set point of 100, 95 is
// accepted and 94 is off.
bool OffSetPoint(WORD temperature, WORD setPoint, int tolerance) {
    return std::abs(static_cast<int>(temperature) - static_cast<int>(setPoint)) > tolerance;
}

} // namespace

// Uses a temperature read as a sign of life: the values are thrown away and only a negative result
// counts as silence. Besides the text, it raises the board's system-error bit.
int CCoreUtil::CheckPICBoard(CString& error) {
    CTOCHeaterTemp temperatures;
    CString ignored;
    const int result = CHardware::GetInstance()->GetTemperatures(temperatures, ignored);
    if (result < 0) {
        CSystemErrorHandler::SetSystemErrorSilently(kBoardBit);
        error = TOCGenUtil::LoadStringW(kPICBoardSilent);
    }
    return result;
}

int CCoreUtil::CheckSyringePump(CString& error) {
    // The instance is tested first and the presence must be exactly 1; any other answer counts as
    // a silent pump.
    if (CSyringe::GetInstance() != nullptr && CSyringe::IsSyringePumpPresent() == 1) {
        return 0;
    }
    CSystemErrorHandler::SetSystemErrorSilently(kSyringeBit);
    error = TOCGenUtil::LoadStringW(kSyringeSilent);
    return -1;
}

// Asks only the device named by the configuration. -1 means it does not answer, which also raises
// its system-error bit; -2 means the rotary sampler answers but its cover is off or cannot be
// read, which raises none. Other introduction devices have nothing to ask and pass.
int CCoreUtil::CheckASResponse(SampleIntro intro, CString& error) {
    const auto silent = [&error](DWORD bit, UINT text) {
        CSystemErrorHandler::SetSystemErrorSilently(bit);
        error = TOCGenUtil::LoadStringW(text);
        return -1;
    };
    switch (intro) {
    case SI_ROTARY_AS: {
        CRotarySampler* sampler = CRotarySampler::GetInstance();
        if (sampler == nullptr || sampler->IsResponding() != 1) {
            return silent(kRotaryBit, kRotarySilent);
        }
        BYTE off = 0;
        // The cover is asked for only after the sampler has answered, so a failure here is
        // reported as an unknown status and not as silence.
        const int read = sampler->IsCoverOff(off);
        if (read != 0) {
            error = TOCGenUtil::LoadStringW(kRotaryStatusUnknown);
            return -2;
        }
        if (off != 0) {
            error = TOCGenUtil::LoadStringW(kRotaryCoverOff);
            return -2;
        }
        return read;
    }
    case SI_XYZ_AS: {
        CXYSampler* sampler = CXYSampler::GetInstance();
        CString ignored;
        return sampler != nullptr && sampler->IsConnected(ignored) == 1 ? 0 : silent(kXyzBit, kXyzSilent);
    }
    case SI_ATLINE_AS: {
        CAtLineValveHandler* valves = CAtLineValveHandler::GetInstance();
        return valves != nullptr && valves->IsAtLineSamplerConnected() ? 0 : silent(kAtLineBit, kAtLineSilent);
    }
    default:
        return 0;
    }
}

// Judges the CO2 signal always and the nitrogen signal on request. The codes are -2 and -1 for CO2
// silent or out of range, -4 and -3 for nitrogen.
int CCoreUtil::CheckSignalData(int checkNitrogen, CString& error) {
    error.Empty();
    int result = 0;
    unsigned short signal = 0;
    if (CCoreInterface::GetCO2Signal(signal, error) != 0) {
        CSystemErrorHandler::SetSystemErrorSilently(kCO2CommBit);
        // Assigning replaces whatever the failed read left in the text.
        error = TOCGenUtil::LoadStringW(kCO2Silent);
        result = -2;
    } else if (signal < kCO2Min || signal > kCO2Max) {
        // The ends are valid: 500 passes and 499 sets the low bit, 10000 passes and 10001 sets the
        // high bit.
        CSystemErrorHandler::SetSystemErrorSilently(signal < kCO2Min ? kCO2LowBit : kCO2HighBit);
        error = TOCGenUtil::LoadStringW(kCO2OutOfRange);
        result = -1;
    }
    if (checkNitrogen == 0) {
        return result;
    }
    // The nitrogen read gets a text of its own so that a CO2 message already in error survives;
    // the nitrogen messages are appended to it.
    CString ignored;
    if (CCoreInterface::GetNitrogenSignal(signal, ignored) != 0) {
        CSystemErrorHandler::SetSystemErrorSilently(kTNbCommBit);
        error += TOCGenUtil::LoadStringW(kTNbSilent);
        return -4;
    }
    if (signal < kN2Min || signal > kN2Max) {
        CSystemErrorHandler::SetSystemErrorSilently(signal < kN2Min ? kN2LowBit : kN2HighBit);
        error += TOCGenUtil::LoadStringW(kN2OutOfRange);
        // A nitrogen failure outranks a CO2 one in the code: a CO2 count of 400 with a nitrogen
        // count of 20 returns -3, with both texts in error.
        return -3;
    }
    return result;
}

// Passes when the pressure is less than 2 psi from its set point, in either direction. An unread
// value and a wrong pressure return the same -1 and raise the same bit; the second text tells them
// apart.
int CCoreUtil::CheckPressure(CString& error) {
    float current = 0.0F;
    float setPoint = 0.0F;
    // A pressure that cannot be read is no pressure at set point.
    if (CCoreInterface::GetEPCPressureCurrentValue(current) < 0 ||
        CCoreInterface::GetEPCPressureSetPoint(setPoint) < 0) {
        error = TOCGenUtil::LoadStringW(kPressureOff) + _T(" ") + TOCGenUtil::LoadStringW(kPressureUnread);
        CSystemErrorHandler::SetSystemErrorSilently(kPressureBit);
        return -1;
    }
    // The fraction is cut off towards zero before the comparison, so differences of 1.9 and -1.9
    // become 1 and -1 and pass, while 2.0 stays 2 and fails.
    const auto difference = static_cast<int>(std::trunc(current - setPoint));
    if (std::abs(difference) < kPressureTolerance) {
        return 0;
    }
    error = TOCGenUtil::LoadStringW(kPressureOff);
    CSystemErrorHandler::SetSystemErrorSilently(kPressureBit);
    return -1;
}

int CCoreUtil::CheckFlow(CString& /*error*/) {
    // The instrument has no flow measurement to judge.
    return 0;
}

// Compares the board's measured temperatures with the set points held by the board, not with
// values from the configuration; the configuration only says which zones count. A failed read
// returns the board's own negative code.
int CCoreUtil::CheckHeatedZones(const TOCConfigStruct& config, CString& error) {
    CHardware* board = CHardware::GetInstance();
    CTOCHeaterTemp setPoints;
    CString ignored;
    if (const int read = board->GetSetPointsForTemperatures(setPoints, ignored); read < 0) {
        error = TOCGenUtil::LoadStringW(kSetPointsUnread);
        return read;
    }
    CTOCHeaterTemp temperatures;
    if (const int read = board->GetTemperatures(temperatures, ignored); read < 0) {
        error = TOCGenUtil::LoadStringW(kTemperaturesUnread);
        return read;
    }
    // The oxidation mode picks between the TC furnace and chamber 2. Chamber 1 and the POC furnace
    // are judged in either mode if the configuration uses them.
    const bool combustion = CTOCHardwareResource::GetOxidationMode() == OXIDATION_MODE_COMBUSTION;
    const bool off =
        (config.m_bEnableChamber1 != 0 &&
         OffSetPoint(temperatures.wChamber1Temp, setPoints.wChamber1Temp, kChamberTolerance)) ||
        (combustion && OffSetPoint(temperatures.wTCFurnaceTemp, setPoints.wTCFurnaceTemp, kFurnaceTolerance)) ||
        (!combustion && config.m_bEnableChamber2 != 0 &&
         OffSetPoint(temperatures.wChamber2Temp, setPoints.wChamber2Temp, kChamberTolerance)) ||
        (config.bUsePOCModule != 0 &&
         OffSetPoint(temperatures.wPOCFurnaceTemp, setPoints.wPOCFurnaceTemp, kFurnaceTolerance));
    // One text covers all zones, so it does not say which one is off.
    if (off) {
        error = TOCGenUtil::LoadStringW(kTemperaturesOff);
        return -2;
    }
    return 0;
}

// Builds the list of heaters for the oxidation mode and asks the board about each one in use.
// Every fault adds its own text, so the operator sees them all. In any other mode the list stays
// empty and the check passes.
int CCoreUtil::CheckHeater(const TOCConfigStruct& config, CString& error) {
    error.Empty();
    const int mode = CTOCHardwareResource::GetOxidationMode();
    std::vector<Heater> heaters;
    if (mode == OXIDATION_MODE_WET_CHEMISTRY) {
        // A heater number means something only together with the mode: number 1 follows the
        // chamber 2 switch here, but the TNb module in combustion. The name ids have to change
        // with it.
        heaters = {{0, 2253, config.m_bEnableChamber1 != 0},
                   {1, 2254, config.m_bEnableChamber2 != 0},
                   {2, 2579, config.bUsePOCModule != 0}};
    } else if (mode == OXIDATION_MODE_COMBUSTION) {
        // Heaters 0 and 4 are checked whatever the configuration says; the other two depend on
        // their modules.
        heaters = {{0, 2207, true}, {1, 4030, config.bUseTNbModule != 0}, {2, 2579, config.bUsePOCModule != 0},
                   {4, 2332, true}};
    }
    bool faulty = false;
    int readFailure = 0;
    for (const Heater& heater : heaters) {
        if (!heater.used) {
            continue;
        }
        BOOL ok = TRUE;
        CString errorName;
        const int read = CHardware::GetInstance()->CheckHeaterStatus(heater.number, ok, errorName);
        const CString zone = TOCGenUtil::LoadStringW(heater.name);
        if (read < 0) {
            // A heater whose status cannot be read is not known to be sound.
            error += Text(kHeaterUnread, zone.GetString());
            // The loop goes on after a failed read; if several fail, the last code is the one
            // returned.
            readFailure = read;
        } else if (ok == FALSE) {
            error += Text(kHeaterError, errorName.GetString(), zone.GetString());
            faulty = true;
        }
    }
    // A known fault outranks an unread status: if one heater cannot be read and another is faulty,
    // the result is -2 and both texts are in error.
    return faulty ? -2 : readFailure;
}
