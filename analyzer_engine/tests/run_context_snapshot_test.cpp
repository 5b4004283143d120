// The unnamed configuration snapshot: its blocks, updates, reloads and the
// sample-introduction detail that follows them.
#include <fstream>

#include "analyzer_engine/tests/run_context_test_support.h"
#include "shared_types/records/detection_settings.h"
#include "shared_types/records/system_settings.h"

namespace {

using engine_test::RunContextTest;
using engine_test::Text;

// The id of the text that lookups and updates both give for a type without a block.
constexpr UINT kUndefinedTypeText = 2101;

class SnapshotTest : public RunContextTest {
protected:
    // Sets the device and the syringe size that the snapshot consults when it derives the
    // introduction detail or picks the active syringe.
    void Activate(SampleIntro device, SyringeSize syringe = SYRINGE_1ML) {
        TOCConfigStruct config;
        config.strName = _T("Active");
        config.siActvIntroDevice = device;
        config.syringeSizeActive = syringe;
        CActiveConfigHandler::GetInstance()->SetActiveConfig(&config);
    }

    // Configuration pages lie in a folder for each oxidation mode, so a test that touches a file
    // directly must name the mode it runs in.
    std::filesystem::path PageFile(const char* name, TOCOxidationMode mode = OXIDATION_MODE_WET_CHEMISTRY) {
        return Host(ModeFolder(mode) + "/UnNamedConfig/" + name);
    }

