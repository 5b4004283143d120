#include "analyzer_engine/testing/device_root.h"

#include "local_records/records/audit_log_service.h"
#include "local_records/records/audit_policy_service.h"
#include "local_records/records/config_service.h"
#include "local_records/records/counter_service.h"
#include "local_records/records/instrument_log_service.h"
#include "local_records/records/method_service.h"
#include "local_records/records/raw_signal_data_service.h"
#include "local_records/records/run_log_service.h"
#include "local_records/records/sequence_service.h"
#include "local_records/settings/active_service.h"
#include "local_records/settings/device_ini_configs.h"
#include "local_records/settings/device_wide_services.h"
#include "local_records/settings/instrument_log_setting_service.h"
#include "local_records/settings/maintenance_services.h"
#include "local_records/settings/network_service.h"
#include "local_records/settings/sample_intro_services.h"
#include "local_records/settings/unnamed_config_services.h"
#include "shared_types/records/calibration.h"
#include "shared_types/records/detection_settings.h"
#include "shared_types/records/method.h"
#include "shared_types/records/named_config.h"
#include "shared_types/records/sample_intro_settings.h"
#include "shared_types/records/sequence.h"
#include "shared_types/records/system_settings.h"
#include "shared_types/util/analysis_mode.h"

namespace engine_harness {

namespace {

constexpr const char* kApplicationFolder = "NAND_FLASH/qxctoc";
constexpr double kVialUl = 40000.0;
constexpr double kWetAcidUl = 100.0;
constexpr double kPersulfateUl = 1000.0;
constexpr double kReagentBlankUl = 2000.0;
constexpr short kDispenseSpeedPercent = 30;
// Short method times keep the runs short; they stay well above what the
// plant needs (the sparge and the detection take a few tens of seconds).
constexpr int kSpargeSeconds = 90;
constexpr int kReactSeconds = 60;
constexpr int kDetectSeconds = 150;
constexpr int kDrainSeconds = 15;

std::string ModeFolder(TOCOxidationMode mode) {
    return std::string(kApplicationFolder) + (mode == OXIDATION_MODE_COMBUSTION ? "/Database/C" : "/Database/W");
}

// A gated service refuses "none" and keeps its mode after its release:
// "none" is set directly, so that no service outlives the harness.
template <class Service>
auto SetMode(TOCOxidationMode mode, int) -> decltype(void(Service::m_stcOxidationMode = mode)) {
    if (mode == OXIDATION_MODE_NONE) {
        Service::m_stcOxidationMode = mode;
    } else {
        Service::SetOxidationMode(mode);
    }
}
// The services that store any mode.
template <class Service> void SetMode(TOCOxidationMode mode, long) {
    Service::SetOxidationMode(mode);
}

template <class... Services> void SetModes(TOCOxidationMode mode) {
    (SetMode<Services>(mode, 0), ...);
}

CTimeSpanExt Seconds(int seconds) {
    return CTimeSpanExt(0, seconds / 60, seconds % 60);
}

} // namespace

TOCMethodStruct HarnessMethod(const HarnessSetup& setup) {
    const bool combustion = setup.mode == OXIDATION_MODE_COMBUSTION;
    TOCMethodStruct method;
    method.Initialize(setup.mode);
    method.strName = kHarnessMethod;
    method.amActive = AM_ALT_NPOC;
    method.spgType = SPARGE_INTERNAL;
    method.dSmplVolumePerRepl = setup.sampleVolumeUl;
    method.dRgntAcidVolume = kWetAcidUl;
    method.dRgntPersulphateVolume = combustion ? 0.0 : kPersulfateUl;
    method.m_dChaseVolume = 0.0;
    method.usRinsesPerSmpl = 0;
    method.usRinsesPerRepl = 0;
    method.m_bEnableOutlier = 0;
    method.ctspSmplSpgTm = Seconds(kSpargeSeconds);
    method.ctspTOCTCReactTm = Seconds(kReactSeconds);
    method.ctspMaxTOCTCDetectTm = Seconds(kDetectSeconds);
    method.ctspMaxTCDetectTm = Seconds(kDetectSeconds);
    method.ctspDrainTm = Seconds(kDrainSeconds);
    method.pamAnaMode = PRIMARY_TOC;
    method.bUseForAllModes = 0;
    method.sNumberOfStd = static_cast<short>(setup.standardsMgPerL.size());

    auto* calibration = new TOCMthCalibAnaStruct;
    calibration->Initialize();
    calibration->amaMode = PRIMARY_TOC;
    calibration->sNoOfRgntBlank = 0;
    calibration->bEnableReagentWater = 0;
    calibration->bEnableCalibPassFail = 0;
    calibration->bUseEFC = 1;
    calibration->dTotalFlowrate = kCarrierFlow;
    // The reagent-water standard heads the list as a stored method keeps it;
    // with no replicates it is skipped, and the first standard then starts
    // the calibration block.
    auto* reagentWater = new TOCMthCalibAnaStd;
    reagentWater->Initialize();
    reagentWater->nStdNo = 0;
    reagentWater->nNoOfRepls = 0;
    reagentWater->dStdVolume = setup.sampleVolumeUl;
    calibration->lstStandards.AddTail(reagentWater);
    int number = 0;
    for (const double mgPerL : setup.standardsMgPerL) {
        auto* standard = new TOCMthCalibAnaStd;
        standard->Initialize();
        standard->nStdNo = ++number;
        standard->dConc = mgPerL * 1000.0; // ppb
        standard->nNoOfRepls = setup.replicates;
        standard->dStdVolume = setup.sampleVolumeUl;
        calibration->lstStandards.AddTail(standard);
    }
    method.lstCalibAna.AddTail(calibration);
    return method;
}

CTOCSequence HarnessSequence(const HarnessSetup& setup, const CString& methodName) {
    CTOCSequence sequence;
    sequence.Initialize();
    sequence.strSeqNm = kHarnessSequence;
    auto row = [&](SmplType type, const CString& name) {
        auto* added = new CTOCSequenceRow;
        added->Initialize();
        added->smplType = type;
        added->calibStdType = type == SMPL_TYPE_CALIBRATION ? SMPL_TYPE_STANDARD : SMPL_TYPE_NONE;
        added->strSmplID = name;
        added->usReps = setup.replicates;
        added->strPrimaryMthNm = methodName;
        added->nSmplPriority = PRIORITY_NORMAL;
        sequence.lstRows.AddTail(added);
    };
    row(SMPL_TYPE_CALIBRATION, CString(_T("Calibration")));
    for (std::size_t i = 0; i < setup.samples.size(); ++i) {
        CString name;
        name.Format(_T("Sample %d"), static_cast<int>(i + 1));
        row(SMPL_TYPE_SAMPLE, name);
    }
    return sequence;
}

TOCConfigStruct HarnessConfiguration(const HarnessSetup& setup) {
    const bool wet = setup.mode == OXIDATION_MODE_WET_CHEMISTRY;
    TOCConfigStruct config;
    config.Initialize(setup.mode);
    config.strName = _T("Harness");
    config.siActvIntroDevice = SI_XYZ_AS;
    config.syringeSizeActive = SYRINGE_5ML;
    config.m_bEnableChamber1 = TRUE;
    config.m_bEnableChamber2 = wet && setup.bothChambers ? TRUE : FALSE;
    config.bUsePOCModule = FALSE;
    config.bUseTNbModule = FALSE;
    config.m_fStandbyFlowrate = kCarrierFlow;
    return config;
}

void HarnessSyringes(CTOCCnfgSyringePumpHeader& syringes) {
    CTOCCnfgSyringePumpHeader::CreateDefaultSyringes(syringes);
    // The sample is dispensed slowly enough for the pre-run checks.
    for (POSITION at = syringes.lstSyringePumps.GetHeadPosition(); at != nullptr;) {
        syringes.lstSyringePumps.GetNext(at)->sSmplDispenseSpeedpct = kDispenseSpeedPercent;
    }
}

CTOCCnfgRWRBSettings HarnessBlanks() {
    // A reagent blank with its persulfate fits one stroke of the syringe.
    CTOCCnfgRWRBSettings blanks;
    CTOCCnfgRWRBSettings::Initialize(blanks);
    blanks.dReagentBlankFixedVolume = kReagentBlankUl;
    return blanks;
}

CTOCCnfgDTSSettings HarnessTransfer(std::uint16_t rsxPort) {
    CTOCCnfgDTSSettings transfer;
    transfer.Initialize();
    transfer.bEnableDTS = TRUE;
    transfer.bConnectByIPAddress = TRUE;
    transfer.strRSXPCAddress = _T("127.0.0.1");
    transfer.dwRSXPort = rsxPort;
    return transfer;
}

namespace {

int Failed(std::string& error, const char* what, const CString& text) {
    error = std::string(what) + ": " + text.ToUtf8();
    return -1;
}

} // namespace

void LayOutDeviceRoot(const std::filesystem::path& root, TOCOxidationMode mode) {
    const std::filesystem::path database = root / ModeFolder(mode);
    for (const char* folder :
         {"UnNamedConfig", "Methods", "Sequences", "Active", "Configs", "LocalUsers", "Maint", "RunLog",
          "InstrumentLog", "RawSignalData/CO2Data", "RawSignalData/N2Data", "DTSBuffer/BadFiles", "TestResults",
          "Results", "CalibData"}) {
        std::filesystem::create_directories(database / folder);
    }
    const std::filesystem::path application = root / kApplicationFolder;
    std::filesystem::copy(QXCTOC_FLASH_DIR, application,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
}

void SetServiceModes(TOCOxidationMode mode) {
    SetModes<CCnfgAtLineASService, CCnfgRotaryASService, CCnfgSipperService, CCnfgSolidsRingdownService,
             CCnfgSolidsService, CCnfgXyzASService, CCnfgSyringePumpService, CCnfgAutoStartupService,
             CCnfgEpcEfcService, CCnfgCO2DetectorService, CCnfgCO2TrapService, CCnfgCSVSettingsService,
             CCnfgDrainSettingService, CCnfgDTSSettingService, CCnfgEPCEFCSettingService, CCnfgHeatedZonesService,
             CCnfgLIMSSettingsService, CCnfgMnlSyringeService, CCnfgPeakSettingService, CCnfgPOCModuleService,
             CCnfgPreferencesService, CCnfgPrinterSettingService, CCnfgRemindersService, CCnfgRWRBSettingsService,
             CCnfgTNbModuleService, CDeviceConfigOtherSettingsService, CMethodService, CActiveService,
             CConfigService, CSequenceService, CLocalAuditPolicyService, CTOCRunLogService, CTOCAuditLogService,
             CTOCCounterService, CTOCInstrumentLogService, CTOCInstrumentLogSettingService, CSystemInfoService,
             CTOCRawSignalDataService, CTOCLeakTestService, CTOCSelfTestService>(mode);
    if (mode != OXIDATION_MODE_NONE) {
        CTOCDeviceIniConfigs::GetInstance()->SetOxidationMode(mode);
    }
}

int StoreDeviceRecords(const HarnessSetup& setup, std::uint16_t rsxPort, CString& methodName, std::string& error) {
    CString text;
    CTOCDeviceIniConfigs::GetInstance()->SetInstrumentId(_T("QX-0001"));

    CTOCCnfgDTSSettings transfer = HarnessTransfer(rsxPort);
    if (CCnfgDTSSettingService::GetInstance()->UpdateCnfgDTSSettings(kHarnessUser, &transfer, text) != 0) {
        return Failed(error, "transfer settings", text);
    }

    CTOCCnfgSyringePumpHeader syringes;
    HarnessSyringes(syringes);
    CString user = kHarnessUser;
    if (CCnfgSyringePumpService::GetInstance()->UpdateCnfgSyringePumps(user, &syringes, text) != 0) {
        return Failed(error, "syringe pump settings", text);
    }

    CTOCCnfgRWRBSettings blanks = HarnessBlanks();
    if (CCnfgRWRBSettingsService::GetInstance()->UpdateCnfgRWRBSettings(kHarnessUser, &blanks, text) != 0) {
        return Failed(error, "reagent blank settings", text);
    }

    TOCConfigStruct config = HarnessConfiguration(setup);
    if (CConfigService::GetInstance()->CreateConfig(kHarnessUser, &config, 0, CString(), text) != 0) {
        return Failed(error, "configuration", text);
    }
    if (CActiveService::GetInstance()->SetActiveConfiguration(kHarnessUser, config.strName.GetString(), 0,
                                                               CString(), text) != 0) {
        return Failed(error, "active configuration", text);
    }

    TOCMethodStruct method = HarnessMethod(setup);
    if (CMethodService::GetInstance()->CreateMethod(kHarnessUser, &method, text) != 0) {
        return Failed(error, "method", text);
    }
    // The service stamps the name with the creation time.
    methodName = method.strName;
    if (CActiveService::GetInstance()->SetActiveMethod(kHarnessUser, method.strName.GetString(), text) != 0) {
        return Failed(error, "active method", text);
    }

    CTOCSequence sequence = HarnessSequence(setup, methodName);
    if (CSequenceService::GetInstance()->CreateSequence(kHarnessUser, &sequence, 0, CString(), text) != 0) {
        return Failed(error, "sequence", text);
    }
    return 0;
}

sim::Scenario MakeScenario(const HarnessSetup& setup) {
    sim::Scenario scenario;
    scenario.oxidation =
        setup.mode == OXIDATION_MODE_COMBUSTION ? sim::OxidationMode::Combustion : sim::OxidationMode::Wet;
    scenario.syringeSizeUl = 5000;
    int position = kFirstStandardVial;
    for (const double mgPerL : setup.standardsMgPerL) {
        sim::Composition content;
        content.toc = mgPerL;
        scenario.vials[position] = sim::Vial{position, kVialUl, content};
        ++position;
    }
    position = 1;
    for (const sim::Composition& content : setup.samples) {
        scenario.vials[position] = sim::Vial{position, kVialUl, content};
        ++position;
    }
    return scenario;
}

double MethodChemistrySecondsPerReplicate(TOCOxidationMode mode) {
    const int react = mode == OXIDATION_MODE_COMBUSTION ? 0 : kReactSeconds;
    return kSpargeSeconds + react + kDetectSeconds + kDrainSeconds;
}

} // namespace engine_harness
