#include "analyzer_engine/testing/device_root.h"
#include "analyzer_engine/testing/solids_records.h"

#include "local_records/export/csv_export_service.h"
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
// The highest sample dispense speed the pre-run checks allow outside solids,
// and quick reagent and waste strokes with the shortest settling delay the
// record keeps: the simulated pump has no bubbles to settle.
constexpr short kDispenseSpeedPercent = 40;
constexpr short kReagentAspirateSpeedPercent = 80;
constexpr short kWasteFlushSpeedPercent = 80;
constexpr short kSyringeDelaySeconds = 1;
// Short method times keep the runs short, with a margin over what the plant
// needs: its carrier sparges the dissolved CO2 out within seconds and
// carries it out of the chamber's 15 mL of gas in a few more (45 s leave
// under 0.01 % of the inorganic carbon), and the chamber drains in about a
// second. The
// persulfate's oxidation goes on into the detection (the peak's tail), the
// same for standards and samples, and the detection lasts to the peak's end.
constexpr int kSpargeSeconds = 45;
// With both chambers a machine lends the syringe during its sparge only when
// more than 30 s stay free after the persulfate's aspiration estimate (20 s):
// a longer sparge lets the other machine use it.
constexpr int kDualChamberSpargeSeconds = 60;
constexpr int kReactSeconds = 40;
constexpr int kDetectSeconds = 150;
constexpr int kDrainSeconds = 5;
// The simulated peak has its maximum about 26 s into the detection, and the
// detector's points reach the peak processing 5 to 15 s late by design (the
// reader fetches them every 5 s and keeps up to 10 in hand), later when the
// host holds the reader up: a detection's points may start up to 25 s before
// it, more and its module drops them. The peak processing starts only when
// the peak-maximum window has passed: a window ending at 60 s (the device's
// default is 90) still holds the maximum then, and lets a detection end at
// the peak's end, about 120 s in.
constexpr int kPeakMaxWindowEndSeconds = 60;
// The sample line: a short prime, and no needle washes (the simulated lines
// and needle hold no liquid to carry over).
constexpr double kSampleInletUl = 1000.0;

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

// A combustion analysis of a liquid: its gas passes the TC furnace, swept
// at the configuration's standby flow, and its sparge (the slower flow
// takes two minutes to leave under 0.01 % of the inorganic carbon) and TC
// detection last as long as the method's defaults.
bool FurnaceFlow(const HarnessSetup& setup) {
    return setup.mode == OXIDATION_MODE_COMBUSTION && !IsSolidsRun(setup);
}

// A settings page at the device's defaults with the harness's values.
template <class Page, class Values> Page PageWith(Values values) {
    Page page;
    Page::Initialize(page);
    values(page);
    return page;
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
    if (!FurnaceFlow(setup)) {
        method.ctspSmplSpgTm = Seconds(setup.bothChambers ? kDualChamberSpargeSeconds : kSpargeSeconds);
    }
    method.ctspTOCTCReactTm = Seconds(kReactSeconds);
    method.ctspMaxTOCTCDetectTm = Seconds(kDetectSeconds);
    if (!FurnaceFlow(setup)) {
        method.ctspMaxTCDetectTm = Seconds(kDetectSeconds);
    }
    method.ctspDrainTm = Seconds(kDrainSeconds);
    method.pamAnaMode = PRIMARY_TOC;
    method.bUseForAllModes = 0;
    method.sNumberOfStd = static_cast<short>(setup.standardsMgPerL.size());

    auto* calibration = new TOCMthCalibAnaStruct;
    calibration->Initialize();
    calibration->amaMode = PRIMARY_TOC;
    calibration->sNoOfRgntBlank = static_cast<short>(setup.reagentBlankReplicates);
    calibration->bEnableReagentWater = 0;
    calibration->bEnableCalibPassFail = 0;
    calibration->bUseEFC = FurnaceFlow(setup) ? 0 : 1;
    calibration->dTotalFlowrate = FurnaceFlow(setup) ? 0.0f : kCarrierFlow;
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
    if (setup.reagentBlankReplicates > 0) {
        auto* tc = new TOCMthCalibAnaStruct;
        tc->Initialize();
        tc->amaMode = PRIMARY_TC;
        tc->bEnableCalibPassFail = 0;
        method.lstCalibAna.AddTail(tc);
    }
    ApplySolidsMethod(setup, method);
    if (setup.wetCrdsMode != 0) {
        method.amActive = static_cast<AnalysisMode>(setup.wetCrdsMode);
        // The CRDS modes take no additional replicates.
        method.usORCAddlRepl = 0;
    }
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
        ApplySolidsRow(setup, *added);
        sequence.lstRows.AddTail(added);
    };
    if (!IsSolidsRun(setup) && !(setup.wetCrdsMode != 0 && setup.standardsMgPerL.empty())) {
        row(SMPL_TYPE_CALIBRATION, CString(_T("Calibration")));
    }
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
    if (!FurnaceFlow(setup)) {
        config.m_fStandbyFlowrate = kCarrierFlow;
    }
    ApplySolidsConfiguration(setup, config);
    if (setup.wetCrdsMode != 0) {
        config.bWithSolidsCRDS = TRUE;
    }
    return config;
}

