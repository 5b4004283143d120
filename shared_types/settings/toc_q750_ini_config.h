#pragma once

// The instrument's tuning, diagnostic and service settings, read once at
// start from "\NAND_Flash\QXCTOC\TOCIniSettings.ini". Every member that a key
// sets is named after its key; the reading order, defaults and fallbacks are
// in the key table of toc_q750_ini_keys.cpp. The file is never written.
#include "platform/core/cstring.h"
#include "platform/os/wintypes.h"
#include "shared_types/settings/ini_file_reader.h"

class CTOCQ750IniConfig {
public:
    // The single instance, created with the defaults on the first call.
    // Not guarded: the first call and Initialize belong to the start-up
    // thread, before other threads read settings.
    static CTOCQ750IniConfig* GetInstance();
    // Deletes the instance; a later GetInstance starts again from defaults.
    static void Destroy();

    // 0 success; -1 the file cannot be opened (members unchanged); -2 a
    // required key is missing; -3 a required key is empty.
    int Initialize();
    // Fills the members from the loaded keys: 0, or -1 (missing) or -2
    // (empty) from the required key that ended the reading.
    int PopulateMemberVariables();
    // "\NAND_FLASH" or "\Hard Disk".
    CString GetRootDirectoryPath() const;

    CTOCQ750IniConfig(const CTOCQ750IniConfig&) = delete;
    CTOCQ750IniConfig& operator=(const CTOCQ750IniConfig&) = delete;

