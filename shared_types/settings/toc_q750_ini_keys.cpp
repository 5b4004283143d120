// The keys of the INI settings in their reading order, with the member each
// one sets, its value rule and what a missing or empty value does.
#include "platform/core/number_parse.h"
#include "shared_types/settings/toc_q750_ini_config.h"

#include <variant>

namespace {

using C = CTOCQ750IniConfig;

enum class Rule {
    Digits,         // the first four characters, each a digit, into four members
    Number,         // a decimal integer
    IsOne,          // 1 when the number is exactly 1, else 0
    NonZero,        // 1 for any nonzero number
    Positive,       // 1 for a number above 0
    Float,          // a decimal number in single precision
    FloatTruncated, // read as a float, kept as an integer cut towards zero
    Double,         // a decimal number in double precision
    Milliseconds,   // a number of seconds, kept in milliseconds
    Hex,            // "0x" and hexadecimal digits, kept in 16 bits; 0 without the prefix
    Text,           // the value as it stands
    AtLeastOne,     // a number; below 1 gives the fallback
    Port,           // a number; 2000 or less gives the fallback
    ZeroOrOne,      // 0 or 1; anything else gives the fallback
    RootChoice,     // 2 selects "\Hard Disk", anything else "\NAND_FLASH"
};

enum class Missing {
    Stop,              // a required key: the reading ends with the look-up's result
    StopAfterClearing, // as Stop, with the member set to the fallback first
    Keep,              // the member keeps its value
    Fallback,          // the member takes the fallback
};

using Target = std::variant<int (C::*)[4], bool C::*, int C::*, short C::*, WORD C::*, float C::*,
                            double C::*, CString C::*>;

struct KeyRule {
    const char16_t* key;
    Rule rule;
    Missing missing;
    Target target;
    double fallback;
    const char16_t* fallbackText = u"";
};

// clang-format off
const KeyRule kKeys[] = {
    {u"VlvSettingsWetTOCTCReactSmplTrnfDelay", Rule::Digits, Missing::Stop, &C::VlvSettingsWetTOCTCReactSmplTrnfDelay, 0}, // 1
    {u"VlvSettingsWetTOCTCReactTime", Rule::Digits, Missing::Stop, &C::VlvSettingsWetTOCTCReactTime, 0}, // 2
    {u"VlvSettingsWetTOCTCDetectDelay", Rule::Digits, Missing::Stop, &C::VlvSettingsWetTOCTCDetectDelay, 0}, // 3
    {u"VlvSettingsWetTOCTCDetectTime", Rule::Digits, Missing::Stop, &C::VlvSettingsWetTOCTCDetectTime, 0}, // 4
    {u"UseCommandsLog", Rule::IsOne, Missing::Stop, &C::UseCommandsLog, 0}, // 5
    {u"UsePeakDetectionLogs", Rule::IsOne, Missing::Stop, &C::UsePeakDetectionLogs, 0}, // 6
    {u"UseStateMemoryUsageLog", Rule::IsOne, Missing::Stop, &C::UseStateMemoryUsageLog, 0}, // 7
    {u"UsePrintDataLog", Rule::IsOne, Missing::Stop, &C::UsePrintDataLog, 0}, // 8
    {u"AbortOnSystemError", Rule::IsOne, Missing::Stop, &C::AbortOnSystemError, 0}, // 9
    {u"DisableUsingHW", Rule::IsOne, Missing::Stop, &C::DisableUsingHW, 0}, // 10
    {u"UseOnTheFlyPeakDetection", Rule::IsOne, Missing::Stop, &C::UseOnTheFlyPeakDetection, 0}, // 11
    {u"UseBufferSignalReading", Rule::IsOne, Missing::Stop, &C::UseBufferSignalReading, 0}, // 12
    {u"CheckingMethodForPreLoadSanity", Rule::IsOne, Missing::Stop, &C::CheckingMethodForPreLoadSanity, 0}, // 13
    {u"EnableModbusErrorLogging", Rule::IsOne, Missing::Fallback, &C::EnableModbusErrorLogging, 1}, // 14
    {u"EnableSyringeCommandsLogging", Rule::IsOne, Missing::Stop, &C::EnableSyringeCommandsLogging, 0}, // 15
    {u"EnableRotaryASCommandsLogging", Rule::IsOne, Missing::Stop, &C::EnableRotaryASCommandsLogging, 0}, // 16
    {u"TimeoutForValvesToBeSetInMilliseconds", Rule::Number, Missing::Keep, &C::TimeoutForValvesToBeSetInMilliseconds, 0}, // 17
    {u"EnableValveCommandsLogging", Rule::IsOne, Missing::Fallback, &C::EnableValveCommandsLogging, 1}, // 18
    {u"EnableRunLogLoggingToCommandsLog", Rule::IsOne, Missing::Fallback, &C::EnableRunLogLoggingToCommandsLog, 1}, // 19
    {u"EnableSystemMemoryLoggingToCommands", Rule::IsOne, Missing::Fallback, &C::EnableSystemMemoryLoggingToCommands, 1}, // 20
    {u"SendCommandsOutputToDebugPort", Rule::IsOne, Missing::Fallback, &C::SendCommandsOutputToDebugPort, 1}, // 21
    {u"TurnOffCarrierGasDuringTCInject", Rule::IsOne, Missing::Fallback, &C::TurnOffCarrierGasDuringTCInject, 1}, // 22
    {u"CmbTCAcidSandwichVolUL", Rule::Number, Missing::Fallback, &C::CmbTCAcidSandwichVolUL, 25}, // 23
    {u"TOCBlankReactDetectTemp", Rule::Number, Missing::Fallback, &C::TOCBlankReactDetectTemp, 50}, // 24
    {u"TNbGraphicalScalingFactor", Rule::Number, Missing::Fallback, &C::TNbGraphicalScalingFactor, 30}, // 25
    {u"RWWeightingFactor", Rule::Number, Missing::Fallback, &C::RWWeightingFactor, 1}, // 26
    {u"AbortOnEPCEFCVlvBError", Rule::IsOne, Missing::Fallback, &C::AbortOnEPCEFCVlvBError, 0}, // 27
    {u"CmbAdditionalSmplVolUL", Rule::Number, Missing::Fallback, &C::CmbAdditionalSmplVolUL, 2000}, // 28
    {u"CmbDelayBeforeC1Inject", Rule::Number, Missing::Fallback, &C::CmbDelayBeforeC1Inject, 15}, // 29
    {u"FlushNeedleSleeveRinseVolUL", Rule::Number, Missing::Fallback, &C::FlushNeedleSleeveRinseVolUL, 50}, // 30
    {u"CmbAdditionalSmplVolPerRepsUL", Rule::Number, Missing::Fallback, &C::CmbAdditionalSmplVolPerRepsUL, 500}, // 31
    {u"CmbReclaimPrimeVolumeUL", Rule::Number, Missing::Fallback, &C::CmbReclaimPrimeVolumeUL, 500}, // 32
    {u"AcidVolForNeedleSleeveFlushUL", Rule::Number, Missing::Fallback, &C::AcidVolForNeedleSleeveFlushUL, 0}, // 33
    {u"TCTNbSmplInjSpeedPctForVol_0_250ul_Syr_1000ul", Rule::Number, Missing::Fallback, &C::TCTNbSmplInjSpeedPctForVol_0_250ul_Syr_1000ul, 100}, // 34
    {u"TCTNbSmplInjSpeedPctForVol_0_250ul_Syr_2500ul", Rule::Number, Missing::Fallback, &C::TCTNbSmplInjSpeedPctForVol_0_250ul_Syr_2500ul, 70}, // 35
    {u"TCTNbSmplInjSpeedPctForVol_0_250ul_Syr_5000ul", Rule::Number, Missing::Fallback, &C::TCTNbSmplInjSpeedPctForVol_0_250ul_Syr_5000ul, 35}, // 36
    {u"TCTNbSmplInjSpeedPctForVol_250_500ul_Syr_1000ul", Rule::Number, Missing::Fallback, &C::TCTNbSmplInjSpeedPctForVol_250_500ul_Syr_1000ul, 90}, // 37
    {u"TCTNbSmplInjSpeedPctForVol_250_500ul_Syr_2500ul", Rule::Number, Missing::Fallback, &C::TCTNbSmplInjSpeedPctForVol_250_500ul_Syr_2500ul, 50}, // 38
    {u"TCTNbSmplInjSpeedPctForVol_250_500ul_Syr_5000ul", Rule::Number, Missing::Fallback, &C::TCTNbSmplInjSpeedPctForVol_250_500ul_Syr_5000ul, 25}, // 39
    {u"TCTNbSmplInjSpeedForVol_500_1000ul_Syr_1000ul", Rule::Number, Missing::Fallback, &C::TCTNbSmplInjSpeedForVol_500_1000ul_Syr_1000ul, 40}, // 40
    {u"TCTNbSmplInjSpeedForVol_500_1000ul_Syr_2500ul", Rule::Number, Missing::Fallback, &C::TCTNbSmplInjSpeedForVol_500_1000ul_Syr_2500ul, 20}, // 41
    {u"TCTNbSmplInjSpeedForVol_500_1000ul_Syr_5000ul", Rule::Number, Missing::Fallback, &C::TCTNbSmplInjSpeedForVol_500_1000ul_Syr_5000ul, 10}, // 42
    {u"TCTNbSmplInjSpeedForVol_1000_above_ul_Syr_1000ul", Rule::Number, Missing::Fallback, &C::TCTNbSmplInjSpeedForVol_1000_above_ul_Syr_1000ul, 20}, // 43
    {u"TCTNbSmplInjSpeedForVol_1000_above_ul_Syr_2500ul", Rule::Number, Missing::Fallback, &C::TCTNbSmplInjSpeedForVol_1000_above_ul_Syr_2500ul, 10}, // 44
    {u"TCTNbSmplInjSpeedForVol_1000_above_ul_Syr_5000ul", Rule::Number, Missing::Fallback, &C::TCTNbSmplInjSpeedForVol_1000_above_ul_Syr_5000ul, 5}, // 45
    {u"CmbNPOCSmplReclaimSpeedForSyr_1000ul", Rule::Number, Missing::Fallback, &C::CmbNPOCSmplReclaimSpeedForSyr_1000ul, 5}, // 46
    {u"CmbNPOCSmplReclaimSpeedForSyr_2500ul", Rule::Number, Missing::Fallback, &C::CmbNPOCSmplReclaimSpeedForSyr_2500ul, 2}, // 47
    {u"CmbNPOCSmplReclaimSpeedForSyr_5000ul", Rule::Number, Missing::Fallback, &C::CmbNPOCSmplReclaimSpeedForSyr_5000ul, 1}, // 48
    {u"DetectDelayInMilliseconds", Rule::Number, Missing::Fallback, &C::DetectDelayInMilliseconds, 2000}, // 49
    {u"SyringeAspDispCompensationTimeInSec", Rule::Milliseconds, Missing::Fallback, &C::SyringeAspDispCompensationTimeInSec, 15000}, // 50
    {u"TCReclaimPressurizeTime", Rule::Number, Missing::Fallback, &C::TCReclaimPressurizeTime, 5}, // 51
    {u"CombTICAddlVolume", Rule::FloatTruncated, Missing::Fallback, &C::CombTICAddlVolume, 1000}, // 52
    {u"CombNOxPCoef", Rule::Hex, Missing::Fallback, &C::CombNOxPCoef, 8}, // 53
    {u"CombNOxICoef", Rule::Hex, Missing::Fallback, &C::CombNOxICoef, 2}, // 54
    {u"HeaterErrChkReadyToInjectSmplFor_CH1_CH2", Rule::Number, Missing::Fallback, &C::HeaterErrChkReadyToInjectSmplFor_CH1_CH2, 50}, // 55
    {u"HeaterErrChkReadyToInjectSmplFor_POC_TC_TNB", Rule::Number, Missing::Fallback, &C::HeaterErrChkReadyToInjectSmplFor_POC_TC_TNB, 20}, // 56
    {u"HeaterErrChkUponEndOfReactFor_CH1_CH2", Rule::Number, Missing::Fallback, &C::HeaterErrChkUponEndOfReactFor_CH1_CH2, 10}, // 57
    {u"HeaterErrChkUponEndOfDetectFor_CH1_CH2", Rule::Number, Missing::Fallback, &C::HeaterErrChkUponEndOfDetectFor_CH1_CH2, 10}, // 58
    {u"HeaterErrChkUponEndOfDetectFor_POC_TC_TNB", Rule::Number, Missing::Fallback, &C::HeaterErrChkUponEndOfDetectFor_POC_TC_TNB, 10}, // 59
    {u"StirringDelayBeforePrimingSec", Rule::Number, Missing::Fallback, &C::StirringDelayBeforePrimingSec, 30}, // 60
    {u"ClosedVialMinVolume", Rule::Number, Missing::Fallback, &C::ClosedVialMinVolume, 2}, // 61
    {u"ClosedVialTimeScalar", Rule::Float, Missing::Fallback, &C::ClosedVialTimeScalar, 0.5}, // 62
    {u"StartOfRepCh1Ch2VariancePct", Rule::Number, Missing::Fallback, &C::StartOfRepCh1Ch2VariancePct, 50}, // 63
    {u"StartOfRepTCPOCTNbVariancePct", Rule::Number, Missing::Fallback, &C::StartOfRepTCPOCTNbVariancePct, 20}, // 64
    {u"EndOfReactCh1Ch2VariancePct", Rule::Number, Missing::Fallback, &C::EndOfReactCh1Ch2VariancePct, 10}, // 65
    {u"EndOfDetectCh1Ch2VariancePct", Rule::Number, Missing::Fallback, &C::EndOfDetectCh1Ch2VariancePct, 10}, // 66
    {u"EndOfDetectTCPOCTNbVariancePct", Rule::Number, Missing::Fallback, &C::EndOfDetectTCPOCTNbVariancePct, 10}, // 67
    {u"EnableWetTOCTCReactTempReachedValveSettingsChange", Rule::IsOne, Missing::StopAfterClearing, &C::EnableWetTOCTCReactTempReachedValveSettingsChange, 0}, // 68
    {u"VlvSettingsWetTOCTCReactTempReached", Rule::Digits, Missing::Keep, &C::VlvSettingsWetTOCTCReactTempReached, 0}, // 69
    {u"DelayBetweenAlarmsSetAndReSet", Rule::Number, Missing::Fallback, &C::DelayBetweenAlarmsSetAndReSet, 5}, // 70
    {u"ModifiedOxidantVolume", Rule::Number, Missing::Fallback, &C::ModifiedOxidantVolume, 2000}, // 71
    {u"UseBDDController", Rule::NonZero, Missing::Fallback, &C::UseBDDController, 1}, // 72
    {u"BDDPulseRate", Rule::Number, Missing::Fallback, &C::BDDPulseRate, 1}, // 73
    {u"BDDPulseVoltage", Rule::Number, Missing::Fallback, &C::BDDPulseVoltage, 1}, // 74
    {u"BDDCurrent", Rule::Number, Missing::Fallback, &C::BDDCurrent, 1}, // 75
    {u"BDDReference", Rule::Number, Missing::Fallback, &C::BDDReference, 1}, // 76
    {u"AgitatorMotorSpeed", Rule::Number, Missing::Fallback, &C::AgitatorMotorSpeed, 1}, // 77
    {u"AcidVolSteps", Rule::Number, Missing::Fallback, &C::AcidVolSteps, 10000}, // 78
    {u"SyringeRetractInTIC", Rule::IsOne, Missing::Fallback, &C::SyringeRetractInTIC, 1}, // 79
    {u"SyringeRetractValue", Rule::Number, Missing::Fallback, &C::SyringeRetractValue, 100}, // 80
    {u"SetBDDOxidizerOnAtDetect", Rule::NonZero, Missing::Fallback, &C::SetBDDOxidizerOnAtDetect, 0}, // 81
    {u"UseVCASyringeForBDDVersion", Rule::NonZero, Missing::Fallback, &C::UseVCASyringeForBDDVersion, 0}, // 82
    {u"LinearizationModeSelected", Rule::Number, Missing::Fallback, &C::LinearizationModeSelected, 0}, // 83
    {u"CoefficientForAFactorLinearization", Rule::Number, Missing::Fallback, &C::CoefficientForAFactorLinearization, 60000}, // 84
    {u"CO2NominalScalingFactor", Rule::Float, Missing::Fallback, &C::CO2NominalScalingFactor, 50000.0}, // 85
    {u"TNbCoefficientForAFactorLinearization", Rule::Number, Missing::Fallback, &C::TNbCoefficientForAFactorLinearization, 60000}, // 86
    {u"XExponentToCalculateAFactor", Rule::Float, Missing::Fallback, &C::XExponentToCalculateAFactor, 1.0}, // 87
    {u"NewLinearizationCoefMantissa_A", Rule::Double, Missing::Fallback, &C::NewLinearizationCoefMantissa_A, 0.0}, // 88
    {u"NewLinearizationCoefMantissa_B", Rule::Double, Missing::Fallback, &C::NewLinearizationCoefMantissa_B, 0.0}, // 89
    {u"NewLinearizationCoefMantissa_C", Rule::Double, Missing::Fallback, &C::NewLinearizationCoefMantissa_C, 0.0}, // 90
    {u"NewLinearizationCoefMantissa_D", Rule::Double, Missing::Fallback, &C::NewLinearizationCoefMantissa_D, 0.0}, // 91
    {u"NewLinearizationCoefMantissa_E", Rule::Double, Missing::Fallback, &C::NewLinearizationCoefMantissa_E, 0.0}, // 92
    {u"NewLinearizationCoefExponent_A", Rule::Number, Missing::Fallback, &C::NewLinearizationCoefExponent_A, 0}, // 93
    {u"NewLinearizationCoefExponent_B", Rule::Number, Missing::Fallback, &C::NewLinearizationCoefExponent_B, 0}, // 94
    {u"NewLinearizationCoefExponent_C", Rule::Number, Missing::Fallback, &C::NewLinearizationCoefExponent_C, 0}, // 95
    {u"NewLinearizationCoefExponent_D", Rule::Number, Missing::Fallback, &C::NewLinearizationCoefExponent_D, 0}, // 96
    {u"NewLinearizationCoefExponent_E", Rule::Number, Missing::Fallback, &C::NewLinearizationCoefExponent_E, 0}, // 97
    {u"N2O2a0CoefHigh", Rule::Hex, Missing::Fallback, &C::N2O2a0CoefHigh, 0x463D}, // 98
    {u"N2O2a0CoefLow", Rule::Hex, Missing::Fallback, &C::N2O2a0CoefLow, 0x6400}, // 99
    {u"N2O2a1CoefHigh", Rule::Hex, Missing::Fallback, &C::N2O2a1CoefHigh, 0x39DE}, // 100
    {u"N2O2a1CoefLow", Rule::Hex, Missing::Fallback, &C::N2O2a1CoefLow, 0xCBD3}, // 101
    {u"N2O2a2CoefHigh", Rule::Hex, Missing::Fallback, &C::N2O2a2CoefHigh, 0x41F1}, // 102
    {u"N2O2a2CoefLow", Rule::Hex, Missing::Fallback, &C::N2O2a2CoefLow, 0xC150}, // 103
    {u"Hea0CoefHigh", Rule::Hex, Missing::Fallback, &C::Hea0CoefHigh, 0x4639}, // 104
    {u"Hea0CoefLow", Rule::Hex, Missing::Fallback, &C::Hea0CoefLow, 0xBAB5}, // 105
    {u"Hea1CoefHigh", Rule::Hex, Missing::Fallback, &C::Hea1CoefHigh, 0x38A7}, // 106
    {u"Hea1CoefLow", Rule::Hex, Missing::Fallback, &C::Hea1CoefLow, 0x6910}, // 107
    {u"Hea2CoefHigh", Rule::Hex, Missing::Fallback, &C::Hea2CoefHigh, 0x4064}, // 108
    {u"Hea2CoefLow", Rule::Hex, Missing::Fallback, &C::Hea2CoefLow, 0xA8C5}, // 109
    {u"SolidReactTime", Rule::Number, Missing::Fallback, &C::SolidReactTime, 90}, // 110
    {u"SolidReactTemperature", Rule::Number, Missing::Fallback, &C::SolidReactTemperature, 900}, // 111
    {u"SolidFurnaceTimeout", Rule::Number, Missing::Fallback, &C::SolidFurnaceTimeout, 600}, // 112
    {u"SolidLoaderTimeout", Rule::Number, Missing::Fallback, &C::SolidLoaderTimeout, 30}, // 113
    {u"SkateOkapiDetectorPurgeTime", Rule::Number, Missing::Fallback, &C::SkateOkapiDetectorPurgeTime, 2}, // 114
    {u"EnableSkateOkapiDataLogging", Rule::IsOne, Missing::Fallback, &C::EnableSkateOkapiDataLogging, 0}, // 115
    {u"EnableAutoChase", Rule::IsOne, Missing::Fallback, &C::EnableAutoChase, 0}, // 116
    {u"ManualRinseVolume", Rule::Float, Missing::Fallback, &C::ManualRinseVolume, 10.0}, // 117
    {u"Ext_Output_Analog_Max", Rule::Number, Missing::Fallback, &C::Ext_Output_Analog_Max, 65535}, // 118
    {u"Ext_Output_Analog_4mA", Rule::Number, Missing::Fallback, &C::Ext_Output_Analog_4mA, 13107}, // 119
    {u"Ext_Output_Analog_Default", Rule::Float, Missing::Fallback, &C::Ext_Output_Analog_Default, 2.0}, // 120
    {u"EnableNDIRSignalDataLog", Rule::IsOne, Missing::Fallback, &C::EnableNDIRSignalDataLog, 0}, // 121
    {u"BreakPointOptionSelected", Rule::IsOne, Missing::Fallback, &C::BreakPointOptionSelected, 1}, // 122
    {u"MinPressureForMaintSyringe", Rule::Number, Missing::Fallback, &C::MinPressureForMaintSyringe, 15}, // 123
    {u"RingdownResponseTimeout", Rule::Number, Missing::Fallback, &C::RingdownResponseTimeout, 1000}, // 124
    {u"RingdownResponseRetryTime", Rule::Number, Missing::Fallback, &C::RingdownResponseRetryTime, 300000}, // 125
    {u"RingdownDebugLogEnabled", Rule::Number, Missing::Fallback, &C::RingdownDebugLogEnabled, 1}, // 126
    {u"PULSE_MAX_TIMEOUT", Rule::Number, Missing::Fallback, &C::PULSE_MAX_TIMEOUT, 300000}, // 127
    {u"RingdownContinueAfterSniffMacro", Rule::Number, Missing::Fallback, &C::RingdownContinueAfterSniffMacro, 1}, // 128
    {u"SniffDataToken1", Rule::Text, Missing::Fallback, &C::SniffDataToken1, 0, u"12CO2"}, // 129
    {u"SniffDataToken2", Rule::Text, Missing::Fallback, &C::SniffDataToken2, 0, u"Label2"}, // 130
    {u"SniffDataToken3", Rule::Text, Missing::Fallback, &C::SniffDataToken3, 0, u"Label3"}, // 131
    {u"SniffDataToken4", Rule::Text, Missing::Fallback, &C::SniffDataToken4, 0, u"Label4"}, // 132
    {u"SniffDataToken5", Rule::Text, Missing::Fallback, &C::SniffDataToken5, 0, u"Label5"}, // 133
    {u"CRDSReplicatesNumber", Rule::Number, Missing::Keep, &C::CRDSReplicatesNumber, 0}, // 134
    {u"CRDSPeakEndReturnToBaseline", Rule::Number, Missing::Fallback, &C::CRDSPeakEndReturnToBaseline, 85}, // 135
    {u"PulseSuffix1", Rule::Text, Missing::Fallback, &C::PulseSuffix1, 0, u"suffix1"}, // 136
    {u"PulseDataToken1", Rule::Text, Missing::Fallback, &C::PulseDataToken1, 0, u"AUX0"}, // 137
    {u"PulseDataToken2", Rule::Text, Missing::Fallback, &C::PulseDataToken2, 0, u"AUX1"}, // 138
    {u"PulseDataToken3", Rule::Text, Missing::Fallback, &C::PulseDataToken3, 0, u"AUX2"}, // 139
    {u"PulseDataToken4", Rule::Text, Missing::Fallback, &C::PulseDataToken4, 0, u"AUX3"}, // 140
    {u"PulseDataToken5", Rule::Text, Missing::Fallback, &C::PulseDataToken5, 0, u"AUX4"}, // 141
    {u"PulseDataToken6", Rule::Text, Missing::Fallback, &C::PulseDataToken6, 0, u"AUX5"}, // 142
    {u"PulseDataToken7", Rule::Text, Missing::Fallback, &C::PulseDataToken7, 0, u"AUX6"}, // 143
    {u"PulseDataToken8", Rule::Text, Missing::Fallback, &C::PulseDataToken8, 0, u"AUX7"}, // 144
    {u"PulseDataToken9", Rule::Text, Missing::Fallback, &C::PulseDataToken9, 0, u"AUX8"}, // 145
    {u"PulseDataToken10", Rule::Text, Missing::Fallback, &C::PulseDataToken10, 0, u"AUX9"}, // 146
    {u"PulseSuffixName1", Rule::Text, Missing::Fallback, &C::PulseSuffixName1, 0, u""}, // 147
    {u"PulseName1", Rule::Text, Missing::Fallback, &C::PulseName1, 0, u""}, // 148
    {u"PulseName2", Rule::Text, Missing::Fallback, &C::PulseName2, 0, u""}, // 149
    {u"PulseName3", Rule::Text, Missing::Fallback, &C::PulseName3, 0, u""}, // 150
    {u"PulseName4", Rule::Text, Missing::Fallback, &C::PulseName4, 0, u""}, // 151
    {u"PulseName5", Rule::Text, Missing::Fallback, &C::PulseName5, 0, u""}, // 152
    {u"PulseName6", Rule::Text, Missing::Fallback, &C::PulseName6, 0, u""}, // 153
    {u"PulseName7", Rule::Text, Missing::Fallback, &C::PulseName7, 0, u""}, // 154
    {u"PulseName8", Rule::Text, Missing::Fallback, &C::PulseName8, 0, u""}, // 155
    {u"PulseName9", Rule::Text, Missing::Fallback, &C::PulseName9, 0, u""}, // 156
    {u"PulseName10", Rule::Text, Missing::Fallback, &C::PulseName10, 0, u""}, // 157
    {u"TargetCO2Conc", Rule::Float, Missing::Fallback, &C::TargetCO2Conc, 3500.0}, // 158
    {u"MaximumNonSolidsDispenseSpeed", Rule::Number, Missing::Fallback, &C::MaximumNonSolidsDispenseSpeed, 40}, // 159
    {u"MinimumSolidsDispenseSpeed", Rule::Number, Missing::Fallback, &C::MinimumSolidsDispenseSpeed, 50}, // 160
    {u"RemindForWaterTrap", Rule::NonZero, Missing::Fallback, &C::RemindForWaterTrap, 1}, // 161
    {u"WaitTimeForHeaterSetTemp", Rule::AtLeastOne, Missing::Fallback, &C::WaitTimeForHeaterSetTemp, 30}, // 162
    {u"CommandResponseServerPortForHostGUI", Rule::Port, Missing::Fallback, &C::CommandResponseServerPortForHostGUI, 2011}, // 163
    {u"LifeLineServerPortForHostGUI", Rule::Port, Missing::Fallback, &C::LifeLineServerPortForHostGUI, 2012}, // 164
    {u"KeepCommandLogOpen", Rule::Positive, Missing::Fallback, &C::KeepCommandLogOpen, 0}, // 165
    {u"FileRWTime", Rule::Positive, Missing::Fallback, &C::FileRWTime, 0}, // 166
    {u"DirectoryPathChoice", Rule::RootChoice, Missing::Fallback, &C::RootDirectoryPath, 0, u"\\NAND_FLASH"}, // 167
    {u"ValveADrain", Rule::ZeroOrOne, Missing::Fallback, &C::ValveADrain, 0}, // 168
    {u"ValveAFlow", Rule::ZeroOrOne, Missing::Fallback, &C::ValveAFlow, 1}, // 169
    {u"ValveASelect", Rule::ZeroOrOne, Missing::Fallback, &C::ValveASelect, 0}, // 170
    {u"ValveBC1", Rule::ZeroOrOne, Missing::Fallback, &C::ValveBC1, 0}, // 171
    {u"ValveBC2", Rule::ZeroOrOne, Missing::Fallback, &C::ValveBC2, 0}, // 172
};
// clang-format on

// A value converted by its rule: a number, a text or four digits.
struct Converted {
    double number = 0.0;
    CString text;
    int digits[4] = {0, 0, 0, 0};
};

int HexValue(const CString& value) {
    if (value.GetLength() < 2 || value[0] != u'0' || (value[1] != u'x' && value[1] != u'X')) {
        return 0;
    }
    return static_cast<WORD>(wcstol(value.GetString() + 2, nullptr, 16));
}

Converted Convert(const KeyRule& key, const CString& value) {
    Converted out;
    const int number = _wtoi(value);
    switch (key.rule) {
    case Rule::Digits:
        for (int i = 0; i < 4; ++i) {
            const TCHAR ch = i < value.GetLength() ? value[i] : u'\0';
            out.digits[i] = ch >= u'0' && ch <= u'9' ? ch - u'0' : 0;
        }
        break;
    case Rule::Number:
        out.number = number;
        break;
    case Rule::IsOne:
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
        out.number = static_cast<float>(_wtof(value));
        break;
    case Rule::Double:
        out.number = _wtof(value);
        break;
    case Rule::Milliseconds:
        out.number = static_cast<double>(number) * 1000;
        break;
    case Rule::Hex:
        out.number = HexValue(value);
        break;
    case Rule::Text:
        out.text = value;
        break;
    case Rule::AtLeastOne:
        out.number = number < 1 ? key.fallback : number;
        break;
    case Rule::Port:
        out.number = number <= 2000 ? key.fallback : number;
        break;
    case Rule::ZeroOrOne:
        out.number = number == 0 || number == 1 ? number : key.fallback;
        break;
    case Rule::RootChoice:
        out.text = number == 2 ? u"\\Hard Disk" : u"\\NAND_FLASH";
        break;
    }
    return out;
}

Converted FallbackOf(const KeyRule& key) {
    Converted out;
    out.number = key.fallback;
    out.text = key.fallbackText;
    return out;
}

// Stores a converted value into the member of its type.
struct Store {
    C& config;
    const Converted& value;