void HarnessSyringes(CTOCCnfgSyringePumpHeader& syringes) {
    CTOCCnfgSyringePumpHeader::CreateDefaultSyringes(syringes);
    for (POSITION at = syringes.lstSyringePumps.GetHeadPosition(); at != nullptr;) {
        CTOCCnfgSyringePump* pump = syringes.lstSyringePumps.GetNext(at);
        pump->sSmplDispenseSpeedpct = kDispenseSpeedPercent;
        pump->sReagentAspirateSpeedpct = kReagentAspirateSpeedPercent;
        pump->sWasteFlushSpeedpct = kWasteFlushSpeedPercent;
        pump->sDelayAfterAspDisp = kSyringeDelaySeconds;
    }
}

CTOCCnfgPeakSettings HarnessPeakSettings() {
    CTOCCnfgPeakSettings peak;
    peak.nPeakMaxWindowEnd = kPeakMaxWindowEndSeconds;
    return peak;
}

CTOCCnfgXyzAS HarnessXyz() {
    return PageWith<CTOCCnfgXyzAS>([](CTOCCnfgXyzAS& xyz) {
        xyz.dSmplInletVol = kSampleInletUl;
        xyz.bWashNeedleAtStartSample = FALSE;
        xyz.bWashNeedleAtEndSequence = FALSE;
    });
}

CTOCCnfgCSVSettings HarnessReplicateExport() {
    return PageWith<CTOCCnfgCSVSettings>([](CTOCCnfgCSVSettings& csv) {
        csv.bEnableCSVOutput = TRUE;
        csv.nCSVOutputFormat = DELIMITED_COMMA;
        csv.nCSVOutputFrequency = EXPORT_ONCE_PER_REPLICATE;
        csv.strCSVFileName = _T("HarnessReplicates");
    });
}

CTOCCnfgRWRBSettings HarnessBlanks() {
    // A reagent blank with its persulfate fits one stroke of the syringe.
    return PageWith<CTOCCnfgRWRBSettings>(
        [](CTOCCnfgRWRBSettings& blanks) { blanks.dReagentBlankFixedVolume = kReagentBlankUl; });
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
             CTOCRawSignalDataService, CTOCLeakTestService, CTOCSelfTestService, CTOCCSVExportService>(mode);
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

    CTOCCnfgPeakSettings peak = HarnessPeakSettings();
    if (CCnfgPeakSettingService::GetInstance()->UpdateCnfgPeakSettings(kHarnessUser, &peak, text) != 0) {
        return Failed(error, "peak settings", text);
    }

    CTOCCnfgXyzAS xyz = HarnessXyz();
    if (CCnfgXyzASService::GetInstance()->UpdateCnfgXyzAS(kHarnessUser, &xyz, text) != 0) {
        return Failed(error, "XYZ autosampler settings", text);
    }

    CTOCCnfgRWRBSettings blanks = HarnessBlanks();
    if (CCnfgRWRBSettingsService::GetInstance()->UpdateCnfgRWRBSettings(kHarnessUser, &blanks, text) != 0) {
        return Failed(error, "reagent blank settings", text);
    }
    if (StoreSolidsPages(setup, error) != 0) {
        return -1;
    }
    if (setup.exportReplicates) {
        CTOCCnfgCSVSettings csv = HarnessReplicateExport();
        if (CCnfgCSVSettingsService::GetInstance()->UpdateCnfgCSVSettings(kHarnessUser, &csv, text) != 0) {
            return Failed(error, "CSV export settings", text);
        }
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
    scenario.persulfateBlank = setup.persulfateBlank;
    scenario.acidBlank = setup.acidBlank;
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
    ApplySolidsScenario(setup, scenario);
    if (setup.wetCrdsMode != 0) {
        scenario.com2Peer = "crds";
    }
    return scenario;
}

} // namespace engine_harness
