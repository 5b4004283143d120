// The keys of the INI settings in their reading order, with the member each
// one sets, its value rule and what a missing or empty value does.
#include "platform/core/number_parse.h"
#include "shared_types/settings/toc_q750_ini_config.h"

#include <variant>

namespace {

using C = CTOCQ750IniConfig;

// Says how the text of a value becomes a Converted, with one case for each rule in Convert. Digits
// fills the digits, Text and RootChoice fill the text, and the other rules fill the number. Store
// later picks the part by the type of the member, so rule and member must agree: a Text rule on an
// int member would compile and store 0.
enum class Rule {
    Digits,         // the first four characters, each a digit, into four members
    Number,         // a decimal integer
    IsOne,          // 1 when the number is exactly 1, else 0
    NonZero,        // 1 for any nonzero number
    Positive,       // 1 for a number above 0
    Float,          // a decimal number in single precision
    // Convert treats this exactly like Float; the cut happens in Store::ToInt because the target
    // is an int member. "999.9" is stored as 999.
    FloatTruncated, // read as a float, kept as an integer cut towards zero
    Double,         // a decimal number in double precision
    // The multiplication applies to values from the file alone. A fallback is stored as it stands,
    // so the table must give it in milliseconds already: 15 in the file and the fallback 15000
    // lead to the same setting.
    Milliseconds,   // a number of seconds, kept in milliseconds
    Hex,            // "0x" and hexadecimal digits, kept in 16 bits; 0 without the prefix
    Text,           // the value as it stands
    AtLeastOne,     // a number; below 1 gives the fallback
    Port,           // a number; 2000 or less gives the fallback
    ZeroOrOne,      // 0 or 1; anything else gives the fallback
    RootChoice,     // 2 selects "\Hard Disk", anything else "\NAND_FLASH"
};

// Chooses what happens when GetValue finds no entry (-1) or an empty value (-2); both are handled
// alike. A value that is present but cannot be read as a number does not come here, since Convert
// deals with it.
enum class Missing {
    // Rows above the stopping one have already been stored and rows below it are not visited, so
    // the place of a required key in the table decides which settings a faulty file still changes.
    Stop,              // a required key: the reading ends with the look-up's result
    StopAfterClearing, // as Stop, with the member set to the fallback first
    // What stays is the value held at that moment: the class default on a first reading, or the
    // result of an earlier one. The fallback column of such a row is not used.
    Keep,              // the member keeps its value
    // The fallback is separate from the default in the class and replaces it once the row is
    // reached. CmbReclaimPrimeVolumeUL starts at 2000, but becomes 500 when its key is missing, so
    // a change to one of the two numbers does not carry over to the other.
    Fallback,          // the member takes the fallback
};

using Target = std::variant<int (C::*)[4], bool C::*, int C::*, short C::*, WORD C::*, float C::*,
                            double C::*, CString C::*>;

// One row of the table, binding a key to a member of the settings class. Rows are filled by
// position, so the order of the fields here must match the order in the table. A new setting needs
// its member in the class and a row at the right place in the reading order.
struct KeyRule {
    const char16_t* key;
    Rule rule;
    Missing missing;
    // A pointer to member, not tied to an object, so the table can be constant and is applied to
    // an instance by Store. The member's type selects the variant alternative. A member of a new
    // type needs a further alternative in Target and a matching overload in Store, or std::visit
    // does not compile.
    Target target;
    // Used for a missing or empty value, and also by AtLeastOne, Port and ZeroOrOne when a number
    // is outside their range. A double holds 32-bit integers exactly, so one field serves the
    // integer, flag, 16-bit and floating-point rows.
    double fallback;
    // Matters to rows with a CString member; the others leave it out and get the empty text. A
    // text row still has to give the numeric fallback before it, because the fields are filled by
    // position.
    const char16_t* fallbackText = u"";
};

// clang-format off
const KeyRule kKeys[] = {
    {u"VlvSettingsWetTOCTCReactSmplTrnfDelay", Rule::Digits, Missing::Stop, &C::VlvSettingsWetTOCTCReactSmplTrnfDelay, 0},
    {u"VlvSettingsWetTOCTCReactTime", Rule::Digits, Missing::Stop, &C::VlvSettingsWetTOCTCReactTime, 0},
    {u"VlvSettingsWetTOCTCDetectDelay", Rule::Digits, Missing::Stop, &C::VlvSettingsWetTOCTCDetectDelay, 0},
    {u"VlvSettingsWetTOCTCDetectTime", Rule::Digits, Missing::Stop, &C::VlvSettingsWetTOCTCDetectTime, 0},
    {u"UseCommandsLog", Rule::IsOne, Missing::Stop, &C::UseCommandsLog, 0},
    {u"UsePeakDetectionLogs", Rule::IsOne, Missing::Stop, &C::UsePeakDetectionLogs, 0},
    {u"UseStateMemoryUsageLog", Rule::IsOne, Missing::Stop, &C::UseStateMemoryUsageLog, 0},
    {u"UsePrintDataLog", Rule::IsOne, Missing::Stop, &C::UsePrintDataLog, 0},
    {u"AbortOnSystemError", Rule::IsOne, Missing::Stop, &C::AbortOnSystemError, 0},
    {u"DisableUsingHW", Rule::IsOne, Missing::Stop, &C::DisableUsingHW, 0},
    {u"UseOnTheFlyPeakDetection", Rule::IsOne, Missing::Stop, &C::UseOnTheFlyPeakDetection, 0},
    {u"UseBufferSignalReading", Rule::IsOne, Missing::Stop, &C::UseBufferSignalReading, 0},
    {u"CheckingMethodForPreLoadSanity", Rule::IsOne, Missing::Stop, &C::CheckingMethodForPreLoadSanity, 0},
    {u"EnableModbusErrorLogging", Rule::IsOne, Missing::Fallback, &C::EnableModbusErrorLogging, 1},
    {u"EnableSyringeCommandsLogging", Rule::IsOne, Missing::Stop, &C::EnableSyringeCommandsLogging, 0},
    {u"EnableRotaryASCommandsLogging", Rule::IsOne, Missing::Stop, &C::EnableRotaryASCommandsLogging, 0},
    {u"TimeoutForValvesToBeSetInMilliseconds", Rule::Number, Missing::Keep, &C::TimeoutForValvesToBeSetInMilliseconds, 0},
    {u"EnableValveCommandsLogging", Rule::IsOne, Missing::Fallback, &C::EnableValveCommandsLogging, 1},
    {u"EnableRunLogLoggingToCommandsLog", Rule::IsOne, Missing::Fallback, &C::EnableRunLogLoggingToCommandsLog, 1},
    {u"EnableSystemMemoryLoggingToCommands", Rule::IsOne, Missing::Fallback, &C::EnableSystemMemoryLoggingToCommands, 1},
    {u"SendCommandsOutputToDebugPort", Rule::IsOne, Missing::Fallback, &C::SendCommandsOutputToDebugPort, 1},
    {u"TurnOffCarrierGasDuringTCInject", Rule::IsOne, Missing::Fallback, &C::TurnOffCarrierGasDuringTCInject, 1},
    {u"CmbTCAcidSandwichVolUL", Rule::Number, Missing::Fallback, &C::CmbTCAcidSandwichVolUL, 25},
    {u"TOCBlankReactDetectTemp", Rule::Number, Missing::Fallback, &C::TOCBlankReactDetectTemp, 50},
    {u"TNbGraphicalScalingFactor", Rule::Number, Missing::Fallback, &C::TNbGraphicalScalingFactor, 30},
    {u"RWWeightingFactor", Rule::Number, Missing::Fallback, &C::RWWeightingFactor, 1},
    {u"AbortOnEPCEFCVlvBError", Rule::IsOne, Missing::Fallback, &C::AbortOnEPCEFCVlvBError, 0},
    {u"CmbAdditionalSmplVolUL", Rule::Number, Missing::Fallback, &C::CmbAdditionalSmplVolUL, 2000},
    {u"CmbDelayBeforeC1Inject", Rule::Number, Missing::Fallback, &C::CmbDelayBeforeC1Inject, 15},
    {u"FlushNeedleSleeveRinseVolUL", Rule::Number, Missing::Fallback, &C::FlushNeedleSleeveRinseVolUL, 50},
    {u"CmbAdditionalSmplVolPerRepsUL", Rule::Number, Missing::Fallback, &C::CmbAdditionalSmplVolPerRepsUL, 500},
    {u"CmbReclaimPrimeVolumeUL", Rule::Number, Missing::Fallback, &C::CmbReclaimPrimeVolumeUL, 500},
    {u"AcidVolForNeedleSleeveFlushUL", Rule::Number, Missing::Fallback, &C::AcidVolForNeedleSleeveFlushUL, 0},
    {u"TCTNbSmplInjSpeedPctForVol_0_250ul_Syr_1000ul", Rule::Number, Missing::Fallback, &C::TCTNbSmplInjSpeedPctForVol_0_250ul_Syr_1000ul, 100},
    {u"TCTNbSmplInjSpeedPctForVol_0_250ul_Syr_2500ul", Rule::Number, Missing::Fallback, &C::TCTNbSmplInjSpeedPctForVol_0_250ul_Syr_2500ul, 70},
    {u"TCTNbSmplInjSpeedPctForVol_0_250ul_Syr_5000ul", Rule::Number, Missing::Fallback, &C::TCTNbSmplInjSpeedPctForVol_0_250ul_Syr_5000ul, 35},
    {u"TCTNbSmplInjSpeedPctForVol_250_500ul_Syr_1000ul", Rule::Number, Missing::Fallback, &C::TCTNbSmplInjSpeedPctForVol_250_500ul_Syr_1000ul, 90},
    {u"TCTNbSmplInjSpeedPctForVol_250_500ul_Syr_2500ul", Rule::Number, Missing::Fallback, &C::TCTNbSmplInjSpeedPctForVol_250_500ul_Syr_2500ul, 50},
    {u"TCTNbSmplInjSpeedPctForVol_250_500ul_Syr_5000ul", Rule::Number, Missing::Fallback, &C::TCTNbSmplInjSpeedPctForVol_250_500ul_Syr_5000ul, 25},
    {u"TCTNbSmplInjSpeedForVol_500_1000ul_Syr_1000ul", Rule::Number, Missing::Fallback, &C::TCTNbSmplInjSpeedForVol_500_1000ul_Syr_1000ul, 40},
    {u"TCTNbSmplInjSpeedForVol_500_1000ul_Syr_2500ul", Rule::Number, Missing::Fallback, &C::TCTNbSmplInjSpeedForVol_500_1000ul_Syr_2500ul, 20},
    {u"TCTNbSmplInjSpeedForVol_500_1000ul_Syr_5000ul", Rule::Number, Missing::Fallback, &C::TCTNbSmplInjSpeedForVol_500_1000ul_Syr_5000ul, 10},
    {u"TCTNbSmplInjSpeedForVol_1000_above_ul_Syr_1000ul", Rule::Number, Missing::Fallback, &C::TCTNbSmplInjSpeedForVol_1000_above_ul_Syr_1000ul, 20},
    {u"TCTNbSmplInjSpeedForVol_1000_above_ul_Syr_2500ul", Rule::Number, Missing::Fallback, &C::TCTNbSmplInjSpeedForVol_1000_above_ul_Syr_2500ul, 10},
    {u"TCTNbSmplInjSpeedForVol_1000_above_ul_Syr_5000ul", Rule::Number, Missing::Fallback, &C::TCTNbSmplInjSpeedForVol_1000_above_ul_Syr_5000ul, 5},
    {u"CmbNPOCSmplReclaimSpeedForSyr_1000ul", Rule::Number, Missing::Fallback, &C::CmbNPOCSmplReclaimSpeedForSyr_1000ul, 5},
    {u"CmbNPOCSmplReclaimSpeedForSyr_2500ul", Rule::Number, Missing::Fallback, &C::CmbNPOCSmplReclaimSpeedForSyr_2500ul, 2},
    {u"CmbNPOCSmplReclaimSpeedForSyr_5000ul", Rule::Number, Missing::Fallback, &C::CmbNPOCSmplReclaimSpeedForSyr_5000ul, 1},
    {u"DetectDelayInMilliseconds", Rule::Number, Missing::Fallback, &C::DetectDelayInMilliseconds, 2000},
    {u"SyringeAspDispCompensationTimeInSec", Rule::Milliseconds, Missing::Fallback, &C::SyringeAspDispCompensationTimeInSec, 15000},
    {u"TCReclaimPressurizeTime", Rule::Number, Missing::Fallback, &C::TCReclaimPressurizeTime, 5},
    {u"CombTICAddlVolume", Rule::FloatTruncated, Missing::Fallback, &C::CombTICAddlVolume, 1000},
    {u"CombNOxPCoef", Rule::Hex, Missing::Fallback, &C::CombNOxPCoef, 8},
    {u"CombNOxICoef", Rule::Hex, Missing::Fallback, &C::CombNOxICoef, 2},
    {u"HeaterErrChkReadyToInjectSmplFor_CH1_CH2", Rule::Number, Missing::Fallback, &C::HeaterErrChkReadyToInjectSmplFor_CH1_CH2, 50},
    {u"HeaterErrChkReadyToInjectSmplFor_POC_TC_TNB", Rule::Number, Missing::Fallback, &C::HeaterErrChkReadyToInjectSmplFor_POC_TC_TNB, 20},
    {u"HeaterErrChkUponEndOfReactFor_CH1_CH2", Rule::Number, Missing::Fallback, &C::HeaterErrChkUponEndOfReactFor_CH1_CH2, 10},
    {u"HeaterErrChkUponEndOfDetectFor_CH1_CH2", Rule::Number, Missing::Fallback, &C::HeaterErrChkUponEndOfDetectFor_CH1_CH2, 10},
    {u"HeaterErrChkUponEndOfDetectFor_POC_TC_TNB", Rule::Number, Missing::Fallback, &C::HeaterErrChkUponEndOfDetectFor_POC_TC_TNB, 10},
    {u"StirringDelayBeforePrimingSec", Rule::Number, Missing::Fallback, &C::StirringDelayBeforePrimingSec, 30},
    {u"ClosedVialMinVolume", Rule::Number, Missing::Fallback, &C::ClosedVialMinVolume, 2},
    {u"ClosedVialTimeScalar", Rule::Float, Missing::Fallback, &C::ClosedVialTimeScalar, 0.5},
    {u"StartOfRepCh1Ch2VariancePct", Rule::Number, Missing::Fallback, &C::StartOfRepCh1Ch2VariancePct, 50},
    {u"StartOfRepTCPOCTNbVariancePct", Rule::Number, Missing::Fallback, &C::StartOfRepTCPOCTNbVariancePct, 20},
    {u"EndOfReactCh1Ch2VariancePct", Rule::Number, Missing::Fallback, &C::EndOfReactCh1Ch2VariancePct, 10},
    {u"EndOfDetectCh1Ch2VariancePct", Rule::Number, Missing::Fallback, &C::EndOfDetectCh1Ch2VariancePct, 10},
    {u"EndOfDetectTCPOCTNbVariancePct", Rule::Number, Missing::Fallback, &C::EndOfDetectTCPOCTNbVariancePct, 10},
    {u"EnableWetTOCTCReactTempReachedValveSettingsChange", Rule::IsOne, Missing::StopAfterClearing, &C::EnableWetTOCTCReactTempReachedValveSettingsChange, 0},
    {u"VlvSettingsWetTOCTCReactTempReached", Rule::Digits, Missing::Keep, &C::VlvSettingsWetTOCTCReactTempReached, 0},
    {u"DelayBetweenAlarmsSetAndReSet", Rule::Number, Missing::Fallback, &C::DelayBetweenAlarmsSetAndReSet, 5},
    {u"ModifiedOxidantVolume", Rule::Number, Missing::Fallback, &C::ModifiedOxidantVolume, 2000},
    {u"UseBDDController", Rule::NonZero, Missing::Fallback, &C::UseBDDController, 1},
    {u"BDDPulseRate", Rule::Number, Missing::Fallback, &C::BDDPulseRate, 1},
    {u"BDDPulseVoltage", Rule::Number, Missing::Fallback, &C::BDDPulseVoltage, 1},
    {u"BDDCurrent", Rule::Number, Missing::Fallback, &C::BDDCurrent, 1},
    {u"BDDReference", Rule::Number, Missing::Fallback, &C::BDDReference, 1},
    {u"AgitatorMotorSpeed", Rule::Number, Missing::Fallback, &C::AgitatorMotorSpeed, 1},
    {u"AcidVolSteps", Rule::Number, Missing::Fallback, &C::AcidVolSteps, 10000},
    {u"SyringeRetractInTIC", Rule::IsOne, Missing::Fallback, &C::SyringeRetractInTIC, 1},
    {u"SyringeRetractValue", Rule::Number, Missing::Fallback, &C::SyringeRetractValue, 100},
    {u"SetBDDOxidizerOnAtDetect", Rule::NonZero, Missing::Fallback, &C::SetBDDOxidizerOnAtDetect, 0},
    {u"UseVCASyringeForBDDVersion", Rule::NonZero, Missing::Fallback, &C::UseVCASyringeForBDDVersion, 0},
    {u"LinearizationModeSelected", Rule::Number, Missing::Fallback, &C::LinearizationModeSelected, 0},
    {u"CoefficientForAFactorLinearization", Rule::Number, Missing::Fallback, &C::CoefficientForAFactorLinearization, 60000},
    {u"CO2NominalScalingFactor", Rule::Float, Missing::Fallback, &C::CO2NominalScalingFactor, 50000.0},
    {u"TNbCoefficientForAFactorLinearization", Rule::Number, Missing::Fallback, &C::TNbCoefficientForAFactorLinearization, 60000},
    {u"XExponentToCalculateAFactor", Rule::Float, Missing::Fallback, &C::XExponentToCalculateAFactor, 1.0},
    {u"NewLinearizationCoefMantissa_A", Rule::Double, Missing::Fallback, &C::NewLinearizationCoefMantissa_A, 0.0},
    {u"NewLinearizationCoefMantissa_B", Rule::Double, Missing::Fallback, &C::NewLinearizationCoefMantissa_B, 0.0},
    {u"NewLinearizationCoefMantissa_C", Rule::Double, Missing::Fallback, &C::NewLinearizationCoefMantissa_C, 0.0},
    {u"NewLinearizationCoefMantissa_D", Rule::Double, Missing::Fallback, &C::NewLinearizationCoefMantissa_D, 0.0},
    {u"NewLinearizationCoefMantissa_E", Rule::Double, Missing::Fallback, &C::NewLinearizationCoefMantissa_E, 0.0},
    {u"NewLinearizationCoefExponent_A", Rule::Number, Missing::Fallback, &C::NewLinearizationCoefExponent_A, 0},
    {u"NewLinearizationCoefExponent_B", Rule::Number, Missing::Fallback, &C::NewLinearizationCoefExponent_B, 0},
    {u"NewLinearizationCoefExponent_C", Rule::Number, Missing::Fallback, &C::NewLinearizationCoefExponent_C, 0},
    {u"NewLinearizationCoefExponent_D", Rule::Number, Missing::Fallback, &C::NewLinearizationCoefExponent_D, 0},
    {u"NewLinearizationCoefExponent_E", Rule::Number, Missing::Fallback, &C::NewLinearizationCoefExponent_E, 0},
    {u"N2O2a0CoefHigh", Rule::Hex, Missing::Fallback, &C::N2O2a0CoefHigh, 0x463D},
    {u"N2O2a0CoefLow", Rule::Hex, Missing::Fallback, &C::N2O2a0CoefLow, 0x6400},
    {u"N2O2a1CoefHigh", Rule::Hex, Missing::Fallback, &C::N2O2a1CoefHigh, 0x39DE},
    {u"N2O2a1CoefLow", Rule::Hex, Missing::Fallback, &C::N2O2a1CoefLow, 0xCBD3},
    {u"N2O2a2CoefHigh", Rule::Hex, Missing::Fallback, &C::N2O2a2CoefHigh, 0x41F1},
    {u"N2O2a2CoefLow", Rule::Hex, Missing::Fallback, &C::N2O2a2CoefLow, 0xC150},
    {u"Hea0CoefHigh", Rule::Hex, Missing::Fallback, &C::Hea0CoefHigh, 0x4639},
    {u"Hea0CoefLow", Rule::Hex, Missing::Fallback, &C::Hea0CoefLow, 0xBAB5},
    {u"Hea1CoefHigh", Rule::Hex, Missing::Fallback, &C::Hea1CoefHigh, 0x38A7},
    {u"Hea1CoefLow", Rule::Hex, Missing::Fallback, &C::Hea1CoefLow, 0x6910},
    {u"Hea2CoefHigh", Rule::Hex, Missing::Fallback, &C::Hea2CoefHigh, 0x4064},
    {u"Hea2CoefLow", Rule::Hex, Missing::Fallback, &C::Hea2CoefLow, 0xA8C5},
    {u"SolidReactTime", Rule::Number, Missing::Fallback, &C::SolidReactTime, 90},
    {u"SolidReactTemperature", Rule::Number, Missing::Fallback, &C::SolidReactTemperature, 900},
    {u"SolidFurnaceTimeout", Rule::Number, Missing::Fallback, &C::SolidFurnaceTimeout, 600},
    {u"SolidLoaderTimeout", Rule::Number, Missing::Fallback, &C::SolidLoaderTimeout, 30},
    {u"SkateOkapiDetectorPurgeTime", Rule::Number, Missing::Fallback, &C::SkateOkapiDetectorPurgeTime, 2},
    {u"EnableSkateOkapiDataLogging", Rule::IsOne, Missing::Fallback, &C::EnableSkateOkapiDataLogging, 0},
    {u"EnableAutoChase", Rule::IsOne, Missing::Fallback, &C::EnableAutoChase, 0},
    {u"ManualRinseVolume", Rule::Float, Missing::Fallback, &C::ManualRinseVolume, 10.0},
    {u"Ext_Output_Analog_Max", Rule::Number, Missing::Fallback, &C::Ext_Output_Analog_Max, 65535},
    {u"Ext_Output_Analog_4mA", Rule::Number, Missing::Fallback, &C::Ext_Output_Analog_4mA, 13107},
    {u"Ext_Output_Analog_Default", Rule::Float, Missing::Fallback, &C::Ext_Output_Analog_Default, 2.0},
    {u"EnableNDIRSignalDataLog", Rule::IsOne, Missing::Fallback, &C::EnableNDIRSignalDataLog, 0},
    {u"BreakPointOptionSelected", Rule::IsOne, Missing::Fallback, &C::BreakPointOptionSelected, 1},
    {u"MinPressureForMaintSyringe", Rule::Number, Missing::Fallback, &C::MinPressureForMaintSyringe, 15},
    {u"RingdownResponseTimeout", Rule::Number, Missing::Fallback, &C::RingdownResponseTimeout, 1000},
    {u"RingdownResponseRetryTime", Rule::Number, Missing::Fallback, &C::RingdownResponseRetryTime, 300000},
    {u"RingdownDebugLogEnabled", Rule::Number, Missing::Fallback, &C::RingdownDebugLogEnabled, 1},
    {u"PULSE_MAX_TIMEOUT", Rule::Number, Missing::Fallback, &C::PULSE_MAX_TIMEOUT, 300000},
    {u"RingdownContinueAfterSniffMacro", Rule::Number, Missing::Fallback, &C::RingdownContinueAfterSniffMacro, 1},
    {u"SniffDataToken1", Rule::Text, Missing::Fallback, &C::SniffDataToken1, 0, u"12CO2"},
    {u"SniffDataToken2", Rule::Text, Missing::Fallback, &C::SniffDataToken2, 0, u"Label2"},
    {u"SniffDataToken3", Rule::Text, Missing::Fallback, &C::SniffDataToken3, 0, u"Label3"},
    {u"SniffDataToken4", Rule::Text, Missing::Fallback, &C::SniffDataToken4, 0, u"Label4"},
    {u"SniffDataToken5", Rule::Text, Missing::Fallback, &C::SniffDataToken5, 0, u"Label5"},
    {u"CRDSReplicatesNumber", Rule::Number, Missing::Keep, &C::CRDSReplicatesNumber, 0},
    {u"CRDSPeakEndReturnToBaseline", Rule::Number, Missing::Fallback, &C::CRDSPeakEndReturnToBaseline, 85},
    {u"PulseSuffix1", Rule::Text, Missing::Fallback, &C::PulseSuffix1, 0, u"suffix1"},
    {u"PulseDataToken1", Rule::Text, Missing::Fallback, &C::PulseDataToken1, 0, u"AUX0"},
    {u"PulseDataToken2", Rule::Text, Missing::Fallback, &C::PulseDataToken2, 0, u"AUX1"},
    {u"PulseDataToken3", Rule::Text, Missing::Fallback, &C::PulseDataToken3, 0, u"AUX2"},
    {u"PulseDataToken4", Rule::Text, Missing::Fallback, &C::PulseDataToken4, 0, u"AUX3"},
    {u"PulseDataToken5", Rule::Text, Missing::Fallback, &C::PulseDataToken5, 0, u"AUX4"},
    {u"PulseDataToken6", Rule::Text, Missing::Fallback, &C::PulseDataToken6, 0, u"AUX5"},
    {u"PulseDataToken7", Rule::Text, Missing::Fallback, &C::PulseDataToken7, 0, u"AUX6"},
    {u"PulseDataToken8", Rule::Text, Missing::Fallback, &C::PulseDataToken8, 0, u"AUX7"},
    {u"PulseDataToken9", Rule::Text, Missing::Fallback, &C::PulseDataToken9, 0, u"AUX8"},
    {u"PulseDataToken10", Rule::Text, Missing::Fallback, &C::PulseDataToken10, 0, u"AUX9"},
    {u"PulseSuffixName1", Rule::Text, Missing::Fallback, &C::PulseSuffixName1, 0, u""},
    {u"PulseName1", Rule::Text, Missing::Fallback, &C::PulseName1, 0, u""},
    {u"PulseName2", Rule::Text, Missing::Fallback, &C::PulseName2, 0, u""},
    {u"PulseName3", Rule::Text, Missing::Fallback, &C::PulseName3, 0, u""},
    {u"PulseName4", Rule::Text, Missing::Fallback, &C::PulseName4, 0, u""},
    {u"PulseName5", Rule::Text, Missing::Fallback, &C::PulseName5, 0, u""},
    {u"PulseName6", Rule::Text, Missing::Fallback, &C::PulseName6, 0, u""},
    {u"PulseName7", Rule::Text, Missing::Fallback, &C::PulseName7, 0, u""},
    {u"PulseName8", Rule::Text, Missing::Fallback, &C::PulseName8, 0, u""},
    {u"PulseName9", Rule::Text, Missing::Fallback, &C::PulseName9, 0, u""},
    {u"PulseName10", Rule::Text, Missing::Fallback, &C::PulseName10, 0, u""},
    {u"TargetCO2Conc", Rule::Float, Missing::Fallback, &C::TargetCO2Conc, 3500.0},
    {u"MaximumNonSolidsDispenseSpeed", Rule::Number, Missing::Fallback, &C::MaximumNonSolidsDispenseSpeed, 40},
    {u"MinimumSolidsDispenseSpeed", Rule::Number, Missing::Fallback, &C::MinimumSolidsDispenseSpeed, 50},
    {u"RemindForWaterTrap", Rule::NonZero, Missing::Fallback, &C::RemindForWaterTrap, 1},
    {u"WaitTimeForHeaterSetTemp", Rule::AtLeastOne, Missing::Fallback, &C::WaitTimeForHeaterSetTemp, 30},
    {u"CommandResponseServerPortForHostGUI", Rule::Port, Missing::Fallback, &C::CommandResponseServerPortForHostGUI, 2011},
    {u"LifeLineServerPortForHostGUI", Rule::Port, Missing::Fallback, &C::LifeLineServerPortForHostGUI, 2012},
    {u"KeepCommandLogOpen", Rule::Positive, Missing::Fallback, &C::KeepCommandLogOpen, 0},
    {u"FileRWTime", Rule::Positive, Missing::Fallback, &C::FileRWTime, 0},
    {u"DirectoryPathChoice", Rule::RootChoice, Missing::Fallback, &C::RootDirectoryPath, 0, u"\\NAND_FLASH"},
    {u"ValveADrain", Rule::ZeroOrOne, Missing::Fallback, &C::ValveADrain, 0},
    {u"ValveAFlow", Rule::ZeroOrOne, Missing::Fallback, &C::ValveAFlow, 1},
    {u"ValveASelect", Rule::ZeroOrOne, Missing::Fallback, &C::ValveASelect, 0},
    {u"ValveBC1", Rule::ZeroOrOne, Missing::Fallback, &C::ValveBC1, 0},
    {u"ValveBC2", Rule::ZeroOrOne, Missing::Fallback, &C::ValveBC2, 0},
};
// clang-format on

// A value converted by its rule: a number, a text or four digits.
struct Converted {
    // A common carrier for the numeric rules. It takes an int or a float without loss, and Store
    // narrows it to the type of the member.
    double number = 0.0;
    CString text;
    // Filled by the Digits rule alone. FallbackOf leaves the zeros, so a Digits row with
    // Missing::Fallback would store four zeros whatever its fallback says; the Digits rows in the
    // table use Stop or Keep.
    int digits[4] = {0, 0, 0, 0};
};

int HexValue(const CString& value) {
    // The length is tested first, so that a one-character value such as "0" is turned away before
    // its second character is looked at. A value without the prefix is not taken as decimal: "8"
    // gives 0, not 8, and not the fallback either.
    if (value.GetLength() < 2 || value[0] != u'0' || (value[1] != u'x' && value[1] != u'X')) {
        return 0;
    }
    // Skips the two prefix characters and parses up to the first character that is not a
    // hexadecimal digit. "0x463D" gives 17981, and "0x" alone gives 0. The cast keeps the low 16
    // bits, so "0x12345" becomes 0x2345.
    return static_cast<WORD>(wcstol(value.GetString() + 2, nullptr, 16));
}

// Called after GetValue has returned 0, so the value is not empty here. There is no error result:
// text that does not start with a number counts as 0 and then goes through the rule. "abc" is thus
// stored as 0 under Number, but gives the fallback under AtLeastOne, where 0 is too small.
Converted Convert(const KeyRule& key, const CString& value) {
    Converted out;
    // Parsed once for the integer-based rules; the other cases ignore it. Parsing stops at the
    // first character that does not belong to an integer, so "12.7" gives 12.
    const int number = _wtoi(value);
    switch (key.rule) {
    case Rule::Digits:
        for (int i = 0; i < 4; ++i) {
            // The zero character stands in beyond the end of a short value, so nothing past the
            // text is read, and it then counts as a non-digit. "0110" gives 0, 1, 1, 0 and "01"
            // gives 0, 1, 0, 0. Separators take up places: "0,1,1,0" gives 0, 0, 1, 0, since just
            // its first four characters are used.
            const TCHAR ch = i < value.GetLength() ? value[i] : u'\0';
            out.digits[i] = ch >= u'0' && ch <= u'9' ? ch - u'0' : 0;
        }
        break;
    case Rule::Number:
        out.number = number;
        break;
    case Rule::IsOne:
        // The three flag rules differ on numbers other than 0 and 1. For "2", IsOne gives 0 while
        // NonZero and Positive give 1; for "-1", NonZero alone gives 1. Changing the rule of a row
        // therefore changes what existing files mean.
        out.number = number == 1 ? 1 : 0;
        break;
    case Rule::NonZero:
        out.number = number != 0 ? 1 : 0;
        break;
    case Rule::Positive:
        out.number = number > 0 ? 1 : 0;
        break;
    case Rule::Float:
    case Rule::FloatTruncated:
        // Rounded to single precision before it goes into the double, so the later cast to a float
        // member changes nothing more.
        out.number = static_cast<float>(_wtof(value));
        break;
    case Rule::Double:
        // Skips the single-precision step, so the double members keep the full precision of the
        // text.
        out.number = _wtof(value);
        break;
    case Rule::Milliseconds:
        // Multiplied as a double because the product can leave the int range: 3000000 seconds make
        // 3000000000, which an int cannot hold. Store then limits it to 2147483647. An ordinary
        // value such as 15 becomes 15000.
        out.number = static_cast<double>(number) * 1000;
        break;
    case Rule::Hex:
        out.number = HexValue(value);
        break;
    case Rule::Text:
        out.text = value;
        break;
    case Rule::AtLeastOne:
        // Replaces zero, negative and unreadable values. For WaitTimeForHeaterSetTemp, "0" gives
        // the fallback 30 and "1" is kept.
        out.number = number < 1 ? key.fallback : number;
        break;
    case Rule::Port:
        // The limit itself is refused: "2000" gives the fallback, such as 2011 for
        // CommandResponseServerPortForHostGUI, and 2001 is the lowest number kept.
        out.number = number <= 2000 ? key.fallback : number;
        break;
    case Rule::ZeroOrOne:
        // The fallback is for other numbers, not for unreadable text, which has already become 0.
        // For ValveAFlow, whose fallback is 1, "2" gives 1 but "off" gives 0.
        out.number = number == 0 || number == 1 ? number : key.fallback;
        break;
    case Rule::RootChoice:
        // The file holds a choice number, not a path, so a path typed as the value parses as 0 and
        // selects "\NAND_FLASH".
        out.text = number == 2 ? u"\\Hard Disk" : u"\\NAND_FLASH";
        break;
    }
    return out;
}

// Fills both the number and the text without looking at the rule; Store then reads the one that
// suits the member. The fallback does not pass through Convert, so the table must hold it in its
// final form and range.
Converted FallbackOf(const KeyRule& key) {
    Converted out;
    out.number = key.fallback;
    out.text = key.fallbackText;
    return out;
}

// Stores a converted value into the member of its type.
struct Store {
    C& config;
    // A reference to a temporary made in the same statement as the std::visit call. It lives until
    // that statement ends, so a Store must not be kept for later use.
    const Converted& value;

