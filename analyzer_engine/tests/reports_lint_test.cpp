// The lint of the shipped report templates: each holds the tokens and the
// nested section markers its report fills, no report marker (it would
// print), CR LF line ends only, and every line fits the printer's 38 columns
// with each value at its widest.
#include "analyzer_engine/tests/reports_test_support.h"

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <vector>

namespace reports_test {
namespace {

// Checks the shipped template files against a table of rules without running a printer. kTemplates
// gives the tokens and section markers each file must hold, and one test keeps that table equal to
// the template directory, so a file known to one side only fails. The token test finds the
// sections in table order and checks that a nested one lies inside its parent. The width test puts
// the text from WidestValue in place of the tokens of a line and measures the outcome. WidestValue
// asks the widths fixed for a template first and then a chain of name patterns, where the first
// match wins.
struct Section {
    const char* start;
    const char* end;
    // A parent must stand earlier in the list than its children, because the nesting test looks it
    // up among the spans it has already found.
    int parent; // index of the enclosing section, -1 for the report
};

struct TemplateRules {
    const char* name;
    // Tokens parted by blanks. The token test splits the string at white space, so a literal
    // continued on the next line needs a blank at the seam; without it two tokens would merge into
    // one that no template holds.
    const char* tokens;
    // Empty for a template without loops. The order matters, since the parent numbers are indexes
    // into this list.
    std::vector<Section> sections;
};

// The templates of one report for both oxidation modes (C and W, SC and SW)
// share their tokens.
constexpr const char* kNamedConfigTokens =
    "$$strName$$ $$strCreatedBy$$ $$oleDtsCreatedDts$$ $$strLastModifiedBy$$ $$oleDtsLastModifiedDts$$ "
    "$$syringeSizeActive$$ $$bEnableRinse$$ $$dRinseVolumeAtStart$$ $$siActvIntroDevice$$ "
    "$$m_bEnableChamber1$$ $$m_bEnableChamber2$$ $$bUseTNbModule$$ $$bUsePOCModule$$ "
    "$$bUseAttachedPrinter$$ $$bUseAttachedKeyboard$$ $$bEnableUserNotice$$ $$bEnableAutoRepeatOfSeq$$ "
    "$$ctspAutoRepeatSeq$$ $$wTOCTCStandbyTemp$$ $$wTICStandbyTemp$$ $$bEnablePriming$$ "
    "$$m_fStandbyFlowrate$$ $$m_fStandBySystemPressure$$ $$bBuiltInInputInternalRelay1$$ "
    "$$BuiltInInputInternalRelay1Purpose$$ $$BuiltInInputInternalRelay1InputFreq$$ "
    "$$bBuiltInInputInternalRelay2$$ $$BuiltInInputInternalRelay2Purpose$$ "
    "$$BuiltInInputInternalRelay2InputFreq$$ $$bBuiltInOutputInternalRelay1$$ "
    "$$BuiltInOutputInternalRelay1Purpose$$ $$BuiltInOutputInternalRelay1Action$$ "
    "$$bBuiltInOutputInternalRelay2$$ $$BuiltInOutputInternalRelay2Purpose$$ "
    "$$BuiltInOutputInternalRelay2Action$$ $$ResetBuiltInAlarmsAfter$$ $$bAnalogOutputLine1$$ "
    "$$outputDataFormatLine1$$ $$dMinRenge1$$ $$dMaxRenge1$$ $$bAnalogOutputLine2$$ "
    "$$outputDataFormatLine2$$ $$dMinRenge2$$ $$dMaxRenge2$$ $$bAnalogOutputLine3$$ "
    "$$outputDataFormatLine3$$ $$dMinRenge3$$ $$dMaxRenge3$$ $$bAnalogOutputLine4$$ "
    "$$outputDataFormatLine4$$ $$dMinRenge4$$ $$dMaxRenge4$$ $$bExpansionOutputExternalRelay3$$ "
    "$$ExpansionOutputExternalRelay3Purpose$$ $$dExpansionOutputExternalRelay3Low$$ "
    "$$dExpansionOutputExternalRelay3High$$ $$ExpansionOutputExternalRelay3Action$$ "
    "$$bExpansionOutputExternalRelay4$$ $$ExpansionOutputExternalRelay4Purpose$$ "
    "$$dExpansionOutputExternalRelay4Low$$ $$dExpansionOutputExternalRelay4High$$ "
    "$$ExpansionOutputExternalRelay4Action$$ $$bExpansionOutputExternalRelay5$$ "
    "$$ExpansionOutputExternalRelay5Purpose$$ $$dExpansionOutputExternalRelay5Low$$ "
    "$$dExpansionOutputExternalRelay5High$$ $$ExpansionOutputExternalRelay5Action$$ "
    "$$bExpansionOutputExternalRelay6$$ $$ExpansionOutputExternalRelay6Purpose$$ "
    "$$dExpansionOutputExternalRelay6Low$$ $$dExpansionOutputExternalRelay6High$$ "
    "$$ExpansionOutputExternalRelay6Action$$ $$outputFrequencyOutput$$ $$ResetExpansionAlarmsAfter$$";
// A token listed here has to be in both method files, C and W. When just one mode prints a token,
// the files need separate lists, as the heated zones have: only their C file holds
// $$m_sOffsetTempTCFurnace$$.
constexpr const char* kMethodTokens =
    "$$strName$$ $$strCreatedBy$$ $$oleDtsCreatedDts$$ $$strLastModifiedBy$$ $$oleDtsLastModifiedDts$$ "
    "$$amActive$$ $#$ $$spgType$$ $$dSmplPreAcidVolume$$ $$ctspSmplSpgTm$$ $$dSmplVolumePerRepl$$ "
    "$$dRgntAcidVolume$$ $$dRgntPersulphateVolume$$ $$m_bEnableOutlier$$ $$usORCAddlRepl$$ "
    "$$fORCMaxPctRSDVal$$ $$m_fSystemPressure$$ $$ctspDrainTm$$ $$bPreProcSmplDilution$$ "
    "$$sampleDilutionPreProc$$ $$usPreProcDF$$ $$dRinseVolume$$ $$usRinsesPerSmpl$$ $$usRinsesPerRepl$$ "
    "$$m_dChaseVolume$$ $$wTICReactTemp$$ $$wTICDetectTemp$$ $$wTOCTCReactTemp$$ $$wTOCTCDetectTemp$$ "
    "$$wPOCReactTemp$$ $$wPOCDetectTemp$$ $$ctspTICReactTm$$ $$ctspMaxTICDetectTm$$ $$ctspTOCTCReactTm$$ "
    "$$ctspMaxTOCTCDetectTm$$ $$ctspMaxTCDetectTm$$ $$ctspMaxTNbDetectTm$$ $$ctspMaxPOCDetectTm$$";
// The solids methods have a reaction temperature and times of their own, and a limit for the
// standard deviation, $$fORCMaxStdDevVal$$, that the list above lacks.
constexpr const char* kSolidsMethodTokens =
    "$$strName$$ $$strCreatedBy$$ $$oleDtsCreatedDts$$ $$strLastModifiedBy$$ $$oleDtsLastModifiedDts$$ "
    "$$amActive$$ $$dSmplVolumePerRepl$$ $$m_bEnableOutlier$$ $$usORCAddlRepl$$ $$fORCMaxStdDevVal$$ "
    "$$fORCMaxPctRSDVal$$ $$m_fSystemPressure$$ $$ctspDrainTm$$ $$wSolidsReactTemp$$ $$ctspSolidsReactTm$$ "
    "$$ctspMaxSolidsDetectTm$$";

// Section markers several templates share.
const std::vector<Section> kCalibrationEditorLoops = {
    {"#START-CALIB-MODE-LOOP#", "#END-CALIB-MODE-LOOP#", -1},
    {"#START-CALIB-SUMMARY-LOOP#", "#END-CALIB-SUMMARY-LOOP#", 0},
    {"#IF_CALIBRATED#", "#ENDIF_CALIBRATED#", 0},
    {"#START-CALIB-EXPANDED-LOOP#", "#END-CALIB-EXPANDED-LOOP#", 2},
    {"#START-CALIB-EXPANDED-REPS-LOOP#", "#END-CALIB-EXPANDED-REPS-LOOP#", 3},
};
// The first two loops of the editor list without its calibrated and expanded parts. Parent 0 is
// the mode loop in both lists.
const std::vector<Section> kCalibrationMonitorLoops = {
    {"#START-CALIB-MODE-LOOP#", "#END-CALIB-MODE-LOOP#", -1},
    {"#START-CALIB-SUMMARY-LOOP#", "#END-CALIB-SUMMARY-LOOP#", 0},
};
// These markers are named without a final "#". The lint searches for them as part of the text, so
// it accepts whatever follows the name in the template. The engine would leave a "#" that follows
// the start marker in the section body.
const std::vector<Section> kSequenceTableLoop = {
    {"#START-LOOP-SEQUENCE-TABLE", "#END-LOOP-SEQUENCE-TABLE", -1},
};
// The 0 makes the detail loop a child of the result loop. If the two entries changed places, the
// parent number would have to change with them.
const std::vector<Section> kResultLogLoops = {
    {"#RESULT_LOOP_START", "#RESULT_LOOP_END", -1},
    {"#RESULT_DETAIL_LOOP_START", "#RESULT_DETAIL_LOOP_END", 0},
};
// Both sample result templates use these markers, although the names speak of calibration.
const std::vector<Section> kSampleReplicateLoops = {
    {"#START-CALIB-MODE-LOOP", "#END-CALIB-MODE-LOOP", -1},
    {"#START-CALIB-REPS-LOOP", "#END-CALIB-REPS-LOOP", 0},
};

// Tokens as the report printers fill them, by template.
const std::vector<TemplateRules> kTemplates = {
    {"CnfgAdvCO2DetectorFormatQZWC.srt",
     "$$m_strDetectorType$$ $$m_dMantissaCoeff0$$ $$m_nExponentCoeff0$$ $$m_dMantissaCoeff1$$ "
     "$$m_nExponentCoeff1$$ $$m_dMantissaCoeff2$$ $$m_nExponentCoeff2$$ $$m_dMantissaCoeff3$$ "
     "$$m_nExponentCoeff3$$ $$m_dMantissaCoeff4$$ $$m_nExponentCoeff4$$ $$m_dMantissaCoeff5$$ "
     "$$m_nExponentCoeff5$$ $$m_fRelativeHumidityWarningHigh$$ $$m_fRelativeHumidityAlarmHigh$$ "
     "$$m_fCellPressureWarningHigh$$ $$m_fCellPressureAlarmHigh$$ $$m_fDetectorTempWarningLow$$ "
     "$$m_fDetectorTempWarningHigh$$ $$m_fDetectorTempAlarmHigh$$ $$m_fGasTempWarningHigh$$ "
     "$$m_fGasTempAlarmHigh$$ $$m_dLinearBreakpoint$$",
     {}},
    {"CnfgAdvCO2DetectorFormatWC.srt",
     "$$m_strDetectorType$$ $$m_dMantissaCoeff0$$ $$m_nExponentCoeff0$$ $$m_dMantissaCoeff1$$ "
     "$$m_nExponentCoeff1$$ $$m_dMantissaCoeff2$$ $$m_nExponentCoeff2$$ $$m_dMantissaCoeff3$$ "
     "$$m_nExponentCoeff3$$ $$m_dMantissaCoeff4$$ $$m_nExponentCoeff4$$ $$m_dMantissaCoeff5$$ "
     "$$m_nExponentCoeff5$$ $$m_dLinearBreakpoint$$",
     {}},
    {"CnfgAdvHeatedZonesFormatC.srt",
     "$$m_sOffsetTempChamber1$$ $$m_sOffsetTempChamber2$$ $$m_sOffsetTempTCFurnace$$ "
     "$$m_sOffsetTempPOCReactor$$ $$m_wPWMPctStandby$$ $$m_wPWMPct0ToLessThan1ml$$ "
     "$$m_wPWMPct1ToLessThan5ml$$ $$m_wPWMPctForMoreThanEqualTo5ml$$",
     {}},
    {"CnfgAdvHeatedZonesFormatW.srt",
     "$$m_sOffsetTempChamber1$$ $$m_sOffsetTempChamber2$$ $$m_sOffsetTempPOCReactor$$ $$m_wPWMPctStandby$$ "
     "$$m_wPWMPct0ToLessThan1ml$$ $$m_wPWMPct1ToLessThan5ml$$ $$m_wPWMPctForMoreThanEqualTo5ml$$",
     {}},
    {"CnfgAdvSyringePumpFormatWC.srt",
     "$$syringesizePump$$ $$sSmplOverfillVolpct$$ $$sSmplAspirateSpeedpct$$ $$sSmplDispenseSpeedpct$$ "
     "$$sAcidOverfillVolpct$$ $$sAcidAspirateSpeedpct$$ $$sAcidDispenseSpeedpct$$ $$sPsulfOverfillVolpct$$ "
     "$$sPsulfAspirateSpeedpct$$ $$sPsulfDispenseSpeedpct$$ $$sRinseOverfillVolpct$$ "
     "$$sRinseAspirateSpeedpct$$ $$sRinseDispenseSpeedpct$$ $#$ $$dSyringeFlashVolume$$ $$dVolToAcidBottle$$ "
     "$$dVolToPsulfBottle$$ $$dVolToRinseBottle$$",
     {{"#START-SYRINGE-LOOP", "#END-SYRINGE-LOOP", -1}}},
    {"CnfgAdvTNbModuleFormatC.srt",
     "$$m_dMantissaCoeff0$$ $$m_nExponentCoeff0$$ $$m_dMantissaCoeff1$$ $$m_nExponentCoeff1$$ "
     "$$m_dMantissaCoeff2$$ $$m_nExponentCoeff2$$ $$m_dMantissaCoeff3$$ $$m_nExponentCoeff3$$ "
     "$$m_wNOxTempValue$$",
     {}},
    {"CnfgNamedConfigFormatC.srt", kNamedConfigTokens, {}},
    {"CnfgNamedConfigFormatW.srt", kNamedConfigTokens, {}},
    {"CnfgSIAtlineFormatWC.srt", "$$ctspDelayPriorSampling$$ $#$ $$dSmplInletVol$$", {}},
    {"CnfgSIManualSyringeFormatWC.srt", "$$bPromptStartSmpl$$", {}},
    {"CnfgSIRotaryFormatWC.srt",
     "$$sttrTrayType$$ $#$ $$dSmplInletVol$$ $$sSmplNeedleDpthpct$$ $$sWshNeedleDpthpct$$ "
     "$$sWasteNeedleDpthpct$$ $$wSmplStirringSpeed$$ $$vtVialType$$ $$bWashNeedleAtStartSample$$ "
     "$$sNumberOfNeedleWashStartSample$$ $$bWashNeedleAtEndSequence$$ $$sNumberOfNeedleWashEndSequence$$ "
     "$$SampleStirringInAS$$",
     {}},
    {"CnfgSISipperFormatWC.srt",
     "$#$ $$dSmplInletVol$$ $$bPromptStartOfSmpl$$ $$bFlushWithAcid$$ $$bFlushWithWtr$$",
     {}},
    {"CnfgSISolidsFormatWC.srt",
     "$$bShowSOMEverywhere$$ $$dSOMCarbonContent$$ $$nStandbyTemp$$ $$nThermoCoupleOffset$$ "
     "$$ctsCupConditioningTimeMinute$$ $$ctsCupConditioningTimeSecond$$ $#$ $$dSmplInletVol$$ "
     "$$dSmplChaseVol$$ $$ctsFlushFillTimeMinute$$ $$ctsFlushFillTimeSecond$$ $$ctsFlushSqueezeTimeMinute$$ "
     "$$ctsFlushSqueezeTimeSecond$$ $$nFlushCycles$$",
     {}},
    {"CnfgSIXYZFormatWC.srt",
     "$$sttxTrayType$$ $$stdxTrayType$$ $#$ $$dSmplInletVol$$ $$ctspNeedleWashTm$$ $$sSmplNeedleDpthpct$$ "
     "$$sWshNeedleDpthpct$$ $$sWasteNeedleDpthpct$$ $$vtVialType$$ $$bWashNeedleAtStartSample$$ "
     "$$ctspTimeOfNeedleWashStartSample$$ $$bWashNeedleAtEndSequence$$ $$ctspTimeOfNeedleWashEndSequence$$",
     {}},
    {"EdMthCalbFormatSWC.srt",
     "$$pamAnaMode$$ $$bUseForAllModes$$ $$bEnableCalibPassFail$$ $$sNumberOfStd$$ $$amaMode$$ $$bUseEFC$$ "
     "$#$ $$dTotalFlowrate$$ $$nAddlFlowRateMultiplier$$ $$strSubtractionOption$$ $$strRegressionType$$ "
     "$$nStdNo$$ $$dMass1$$ $$nNoOfRepls$$ $$dArea$$ $$RelStdDev$$ $$dRF$$ $$dR2$$ $$nOffsetArea$$ "
     "$$dOffsetMass$$ $$dMass2$$ $$dAvgArea$$ $$dStdDev$$ $$dRelStdDev$$ $$bExcluded$$",
     kCalibrationEditorLoops},
    {"EdMthCalbFormatWC.srt",
     "$$pamAnaMode$$ $$bUseForAllModes$$ $$bIsAutoGenerated$$ $$bEnableCalibPassFail$$ $$sDilutionFactor$$ "
     "$$sNumberOfStd$$ $#$ $$dDilutionVol$$ $$amaMode$$ $$bUseEFC$$ $$dTotalFlowrate$$ "
     "$$strSubtractionOption$$ $$strRegressionType$$ $$strSampleType$$ $$sNoOfRgntBlank$$ #$# "
     "$$dStockConcDilution$$ $$bEnableReagentWater$$ $$nStdNo$$ $$dConc$$ $$nNoOfRepls$$ $$dArea$$ "
     "$$RelStdDev$$ #unitRF# $$dRF$$ $$dR2$$ $$nQCBlank$$ $$nRgntBlank$$ $$nOffsetArea$$ #uMass# "
     "$$dOffsetMass$$ $$dAvgArea$$ $$dStdDev$$ $$bExcluded$$",
     kCalibrationEditorLoops},
    {"EdMthPassFailCriteriaFormatSWC.srt",
     "$$bRF$$ $$fRFLow$$ $$fRFHigh$$ $$cfRFFailure$$ $$bR2$$ $$fR2Low$$ $$fR2High$$ $$cfR2Failure$$ "
     "$$bOffsetArea$$ $$nOffsetAreaLow$$ $$nOffsetAreaHigh$$ $$cfOffsetAreaFailure$$ $$bOffsetMass$$ "
     "$$fOffsetMassLow$$ $$fOffsetMassHigh$$ $$cfOffsetMassFailure$$ $$dChkStdThreshold$$ "
     "$$cfChkStd1stFailure$$ $$cfChkStd2ndFailure$$ $$dQC1Target$$ $$dQC1Threshold$$ $$cfQC11stFailure$$ "
     "$$cfQC12ndFailure$$ $$dQC2Target$$ $$dQC2Threshold$$ $$cfQC21stFailure$$ $$cfQC22ndFailure$$ "
     "$$dQC3Target$$ $$dQC3Threshold$$ $$cfQC31stFailure$$ $$cfQC32ndFailure$$ $$dQC4Target$$ "
     "$$dQC4Threshold$$ $$cfQC41stFailure$$ $$cfQC42ndFailure$$",
     {}},
    {"EdMthPassFailCriteriaFormatWC.srt",
     "#unitRF# $$bRF$$ $$fRFLow$$ $$fRFHigh$$ $$cfRFFailure$$ $$bR2$$ $$fR2Low$$ $$fR2High$$ $$cfR2Failure$$ "
     "$$bOffsetArea$$ $$nOffsetAreaLow$$ $$nOffsetAreaHigh$$ $$cfOffsetAreaFailure$$ #uMass# $$bOffsetMass$$ "
     "$$fOffsetMassLow$$ $$fOffsetMassHigh$$ $$cfOffsetMassFailure$$ $$bRgntBlank$$ $$nRgntBlankLow$$ "
     "$$nRgntBlankHigh$$ $$cfRgntBlankFailure$$ $$bQCBlank$$ $$nQCBlankLow$$ $$nQCBlankHigh$$ "
     "$$cfQCBlankFailure$$ $$dChkStdThreshold$$ $$cfChkStd1stFailure$$ $$cfChkStd2ndFailure$$ #$# "
     "$$dQC1Target$$ $$dQC1Threshold$$ $$cfQC11stFailure$$ $$cfQC12ndFailure$$ $$dQC2Target$$ "
     "$$dQC2Threshold$$ $$cfQC21stFailure$$ $$cfQC22ndFailure$$ $$dQC3Target$$ $$dQC3Threshold$$ "
     "$$cfQC31stFailure$$ $$cfQC32ndFailure$$ $$dQC4Target$$ $$dQC4Threshold$$ $$cfQC41stFailure$$ "
     "$$cfQC42ndFailure$$ $$dSSTTarget$$ $$dSSTThreshold$$ $$cfSST1stFailure$$ $$cfSST2ndFailure$$",
     {}},
    {"EditorMethodFormatC.srt", kMethodTokens, {}},
    {"EditorMethodFormatSC.srt", kSolidsMethodTokens, {}},
    {"EditorMethodFormatSW.srt", kSolidsMethodTokens, {}},
    {"EditorMethodFormatW.srt", kMethodTokens, {}},
    {"EditorSampleIDFormatWC.srt",
     "$$strSmplID$$ $$strSmplDescription$$",
     {{"#START-LOOP-SAMPLEID-TABLE", "#END-LOOP-SAMPLEID-TABLE", -1}}},
    {"EditorSeqFormatSWC.srt",
     "$$strSeqNm$$ $$strCreatedBy$$ $$oleDtsCreatedDts$$ $$strLastModifiedBy$$ $$oleDtsLastModifiedDts$$ "
     "$$nRowCount$$ $$strSmplID$$ $$smplType$$ $$dSampleMass$$ $$usReps$$ $$strPrimaryMthNm$$ "
     "$$strAltMthNm1$$ $$strAltMthNm2$$ $$strCustID$$ $$strComments$$",
     kSequenceTableLoop},
    {"EditorSeqFormatWC.srt",
     "$$strSeqNm$$ $$strCreatedBy$$ $$oleDtsCreatedDts$$ $$strLastModifiedBy$$ $$oleDtsLastModifiedDts$$ "
     "$$nRowCount$$ $$strSmplID$$ $$smplType$$ $$usReps$$ $$strPrimaryMthNm$$ $$strAltMthNm1$$ "
     "$$strAltMthNm2$$ $$strCustID$$ $$strComments$$",
     kSequenceTableLoop},
    {"MaintInstLogWC.srt",
     "$$dtDateTime$$ $$m_strUserID$$ $$m_strComment$$",
     {{"#START_LOG_LOOP", "#END_LOG_LOOP", -1}}},
    {"MaintSystemInfoFormatWC.srt",
     "$$m_strFirmwareVer$$ $$m_strWinCEVer$$ $$m_strTOCQ750Unit$$ $$m_strADSBoard$$ $$m_strProcBoard$$ "
     "$$m_strTouchscreen$$ $$m_strNDIR$$ $$m_strSyringePump$$ $$m_strValveManifold$$ $$m_strFurnace$$ "
     "$$m_strPOCModule$$ $$m_strTNbModule$$",
     {}},
    {"MaintSystemcounterFormatWC.srt",
     "$$CT_POWER_UP$$ $$CT_AUTO_WAKE_UP$$ $$CT_AUTO_SHUTDOWN$$ $$CT_SEQS_STARTED$$ $$CT_SEQS_COMPLETED$$ "
     "$$CT_SEQS_PAUSED$$ $$CT_SEQ_AUTO_ABORTED$$ $$CT_SEQ_MANUAL_ABORTED$$ $$CT_TIC_SAMPLES$$ "
     "$$CT_TOC_SAMPLES$$ $$CT_TC_SAMPLES$$ $$CT_TNb_SAMPLES$$ $$CT_ALT_METHOD_UTILIZED$$ "
     "$$CT_AUTO_DILUTION_PERFORMED$$ $$CT_CALIBRATIONS_PERFORMED$$ $$CT_CALIBRATIONS_FAILED$$ "
     "$$CT_CHECK_STD_PERFORMED$$ $$CT_CHECK_STD_FAILED$$ $$CT_QC1_SAMPLES_TAKEN$$ $$CT_QC1_FAILED$$ "
     "$$CT_QC2_SAMPLES_TAKEN$$ $$CT_QC2_FAILED$$ $$CT_QC3_SAMPLES_TAKEN$$ $$CT_QC3_FAILED$$ "
     "$$CT_QC4_SAMPLES_TAKEN$$ $$CT_QC4_FAILED$$ $$CT_SST_FAILED$$ $$CT_CYRINGE_PUMP_CYCLES$$ "
     "$$CT_CYRINGE_VALVE_CYCLES$$ $$CT_INTERNAL_INPUT_RELAY_1_ACTUATION$$ "
     "$$CT_INTERNAL_INPUT_RELAY_2_ACTUATION$$ $$CT_INTERNAL_OUTPUT_RELAY_1_ACTUATION$$ "
     "$$CT_INTERNAL_OUTPUT_RELAY_2_ACTUATION$$ $$CT_EXPANSION_I_O_OUTPUT_RELAY_3_ACTUATION$$ "
     "$$CT_EXPANSION_I_O_OUTPUT_RELAY_4_ACTUATION$$ $$CT_EXPANSION_I_O_OUTPUT_RELAY_5_ACTUATION$$ "
     "$$CT_EXPANSION_I_O_OUTPUT_RELAY_6_ACTUATION$$ $$CT_USER_LOGINS_DEVICE$$ $$CT_USER_LOGINS_PC$$ "
     "$$CT_SWITCHING_USERS$$ $$CT_AUDIT_TRAIL_ENTRIES$$",
     {}},
    {"MonResultLogFormatS.srt",
     "$$strRunOrder$$ $$strSmplNm$$ $$pam$$ $$strArea$$ $$strCarbon$$ $$strPercentSOM$$ $$strPctRSD$$ "
     "$$strNotes$$",
     kResultLogLoops},
    {"MonResultLogFormatWC.srt",
     "$$strRunOrder$$ $$nVialNum$$ $$strSmplNm$$ #$# $$pam$$ $$strArea$$ $$strConc$$ $$strSTDDev$$ "
     "$$strPctRSD$$",
     kResultLogLoops},
    {"MonRunLogFormatWC.srt",
     "$$nRunLogID$$ $$typeRunLog$$ $$tmTimeStamp$$ $$strDescription$$",
     {{"#START-LOOP-LOG-TABLE", "#END-LOOP-LOG-TABLE", -1}}},
    {"MonSeqFormatSWC.srt",
     "$$strSeqNm$$ $$oleDtsLastModifiedDts$$ $$oleDtsLastModifiedTms$$ $$nSeqRowID$$ $$nVialNum$$ "
     "$$strSmplID$$ $$dSampleMass$$ $$usReps$$ $$smplType$$ $$strPrimaryMthNm$$",
     kSequenceTableLoop},
    {"MonSeqFormatWC.srt",
     "$$strSeqNm$$ $$oleDtsLastModifiedDts$$ $$oleDtsLastModifiedTms$$ $$nSeqRowID$$ $$nVialNum$$ "
     "$$strSmplID$$ $$usReps$$ $$smplType$$ $$strPrimaryMthNm$$",
     kSequenceTableLoop},
    {"MonitorCalbFormatSWC.srt",
     "$$amaMode$$ $$dRF$$ $$dR2$$ $$nOffsetArea$$ $$dOffsetMass$$ $$nStdNo$$ $$m_dSolidsMass$$ "
     "$$nNoOfRepls$$ $$dArea$$ $$RelStdDev$$",
     kCalibrationMonitorLoops},
    {"MonitorCalbFormatWC.srt",
     "$$amaMode$$ #unitRF# $$dRF$$ $$dR2$$ $$nQCBlank$$ $$nRgntBlank$$ $$nOffsetArea$$ #uMass# "
     "$$dOffsetMass$$ #$# $$nStdNo$$ $$dConc$$ $$nNoOfRepls$$ $$dArea$$ $$RelStdDev$$",
     kCalibrationMonitorLoops},
    {"MonitorSampleFormatS.srt",
     "$$nVialNum$$ $$strSmplNm$$ $$oleDtsLastModifiedDts$$ $$oleDtsLastModifiedTms$$ $$anaMode$$ $$strUnit$$ "
     "$$nReplNum$$ $$dArea$$ $$dMass$$ $$dCarbon$$ $$dPercentSOM$$ $$AvgArea$$ $$AvgMass$$ $$dAvgCarbon$$ "
     "$$dAvgPercentSOM$$ $$AvgStdDev$$ $$AvgRSD$$",
     kSampleReplicateLoops},
    {"MonitorSampleFormatWC.srt",
     "$$nVialNum$$ $$strSmplNm$$ $$oleDtsLastModifiedDts$$ $$oleDtsLastModifiedTms$$ $$anaMode$$ #uMass# "
     "$$strUnit$$ $$nReplNum$$ $$dArea$$ $$dMass$$ $$dConc$$ $$AvgArea$$ $$AvgMass$$ $$dAvgConc$$ "
     "$$AvgStdDev$$ $$AvgRSD$$",
     kSampleReplicateLoops},
    {"ReportHeaderFormatWC.srt", "$$InstID$$ $$oxMode$$ $$strUserID$$", {}},
    {"SALocalAuditPoliciesFormatWC.srt",
     "$$strAuditPolicyName$$ $$strDescription$$ $$TOCQ750_AUDIT_MONITOR_START_RUN$$ "
     "$$TOCQ750_AUDIT_MONITOR_HOLD_RUN$$ $$TOCQ750_AUDIT_MONITOR_ABORT_RUN$$ "
     "$$TOCQ750_AUDIT_MONITOR_RESET_ALARMS$$ $$TOCQ750_AUDIT_MONITOR_LOAD_ACTIVE_SEQ$$ "
     "$$TOCQ750_AUDIT_MONITOR_MODIFY_ACTIVE_SEQ$$ $$TOCQ750_AUDIT_MONITOR_CLEAR_RUN_LOG$$ "
     "$$TOCQ750_AUDIT_EDITOR_MTH_MODIFY_MTH_SETTINGS$$ $$TOCQ750_AUDIT_EDITOR_MTH_DELETE_MTH$$ "
     "$$TOCQ750_AUDIT_EDITOR_MTH_MODIFY_ADV_MTH_SETTINGS$$ "
     "$$TOCQ750_AUDIT_EDITOR_MTH_MODIFY_CALIB_SETTINGS$$ "
     "$$TOCQ750_AUDIT_EDITOR_MTH_MODIFY_ADV_CALIB_SETTINGS$$ "
     "$$TOCQ750_AUDIT_EDITOR_SEQ_MODIFY_SEQ_SETTINGS$$ $$TOCQ750_AUDIT_EDITOR_SEQ_DELETE_SEQ$$ "
     "$$TOCQ750_AUDIT_EDITOR_SAMPLEID_MODIFY_SAMPLEID_SETTINGS$$ "
     "$$TOCQ750_AUDIT_EDITOR_SAMPLEID_DELETE_SAMPLEID$$ "
     "$$TOCQ750_AUDIT_CONFIG_GENERAL_MODIFY_CONFIG_SETTINGS$$ "
     "$$TOCQ750_AUDIT_CONFIG_GENERAL_DELETE_CONFIGS$$ "
     "$$TOCQ750_AUDIT_CONFIG_GENERAL_MODIFY_ADV_CONFIG_SETTINGS$$ "
     "$$TOCQ750_AUDIT_CONFIG_SAMPLE_INTRO_MODIFY_CONFIG_SAMPLE_INTRO_SETTINGS$$ "
     "$$TOCQ750_AUDIT_CONFIG_ADV_MODIFY_CONFIG_ADV_SETTINGS$$ "
     "$$TOCQ750_AUDIT_CONFIG_SYSTEM_MODIFY_CONFIG_SYS_SETTINGS$$ $$TOCQ750_AUDIT_MAINT_PERFORM_SYS_MAINT$$ "
     "$$TOCQ750_AUDIT_SEC_AND_ADT_LOCAL_USER_SETTINGS$$ $$TOCQ750_AUDIT_SEC_AND_ADT_LOCAL_AUDIT_SETTINGS$$ "
     "$$TOCQ750_AUDIT_SEC_AND_ADT_LOCAL_LOG$$",
     {{"#START-LOCAL-AUDIT-LOOP", "#END-LOCAL-AUDIT-LOOP", -1}}},
    {"SALocalUsersFormatWC.srt",
     "$$strUserID$$ $$strGrpID$$ $$bEnabled$$",
     {{"#START-LOCAL-USERS-LOOP", "#END-LOCAL-USERS-LOOP", -1}}},
};

// Fixed-width values of the table reports, in characters ("~" and "^" are
// the bold marks of an active-sequence row).
const std::map<std::string, std::map<std::string, std::string>> kFixedValues = {
    {"MonitorSampleFormatWC.srt",
     {{"$$nReplNum$$", "*999"},
      {"$$dArea$$", std::string(10, '9')},
      {"$$dMass$$", std::string(9, '9')},
      {"$$dConc$$", std::string(12, '9')},
      {"$$AvgArea$$", std::string(10, '9')},
      {"$$AvgMass$$", std::string(9, '9')},
      {"$$dAvgConc$$", std::string(12, '9')},
      {"$$AvgRSD$$", "100.00"}}},
    {"MonitorSampleFormatS.srt",
     {{"$$nReplNum$$", "*99"},
      {"$$dArea$$", std::string(9, '9')},
      {"$$dMass$$", std::string(9, '9')},
      {"$$dCarbon$$", "  99.99"},
      {"$$dPercentSOM$$", "99.99"},
      {"$$AvgArea$$", std::string(9, '9')},
      {"$$AvgMass$$", std::string(9, '9')},
      {"$$dAvgCarbon$$", "  99.99"},
      {"$$dAvgPercentSOM$$", "99.99"}}},
    {"MonSeqFormatWC.srt",
     {{"$$nSeqRowID$$", "~999"},
      {"$$nVialNum$$", "S16 "},
      {"$$strSmplID$$", std::string(10, 'x')},
      {"$$usReps$$", "99"},
      {"$$smplType$$", "Samp"},
      {"$$strPrimaryMthNm$$", std::string(10, 'x') + "^"},
      {"$$strSeqNm$$", std::string(23, 'x')}}},
    {"MonSeqFormatSWC.srt",
     {{"$$nSeqRowID$$", "~999"},
      {"$$nVialNum$$", " -"},
      {"$$strSmplID$$", std::string(8, 'x')},
      {"$$dSampleMass$$", "12.30"},
      {"$$usReps$$", "99"},
      {"$$smplType$$", "Samp"},
      {"$$strPrimaryMthNm$$", std::string(8, 'x') + "^"},
      {"$$strSeqNm$$", std::string(23, 'x')}}},
    {"MonResultLogFormatWC.srt",
     {{"$$pam$$", " TNb"},
      {"$$strArea$$", std::string(9, '9')},
      {"$$strConc$$", std::string(12, '9')},
      {"$$strSTDDev$$", std::string(6, '9')},
      {"$$strPctRSD$$", std::string(6, '9')}}},
    {"MonResultLogFormatS.srt",
     {{"$$pam$$", " TNb"},
      {"$$strArea$$", std::string(9, '9')},
      {"$$strCarbon$$", "  99.99"},
      {"$$strPercentSOM$$", "99.99"},
      {"$$strPctRSD$$", "99.99"},
      {"$$strNotes$$", "Fail-QCBlank"}}},
};

bool Matches(const std::string& text, const char* pattern) {
    // The search is not anchored: a pattern matches anywhere in the name unless it carries "^" or
    // "$" itself. Upper and lower case differ, which the patterns for the name prefixes rely on.
    return std::regex_search(text, std::regex(pattern));
}

// The widest text a token takes, in characters.
std::string WidestValue(const std::string& templateName, const std::string& token) {
    // A width fixed for this template goes before the patterns below. The same token can differ
    // between files: $$dArea$$ takes 10 digits in MonitorSampleFormatWC.srt and 9 in
    // MonitorSampleFormatS.srt.
    if (const auto fixed = kFixedValues.find(templateName); fixed != kFixedValues.end()) {
        // A template may be listed without this token; the search then goes on with the general
        // rules.
        if (const auto value = fixed->second.find(token); value != fixed->second.end()) {
            return value->second;
        }
    }
    // Only the length of the filler counts. It must not contain "~" or "^", which the width test
    // takes off the line again.
    auto width = [](size_t n) { return std::string(n, 'W'); };
    // These have to be handled before the name is cut out below. "$#$" has three characters, so
    // its size minus 4 would wrap around to a huge unsigned number. $$strUnit$$ does have the
    // usual form but prints a unit too, and the pattern for "str" names would give it 18
    // characters.
    if (token == "$#$" || token == "#$#" || token == "#uMass#" || token == "$$strUnit$$") {
        return width(3);
    }
    // Another token without "$$" at its ends, so it is also settled before the name is cut out.
    // Its unit takes 9 characters.
    if (token == "#unitRF#") {
        return "ugN/k-cts";
    }
    // Drops the two "$" at each end: $$dArea$$ has 9 characters, and 9 - 4 = 5 characters from
    // position 2 give "dArea".
    const std::string name = token.substr(2, token.size() - 4);
    if (name.find("Dts") != std::string::npos) {
        // The named configuration prints the default date-time text.
        return templateName.find("NamedConfig") != std::string::npos ? "12/31/2026 12:00:00 PM"
                                                                     : "Wed Sep 30, 2026";
    }
    if (name.find("Tms") != std::string::npos) {
        return "12:00:00 PM";
    }
    if (name == "anaMode" || name == "pam") {
        return "TNb ";
    }
    // A vial can print as a word. This comes before the rule for "n" names, which would reserve
    // the 11 characters of a 32-bit number.
    if (name == "nVialNum") {
        return "Rinse";
    }
    if (name == "sampleDilutionPreProc") {
        return "Automatic";
    }
    // The name starts with "s" but has a small letter next, so the rule for short integers below
    // would not take it. The general 12 characters would be too few for this text of 19.
    if (name == "siActvIntroDevice") {
        return "At-Line Autosampler";
    }
    // At 26 characters this is the longest text in the function; it leaves 12 columns for the
    // label in front of it.
    if (Matches(name, "AlarmsAfter")) {
        return "End of Current Replication";
    }
    // Must stand before the rule for "str" names: strSubtractionOption and strSampleType match
    // that one too and would count as 18 characters instead of 22.
    if (Matches(name, "Purpose|InputFreq|Action|outputDataFormat|outputFrequency|TrayType|Option|"
                      "strSampleType|amActive")) {
        return "Sample Subtract Offset";
    }
    // Names, identifiers and comments wrap; they need room for a word.
    if (Matches(name, "^(m_)?str|Nm[0-9]?$")) {
        // The free layout carries a long value on to further lines, so the full length need not
        // fit. With 18 characters the token may start at column 20 at the latest, as 20 + 18 = 38.
        return width(18);
    }
    // Such a time is split into two tokens, and each part takes two digits.
    if (Matches(name, "Minute$|Second$")) {
        return "59";
    }
    // A flag prints as a word. The capital after the prefix keeps out names in which the letter
    // merely starts a word.
    if (Matches(name, "^(m_)?b[A-Z]")) {
        return "DISABLED";
    }
    // The lowest 16-bit value is the widest with its sign: 6 characters, against 5 for an unsigned
    // 65535. Names such as syringeSizeActive and spgType have a small letter after the "s" and end
    // up with the general width.
    if (Matches(name, "^(m_)?(w|s|us)[A-Z]")) {
        return "-32768";
    }
    // The lowest 32-bit value, 11 characters with its sign. nVialNum has been dealt with above and
    // does not get here.
    if (Matches(name, "^(m_)?n[A-Z]")) {
        return "-2147483648";
    }
    // Holds for the detector template with "QZ" in its name. Other "m_f" names, such as
    // m_fStandbyFlowrate in the named configuration, go on to the general 12 characters.
    if (Matches(name, "^m_f") && templateName.find("QZ") != std::string::npos) {
        return "-99999.9";
    }
    // What no pattern took, for example the "d" numbers, the "ctsp" times and the "CT_" counters.
    // A new token whose text can be longer needs a rule above or an entry in kFixedValues;
    // otherwise the width test measures it too short.
    return width(12);
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t from = 0;
    // Steps over both characters of the line end. A lone CR or LF does not split a line, which
    // agrees with how PrintReport divides its text.
    for (size_t end; (end = text.find("\r\n", from)) != std::string::npos; from = end + 2) {
        lines.push_back(text.substr(from, end - from));
    }
    // The rest behind the last CR LF is added even when it is empty: "A\r\nB\r\n" gives "A", "B"
    // and an empty line. The width test is not disturbed by that, as an empty line fits.
    lines.push_back(text.substr(from));
    return lines;
}

TEST(ReportTemplateLint, EveryShippedTemplateHasItsRules) {
    std::set<std::string> shipped;
    // Reads the directory itself rather than a list of names, so a template added there without
    // rules makes the comparison fail.
    for (const auto& entry : std::filesystem::directory_iterator(REPORT_TEMPLATE_DIR)) {
        shipped.insert(entry.path().filename().string());
    }
    std::set<std::string> ruled;
    for (const TemplateRules& rules : kTemplates) {
        ruled.insert(rules.name);
    }
    EXPECT_EQ(shipped, ruled);
    // The comparison above would still hold if a template vanished from the directory and the
    // table together. The fixed number notices that, and it has to change whenever a template is
    // added or removed.
    EXPECT_EQ(ruled.size(), 40U);
}

TEST(ReportTemplateLint, TemplatesHoldTheirTokensAndNestedSections) {
    for (const TemplateRules& rules : kTemplates) {
        const std::string text = ShippedTemplate(rules.name);
        std::istringstream tokens(rules.tokens);
        // Reading with >> skips any run of blanks and ends the loop after the last token.
        for (std::string token; tokens >> token;) {
            EXPECT_NE(text.find(token), std::string::npos) << rules.name << " lacks " << token;
        }
        EXPECT_EQ(text.find("#StartReport"), std::string::npos) << rules.name;
        EXPECT_EQ(text.find("#EndReport"), std::string::npos) << rules.name;
        std::vector<std::pair<size_t, size_t>> spans;
        for (const Section& section : rules.sections) {
            const size_t start = text.find(section.start);
            // The end marker is searched from the start marker on, as the engine does it. When the
            // start is missing, end takes the same "not found" value, so the one assertion below
            // covers both markers.
            const size_t end = start == std::string::npos ? start : text.find(section.end, start);
            // Stops the test instead of going on: spans would otherwise lack an entry, and the
            // parent numbers of later sections would point at the wrong one.
            ASSERT_NE(end, std::string::npos) << rules.name << " " << section.start;
            if (section.parent >= 0) {
                const auto& parent = spans[static_cast<size_t>(section.parent)];
                // Both comparisons use the places where markers begin. A child has to start behind
                // its parent's start marker, and its end marker has to come before the parent's;
                // overlapping sections fail.
                EXPECT_TRUE(start > parent.first && end < parent.second)
                    << rules.name << " " << section.start;
            }
            spans.emplace_back(start, end);
        }
    }
}

TEST(ReportTemplateLint, TemplatesAreCrLfTextWithinTheLine) {
    // The first form takes the named tokens, the other four the unit placeholders that do not
    // follow it. The same pattern decides below whether a line starting with "#" is printed.
    const std::regex token(R"(\$\$[A-Za-z0-9_]+\$\$|\$#\$|#\$#|#uMass#|#unitRF#)");
    for (const TemplateRules& rules : kTemplates) {
        const std::string text = ShippedTemplate(rules.name);
        // An empty file has no byte or token to complain about, so it is stopped here by name.
        ASSERT_FALSE(text.empty()) << rules.name;
        EXPECT_TRUE(text.ends_with("\r\n")) << rules.name;
        for (size_t i = 0; i < text.size(); ++i) {
            // At the last byte compare sees just the one character that is left, which is unequal
            // to CR LF, so nothing is read past the end.
            const bool lineEnd = text.compare(i, 2, "\r\n") == 0;
            // A CR needs an LF behind it and an LF needs a CR before it. The test for i == 0 keeps
            // the look back inside the text.
            const bool lone =
                (text[i] == '\r' && !lineEnd) || (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'));
            EXPECT_FALSE(lone) << rules.name << " at byte " << i;
            // No control character but the line ends, and no byte that
            // Windows-1252 leaves without a character.
            const auto byte = static_cast<unsigned char>(text[i]);
            // byte is unsigned on purpose: in a signed char a letter such as 0xE9 would be
            // negative and pass for a value below 0x20.
            const bool control = (byte < 0x20 && byte != '\r' && byte != '\n') || byte == 0x7F;
            const bool undefined =
                byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D;
            EXPECT_FALSE(control || undefined) << rules.name << " at byte " << i;
        }
        for (const std::string& line : Lines(text)) {
            // Marker lines go with their sections.
            if (line.starts_with("#") && !std::regex_search(line, token)) {
                // A printed line can start with "#" as well, when it begins with a unit
                // placeholder such as #uMass#. For that reason a "#" line is skipped only if it
                // holds no token.
                continue;
            }
            std::string printed;
            size_t from = 0;
            // The default-constructed iterator marks the end of the matches. Positions count from
            // the start of the line, so they can be used with substr directly.
            for (std::sregex_iterator match(line.begin(), line.end(), token), none; match != none; ++match) {
                // Copies the fixed text between the previous token and this one; from is the first
                // character not yet copied.
                printed += line.substr(from, static_cast<size_t>(match->position()) - from);
                const std::string value = WidestValue(rules.name, match->str());
                // Tested before the text behind the token is added, so the message names the token
                // that runs out of room. The bold marks still count here and are taken off for the
                // whole line only.
                EXPECT_LE(printed.size() + value.size(), 38U)
                    << rules.name << ": no room for " << match->str() << " in \"" << line << "\"";
                // The widest value stays in the line, so a later token is measured from the
                // furthest column it can be pushed to. With 20 characters printed and a value of
                // 12, the next text starts at column 32.
                printed += value;
                from = static_cast<size_t>(match->position() + match->length());
            }
            printed += line.substr(from);
            // "~" and "^" switch bold on and off and take no column on the paper: a row number
            // given as "~999" counts as 3.
            const auto columns = printed.size() -
                                 static_cast<size_t>(std::count(printed.begin(), printed.end(), '~')) -
                                 static_cast<size_t>(std::count(printed.begin(), printed.end(), '^'));
            EXPECT_LE(columns, 38U) << rules.name << ": \"" << line << "\"";
        }
    }
}

} // namespace
} // namespace reports_test