    // The settings. A member set by a key carries the key's name.
    int VlvSettingsWetTOCTCReactSmplTrnfDelay[4]{0, 1, 0, 1};
    int VlvSettingsWetTOCTCReactTime[4]{0, 1, 1, 0};
    int VlvSettingsWetTOCTCDetectDelay[4]{0, 1, 1, 0};
    int VlvSettingsWetTOCTCDetectTime[4]{0, 1, 1, 1};
    int DetectDelayInMilliseconds{2000};
    int PrinterLinePacing{200};       // serial printer: line pacing (0 means 200)
    int PrinterBaudRate{9600};        // serial printer: baud rate
    int PrinterDataBits{8};           // serial printer: data bits
    int PrinterParity{0};             // serial printer: parity
    int PrinterStopBits{0};           // serial printer: stop bits
    int PrinterFlowControl{0};        // serial printer: flow control
    int PrinterInputBufferSize{255};  // serial printer: input buffer size
    int PrinterOutputBufferSize{255}; // serial printer: output buffer size
    bool UseCommandsLog{true};
    bool UsePeakDetectionLogs{true};
    bool UseStateMemoryUsageLog{true};
    bool UsePrintDataLog{true};
    bool AbortOnSystemError{true};
    bool DisableUsingHW{false};
    bool UseOnTheFlyPeakDetection{true};
    bool UseBufferSignalReading{true};
    bool CheckingMethodForPreLoadSanity{false};
    bool EnableModbusErrorLogging{true};
    bool EnableSyringeCommandsLogging{false};
    bool EnableRotaryASCommandsLogging{false};
    bool EnableValveCommandsLogging{false};
    bool EnableRunLogLoggingToCommandsLog{false};
    bool EnableSystemMemoryLoggingToCommands{false};
    int TimeoutForValvesToBeSetInMilliseconds{30000};
    bool SendCommandsOutputToDebugPort{false};
    int MiniPrimeVolume{100}; // mini-prime volume of the syringe macro (a value below 1 skips the mini-prime)
    bool TurnOffCarrierGasDuringTCInject{true};
    int CmbTCAcidSandwichVolUL{25};
    int TOCBlankReactDetectTemp{50};
    int TNbGraphicalScalingFactor{30};
    bool AbortOnEPCEFCVlvBError{false};
    int RWWeightingFactor{1};
    int CmbAdditionalSmplVolUL{2000};
    int CmbDelayBeforeC1Inject{15};
    int FlushNeedleSleeveRinseVolUL{50};
    int CmbAdditionalSmplVolPerRepsUL{2000};
    int CmbReclaimPrimeVolumeUL{2000};
    int AcidVolForNeedleSleeveFlushUL{0};
    int TCTNbSmplInjSpeedPctForVol_0_250ul_Syr_1000ul{100};
    int TCTNbSmplInjSpeedPctForVol_0_250ul_Syr_2500ul{70};
    int TCTNbSmplInjSpeedPctForVol_0_250ul_Syr_5000ul{35};
    int TCTNbSmplInjSpeedPctForVol_250_500ul_Syr_1000ul{90};
    int TCTNbSmplInjSpeedPctForVol_250_500ul_Syr_2500ul{50};
    int TCTNbSmplInjSpeedPctForVol_250_500ul_Syr_5000ul{25};
    int TCTNbSmplInjSpeedForVol_500_1000ul_Syr_1000ul{40};
    int TCTNbSmplInjSpeedForVol_500_1000ul_Syr_2500ul{20};
    int TCTNbSmplInjSpeedForVol_500_1000ul_Syr_5000ul{10};
    int TCTNbSmplInjSpeedForVol_1000_above_ul_Syr_1000ul{20};
    int TCTNbSmplInjSpeedForVol_1000_above_ul_Syr_2500ul{10};
    int TCTNbSmplInjSpeedForVol_1000_above_ul_Syr_5000ul{5};
    int CmbNPOCSmplReclaimSpeedForSyr_1000ul{5};
    int CmbNPOCSmplReclaimSpeedForSyr_2500ul{2};
    int CmbNPOCSmplReclaimSpeedForSyr_5000ul{1};
    int SyringeAspDispCompensationTimeInSec{15000};
    int TCReclaimPressurizeTime{5};
    int CombTICAddlVolume{1000};
    WORD CombNOxPCoef{8};
    WORD CombNOxICoef{2};
    int HeaterErrChkReadyToInjectSmplFor_CH1_CH2{50};
    int HeaterErrChkReadyToInjectSmplFor_POC_TC_TNB{20};
    int HeaterErrChkUponEndOfReactFor_CH1_CH2{10};
    int HeaterErrChkUponEndOfDetectFor_CH1_CH2{10};
    int HeaterErrChkUponEndOfDetectFor_POC_TC_TNB{10};
    int StirringDelayBeforePrimingSec{30};
    int StartOfRepCh1Ch2VariancePct{50};
    int StartOfRepTCPOCTNbVariancePct{20};
    int EndOfReactCh1Ch2VariancePct{10};
    int EndOfDetectCh1Ch2VariancePct{10};
    int EndOfDetectTCPOCTNbVariancePct{10};
    int ClosedVialMinVolume{2};
    float ClosedVialTimeScalar{0.5f};
    bool EnableWetTOCTCReactTempReachedValveSettingsChange{false};
    int VlvSettingsWetTOCTCReactTempReached[4]{0, 0, 1, 0};
    int DelayBetweenAlarmsSetAndReSet{5};
    CString IniFilePath{_T("\\NAND_Flash\\QXCTOC\\TOCIniSettings.ini")}; // path of the INI file
    CIniFileReader IniFileReader{2048};
    int ModifiedOxidantVolume{2000};
    bool UseBDDController{true};
    short BDDPulseRate{1};
    short BDDPulseVoltage{1};
    short BDDCurrent{1};
    short BDDReference{1};
    short AgitatorMotorSpeed{1};
    bool SetBDDOxidizerOnAtDetect{false};
    bool UseVCASyringeForBDDVersion{false};
    short AcidVolSteps{10000};
    bool SyringeRetractInTIC{true};
    int SyringeRetractValue{100};
    int LinearizationModeSelected{0};
    int CoefficientForAFactorLinearization{60000};
    int TNbCoefficientForAFactorLinearization{60000};
    float CO2NominalScalingFactor{50000.0f};
    float XExponentToCalculateAFactor{1.0f};
    double NewLinearizationCoefMantissa_A{0.0};
    double NewLinearizationCoefMantissa_B{0.0};
    double NewLinearizationCoefMantissa_C{0.0};
    double NewLinearizationCoefMantissa_D{0.0};
    double NewLinearizationCoefMantissa_E{0.0};
    int NewLinearizationCoefExponent_A{0};
    int NewLinearizationCoefExponent_B{0};
    int NewLinearizationCoefExponent_C{0};
    int NewLinearizationCoefExponent_D{0};
    int NewLinearizationCoefExponent_E{0};
    WORD N2O2a0CoefHigh{0x463D};
    WORD N2O2a0CoefLow{0x6400};
    WORD N2O2a1CoefHigh{0x39DE};
    WORD N2O2a1CoefLow{0xCBD3};
    WORD N2O2a2CoefHigh{0x41F1};
    WORD N2O2a2CoefLow{0xC150};
    WORD Hea0CoefHigh{0x4639};
    WORD Hea0CoefLow{0xBAB5};
    WORD Hea1CoefHigh{0x38A7};
    WORD Hea1CoefLow{0x6910};
    WORD Hea2CoefHigh{0x4064};
    WORD Hea2CoefLow{0xA8C5};
    bool SolidsModulePresent{true}; // a solids module is part of the instrument
    int SolidReactTime{90};
    int SolidReactTemperature{900};
    int SolidFurnaceTimeout{600};
    int SolidLoaderTimeout{30};
    int SkateOkapiDetectorPurgeTime{2};
    bool EnableSkateOkapiDataLogging{true};
    bool EnableAutoChase{true};
    float ManualRinseVolume{10.0f};
    int Ext_Output_Analog_Max{65535};
    int Ext_Output_Analog_4mA{13107};
    float Ext_Output_Analog_Default{2.0f};
    bool EnableNDIRSignalDataLog{false};
    int BreakPointOptionSelected{1};
    int MinPressureForMaintSyringe{15};
    int RingdownResponseTimeout{1000};
    int RingdownResponseRetryTime{300000};
    int RingdownDebugLogEnabled{1};
    int PULSE_MAX_TIMEOUT{300000};
    int RingdownContinueAfterSniffMacro{1};
    CString SniffDataToken1{_T("12CO2")};
    CString SniffDataToken2{_T("Label2")};
    CString SniffDataToken3{_T("Label3")};
    CString SniffDataToken4{_T("Label4")};
    CString SniffDataToken5{_T("Label5")};
    int CRDSReplicatesNumber{2};
    int CRDSPeakEndReturnToBaseline{85};
    CString PulseSuffix1{_T("suffix1")};
    CString PulseDataToken1{_T("AUX0")};
    CString PulseDataToken2{_T("AUX1")};
    CString PulseDataToken3{_T("AUX2")};
    CString PulseDataToken4{_T("AUX3")};
    CString PulseDataToken5{_T("AUX4")};
    CString PulseDataToken6{_T("AUX5")};
    CString PulseDataToken7{_T("AUX6")};
    CString PulseDataToken8{_T("AUX7")};
    CString PulseDataToken9{_T("AUX8")};
    CString PulseDataToken10{_T("AUX9")};
    CString PulseSuffixName1;
    CString PulseName1;
    CString PulseName2;
    CString PulseName3;
    CString PulseName4;
    CString PulseName5;
    CString PulseName6;
    CString PulseName7;
    CString PulseName8;
    CString PulseName9;
    CString PulseName10;
    float TargetCO2Conc{3500.0f};
    int MaximumNonSolidsDispenseSpeed{40};
    int MinimumSolidsDispenseSpeed{50};
    int RemindForWaterTrap{1};
    int WaitTimeForHeaterSetTemp{30};
    int CommandResponseServerPortForHostGUI{2011};
    int LifeLineServerPortForHostGUI{2012};
    bool KeepCommandLogOpen{false};
    bool FileRWTime{false};
    int ValveADrain{0};
    int ValveAFlow{1};
    int ValveASelect{0};
    int ValveBC1{0};
    int ValveBC2{0};
    CString RootDirectoryPath{_T("\\NAND_FLASH")};

private:
    CTOCQ750IniConfig() = default;
    virtual ~CTOCQ750IniConfig() = default;

    static CTOCQ750IniConfig* ms_pInstance;
};