    // The overloads are chosen by the member's type, not by the rule. This one reads the digits
    // and ignores number and text.
    void operator()(int (C::*member)[4]) const { std::copy(value.digits, value.digits + 4, config.*member); }
    void operator()(bool C::*member) const { config.*member = value.number != 0; }
    void operator()(int C::*member) const { config.*member = ToInt(value.number); }
    // The cast keeps 16 bits, so numbers for short members must lie between -32768 and 32767. The
    // fallback 10000 of AcidVolSteps fits.
    void operator()(short C::*member) const { config.*member = static_cast<short>(ToInt(value.number)); }
    // Passes through ToInt first, because converting a negative double straight to an unsigned
    // type is undefined. Coefficients above 32767, such as 0xCBD3 (52179), fit in a WORD but would
    // not fit in a short.
    void operator()(WORD C::*member) const { config.*member = static_cast<WORD>(ToInt(value.number)); }
    void operator()(float C::*member) const { config.*member = static_cast<float>(value.number); }
    void operator()(double C::*member) const { config.*member = value.number; }
    void operator()(CString C::*member) const { config.*member = value.text; }

    // Cut towards zero and held within the 32-bit range.
    static int ToInt(double number) {
        // The limits are tested before the cast, because converting a double outside the int range
        // is undefined. 2.9 gives 2, -2.9 gives -2 and 3000000000 gives 2147483647. The lowest int
        // is written as a subtraction because 2147483648 does not fit in an int before the minus
        // sign is applied.
        return number >= 2147483647.0    ? 2147483647
               : number <= -2147483648.0 ? -2147483647 - 1
                                         : static_cast<int>(number);
    }
};

} // namespace

