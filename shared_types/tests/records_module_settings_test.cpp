/*
 * Pins the stored form of seven small module-settings records. A fill function per record lists
 * its fields in image order, and the shared helpers take that function to check storing, loading,
 * copying, defaults and older versions. Expected images are spelled out by hand: the version
 * integer 84 first, then one value per field. The last test loads two of the records from images
 * whose single field was still a 16-bit whole number.
 */
#include "shared_types/records/module_settings.h"

#include "record_test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace record_test;

// The arguments stand in image order, because the filler's expected bytes follow the order of the
// calls. A new field has to be added here at the place where the record stores it.
void FillCO2Trap(CTOCCnfgCO2Trap& r, Filler& f) {
    f(r.wCO2TrapStandbyTemp, r.wCO2TrapDesorbTemp, r.wCO2TrapBakeTemp, r.ctspDesorbTime,
      r.ctspDelayAfterDetect, r.ctspBakeTime);
}
void FillPOC(CTOCCnfgPOCModule& r, Filler& f) {
    f(r.wPOCTrapStandbyTemp, r.wPOCTrapDesorbTemp, r.wPOCTrapBakeTemp, r.wPOCReactorStandbyTemp,
      r.wPOCReactorReactTemp, r.sPOCReactorTCOffset);
}
void FillHeatedZones(CTOCCnfgHeatedZones& r, Filler& f) {
    f(r.m_sOffsetTempTCFurnace, r.m_sOffsetTempChamber1, r.m_sOffsetTempChamber2, r.m_sOffsetTempPOCReactor,
      r.m_wPWMPctStandby, r.m_wPWMPct0ToLessThan1ml, r.m_wPWMPct1ToLessThan5ml,
      r.m_wPWMPctForMoreThanEqualTo5ml);
}
void FillDrain(CTOCCnfgDrainSettings& r, Filler& f) {
    f(r.DrainPressurizeTimeInSec, r.DrainAcidChaseVolInUL);
}
void FillEPCEFC(CTOCCnfgEPCEFCSettings& r, Filler& f) {
    f(r.EPCEFCAcceptanceCriteriaInPct, r.CheckEFCDelayInSec, r.fMinEFCHighErrorLimit);
}
void FillEfc(CTOCCnfgEfcModules& r, Filler& f) {
    f(r.fBaseCarrierFlowRate);
}
void FillEpc(CTOCCnfgEpcModules& r, Filler& f) {
    f(r.fSystemPressure);
}

TEST(ModuleSettingsRecords, StoreLoadAndCopyEveryField) {
    ExpectRecordBasics<CTOCCnfgCO2Trap>(FillCO2Trap);
    ExpectRecordBasics<CTOCCnfgPOCModule>(FillPOC);
    ExpectRecordBasics<CTOCCnfgHeatedZones>(FillHeatedZones);
    ExpectRecordBasics<CTOCCnfgDrainSettings>(FillDrain);
    ExpectRecordBasics<CTOCCnfgEPCEFCSettings>(FillEPCEFC);
    ExpectRecordBasics<CTOCCnfgEfcModules>(FillEfc);
    ExpectRecordBasics<CTOCCnfgEpcModules>(FillEpc);
}

