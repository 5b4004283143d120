// The configuration reports on the simulated printer: the named
// configuration, the sample introduction pages and the detector, module and
// syringe pump pages, each compared with its golden printout, with the values
// the reports must show checked on the paper.
#include "analyzer_engine/tests/reports_test_support.h"

#include "shared_types/settings/toc_q750_ini_config.h"

namespace reports_test {
namespace {

// Golden files catch changes in the printed bytes, while the searches on the paper text state
// which values must appear, so a newly made golden file cannot hide a wrong value.
class ConfigReportsTest : public ReportsTest {
protected:
    // Runs one report function and returns the bytes sent to the printer. The template lets the
    // same helper serve every report whose arguments have this order. A failed report is noted but
    // does not end the test, so the golden comparison still runs and shows what was printed.
    template <class Record, class Printer>
    std::string Print(Printer printer, TOCOxidationMode mode, const Record& record, VolUnits volUnits,
                      ConcUnits concUnits = CONC_UNIT_PPM) {
        const std::string bytes =
            Bytes([&] { return printer(mode, record, volUnits, concUnits, kUser, kInstrument, m_error); });
        EXPECT_EQ(m_result, 0) << m_error;
        return bytes;
    }
};

// A configuration whose values differ enough to be recognised on paper.
TOCConfigStruct NamedConfig() {
    TOCConfigStruct config;
    // Comes first, so that nothing it fills in can overwrite the values set below.
    config.Initialize(OXIDATION_MODE_WET_CHEMISTRY);
    // The control character must not show on the paper, which reads "Plant A". The blank after
    // \x01 also ends the escape; without it the A would be taken as another hex digit.
    config.strName = u"Plant\x01 A";
    config.strCreatedBy = u"admin";
    config.oleDtsCreatedDts = COleDateTime(2026, 1, 5, 14, 30, 0);
    config.strLastModifiedBy = u"analyst";
    // Midnight prints as the date alone, "2/1/2026", while the creation time above prints with
    // "2:30:00 PM".
    config.oleDtsLastModifiedDts = COleDateTime(2026, 2, 1, 0, 0, 0);
    config.syringeSizeActive = SYRINGE_2_5ML;
    config.siActvIntroDevice = SI_SOLIDS;
    config.bEnableRinse = 1;
    config.dRinseVolumeAtStart = 5000.0;
    // Printed as hours and minutes, "01:30".
    config.ctspAutoRepeatSeq = CTimeSpanExt(1, 30, 0);
    config.m_fStandbyFlowrate = 30.0F;
    config.m_fStandBySystemPressure = 12.5F;
    config.BuiltInOutputInternalRelay1Purpose = static_cast<RelayPurpose>(15);
    config.BuiltInOutputInternalRelay2Purpose = static_cast<RelayPurpose>(20);
    config.ResetBuiltInAlarmsAfter = RESET_USER_ACK_ONLY;
    config.bAnalogOutputLine1 = 1;
    config.outputDataFormatLine1 = FORMAT_CONC_TIC;
    config.dMinRenge1 = 0;
    // Concentrations are held in units a thousand times smaller than ppm: 1000000 prints as
    // 1000.000, and the relay limits 500 and 20000 as 0.500 and 20.000.
    config.dMaxRenge1 = 1000000.0;
    config.bExpansionOutputExternalRelay3 = 1;
    config.ExpansionOutputExternalRelay3Purpose = RELAY_REMOTE_START;
    config.dExpansionOutputExternalRelay3Low = 500.0;
    config.dExpansionOutputExternalRelay3High = 20000.0;
    config.ExpansionOutputExternalRelay3Action = ACTION_ABORT;
    return config;
}

TEST_F(ConfigReportsTest, NamedConfigurationPrintsEveryGroup) {
    // The flag sits in a singleton, outside the record being printed. With it on, SI_SOLIDS prints
    // as "Solids"; it is switched off again below.
    CTOCQ750IniConfig::GetInstance()->SolidsModulePresent = true;
    const TOCConfigStruct config = NamedConfig();
    const std::string bytes =
        Print(PrintNamedConfigReport, OXIDATION_MODE_WET_CHEMISTRY, config, VOL_UNIT_ML, CONC_UNIT_PPM);
    ExpectGolden("named_config_wet.bin", bytes);
    const std::string paper = Paper(bytes);
    for (const char* line : {"Name:     Plant A\n", "          1/5/2026 2:30:00 PM\n", "          2/1/2026\n",
                             "Rinse volume:     5000.000000\n", "Sample intro:     Solids\n",
                             "Repeat every:     01:30\n", "Standby flow:     30.000000\n", " Max 1000.000\n",
                             // Relay limits are concentrations.
                             " Low 0.500\n", " High 20.000\n"}) {
        EXPECT_NE(paper.find(line), std::string::npos) << line << paper;
    }
    // Output relay purposes 15 and 20: an empty text and "Invalid Selection".
    EXPECT_NE(paper.find("OUTPUT RELAY 1:   No\n \n"), std::string::npos) << paper;
    EXPECT_NE(paper.find(" Invalid Selection\n"), std::string::npos) << paper;

    // The same record, now printed for combustion with the module absent, must leave the sample
    // introduction blank instead of naming a device.
    CTOCQ750IniConfig::GetInstance()->SolidsModulePresent = false;
    const std::string combustion =
        Print(PrintNamedConfigReport, OXIDATION_MODE_COMBUSTION, config, VOL_UNIT_UL, CONC_UNIT_PPB);
    ExpectGolden("named_config_combustion.bin", combustion);
    EXPECT_NE(Paper(combustion).find("CONFIGURATION (COMBUSTION)\n"), std::string::npos);
    EXPECT_NE(Paper(combustion).find("Sample intro:     \n"), std::string::npos) << Paper(combustion);
}

TEST_F(ConfigReportsTest, NamedConfigurationReportsItsOwnReadError) {
    RemoveTemplate("CnfgNamedConfigFormatW.srt");
    // Calls Bytes directly because Print expects the result 0, and this report has to fail with
    // -1.
    const std::string paper = Paper(Bytes([&] {
        return PrintNamedConfigReport(OXIDATION_MODE_SOLIDS, NamedConfig(), VOL_UNIT_UL, CONC_UNIT_PPM, kUser,
                                      kInstrument, m_error);
    }));
    EXPECT_EQ(m_result, -1);
    EXPECT_EQ(m_error, CString(u"[E.01.0584] Report file read error"));
    // The header was printed.
    EXPECT_NE(paper.find("Printed by: analyst\n"), std::string::npos) << paper;
}

TEST_F(ConfigReportsTest, SampleIntroductionPages) {
    CTOCCnfgXyzAS xyz;
    // Volumes are held in microlitres: 5000 prints as 5.000 in mL and as 5000, without decimals,
    // in µL.
    xyz.dSmplInletVol = 5000.0;
    xyz.bWashNeedleAtStartSample = 0;
    xyz.ctspTimeOfNeedleWashStartSample = CTimeSpanExt(0, 1, 15);
    xyz.bWashNeedleAtEndSequence = 1;
    // Minutes and seconds here: 0 h 2 min 5 s prints as "02:05".
    xyz.ctspTimeOfNeedleWashEndSequence = CTimeSpanExt(0, 2, 5);
    xyz.vtVialType = static_cast<VialType>(2);
    const std::string xyzBytes = Print(PrintXYZSamplerReport, OXIDATION_MODE_WET_CHEMISTRY, xyz, VOL_UNIT_ML);
    ExpectGolden("xyz_sampler.bin", xyzBytes);
    const std::string xyzPaper = Paper(xyzBytes);
    for (const char* line : {"Inlet volume ml: 5.000\n", "Needle wash time: 01:15\n", " Time: N/A\n",
                             " Time: 02:05\n", "Vial type:      Close\n"}) {
        EXPECT_NE(xyzPaper.find(line), std::string::npos) << line << xyzPaper;
    }
    EXPECT_NE(Paper(Print(PrintXYZSamplerReport, OXIDATION_MODE_WET_CHEMISTRY, xyz, VOL_UNIT_UL))
                  .find("Inlet volume ul: 5000\n"),
              std::string::npos);

    CTOCCnfgRotaryAS rotary;
    rotary.bWashNeedleAtStartSample = 1;
    rotary.sNumberOfNeedleWashStartSample = 3;
    // With the wash at the end of the sequence switched off, its count prints as a blank, while
    // the start of a sample shows its 3 washes.
    rotary.bWashNeedleAtEndSequence = 0;
    const std::string rotaryBytes =
        Print(PrintRotarySamplerReport, OXIDATION_MODE_WET_CHEMISTRY, rotary, VOL_UNIT_UL);
    ExpectGolden("rotary_sampler.bin", rotaryBytes);
    EXPECT_NE(Paper(rotaryBytes).find(" Washes: 3\n"), std::string::npos);
    EXPECT_NE(Paper(rotaryBytes).find(" Washes:  \n"), std::string::npos) << Paper(rotaryBytes);

    CTOCCnfgSolids solids;
    solids.bShowSOMEverywhere = 1;
    // The paper shows 58: the fraction is cut off, not rounded up to 59.
    solids.dSOMCarbonContent = 58.9;
    solids.ctsCupConditioningTime = CTimeSpanExt(1, 2, 5);
    solids.ctsFlushFillTime = CTimeSpanExt(0, 1, 30);
    const std::string solidsBytes =
        Print(PrintSolidsSampleIntroReport, OXIDATION_MODE_SOLIDS, solids, VOL_UNIT_UL);
    ExpectGolden("solids_intro.bin", solidsBytes);
    EXPECT_NE(Paper(solidsBytes).find("SOM carbon content:  58\n"), std::string::npos) << Paper(solidsBytes);
    EXPECT_NE(Paper(solidsBytes).find("Cup conditioning: 2 min 5 s\n"), std::string::npos);
    EXPECT_NE(Paper(solidsBytes).find("Flush fill:    1 min 30 s\n"), std::string::npos);
    // Only the flag changes; the carbon content is still 58.9 in the record, but a dash must take
    // its place on the paper.
    solids.bShowSOMEverywhere = 0;
    EXPECT_NE(Paper(Print(PrintSolidsSampleIntroReport, OXIDATION_MODE_SOLIDS, solids, VOL_UNIT_UL))
                  .find("SOM carbon content:  -\n"),
              std::string::npos);

    // The remaining three pages are compared with their golden printouts alone.
    CTOCCnfgAtLineAS atLine;
    atLine.ctspDelayPriorSampling = CTimeSpanExt(0, 0, 45);
    atLine.dSmplInletVol = 2500;
    ExpectGolden("atline_sampler.bin",
                 Print(PrintAtLineSamplerReport, OXIDATION_MODE_WET_CHEMISTRY, atLine, VOL_UNIT_ML));
    CTOCCnfgSipper sipper;
    sipper.bFlushWithAcid = 1;
    ExpectGolden("sipper.bin", Print(PrintSipperReport, OXIDATION_MODE_WET_CHEMISTRY, sipper, VOL_UNIT_UL));
    CTOCCnfgMnlSyringe manual;
    manual.bPromptStartSmpl = 1;
    ExpectGolden("manual_syringe.bin",
                 Print(PrintManualSyringeReport, OXIDATION_MODE_COMBUSTION, manual, VOL_UNIT_UL));
}

TEST_F(ConfigReportsTest, DetectorModuleAndHeaterPages) {
    CTOCCnfgCO2Detector detector;
    // Mantissa and exponent are separate fields and print together on one line as "1.000000 E -4".
    detector.m_dMantissaCoeff0 = 1.0;
    detector.m_nExponentCoeff0 = -4;
    detector.m_dLinearBreakpoint = 2.5;
    detector.m_fRelativeHumidityWarningHigh = 85.0F;
    detector.m_fGasTempAlarmHigh = 60.25F;
    const std::string golay =
        Print(PrintCO2DetectorReport, OXIDATION_MODE_WET_CHEMISTRY, detector, VOL_UNIT_UL);
    ExpectGolden("co2_golay.bin", golay);
    EXPECT_NE(Paper(golay).find("Detector: Golay Cell NDIR\n"), std::string::npos) << Paper(golay);
    EXPECT_NE(Paper(golay).find("\n0: 1.000000 E -4\n"), std::string::npos) << Paper(golay);
    // The same record goes to a second report function, which has its own page with the humidity
    // and gas temperature limits.
    const std::string solidState =
        Print(PrintSolidStateCO2DetectorReport, OXIDATION_MODE_WET_CHEMISTRY, detector, VOL_UNIT_UL);
    ExpectGolden("co2_solid_state.bin", solidState);
    const std::string paper = Paper(solidState);
    EXPECT_NE(paper.find("Humidity warning high: 85.0\n"), std::string::npos) << paper;
    // Checks the order of the two lines. A missing gas alarm line fails as well, since find then
    // returns npos, the largest possible position.
    EXPECT_LT(paper.find("Gas alarm high:        60.2"), paper.find("Linear breakpoint: 2.500000"));

    CTOCCnfgTNbModule tnb;
    tnb.m_dMantissaCoeff3 = -0.5;
    tnb.m_nExponentCoeff3 = 2;
    tnb.m_wNOxTempValue = 700;
    ExpectGolden("tnb_module.bin", Print(PrintTNbModuleReport, OXIDATION_MODE_COMBUSTION, tnb, VOL_UNIT_UL));

    CTOCCnfgHeatedZones zones;
    zones.m_sOffsetTempTCFurnace = -3;
    zones.m_sOffsetTempChamber1 = 2;
    zones.m_wPWMPctStandby = 15;
    const std::string combustion =
        Print(PrintHeatedZonesReport, OXIDATION_MODE_COMBUSTION, zones, VOL_UNIT_UL);
    ExpectGolden("heated_zones_combustion.bin", combustion);
    EXPECT_NE(Paper(combustion).find("TC furnace:     -3\n"), std::string::npos);
    // The wet template has no furnace; one that holds the token keeps it.
    WriteTemplate("CnfgAdvHeatedZonesFormatW.srt",
                  "Furnace $$m_sOffsetTempTCFurnace$$\r\nChamber $$m_sOffsetTempChamber1$$\r\n");
    // Only the chamber token is replaced, by 2. The furnace token stays in the text because the
    // wet report supplies no value for it.
    const std::string wet =
        Paper(Print(PrintHeatedZonesReport, OXIDATION_MODE_WET_CHEMISTRY, zones, VOL_UNIT_UL));
    EXPECT_NE(wet.find("Furnace $$m_sOffsetTempTCFurnace$$\nChamber 2\n"), std::string::npos) << wet;
    // The test's template has to go first: copy_file without options fails if the target exists.
    // The shipped template must be back before the golden comparison below.
    RemoveTemplate("CnfgAdvHeatedZonesFormatW.srt");
    std::filesystem::copy_file(std::filesystem::path(REPORT_TEMPLATE_DIR) / "CnfgAdvHeatedZonesFormatW.srt",
                               Host(kTemplateFolder) / "CnfgAdvHeatedZonesFormatW.srt");
    ExpectGolden("heated_zones_wet.bin",
                 Print(PrintHeatedZonesReport, OXIDATION_MODE_WET_CHEMISTRY, zones, VOL_UNIT_UL));
}

TEST_F(ConfigReportsTest, SyringePumpsBySizeForTheOxidationMode) {
    CTOCCnfgSyringePumpHeader pumps;
    for (const SyringeSize size :
         {SYRINGE_500UL, SYRINGE_1ML, SYRINGE_2_5ML, SYRINGE_5ML, SYRINGE_10ML, SYRINGE_25ML}) {
        // The list holds plain pointers, so these pumps live until DeleteAll at the end of the
        // test.
        auto* pump = new CTOCCnfgSyringePump();
        pump->syringesizePump = size;
        pump->sSmplOverfillVolpct = 10;
        pump->dVolToRinseBottle = 5000.0;
        pumps.lstSyringePumps.AddTail(pump);
    }
    // An empty entry must be skipped without a crash and without adding to the counts below.
    pumps.lstSyringePumps.AddTail(nullptr);
    const std::string wet = Print(PrintSyringePumpReport, OXIDATION_MODE_WET_CHEMISTRY, pumps, VOL_UNIT_ML);
    ExpectGolden("syringe_pumps_wet.bin", wet);
    // The mode decides which sizes are printed: of the six pumps, wet chemistry shows five,
    // without the 0.5 mL one, combustion four and solids all six.
    EXPECT_EQ(CountOf(Paper(wet), "Syringe: "), 5U);
    EXPECT_EQ(Paper(wet).find("Syringe: 0.5 mL"), std::string::npos);
    EXPECT_EQ(CountOf(Paper(wet), "To rinse:       5.000\n"), 5U);
    EXPECT_EQ(CountOf(Paper(Print(PrintSyringePumpReport, OXIDATION_MODE_COMBUSTION, pumps, VOL_UNIT_UL)),
                      "Syringe: "),
              4U);
    EXPECT_EQ(CountOf(Paper(Print(PrintSyringePumpReport, OXIDATION_MODE_SOLIDS, pumps, VOL_UNIT_UL)),
                      "To rinse:       5000\n"),
              6U);
    // Frees the pumps and empties the list, so the next report runs with nothing to repeat. The
    // loop section must then vanish completely, its SYRINGE-LOOP marker included.
    owned_list::DeleteAll(pumps.lstSyringePumps);
    const std::string none = Paper(Print(PrintSyringePumpReport, OXIDATION_MODE_SOLIDS, pumps, VOL_UNIT_UL));
    EXPECT_EQ(none.find("SYRINGE-LOOP"), std::string::npos) << none;
    EXPECT_EQ(none.find("Syringe:"), std::string::npos) << none;
}

} // namespace
} // namespace reports_test