    void operator()(int (C::*member)[4]) const { std::copy(value.digits, value.digits + 4, config.*member); }
    void operator()(bool C::*member) const { config.*member = value.number != 0; }
    void operator()(int C::*member) const { config.*member = ToInt(value.number); }
    void operator()(short C::*member) const { config.*member = static_cast<short>(ToInt(value.number)); }
    void operator()(WORD C::*member) const { config.*member = static_cast<WORD>(ToInt(value.number)); }
    void operator()(float C::*member) const { config.*member = static_cast<float>(value.number); }
    void operator()(double C::*member) const { config.*member = value.number; }
    void operator()(CString C::*member) const { config.*member = value.text; }

    // Cut towards zero and held within the 32-bit range.
    static int ToInt(double number) {
        return number >= 2147483647.0    ? 2147483647
               : number <= -2147483648.0 ? -2147483647 - 1
                                         : static_cast<int>(number);
    }
};

} // namespace

int CTOCQ750IniConfig::PopulateMemberVariables() {
    for (const KeyRule& key : kKeys) {
        if (key.missing == Missing::StopAfterClearing) {
            std::visit(Store{*this, FallbackOf(key)}, key.target);
        }
        CString value;
        const int found = IniFileReader.GetValue(key.key, value);
        if (found == 0) {
            std::visit(Store{*this, Convert(key, value)}, key.target);
        } else if (key.missing == Missing::Stop || key.missing == Missing::StopAfterClearing) {
            return found;
        } else if (key.missing == Missing::Fallback) {
            std::visit(Store{*this, FallbackOf(key)}, key.target);
        }
    }
    return 0;
}
