// The audit text of a page change at the detailed level, against the page
// the core held before: one line per changed setting, in the page's order.
#include <functional>

#include "analyzer_engine/core_interface/core_interface_change_texts.h"
#include "analyzer_engine/tests/core_pages_test_support.h"

namespace engine_test {
namespace {

// Checks the detailed audit text of a page change by storing one version of a page in the core and
// then sending another. Each row of the table builds both versions through one setter, called with
// 0 and then with 1 on separate page objects, and holds the exact text expected. The table test
// asks for the text directly, then performs the update and compares the audit entry with the same
// string. Two further tests cover the pump list sent under its own type and the value lookups
// given numbers outside their lists.
struct Golden {
    const char* what;
    // Picks the page object that MakePage creates and, cast to UnnamedConfigType, tells the core
    // which page is sent, so it must fit the class the setter names in As.
    int type;
    // Makes the page as it was (0) and as it is sent now (1).
    std::function<void(CObject& record, int now)> set;
    const char* text;
};

// Appends at the tail, so the order of the calls fixes the order of the pumps in the list.
void AddPump(CTOCCnfgSyringePumpHeader& header, SyringeSize size, short aspirate) {
    auto* pump = new CTOCCnfgSyringePump();
    pump->syringesizePump = size;
    pump->sSmplAspirateSpeedpct = aspirate;
    header.lstSyringePumps.AddTail(pump);
}

// The reference form of dynamic_cast throws std::bad_cast when a row's type number and its setter
// disagree, so a mismatch fails the test instead of writing into the wrong class.
template <class Page> Page& As(CObject& record) {
    return dynamic_cast<Page&>(record);
}

// The strings are compared whole, line breaks and tabs included. A setting given the same value in
// both calls must therefore leave no line.
const Golden kGolden[] = {
    {"nothing changed", 1, [](CObject& r, int) { As<CTOCCnfgMnlSyringe>(r).bPromptStartSmpl = TRUE; },
     "[N.01.0153] Manual Syringe  Settings changed"},
    {"a page without lines", 22,
     [](CObject& r, int now) { As<CTOCCnfgGeneralOption>(r).wNextBootOxidationMode = now != 0 ? 'C' : 'W'; },
     "[N.01.0153]  Settings changed"},
    {"each pump's size before its own lines", 21,
     [](CObject& r, int now) {
         auto& header = As<CTOCCnfgSyringePumpHeader>(r);
         AddPump(header, SYRINGE_1ML, now != 0 ? 20 : 10);
         if (now == 0) {
             AddPump(header, SYRINGE_2_5ML, 50); // no counterpart: skipped
         }
         // This pump is third in the old list and second in the new one. Its line reads 30 to 40,
         // not 50 to 40, so pumps are paired by size and not by position.
         AddPump(header, SYRINGE_5ML, now != 0 ? 40 : 30);
     },
     "[N.01.0153] Syringe Pump Settings changed"
     "\r\nFor Size 1000uL\r\n\tSample Aspirate Speed: was 10 now 20"
     "\r\nFor Size 5000uL\r\n\tSample Aspirate Speed: was 30 now 40"},
    {"flow keeps its decimals", 20,
     [](CObject& r, int now) { As<CTOCCnfgEfcModules>(r).fBaseCarrierFlowRate = now != 0 ? 12.7F : 12.2F; },
     "[N.01.0153] EFC Settings changed\r\n\tEFC Module, Base Carrier Flow Rate: was 12.200000 now 12.700000"},
    {"pressure keeps its decimals", 19,
     [](CObject& r, int now) { As<CTOCCnfgEpcModules>(r).fSystemPressure = now != 0 ? 20.5F : 20.25F; },
     "[N.01.0153] EPC Settings changed\r\n\tEPC Module, System Pressure: was 20.250000 now 20.500000"},
    {"needle wash time and the wash at the end of a sequence", 13,
     [](CObject& r, int now) {
         auto& xyz = As<CTOCCnfgXyzAS>(r);
         // The arguments are hours, minutes and seconds: 30 seconds before, one minute now.
         xyz.ctspTimeOfNeedleWashStartSample = CTimeSpanExt(0, now != 0 ? 1 : 0, now != 0 ? 0 : 30);
         xyz.bWashNeedleAtEndSequence = now;
         xyz.bWashNeedleAtStartSample = TRUE;
     },
     "[N.01.0153] XYZ Autosampler Settings changed\r\n\tXyz AS, Needle Wash Time: was 00:00:30 now 00:01:00"
     "\r\n\tXYZ AS, Wash Needle At End of Sequence: was False now True"},
    {"rotary tray and the wash after each sample", 14,
     [](CObject& r, int now) {
         auto& rotary = As<CTOCCnfgRotaryAS>(r);
         rotary.sttrTrayType = now != 0 ? ROTARY_TRAY_14ML_VIALS : ROTARY_TRAY_88_VIALS_40ML;
         rotary.bWashNeedleAtStartSample = now;
         rotary.bWashNeedleAtEndSequence = FALSE;
     },
     "[N.01.0153] Rotary Autosampler Settings changed"
     "\r\n\tRotary AS, Tray Type: was 40mL X 88vials now 14mLx XXX Vials"
     "\r\n\tRotary AS, Wash Needle After Each Sample: was False now True"},
    {"clock times drop whole days; flags run on", 8,
     [](CObject& r, int now) {
         auto& startup = As<CTOCCnfgAutoStartup>(r);
         // 30 h 30 min loses one whole day of 24 h and shows as 06:30:00. AM or PM follows
         // nWakeupAMPM, 0 then 1, and not the hour, so 7:15 can show as PM.
         startup.ctspWakeupTime = now != 0 ? CTimeSpanExt(7, 15, 0) : CTimeSpanExt(30, 30, 0);
         startup.nWakeupAMPM = now;
         startup.bEnableShutdown = now;
     },
     "[N.01.0153] Automated Startup and Shutdown Settings changed"
     "\r\n\tAuto Startup Wakeup Time: was 06:30:00AM now 07:15:00PMEnable shutdown was False now True"},
    {"a negative offset shows unsigned", 5,
     [](CObject& r, int now) { As<CTOCCnfgPOCModule>(r).sPOCReactorTCOffset = static_cast<short>(now != 0 ? 3 : -5); },
     "[N.01.0153] POC Module Settings changed\r\n\tPOC Reactor TC Offset: was 65531 now 3"},
    {"folders are quoted", 11,
     [](CObject& r, int now) { As<CTOCCnfgLIMSSettings>(r).strLIMSExportDir = now != 0 ? _T("B") : _T("A"); },
     "[N.01.0153] LIMS Settings Settings changed\r\n\tLIMS Export, Export Dir: was 'A' now 'B'"},
    {"units by name", 9,
     [](CObject& r, int now) { As<CTOCCnfgPreferences>(r).volUnit = now != 0 ? VOL_UNIT_UL : VOL_UNIT_ML; },
     "[N.01.0153] Preferences Settings changed\r\n\tPreferences, Volume Unit: was mL now uL"},
    {"the sixth exponent", 3,
     [](CObject& r, int now) { As<CTOCCnfgCO2Detector>(r).m_nExponentCoeff5 = now + 1; },
     "[N.01.0153] CO2 Detector Settings changed\r\n\tExponent Coeff #6: was 1 now 2"},
};

TEST_F(CorePagesTest, TheDetailedTextListsWhatChanged) {
    // Syringe sizes show in microlitres.
    CTOCCnfgPreferences preferences;
    // With this unit stored in the core, SYRINGE_1ML shows as 1000uL; under the default it would
    // be 1.000000mL and the pump row would not match.
    preferences.volUnit = VOL_UNIT_UL;
    CString error;
    ASSERT_EQ(0, Update(preferences, UCT_CnfgPreferences, error)) << error.ToUtf8();
    for (const Golden& golden : kGolden) {
        SCOPED_TRACE(golden.what);
        std::unique_ptr<CObject> before = MakePage(golden.type);
        golden.set(*before, 0);
        SetPolicy(0, 0);
        // Makes this version the page the core holds, which supplies the "was" values.
        ASSERT_EQ(0, Update(*before, golden.type, error)) << error.ToUtf8();

        std::unique_ptr<CObject> now = MakePage(golden.type);
        golden.set(*now, 1);
        const auto type = static_cast<UnnamedConfigType>(golden.type);
        // Has to come before the update below, which makes the new page the held one and would
        // leave no difference to list.
        EXPECT_EQ(golden.text, CCoreInterface::GetUnnamedCnfgLogText(2, CString(), now.get(), type).ToUtf8());
        // The entry the update writes at level 2 is that text.
        SetPolicy(CActiveAuditLogHandler::kAllItems, 2);
        ASSERT_EQ(0, Update(*now, golden.type, error)) << error.ToUtf8();
        EXPECT_EQ(golden.text, LastAuditText());
    }
}

// Both updates run at level 2, so the check reads the last entry, the one for the change from 10
// to 15.
TEST_F(CorePagesTest, TheSyringeListOfTypeTwoIsDescribedAsTheList) {
    SetPolicy(CActiveAuditLogHandler::kAllItems, 2);
    CTOCCnfgSyringePumpHeader before;
    AddPump(before, SYRINGE_1ML, 10);
    CString error;
    ASSERT_EQ(0, Update(before, UCT_CnfgSyringePump, error)) << error.ToUtf8();
    CTOCCnfgSyringePumpHeader now;
    AddPump(now, SYRINGE_1ML, 15);
    ASSERT_EQ(0, Update(now, UCT_CnfgSyringePump, error)) << error.ToUtf8();
    // Millilitres by default.
    EXPECT_EQ("[N.01.0153] Syringe Pump Settings changed\r\nFor Size 1.000000mL\r\n\tSample Aspirate Speed: was 10 "
              "now 15",
              LastAuditText());
}

TEST(ChangeTextValues, ValuesOutsideTheirListsShowNothing) {
    // This test has no fixture, so it loads the text resources itself.
    ASSERT_EQ(0, TOCGenUtil::SetResourceModule("device_host_text"));
    using namespace change_texts;
    // These lookups must find real text first; without them the empty results below could also
    // come from missing resources. They mark the end of a list too: reminder 3 is "Every Month"
    // and 4 is already empty.
    EXPECT_EQ("Rinse", GetPrimeText(2).ToUtf8());
    EXPECT_EQ("Every Month", GetReminderFreqText(3).ToUtf8());
    EXPECT_EQ("Do Not Startup", GetStartupOccuranceText(2).ToUtf8());
    for (const CString& text : {GetPrimeText(5), GetPrimeText(-1), GetVialTypeText(2), GetTrayTypeText(2),
                                GetLIMSFreqText(3), GetReminderFreqText(4), GetConcUnitText(2), GetVolUnitText(2),
                                GetAMPMText(2), GetStartupOccuranceText(3)}) {
        EXPECT_TRUE(text.IsEmpty()) << text.ToUtf8();
    }
}

} // namespace
} // namespace engine_test
