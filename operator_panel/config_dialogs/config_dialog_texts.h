/*
 * Gives names to the numbers by which the configuration dialogs look up their prompts, notices and
 * message formats. A dialog puts such a number into its ConfigDialogProfile, or turns it into a
 * string with panel_text::Text, as for an edit's keypad prompt. Each constant must equal the
 * number of its entry in the string table; the compiler cannot notice a mismatch, which would show
 * another text. The profile's defaults repeat some of these numbers as literals, so a renumbering
 * has to be made there too.
 */
#pragma once

// Numbers of the configuration dialogs' texts in PanelText's string table.
#include "platform/os/wintypes.h"

namespace config_text {

// The life cycle.
inline constexpr UINT kLoading = 1986;
inline constexpr UINT kUpdating = 1927;
// This number and the next three are format strings, although their names do not say so: the
// profile holds them in fetchFailureFormat, checksFailedFormat and refusalFormat. A dialog may
// choose 1614 or 1640 for the last two, so both texts have to accept the same arguments.
inline constexpr UINT kRetrieveFailedDefaults = 1618;
inline constexpr UINT kRetrieveFailed = 1588;
inline constexpr UINT kSaveFailed = 1640;
inline constexpr UINT kUpdateFailed = 1614;
// The number of a text, not a width. CheckEdit takes its indent as a CString, so this has to be
// looked up first.
inline constexpr UINT kIndent = 1707;
inline constexpr UINT kVerbAdvanced = 2106;
// The profile's verb defaults to 2106 and its right to 0x100000, so a dialog that needs this verb
// or the right below must set each of them itself.
inline constexpr UINT kVerbSampleIntro = 2105;
// The right of the sample-introduction settings.
inline constexpr DWORD kSampleIntroRight = 0x80000;
inline constexpr UINT kLoadingSettings = 1832;

// The CO2 detector.
inline constexpr UINT kCO2DetectorName = 1984;
inline constexpr UINT kDetectorChanged = 2489;
inline constexpr UINT kDetectorNotice = 2403;
inline constexpr UINT kMantissaPrompt = 1747;
inline constexpr UINT kExponentPrompt = 1748;
inline constexpr UINT kBreakpointPrompt = 1749;
// The numbers do not pair low with high: the low alarm and warning are 57862 and 57863, but the
// high ones are 57864 and 57870. Adding 1 to kAlarmHigh gives kRelativeHumidity, so use the names
// and no arithmetic.
inline constexpr UINT kAlarmLow = 57862;
inline constexpr UINT kWarningLow = 57863;
inline constexpr UINT kAlarmHigh = 57864;
inline constexpr UINT kRelativeHumidity = 57865;
inline constexpr UINT kCellPressure = 57866;
inline constexpr UINT kDetectorTemp = 57867;
inline constexpr UINT kGasTemp = 57868;
inline constexpr UINT kThresholdOrder = 57869;
inline constexpr UINT kWarningHigh = 57870;
inline constexpr UINT kFor = 57871;
inline constexpr UINT kSolidState = 57907;
inline constexpr UINT kGolayCell = 57908;

// The CO2 trap.
inline constexpr UINT kCO2TrapName = 1987;
inline constexpr UINT kStandbyTempPrompt = 1988;
inline constexpr UINT kDesorbTempPrompt = 1989;
inline constexpr UINT kBakeTempPrompt = 1990;
inline constexpr UINT kDesorbTimePrompt = 1991;
inline constexpr UINT kDelayPrompt = 1992;
inline constexpr UINT kBakeTimePrompt = 1993;

// The drain.
inline constexpr UINT kDrainName = 57684;
inline constexpr UINT kAcidChasePrompt = 57686;
inline constexpr UINT kPressurizeTimePrompt = 57687;

// The EPC module.
inline constexpr UINT kEpcName = 2332;
inline constexpr UINT kEpcSettingsName = 2018;
inline constexpr UINT kSettingEpc = 2019;
inline constexpr UINT kLoadingEpc = 2020;
inline constexpr UINT kSystemPressurePrompt = 2021;
inline constexpr UINT kEpcNotice = 2425;

// The heated zones.
inline constexpr UINT kHeatedZonesName = 1994;
inline constexpr UINT kHeatedZonesNotice = 2427;
// The first five offset prompts run from 57375 to 57379, but the sixth is 57460. A loop that
// counts up from the first would miss it.
inline constexpr UINT kFurnaceOffsetPrompt = 57375;
inline constexpr UINT kCondensateOffsetPrompt = 57376;
inline constexpr UINT kTicChamberOffsetPrompt = 57377;
inline constexpr UINT kChamber1OffsetPrompt = 57378;
inline constexpr UINT kChamber2OffsetPrompt = 57379;
inline constexpr UINT kPocReactorOffsetPrompt = 57460;
inline constexpr UINT kPwmPrompt = 57666;

// The POC module.
inline constexpr UINT kLoadingConfiguration = 1972;
inline constexpr UINT kPocModuleName = 1996;
inline constexpr UINT kPocTrapStandbyPrompt = 1997;
inline constexpr UINT kPocTrapDesorbPrompt = 1998;
inline constexpr UINT kPocTrapBakePrompt = 1999;
inline constexpr UINT kPocReactorStandbyPrompt = 2000;
inline constexpr UINT kPocReactorTempPrompt = 2001;
inline constexpr UINT kPocTcOffsetPrompt = 2002;
inline constexpr UINT kPocNotice = 2426;

// The RW/RB settings.
inline constexpr UINT kRwrbName = 57709;
// Differs by one letter from kWeighingFactorPrompt of the peak settings (57775). Both are UINT, so
// a mix-up compiles and shows the other prompt.
inline constexpr UINT kWeightingFactorPrompt = 57710;
inline constexpr UINT kBlankVolumeFormat = 57711;

// The TNb module.
inline constexpr UINT kTnbName = 2456;
inline constexpr UINT kNoxTempPrompt = 57719;

// The manual syringe.
inline constexpr UINT kManualSyringeName = 1836;
inline constexpr UINT kPromptNotice = 2399;

// The at-line autosampler.
inline constexpr UINT kAtLineName = 2334;
inline constexpr UINT kDelayPriorPrompt = 2328;
inline constexpr UINT kPrimeVolumeFormat = 1814;

// The sipper.
inline constexpr UINT kSipperName = 1835;
inline constexpr UINT kChangedFromDefaults = 2398;
inline constexpr UINT kFlushAcidNotice = 2400;
inline constexpr UINT kFlushWaterNotice = 2401;

// The solids module.
inline constexpr UINT kSolidsName = 57824;
inline constexpr UINT kStandbyTempSolidsPrompt = 1697;
inline constexpr UINT kThermocoupleOffsetPrompt = 57836;
inline constexpr UINT kFlushCyclesPrompt = 57837;
inline constexpr UINT kFlushFillTimePrompt = 57838;
inline constexpr UINT kFlushSqueezeTimePrompt = 57839;
inline constexpr UINT kCupConditioningPrompt = 57850;
inline constexpr UINT kSomCarbonPrompt = 57855;
inline constexpr UINT kReplicatePrimeFormat = 1528;
inline constexpr UINT kSampleChaseFormat = 57825;
inline constexpr UINT kValuesUpdated = 57911;

// The XYZ autosampler.
inline constexpr UINT kXyzName = 1834;
inline constexpr UINT kSampleDepthPrompt = 1828;
inline constexpr UINT kWashDepthPrompt = 1829;
inline constexpr UINT kWasteDepthPrompt = 1830;
inline constexpr UINT kStartWashTimePrompt = 57449;
inline constexpr UINT kEndWashTimePrompt = 57450;

// The rotary autosampler.
inline constexpr UINT kRotaryName = 1831;
inline constexpr UINT kStirringSpeedPrompt = 2485;
inline constexpr UINT kStartWashesPrompt = 57451;
inline constexpr UINT kEndWashesPrompt = 57452;

// The peak settings.
inline constexpr UINT kPeakSettingsName = 57668;
inline constexpr UINT kMinPeakWidthPrompt = 57759;
// Three groups of start, start window and end window follow one another in the same order, 3
// apart: kTicPeakEndWindowPrompt 57762, kTcPeakEndWindowPrompt 57765, kPeakEndWindowPrompt 57768.
// Keep that order when adding to one of them.
inline constexpr UINT kTicMinPeakStartPrompt = 57760;
inline constexpr UINT kTicPeakStartWindowPrompt = 57761;
inline constexpr UINT kTicPeakEndWindowPrompt = 57762;
inline constexpr UINT kTcMinPeakStartPrompt = 57763;
inline constexpr UINT kTcPeakStartWindowPrompt = 57764;
inline constexpr UINT kTcPeakEndWindowPrompt = 57765;
inline constexpr UINT kMinPeakStartPrompt = 57766;
inline constexpr UINT kPeakStartWindowPrompt = 57767;
inline constexpr UINT kPeakEndWindowPrompt = 57768;
inline constexpr UINT kNoisePrompt = 57769;
inline constexpr UINT kReturnToBaselinePrompt = 57770;
inline constexpr UINT kReturnToNoisePrompt = 57771;
inline constexpr UINT kD1VThresholdPrompt = 57772;
inline constexpr UINT kCutoffCounterPrompt = 57773;
inline constexpr UINT kMinReturnForD1VPrompt = 57774;
inline constexpr UINT kWeighingFactorPrompt = 57775;
inline constexpr UINT kSignalToNoisePrompt = 1854;

// The syringe pump.
inline constexpr UINT kSyringePumpName = 2333;
inline constexpr UINT kLoadingSyringePumps = 1824;
inline constexpr UINT kUpdatingSyringePumps = 1826;
inline constexpr UINT kSyringeNotice = 2402;
inline constexpr UINT kSyringeChangedQuestion = 2497;
inline constexpr UINT kSampleOverfillPrompt = 1819;
inline constexpr UINT kAcidOverfillPrompt = 1820;
inline constexpr UINT kPersulfateOverfillPrompt = 1821;
inline constexpr UINT kRinseOverfillPrompt = 1822;
inline constexpr UINT kSyringeDelayPrompt = 57393;
inline constexpr UINT kBubbleStepsPrompt = 57877;
inline constexpr UINT kBacklashStepsPrompt = 57878;
// The bottle formats and the overfill prompts above are ordered differently. Acid (1815 and 1820)
// and persulfate (1816 and 1821) lie 5 apart, but rinse (1818 and 1822) only 4, so one number
// cannot be derived from the other.
inline constexpr UINT kAcidBottleFormat = 1815;
inline constexpr UINT kPersulfateBottleFormat = 1816;
inline constexpr UINT kBackfillFormat = 1817;
inline constexpr UINT kRinseBottleFormat = 1818;
inline constexpr UINT kLoopVolumeFormat = 2491;
inline constexpr UINT kMiniPrimeFormat = 57683;

} // namespace config_text
