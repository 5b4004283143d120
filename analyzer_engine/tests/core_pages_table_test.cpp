// Reading and changing every configuration page by its type: the stored
// page, the audit entry under the page's bit, and the snapshot that follows
// the stored page.
#include "analyzer_engine/core_interface/page_audit_bits.h"
#include "analyzer_engine/tests/core_pages_test_support.h"

namespace engine_test {
namespace {

// Puts configuration page types 0 to 34 through the core facade's update command and compares what
// reaches the store, the audit trail and the active snapshot. The table gives the expectations per
// type, MakePage supplies a record of the right class, and Tweak changes one setting of it between
// updates. The later tests cover refused records, missing pages and pages whose update also acts
// on other parts of the instrument software. The fixture starts with an audit mask of 0, so a test
// that expects entries has to set a policy first.
constexpr DWORD kSampleIntro = 0x80000;
constexpr DWORD kAdvanced = 0x100000;
constexpr DWORD kSystem = 0x200000;
constexpr DWORD kMaintenance = 0x400000;

// One row of expectations. For a type where MakePage gives null only the type and the bit are
// used, since the loop leaves that row before it looks at the name or the snapshot flag.
struct PageCase {
    int type;
    DWORD bit;        // 0: no audit entry
    const char* name; // the page's name in the audit line
    bool snapshotted; // the snapshot holds a block of the page's class
};

// The bits of the sample-introduction, advanced and system pages, and for
// the pages without a fixed bit the right the panel checks on their screens.
const PageCase kPages[] = {
    {0, kSampleIntro, "", true},          {1, kSampleIntro, "Manual Syringe ", true},
    {2, kSampleIntro, "Syringe Pump", false}, {3, kAdvanced, "CO2 Detector", true},
    {4, kAdvanced, "TNb Module", true},   {5, kAdvanced, "POC Module", true},
    {6, kAdvanced, "CO2 Trap", true},     {7, kAdvanced, "Heated Zone", true},
    {8, kSystem, "Automated Startup and Shutdown", true}, {9, kSystem, "Preferences", true},
    {10, kSystem, "Reminders", true},     {11, kSystem, "LIMS Settings", true},
    {12, kSystem, "Sipper", true},        {13, kSystem, "XYZ Autosampler", true},
    {14, kSystem, "Rotary Autosampler", true}, {15, 0, "", false},
    {16, 0, "", false},                   {17, 0, "", false},
    {18, 0, "", false},                   {19, kAdvanced, "EPC", true},
    {20, kSystem, "EFC", true},           {21, kSampleIntro, "Syringe Pump", true},
    {22, kSystem, "", true},              {23, kSystem, "", true},
    {24, kSystem, "", false},             {25, kSystem, "", true},
    {26, kAdvanced, "", true},            {27, kAdvanced, "", true},
    {28, kAdvanced, "", true},            {29, kAdvanced, "", true},
    {30, kAdvanced, "", true},            {31, kSystem, "", true},
    {32, kSystem, "", true},              {33, kMaintenance, "", false},
    {34, kSampleIntro, "", true},
};

// One setting of the page changed to a value that depends on `v`.
void Tweak(CObject& record, int type, int v) {
    // Each cast is to a reference, so a record of the wrong class throws std::bad_cast instead of
    // being written through the wrong layout. The cases must therefore stay in step with MakePage.
    // Types 15 to 18 have no case, and the loop never brings them here.
    switch (type) {
    case 0: dynamic_cast<CTOCCnfgAtLineAS&>(record).dSmplInletVol = 100 + v; break;
    // A flag has only two useful values: v = 1 sets it and v = 2 clears it, so the second update
    // still differs from the first.
    case 1: dynamic_cast<CTOCCnfgMnlSyringe&>(record).bPromptStartSmpl = v % 2; break;
    case 2:
    // Types 2 and 21 share this record class, yet the table expects a snapshot block for type 21
    // alone.
    case 21: dynamic_cast<CTOCCnfgSyringePumpHeader&>(record).nBacklashSteps = 40 + v; break;
    case 3: dynamic_cast<CTOCCnfgCO2Detector&>(record).m_dLinearBreakpoint = 0.5 + v; break;
    case 4: dynamic_cast<CTOCCnfgTNbModule&>(record).m_wNOxTempValue = static_cast<WORD>(700 + v); break;
    case 5: dynamic_cast<CTOCCnfgPOCModule&>(record).wPOCTrapBakeTemp = static_cast<WORD>(200 + v); break;
    case 6: dynamic_cast<CTOCCnfgCO2Trap&>(record).wCO2TrapBakeTemp = static_cast<WORD>(200 + v); break;
    case 7: dynamic_cast<CTOCCnfgHeatedZones&>(record).m_sOffsetTempChamber1 = static_cast<short>(v); break;
    case 8: dynamic_cast<CTOCCnfgAutoStartup&>(record).wInactivityTimeout = static_cast<WORD>(v); break;
    case 9: dynamic_cast<CTOCCnfgPreferences&>(record).wNumberOfReps = static_cast<WORD>(2 + v); break;
    case 10: dynamic_cast<CTOCCnfgReminders&>(record).bFreshReagentReminder = v % 2; break;
    case 11: dynamic_cast<CTOCCnfgLIMSSettings&>(record).strLIMSFileName.Format(_T("lims%d"), v); break;
    case 12: dynamic_cast<CTOCCnfgSipper&>(record).dSmplInletVol = 100 + v; break;
    case 13: dynamic_cast<CTOCCnfgXyzAS&>(record).dSmplInletVol = 100 + v; break;
    case 14: dynamic_cast<CTOCCnfgRotaryAS&>(record).dSmplInletVol = 100 + v; break;
    case 19: dynamic_cast<CTOCCnfgEpcModules&>(record).fSystemPressure = 20.0F + static_cast<float>(v); break;
    case 20: dynamic_cast<CTOCCnfgEfcModules&>(record).fBaseCarrierFlowRate = 150.0F + static_cast<float>(v); break;
    // Picks between two letters instead of adding v: 1 gives 'C' and 2 gives 'W'.
    case 22: dynamic_cast<CTOCCnfgGeneralOption&>(record).wNextBootOxidationMode = v == 1 ? 'C' : 'W'; break;
    case 23: dynamic_cast<CTOCCnfgDTSSettings&>(record).dwRSXPort = static_cast<DWORD>(3000 + v); break;
    case 24: dynamic_cast<CDeviceConfigGeneralSettings&>(record).strInstrumentID.Format(_T("TOC-%d"), v); break;
    case 25: dynamic_cast<CTOCCnfgSolids&>(record).nFlushCycles = 1 + v; break;
    case 26: dynamic_cast<CTOCCnfgDrainSettings&>(record).DrainPressurizeTimeInSec = static_cast<DWORD>(5 + v); break;
    case 27: dynamic_cast<CTOCCnfgEPCEFCSettings&>(record).CheckEFCDelayInSec = static_cast<DWORD>(30 + v); break;
    case 28: dynamic_cast<CTOCCnfgPeakSettings&>(record).nMinPeakWidth = 10 + v; break;
    case 29: dynamic_cast<CTOCCnfgPrinterSettings&>(record).nBaudRate = v == 1 ? 4800 : 19200; break;
    case 30: dynamic_cast<CTOCCnfgRWRBSettings&>(record).dReagentBlankFixedVolume = 1.5 + v; break;
    case 31: dynamic_cast<CDeviceConfigOtherSettings&>(record).nPrinterPort = 2 + v; break;
    case 32: dynamic_cast<CTOCCnfgCSVSettings&>(record).strCSVFileName.Format(_T("csv%d"), v); break;
    case 33:
        // Helium for v = 1 and the nitrogen and oxygen mix for v = 2, so two successive updates
        // never store the same gas.
        dynamic_cast<CEFCCarrierGasMode&>(record).carrierGasMode = v == 1 ? CARRIER_GAS_HE : CARRIER_GAS_N2_O2;
        break;
    case 34: dynamic_cast<CTOCCnfgSolidsRingdown&>(record).nInitialSplitFraction = 5 + v; break;
    default: break;
    }
}

std::string PageLine(const char* name) {
    // The name is joined as it stands, spaces included. An empty name leaves two spaces, as in
    // "[N.01.0153]  Settings changed", and so does "Manual Syringe " with its trailing space;
    // trimming the table would break the comparison.
    return std::string("[N.01.0153] ") + name + " Settings changed";
}

// Each page is updated twice, first with its own bit masked out and then with that bit alone,
// which ties the audit entry to exactly one bit. The rows share one store and one trail, so
// entries pile up from row to row.
TEST_F(CorePagesTest, EveryTypeIsStoredAuditedUnderItsBitAndMirroredInTheSnapshot) {
    for (const PageCase& page : kPages) {
        // Names the page type in a failure message, as the assertions below are the same for all
        // rows.
        SCOPED_TRACE(page.type);
        const auto type = static_cast<UnnamedConfigType>(page.type);
        // Checked before the split, so the types that hold no page must report a bit of 0 as well.
        EXPECT_EQ(page.bit, page_audit::BitOf(page.type));
        std::unique_ptr<CObject> record = MakePage(page.type);
        if (record == nullptr) {
            // Nothing is held: the update changes nothing and writes no entry.
            SetPolicy(CActiveAuditLogHandler::kAllItems, 2);
            // A baseline is needed because earlier rows have already left entries in the trail.
            const std::size_t entries = AuditTexts().size();
            // No class belongs to this type, so a sipper record is passed just to have an object;
            // the update accepts it and returns 0.
            CTOCCnfgSipper any;
            CString error;
            EXPECT_EQ(0, Update(any, page.type, error)) << error.ToUtf8();
            EXPECT_EQ(entries, AuditTexts().size());
            // The image taken before the read shows that a successful return leaves the caller's
            // record untouched.
            const std::vector<BYTE> before = Image(any);
            EXPECT_EQ(0, CCoreInterface::GetStoredUnnamedConfigStruct(&any, type, error));
            EXPECT_EQ(before, Image(any));
            continue;
        }
        // Audited under every bit but the page's: no entry.
        SetPolicy(CActiveAuditLogHandler::kAllItems & ~page.bit, 1);
        // Counted after the policy is set and before the first update; both checks on the count
        // below refer to this number.
        const std::size_t entries = AuditTexts().size();
        // First value of the pair: for type 0 the inlet volume becomes 101 here and 102 in the
        // second round.
        Tweak(*record, page.type, 1);
        CString error;
        // A failed ASSERT ends the whole test, so the remaining page types are then not checked.
        ASSERT_EQ(0, Update(*record, page.type, error)) << error.ToUtf8();
        EXPECT_EQ(entries, AuditTexts().size());

        // Under the page's bit alone: the page line at level 1.
        SetPolicy(page.bit, 1);
        // The record must change again, otherwise the second update would store the very page that
        // is already there.
        Tweak(*record, page.type, 2);
        ASSERT_EQ(0, Update(*record, page.type, error)) << error.ToUtf8();
        // The masked update added nothing, so the count is still at the baseline and one more
        // means exactly one entry for this update.
        ASSERT_EQ(entries + 1, AuditTexts().size());
        EXPECT_EQ(PageLine(page.name), LastAuditText());

        // The stored page reads back whole, and the snapshot holds the same.
        std::unique_ptr<CObject> stored = MakePage(page.type);
        // Read into a new record, so equal images can only come from the store and not from values
        // left in the object just written.
        ASSERT_EQ(0, CCoreInterface::GetStoredUnnamedConfigStruct(stored.get(), type, error)) << error.ToUtf8();
        // The comparison covers the serialized bytes, which means a field that Serialize leaves
        // out would go unnoticed.
        EXPECT_EQ(Image(*record), Image(*stored));
        if (page.snapshotted) {
            const CObject* held = Snapshot().GetUnnamedConfigStruct(type, error);
            ASSERT_NE(nullptr, held);
            EXPECT_EQ(Image(*record), Image(*held));
        }
    }
}

// Both directions check the record's class against the page type, and a null pointer gets the same
// answer as a wrong class.
TEST_F(CorePagesTest, ARecordOfAnotherClassOrNoneIsRefusedUnstored) {
    // With every item audited at level 2, an entry written for a refused update would show up in
    // the check at the end.
    SetPolicy(CActiveAuditLogHandler::kAllItems, 2);
    CTOCCnfgSipper sipper;
    CString error;
    EXPECT_EQ(-1, Update(sipper, UCT_CnfgCO2Detector, error));
    EXPECT_EQ("Bad Data", error.ToUtf8());
    // Emptied between the calls so that each text has to come from its own refusal.
    error.Empty();
    EXPECT_EQ(-1, CCoreInterface::UpdateUnnamedConfigStruct(nullptr, UCT_CnfgSipper, CString(), error));
    EXPECT_EQ("Bad Data", error.ToUtf8());
    error.Empty();
    EXPECT_EQ(-1, CCoreInterface::GetStoredUnnamedConfigStruct(&sipper, UCT_CnfgXyzAS, error));
    EXPECT_EQ("Bad Data", error.ToUtf8());
    // The path lies in the wet chemistry folder because the fixture selects that mode; a refusal
    // must come before the page file is created.
    EXPECT_FALSE(std::filesystem::exists(Host(ModeFolder(OXIDATION_MODE_WET_CHEMISTRY) +
                                              "/UnNamedConfig/CnfgCO2Detector.cnf")));
    EXPECT_TRUE(AuditTexts().empty());
}

TEST_F(CorePagesTest, AReadOfAMissingPageGivesTheServiceFailure) {
    CTOCCnfgCO2Trap trap;
    CString error;
    // The root is fresh and nothing has been stored, so the service's own code comes through
    // unchanged, not the -1 of a refused record.
    EXPECT_EQ(-15, CCoreInterface::GetStoredUnnamedConfigStruct(&trap, UCT_CnfgCO2Trap, error));

    // The solids CRDS page falls back to the device's target concentration.
    Settings().TargetCO2Conc = 4200.0F;
    CTOCCnfgSolidsRingdown ringdown;
    error.Empty();
    // The call reports a failure and still fills in the target, so a negative result does not mean
    // that the record is as it was.
    EXPECT_GT(0, CCoreInterface::GetStoredUnnamedConfigStruct(&ringdown, UCT_CnfgSolidsRingdown, error));
    EXPECT_FLOAT_EQ(4200.0F, ringdown.fTargetC12Conc);
}

TEST_F(CorePagesTest, PreferencesArePublishedInTheStatusRecord) {
    CTOCCnfgPreferences preferences;
    // Two different counts, 4 and 6, so that a mix-up of the sequence and calibration values would
    // be seen.
    preferences.wNumberOfReps = 4;
    preferences.wNumberOfCalibReps = 6;
    CString error;
    ASSERT_EQ(0, Update(preferences, UCT_CnfgPreferences, error)) << error.ToUtf8();
    EXPECT_EQ(4, Status().GetPrefSeqRepl());
    EXPECT_EQ(6, Status().GetPrefCalibRepl());
}

TEST_F(CorePagesTest, APrinterPageTakesEffectOnTheLineSettings) {
    CTOCCnfgPrinterSettings printer;
    printer.nBaudRate = 19200;
    printer.nDataBits = 7;
    CString error;
    ASSERT_EQ(0, Update(printer, UCT_CnfgPrinterSettings, error)) << error.ToUtf8();
    // The update alone has to carry the rate and the data bits into the device settings; nothing
    // is reloaded in between.
    EXPECT_EQ(19200, Settings().PrinterBaudRate);
    EXPECT_EQ(7, Settings().PrinterDataBits);
}

TEST_F(CorePagesTest, AnIdleInstrumentReplansTheAutomaticShutdownAtOnce) {
    CTOCCnfgAutoStartup startup;
    // Shutdown is both enabled and tied to a time of day, and the check after the update expects
    // the scheduler's shutdown clock to be on.
    startup.bEnableShutdown = TRUE;
    startup.bShutdownAtTime = TRUE;
    CString error;
    ASSERT_EQ(0, Update(startup, UCT_CnfgAutoStartup, error)) << error.ToUtf8();
    EXPECT_EQ(1, CTOCAutoStartupScheduler::GetInstance()->IsShutdownClockEnabled());
}

TEST_F(CorePagesTest, TheTNbPageInWetChemistryLeavesTheFurnaceAlone) {
    CTOCCnfgTNbModule tnb;
    tnb.m_wNOxTempValue = 720;
    CString error;
    // No bus is bound: a furnace write would fail the command.
    EXPECT_EQ(0, Update(tnb, UCT_CnfgTNbModule, error)) << error.ToUtf8();
}

TEST_F(CorePagesTest, AFurnaceThatRefusesTheTNbPageStillLeavesItStoredAndInTheSnapshot) {
    // The fixture starts in wet chemistry, so the services are pointed at the combustion folders
    // before anything is stored.
    UsePageMode(OXIDATION_MODE_COMBUSTION);
    // Works on a copy of the active configuration and sets it again, which keeps the other
    // settings while the module is switched on.
    TOCConfigStruct config = *CActiveConfigHandler::GetInstance()->GetActiveConfig();
    config.bUseTNbModule = 1;
    CActiveConfigHandler::GetInstance()->SetActiveConfig(&config);
    SetPolicy(kAdvanced, 1);
    CTOCCnfgTNbModule tnb;
    // Above the NOx furnace's limit: the board refuses it before any transfer.
    tnb.m_wNOxTempValue = 720;
    CString error;
    // The -1 reports the furnace alone. Storing, auditing and the snapshot are expected to have
    // happened, so a caller must not read it as "nothing was saved".
    EXPECT_EQ(-1, Update(tnb, UCT_CnfgTNbModule, error));
    EXPECT_FALSE(error.IsEmpty());

    CTOCCnfgTNbModule stored;
    ASSERT_EQ(0, CCoreInterface::GetStoredUnnamedConfigStruct(&stored, UCT_CnfgTNbModule, error));
    EXPECT_EQ(720, stored.m_wNOxTempValue);
    // The pointer form of the cast gives null for a block of another class, so the next check
    // catches a missing block and a wrong one.
    const auto* held = dynamic_cast<const CTOCCnfgTNbModule*>(Snapshot().GetUnnamedConfigStruct(UCT_CnfgTNbModule, error));
    ASSERT_NE(nullptr, held);
    EXPECT_EQ(720, held->m_wNOxTempValue);
    EXPECT_EQ(PageLine("TNb Module"), LastAuditText());
}

} // namespace
} // namespace engine_test