TEST(ModuleSettingsRecords, FreshAndResetRecordsHoldTheirDefaults) {
    // The type of each literal fixes how many bytes the expected image gets, so WORD(30) and
    // INT(30) are not interchangeable even though the value is the same.
    ExpectDefaults<CTOCCnfgCO2Trap>(
        FillCO2Trap, CTOCCnfgCO2Trap::Initialize,
        ImageWriter()(INT(84), WORD(30), WORD(180), WORD(200), CTimeSpan(30), CTimeSpan(15), CTimeSpan(30))
            .Take());
    ExpectDefaults<CTOCCnfgPOCModule>(
        FillPOC, CTOCCnfgPOCModule::Initialize,
        ImageWriter()(INT(84), WORD(30), WORD(180), WORD(200), WORD(200), WORD(900), SHORT(0)).Take());
    ExpectDefaults<CTOCCnfgHeatedZones>(FillHeatedZones, CTOCCnfgHeatedZones::Initialize,
                                        ImageWriter()(INT(84), SHORT(100), SHORT(10), SHORT(10), SHORT(0),
                                                      WORD(70), WORD(90), WORD(99), WORD(99))
                                            .Take());
    // Initialize is called on the record itself here, so a lambda gives it the form of the
    // functions passed by name above, which take the record as their argument.
    ExpectDefaults<CTOCCnfgDrainSettings>(
        FillDrain, [](CTOCCnfgDrainSettings& r) { r.Initialize(); },
        ImageWriter()(INT(84), DWORD(5), 400.0).Take());
    ExpectDefaults<CTOCCnfgEPCEFCSettings>(
        FillEPCEFC, [](CTOCCnfgEPCEFCSettings& r) { r.Initialize(); },
        ImageWriter()(INT(84), INT(50), DWORD(30), 150.0f).Take());
    ExpectDefaults<CTOCCnfgEfcModules>(FillEfc, CTOCCnfgEfcModules::Initialize,
                                       ImageWriter()(INT(84), 0.0f).Take());
    ExpectDefaults<CTOCCnfgEpcModules>(FillEpc, CTOCCnfgEpcModules::Initialize,
                                       ImageWriter()(INT(84), 20.0f).Take());
}

TEST(ModuleSettingsRecords, OlderImagesGiveTheDefaultsOfLaterFields) {
    using Zones = CTOCCnfgHeatedZones;
    // Each rule names a version and a field. The fallback values repeat the reset defaults tested
    // above (0, 70, 90, 99, 99), so a changed default has to be changed in both places.
    ExpectVersionRules<Zones>(FillHeatedZones,
                              {
                                  KEEP_RULE(Zones, 23, m_sOffsetTempChamber1),
                                  KEEP_RULE(Zones, 23, m_sOffsetTempChamber2),
                                  FALLBACK_RULE(Zones, 31, m_sOffsetTempPOCReactor, 0),
                                  FALLBACK_RULE(Zones, 41, m_wPWMPctStandby, 70),
                                  FALLBACK_RULE(Zones, 41, m_wPWMPct0ToLessThan1ml, 90),
                                  FALLBACK_RULE(Zones, 41, m_wPWMPct1ToLessThan5ml, 99),
                                  FALLBACK_RULE(Zones, 41, m_wPWMPctForMoreThanEqualTo5ml, 99),
                              });
    using Limits = CTOCCnfgEPCEFCSettings;
    ExpectVersionRules<Limits>(FillEPCEFC, {FALLBACK_RULE(Limits, 43, fMinEFCHighErrorLimit, 150.0f)});
}

// Version 3 is the boundary: images below it hold a WORD, from 3 on a float.
TEST(ModuleSettingsRecords, GasModuleImagesBefore3HoldAWholeNumber) {
    CTOCCnfgEpcModules epc;
    Load(epc, ImageWriter()(INT(2), WORD(25)).Take());
    EXPECT_EQ(epc.fSystemPressure, 25.0f);
    // Storing after an old load writes version 84 and a float, so neither the old version number
    // nor the old width survives.
    EXPECT_EQ(Store(epc), ImageWriter()(INT(84), 25.0f).Take());

    CTOCCnfgEfcModules efc;
    // 65535 shows that the old value is read as unsigned; a signed 16-bit read would give -1.
    Load(efc, ImageWriter()(INT(0), WORD(65535)).Take());
    EXPECT_EQ(efc.fBaseCarrierFlowRate, 65535.0f);
    Load(efc, ImageWriter()(INT(3), 12.25f).Take());
    EXPECT_EQ(efc.fBaseCarrierFlowRate, 12.25f);
}

} // namespace