    // Returns the current block as its concrete class. A missing block or one of another class
    // fails the test, and the reference then goes to a static default record, so the caller's next
    // access does not go through a null pointer.
    template <class Record> static const Record& Block(UnnamedConfigType type) {
        CString error;
        const auto* block = dynamic_cast<const Record*>(Snapshot().GetUnnamedConfigStruct(type, error));
        EXPECT_NE(nullptr, block) << type;
        static const Record defaults;
        return block != nullptr ? *block : defaults;
    }
};

// A function template, so that its address can stand in a table with one instance per class. A
// null block gives false, since dynamic_cast of null is null.
template <class Record> bool HoldsA(CObject* block) {
    return dynamic_cast<Record*>(block) != nullptr;
}

TEST_F(SnapshotTest, EveryTypeNamesItsBlockAndNoOtherValueDoes) {
    struct Case {
        int type;
        bool (*isA)(CObject*);
    };
    // The types are written as numbers and not as enumerators, which ties each value to its class.
    // Renumbering the enumeration would break this test even if the names still matched.
    const Case cases[] = {
        {0, HoldsA<CTOCCnfgAtLineAS>},        {1, HoldsA<CTOCCnfgMnlSyringe>},
        {2, HoldsA<CTOCCnfgSyringePump>},     {3, HoldsA<CTOCCnfgCO2Detector>},
        {4, HoldsA<CTOCCnfgTNbModule>},       {5, HoldsA<CTOCCnfgPOCModule>},
        {6, HoldsA<CTOCCnfgCO2Trap>},         {7, HoldsA<CTOCCnfgHeatedZones>},
        {8, HoldsA<CTOCCnfgAutoStartup>},     {9, HoldsA<CTOCCnfgPreferences>},
        {10, HoldsA<CTOCCnfgReminders>},      {11, HoldsA<CTOCCnfgLIMSSettings>},
        {12, HoldsA<CTOCCnfgSipper>},         {13, HoldsA<CTOCCnfgXyzAS>},
        {14, HoldsA<CTOCCnfgRotaryAS>},       {19, HoldsA<CTOCCnfgEpcModules>},
        {20, HoldsA<CTOCCnfgEfcModules>},     {21, HoldsA<CTOCCnfgSyringePumpHeader>},
        {22, HoldsA<CTOCCnfgGeneralOption>},  {23, HoldsA<CTOCCnfgDTSSettings>},
        {25, HoldsA<CTOCCnfgSolids>},         {26, HoldsA<CTOCCnfgDrainSettings>},
        {27, HoldsA<CTOCCnfgEPCEFCSettings>}, {28, HoldsA<CTOCCnfgPeakSettings>},
        {29, HoldsA<CTOCCnfgPrinterSettings>}, {30, HoldsA<CTOCCnfgRWRBSettings>},
        {31, HoldsA<CDeviceConfigOtherSettings>}, {32, HoldsA<CTOCCnfgCSVSettings>},
        {34, HoldsA<CTOCCnfgSolidsRingdown>},
    };
    for (const Case& c : cases) {
        CString error;
        EXPECT_TRUE(c.isA(Snapshot().GetUnnamedConfigStruct(static_cast<UnnamedConfigType>(c.type), error)))
            << c.type;
        EXPECT_TRUE(error.IsEmpty()) << c.type;
    }
    // These are the gaps in the table (15 to 18, 24 and 33) and values outside it on both sides.
    for (int type : {-1, 15, 16, 17, 18, 24, 33, 35, 1000}) {
        CString error;
        EXPECT_EQ(nullptr, Snapshot().GetUnnamedConfigStruct(static_cast<UnnamedConfigType>(type), error)) << type;
        EXPECT_EQ(Text(kUndefinedTypeText), error.ToUtf8()) << type;
        CTOCCnfgCO2Trap record;
        // The text of the lookup is removed first, so the one checked below must come from the
        // update.
        error.Empty();
        EXPECT_EQ(-1, Snapshot().UpdateUnnamedConfigStruct(&record, static_cast<UnnamedConfigType>(type), error));
        EXPECT_EQ(Text(kUndefinedTypeText), error.ToUtf8()) << type;
    }
}

TEST_F(SnapshotTest, RefusedUpdatesChangeNothing) {
    // An accepted update copies the name of the active configuration to the status record. This
    // text would then turn into "Active", which makes even a partly processed refusal visible.
    Status().SetActvCnfgNm(_T("untouched"));
    Activate(SI_ROTARY_AS);
    CString error;
    CObject* before = Snapshot().GetUnnamedConfigStruct(UCT_DeviceConfigOtherSettings, error);
    CDeviceConfigOtherSettings other;
    // This type can be read but not updated: the record has the right class and the call still
    // returns -1.
    EXPECT_EQ(-1, Snapshot().UpdateUnnamedConfigStruct(&other, UCT_DeviceConfigOtherSettings, error));
    EXPECT_EQ(before, Snapshot().GetUnnamedConfigStruct(UCT_DeviceConfigOtherSettings, error));
    // A record of another class than the type's.
    CTOCCnfgXyzAS xyz;
    // The pointer is taken before the refused calls, because the checks are on the identity of the
    // block and not just on its values.
    CObject* rotary = Snapshot().GetUnnamedConfigStruct(UCT_CnfgRotaryAS, error);
    EXPECT_EQ(-1, Snapshot().UpdateUnnamedConfigStruct(&xyz, UCT_CnfgRotaryAS, error));
    EXPECT_EQ(-1, Snapshot().UpdateUnnamedConfigStruct(nullptr, UCT_CnfgRotaryAS, error));
    EXPECT_EQ(rotary, Snapshot().GetUnnamedConfigStruct(UCT_CnfgRotaryAS, error));
    EXPECT_EQ("untouched", Status().GetActvCnfgNm().ToUtf8()) << "no refused update mirrors the configuration";
    EXPECT_TRUE(RunLogTexts().empty());
}

TEST_F(SnapshotTest, SampleIntroDetailFollowsTheDevicePages) {
    struct Case {
        SampleIntro device;
        int vialType;       // written to both autosampler pages
        BOOL promptAtStart; // written to the sipper page
        const char* detail;
    };
    // The cases mix the settings on purpose. The rotary device with an open vial and the prompt
    // set must give "/Op" and not "/P", and the manual syringe must give nothing although both
    // pages hold values.
    const Case cases[] = {
        {SI_ROTARY_AS, VIAL_CLOSED, 0, "/Cl"}, {SI_ROTARY_AS, VIAL_OPEN, 1, "/Op"},
        {SI_XYZ_AS, VIAL_CLOSED, 0, "/Cl"},    {SI_XYZ_AS, VIAL_OPEN, 0, "/Op"},
        {SI_SIPPER, VIAL_CLOSED, 1, "/P"},     {SI_SIPPER, VIAL_CLOSED, 0, ""},
        {SI_MANUAL_SYRINGE, VIAL_CLOSED, 1, ""},
    };
    for (const Case& c : cases) {
        Activate(c.device);
        // Where the expected detail is empty, this text proves that the update cleared the field
        // and did not merely leave it alone.
        Status().SetSampleIntroAddlDetails(_T("stale"));
        CTOCCnfgRotaryAS rotary;
        rotary.vtVialType = static_cast<VialType>(c.vialType);
        CTOCCnfgXyzAS xyz;
        xyz.vtVialType = static_cast<VialType>(c.vialType);
        CTOCCnfgSipper sipper;
        sipper.bPromptStartOfSmpl = c.promptAtStart;
        CString error;
        // All three pages are updated in each case, whichever device is active, so the detail has
        // to be chosen by the device and not by the page updated last.
        ASSERT_EQ(0, Snapshot().UpdateUnnamedConfigStruct(&rotary, UCT_CnfgRotaryAS, error));
        ASSERT_EQ(0, Snapshot().UpdateUnnamedConfigStruct(&xyz, UCT_CnfgXyzAS, error));
        ASSERT_EQ(0, Snapshot().UpdateUnnamedConfigStruct(&sipper, UCT_CnfgSipper, error));
        EXPECT_EQ(c.detail, Status().GetSampleIntroAddlDetails().ToUtf8()) << c.device << " " << c.vialType;
        EXPECT_EQ("Active", Status().GetActvCnfgNm().ToUtf8());
    }
}

TEST_F(SnapshotTest, AnUpdateInstallsANewBlockAndLeavesTheReadersOne) {
    CString error;
    const auto* before = dynamic_cast<const CTOCCnfgRotaryAS*>(Snapshot().GetUnnamedConfigStruct(UCT_CnfgRotaryAS, error));
    ASSERT_NE(nullptr, before);
    // The value is copied out because the later check compares the old block with what it held
    // before the update.
    const VialType held = before->vtVialType;
    CTOCCnfgRotaryAS changed;
    // The opposite vial type is chosen, so the update is a real change whatever the block held at
    // the start.
    changed.vtVialType = held == VIAL_CLOSED ? VIAL_OPEN : VIAL_CLOSED;
    ASSERT_EQ(0, Snapshot().UpdateUnnamedConfigStruct(&changed, UCT_CnfgRotaryAS, error));
    EXPECT_EQ(held, before->vtVialType) << "the block a reader holds never changes under it";
    EXPECT_EQ(changed.vtVialType, Block<CTOCCnfgRotaryAS>(UCT_CnfgRotaryAS).vtVialType);

    // A reload that finds the page as held keeps the block.
    ASSERT_EQ(0, CCnfgRotaryASService::GetInstance()->UpdateCnfgRotaryAS(_T("t"), &changed, error)) << error;
    ASSERT_EQ(0, Snapshot().LoadAllConfigs(error));
    // The first reload brings the blocks in line with the store. The pointer is taken after it, so
    // the second reload has nothing to change and must return the same block.
    const CObject* reloaded = Snapshot().GetUnnamedConfigStruct(UCT_CnfgRotaryAS, error);
    ASSERT_EQ(0, Snapshot().LoadAllConfigs(error));
    EXPECT_EQ(reloaded, Snapshot().GetUnnamedConfigStruct(UCT_CnfgRotaryAS, error));
}

TEST_F(SnapshotTest, StoredPagesAreAnnouncedInTheRunLog) {
    struct Case {
        UnnamedConfigType type;
        CObject* record;
        const char* entry; // empty: no entry
    };
    CTOCCnfgCO2Detector detector;
    CTOCCnfgMnlSyringe manual;
    CTOCCnfgAutoStartup startup;
    CTOCCnfgEpcModules epc;
    CTOCCnfgEfcModules efc;
    CTOCCnfgSyringePumpHeader header;
    CTOCCnfgSolids solids;
    CTOCCnfgDTSSettings transfer;
    CTOCCnfgPeakSettings peak;
    // Entries are compared whole, including the doubled space in two of them. The last two types
    // are accepted like the rest but must leave the log as it was.
    const Case cases[] = {
        {UCT_CnfgCO2Detector, &detector, "[N.01.0319] Advanced Configuration CO2 Detector has been modified."},
        {UCT_CnfgMnlSyringe, &manual, "[N.01.0555] Sample Intro Device Manual Syringe  has been modified."},
        {UCT_CnfgAutoStartup, &startup,
         "[N.01.0508] System Configuration Automated Startup / Shutdown has been modified."},
        {UCT_CnfgEpcModules, &epc, "[E.01.0643] EPC settings has been modified."},
        {UCT_CnfgEfcModules, &efc, "[E.01.0546] EFC settings has been modified."},
        {UCT_CnfgSyringePumpHeader, &header, "[N.01.0530] Syringe Pump header  has been modified."},
        {UCT_CnfgSolids, &solids, "[N.01.0555] Sample Intro Device Solids has been modified."},
        {UCT_CnfgDTSSettings, &transfer, ""},
        {UCT_CnfgPeakSettings, &peak, ""},
    };
    for (const Case& c : cases) {
        // The log grows from case to case, so each one is judged by the increase and by the last
        // entry, not by the total.
        const std::size_t before = RunLog().size();
        CString error;
        ASSERT_EQ(0, Snapshot().UpdateUnnamedConfigStruct(c.record, c.type, error)) << c.type;
        const auto log = RunLog();
        if (*c.entry == '\0') {
            EXPECT_EQ(before, log.size()) << c.type;
            continue;
        }
        ASSERT_EQ(before + 1, log.size()) << c.type;
        EXPECT_EQ(c.entry, log.back().first);
        EXPECT_EQ(RUNLOG_INFO, log.back().second);
    }
}

TEST_F(SnapshotTest, TheSyringeTypeRereadsTheActiveSyringeFromTheStore) {
    CTOCCnfgSyringePumpHeader stored;
    CTOCCnfgSyringePumpHeader::CreateDefaultSyringes(stored);
    for (POSITION position = stored.lstSyringePumps.GetHeadPosition(); position != nullptr;) {
        CTOCCnfgSyringePump* pump = stored.lstSyringePumps.GetNext(position);
        // Only the stored 1 mL syringe gets 1234.5, which makes the source of the value
        // recognizable later.
        pump->dSyringeFlushVol = pump->syringesizePump == SYRINGE_1ML ? 1234.5 : 1.0;
    }
    CString user = _T("t");
    CString error;
    ASSERT_EQ(0, CCnfgSyringePumpService::GetInstance()->UpdateCnfgSyringePumps(user, &stored, error)) << error;
    Activate(SI_XYZ_AS, SYRINGE_1ML);

    // The offered record differs from the active syringe in both size and volume. For this type
    // the content of the record is not what gets installed: the block must show the stored 1 mL
    // syringe with 1234.5, not 5 mL with 99.0.
    CTOCCnfgSyringePump offered;
    offered.syringesizePump = SYRINGE_5ML;
    offered.dSyringeFlushVol = 99.0;
    ASSERT_EQ(0, Snapshot().UpdateUnnamedConfigStruct(&offered, UCT_CnfgSyringePump, error));
    const auto& block = Block<CTOCCnfgSyringePump>(UCT_CnfgSyringePump);
    EXPECT_EQ(SYRINGE_1ML, block.syringesizePump);
    EXPECT_DOUBLE_EQ(1234.5, block.dSyringeFlushVol);
    // The update of the single syringe also refreshes the header block, whose list must be as long
    // as the stored one.
    EXPECT_EQ(stored.lstSyringePumps.GetCount(),
              Block<CTOCCnfgSyringePumpHeader>(UCT_CnfgSyringePumpHeader).lstSyringePumps.GetCount());
    CTOCCnfgSyringePump macros;
    CTOCHardwareResource::GetSyringeConfig(macros);
    EXPECT_DOUBLE_EQ(1234.5, macros.dSyringeFlushVol) << "the macros took the new syringe settings";
    ASSERT_FALSE(RunLogTexts().empty());
    EXPECT_EQ("[N.01.0319] Advanced Configuration Syringe Pump has been modified.", RunLogTexts().back());
}

TEST_F(SnapshotTest, LoadingReadsThePagesOfTheMode) {
    for (TOCOxidationMode mode : {OXIDATION_MODE_WET_CHEMISTRY, OXIDATION_MODE_COMBUSTION}) {
        SCOPED_TRACE(mode);
        // The mode is switched before the pages are written, because the services store them under
        // the mode in use.
        UseMode(mode);
        // The device setting and the page disagree on purpose, 3000 against 2000. Loading lets the
        // device win, in the block as well as in the stored page.
        Settings().DetectDelayInMilliseconds = 3000;
        CString error;
        CTOCCnfgPreferences preferences;
        // The two counts differ, so that a mix-up between ordinary and calibration replicates
        // would show: the status must give 4, not 5.
        preferences.wNumberOfReps = 4;
        preferences.wNumberOfCalibReps = 5;
        ASSERT_EQ(0, CCnfgPreferencesService::GetInstance()->UpdateCnfgPreferences(_T("t"), &preferences, error));
        CTOCCnfgPeakSettings peak;
        peak.dwReserved = 2000;
        ASSERT_EQ(0, CCnfgPeakSettingService::GetInstance()->UpdateCnfgPeakSettings(_T("t"), &peak, error));
        CTOCCnfgTNbModule tnb;
        tnb.m_wNOxTempValue = 777;
        ASSERT_EQ(0, CCnfgTNbModuleService::GetInstance()->UpdateCnfgTNbModule(_T("t"), &tnb, error));
        CTOCCnfgPrinterSettings printer;
        // The baud rate goes the other way from the detector delay: here the page is the source
        // and the device setting follows it.
        printer.nBaudRate = 4800;
        ASSERT_EQ(0, CCnfgPrinterSettingService::GetInstance()->UpdateCnfgPrinterSettings(_T("t"), &printer, error));

        ASSERT_EQ(0, Snapshot().LoadAllConfigs(error));
        EXPECT_EQ(4, Status().GetPrefSeqRepl());
        EXPECT_EQ(3000u, Block<CTOCCnfgPeakSettings>(UCT_CnfgPeakSettings).dwReserved);
        CTOCCnfgPeakSettings written;
        ASSERT_EQ(0, CCnfgPeakSettingService::GetInstance()->GetCnfgPeakSettings(_T("t"), &written, error));
        EXPECT_EQ(3000u, written.dwReserved) << "the device's delay is written back";
        EXPECT_EQ(4800, Settings().PrinterBaudRate);
        // The page with 777 is stored in both modes, so in wet chemistry the block must show the
        // default of a new record although a page exists.
        const WORD expectedNOx = mode == OXIDATION_MODE_COMBUSTION ? 777 : CTOCCnfgTNbModule().m_wNOxTempValue;
        EXPECT_EQ(expectedNOx, Block<CTOCCnfgTNbModule>(UCT_CnfgTNbModule).m_wNOxTempValue)
            << "the TNb page is read in combustion only";
    }
}

TEST_F(SnapshotTest, ACorruptPageLeavesItsBlockAndSaysWhy) {
    CTOCCnfgCO2Detector detector;
    // The value 41 marks the block that was loaded from a good page, so it can be recognized after
    // the page is destroyed.
    detector.m_nExponentCoeff0 = 41;
    CString error;
    ASSERT_EQ(0, CCnfgCO2DetectorService::GetInstance()->UpdateCnfgCO2Detector(_T("t"), &detector, error));
    ASSERT_EQ(0, Snapshot().LoadAllConfigs(error));
    const CObject* loaded = Snapshot().GetUnnamedConfigStruct(UCT_CnfgCO2Detector, error);
    ASSERT_EQ(41, Block<CTOCCnfgCO2Detector>(UCT_CnfgCO2Detector).m_nExponentCoeff0);

    // The stored page is cut to a text that cannot be read as a record. The stream is a temporary,
    // so the file is closed before the reload opens it.
    std::ofstream(PageFile("CnfgCO2Detector.cnf"), std::ios::binary | std::ios::trunc) << "not a page";
    error.Empty();
    // One unreadable page does not fail the whole load: the result is still 0 and only the error
    // text reports it. A caller that looks at the return value alone would miss the problem, so
    // the text is emptied beforehand and checked here.
    EXPECT_EQ(0, Snapshot().LoadAllConfigs(error));
    EXPECT_FALSE(error.IsEmpty());
    // The same pointer, and not just an equal value, shows that the block was left in place and
    // not built again.
    EXPECT_EQ(loaded, Snapshot().GetUnnamedConfigStruct(UCT_CnfgCO2Detector, error));
    EXPECT_EQ(41, Block<CTOCCnfgCO2Detector>(UCT_CnfgCO2Detector).m_nExponentCoeff0);
}

} // namespace