// Walks the table from top to bottom: looks up the key, converts the value or takes the fallback,
// and lets Store write the member. It works on the entries that IniFileReader holds, so Load must
// have run before. A second call overwrites the members again, except those of Keep rows without a
// value.
int CTOCQ750IniConfig::PopulateMemberVariables() {
    for (const KeyRule& key : kKeys) {
        if (key.missing == Missing::StopAfterClearing) {
            // Done before the look-up, so the member holds the fallback even if the reading ends
            // at this row. EnableWetTOCTCReactTempReachedValveSettingsChange is thus off after
            // such a stop, whatever it was before. A value that is found overwrites it just below.
            std::visit(Store{*this, FallbackOf(key)}, key.target);
        }
        CString value;
        const int found = IniFileReader.GetValue(key.key, value);
        if (found == 0) {
            // std::visit calls the Store overload for the member type held in the row's target.
            // The file's value is taken even where it is unreadable, as Convert has already
            // settled on a number or text.
            std::visit(Store{*this, Convert(key, value)}, key.target);
        } else if (key.missing == Missing::Stop || key.missing == Missing::StopAfterClearing) {
            // Passes on -1 or -2 from GetValue, which Initialize turns into -2 or -3. If
            // UseCommandsLog is missing, the four valve rows above it are already stored, the
            // later settings stay as they were, and Initialize returns -2.
            return found;
        } else if (key.missing == Missing::Fallback) {
            // Keep has no branch of its own: it falls past this test and the loop goes on with the
            // member untouched.
            std::visit(Store{*this, FallbackOf(key)}, key.target);
        }
    }
    // Reached when no required key stopped the loop; keys that were missing or empty under Keep or
    // Fallback do not show in the result.
    return 0;
}
