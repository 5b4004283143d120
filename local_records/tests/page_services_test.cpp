// Every configuration-page service over the shared frame: the same cases for
// each, with what the service's form changes in the expectations.
#include "local_records/settings/device_wide_services.h"
#include "local_records/settings/instrument_log_setting_service.h"
#include "local_records/settings/maintenance_services.h"
#include "local_records/settings/record_file_frame.h"
#include "local_records/settings/sample_intro_services.h"
#include "local_records/settings/unnamed_config_services.h"
#include "settings_test_support.h"

namespace settings_test {
namespace {

// Runs one set of typed tests over all the configuration pages. A page struct names a service and
// its record, wraps get and update in one common signature, and supplies a Mark that changes the
// record from its defaults. The fixture stores and loads through these wrappers, and the tests
// read the page's form, gate and location constants to choose the expected codes, texts and paths.
// The service's mode must be set before its instance is fetched, and the folders must exist before
// a store. The forms differ in their error codes and texts and in whether they trace timing.
enum class Form { First, Second, List };
// How the service waits for an oxidation mode: not at all; accepted once
// while no instance exists; any value stored at any time.
enum class Gate { None, Once, Any };
// Decides which folders a test must create, and whether a new instance in another mode gets a
// different path.
enum class Where { ModeFolder, DatabaseRoot };

// The same user name goes into all page operations; no expectation here depends on it.
constexpr LPCTSTR kUser = _T("operator");

// One page: its service, record, operations and what sets it apart.
#define PAGE(Name, ServiceClass, RecordClass, GetOp, UpdateOp, FormKind, GateKind, WhereKind, MarkBody)      \
    struct Name {                                                                                            \
        using Service = ServiceClass;                                                                        \
        using Record = RecordClass;                                                                          \
        static constexpr Form kForm = Form::FormKind;                                                        \
        static constexpr Gate kGate = Gate::GateKind;                                                        \
        static constexpr Where kWhere = Where::WhereKind;                                                    \
        static int Get(Service& service, Record& record, CString& error) {                                   \
            return service.GetOp(kUser, &record, error);                                                     \
        }                                                                                                    \
        static int Update(Service& service, Record& record, CString& error) {                                \
            return service.UpdateOp(kUser, &record, error);                                                  \
        }                                                                                                    \
        static CString Path(Service& service) { return service.GetRecordFilePath(); }                        \
        static void Mark(Record& record) { MarkBody; }                                                       \
    }

// The last argument is a statement run on a fresh record. It must change a serialized field to
// something other than its default, or StoreThenLoadGivesTheRecordBack stops at its first
// assertion.
PAGE(CO2Detector, CCnfgCO2DetectorService, CTOCCnfgCO2Detector, GetCnfgCO2Detector, UpdateCnfgCO2Detector,
     First, Once, ModeFolder, record.m_dMantissaCoeff0 = 1.25);
// The commas in the time span are inside parentheses, so the preprocessor keeps them in one
// argument. A mark with a comma outside parentheses would be split.
PAGE(CO2Trap, CCnfgCO2TrapService, CTOCCnfgCO2Trap, GetCnfgCO2Trap, UpdateCnfgCO2Trap, First, Once,
     ModeFolder, record.ctspDesorbTime = CTimeSpanExt(0, 0, 77));
PAGE(CSVSettings, CCnfgCSVSettingsService, CTOCCnfgCSVSettings, GetCnfgCSVSettings, UpdateCnfgCSVSettings,
     First, Once, ModeFolder, record.bEnableCSVOutput = 7);
PAGE(DrainSettings, CCnfgDrainSettingService, CTOCCnfgDrainSettings, GetCnfgDrainSettings,
     UpdateCnfgDrainSettings, First, Once, ModeFolder, record.DrainPressurizeTimeInSec = 4321);
PAGE(DTSSettings, CCnfgDTSSettingService, CTOCCnfgDTSSettings, GetCnfgDTSSettings, UpdateCnfgDTSSettings,
     First, Once, ModeFolder, record.strRSXPCAddress = _T("10.1.2.3"));
PAGE(EPCEFCSettings, CCnfgEPCEFCSettingService, CTOCCnfgEPCEFCSettings, GetCnfgEPCEFCSettings,
     UpdateCnfgEPCEFCSettings, First, Once, ModeFolder, record.EPCEFCAcceptanceCriteriaInPct = 33);
PAGE(HeatedZones, CCnfgHeatedZonesService, CTOCCnfgHeatedZones, GetCnfgHeatedZones, UpdateCnfgHeatedZones,
     First, Once, ModeFolder, record.m_sOffsetTempTCFurnace = -12);
PAGE(LIMSSettings, CCnfgLIMSSettingsService, CTOCCnfgLIMSSettings, GetCnfgLIMSSettings,
     UpdateCnfgLIMSSettings, First, Once, ModeFolder, record.bEnableLIMSExport = 5);
PAGE(MnlSyringe, CCnfgMnlSyringeService, CTOCCnfgMnlSyringe, GetCnfgMnlSyringe, UpdateCnfgMnlSyringe, First,
     Once, ModeFolder, record.bPromptStartSmpl = 9);
PAGE(PeakSettings, CCnfgPeakSettingService, CTOCCnfgPeakSettings, GetCnfgPeakSettings, UpdateCnfgPeakSettings,
     First, Once, ModeFolder, record.nMinPeakWidth = 123);
PAGE(POCModule, CCnfgPOCModuleService, CTOCCnfgPOCModule, GetCnfgPOCModule, UpdateCnfgPOCModule, First, Once,
     ModeFolder, record.wPOCTrapStandbyTemp = 321);
PAGE(Preferences, CCnfgPreferencesService, CTOCCnfgPreferences, GetCnfgPreferences, UpdateCnfgPreferences,
     First, Once, ModeFolder, record.concUnit = CONC_UNIT_MGC);
PAGE(PrinterSettings, CCnfgPrinterSettingService, CTOCCnfgPrinterSettings, GetCnfgPrinterSettings,
     UpdateCnfgPrinterSettings, First, Once, ModeFolder, record.nBaudRate = 4800);
PAGE(Reminders, CCnfgRemindersService, CTOCCnfgReminders, GetCnfgReminders, UpdateCnfgReminders, First, Once,
     ModeFolder, record.bRecalibrationReminder = 3);
PAGE(RWRBSettings, CCnfgRWRBSettingsService, CTOCCnfgRWRBSettings, GetCnfgRWRBSettings,
     UpdateCnfgRWRBSettings, First, Once, ModeFolder, record.fReagentWaterWeightingFactor = 2.5f);
PAGE(TNbModule, CCnfgTNbModuleService, CTOCCnfgTNbModule, GetCnfgTNbModule, UpdateCnfgTNbModule, First, Once,
     ModeFolder, record.m_wNOxTempValue = 654);
// Shares its service with EfcModules below, but uses that service's main record file and a
// different record type.
PAGE(EpcModules, CCnfgEpcEfcService, CTOCCnfgEpcModules, GetCnfgEpcSettings, UpdateCnfgEpcSettings, First,
     Once, ModeFolder, record.fSystemPressure = 17.5f);
// From here to XyzAS the pages use the second form: a missing file sets a text, a damaged one
// gives kLoadFailed instead of kSerializeFailed, and no timing is traced.
PAGE(AtLineAS, CCnfgAtLineASService, CTOCCnfgAtLineAS, GetCnfgAtLineAS, UpdateCnfgAtLineAS, Second, Once,
     ModeFolder, record.dSmplInletVol = 4.75);
PAGE(RotaryAS, CCnfgRotaryASService, CTOCCnfgRotaryAS, GetCnfgRotaryAS, UpdateCnfgRotaryAS, Second, Once,
     ModeFolder, record.dSmplInletVol = 3.5);
PAGE(Sipper, CCnfgSipperService, CTOCCnfgSipper, GetCnfgSipper, UpdateCnfgSipper, Second, Once, ModeFolder,
     record.bFlushWithAcid = 4);
PAGE(SolidsRingdown, CCnfgSolidsRingdownService, CTOCCnfgSolidsRingdown, GetCnfgSolidsRingdown,
     UpdateCnfgSolidsRingdown, Second, Once, ModeFolder, record.nInitialSplitFraction = 11);
PAGE(Solids, CCnfgSolidsService, CTOCCnfgSolids, GetCnfgSolids, UpdateCnfgSolids, Second, Once, ModeFolder,
     record.nThermoCoupleOffset = -7);
PAGE(XyzAS, CCnfgXyzASService, CTOCCnfgXyzAS, GetCnfgXyzAS, UpdateCnfgXyzAS, Second, Once, ModeFolder,
     record.sttxTrayType = static_cast<SmplTrayTypeXYZAS>(3));
// The one page with no gate: its instance is available without any oxidation mode, and its file
// lies in the database root.
PAGE(GeneralOption, CTOCCnfgGeneralOptionService, CTOCCnfgGeneralOption, GetCnfgGeneralOption,
     UpdateCnfgGeneralOption, First, None, DatabaseRoot, record.wNextBootOxidationMode = 2);
// Lies in the database root like GeneralOption, but is still gated. Location and gate are
// independent, so neither can be derived from the other.
PAGE(OtherSettings, CDeviceConfigOtherSettingsService, CDeviceConfigOtherSettings,
     GetDeviceConfigOtherSettings, UpdateDeviceConfigOtherSettings, First, Once, DatabaseRoot,
     record.nPrinterPort = 6);
PAGE(CarrierGasMode, CEFCCarrierGasModeService, CEFCCarrierGasMode, GetEFCCarrierGasMode,
     UpdateEFCCarrierGasMode, First, Once, DatabaseRoot, record.carrierGasMode = CARRIER_GAS_HE);
PAGE(InstrumentLogSetting, CTOCInstrumentLogSettingService, CTOCInstrumentLogSetting, GetInstrumentLogSetting,
     UpdateInstrumentLogSetting, First, Once, ModeFolder, record.nMaxOperatorLogCount = 21);

// Pages whose operations differ in shape from the macro's.
struct AutoStartup {
    using Service = CCnfgAutoStartupService;
    using Record = CTOCCnfgAutoStartup;
    static constexpr Form kForm = Form::First;
    static constexpr Gate kGate = Gate::Once;
    static constexpr Where kWhere = Where::ModeFolder;
    static int Get(Service& service, Record& record, CString& error) {
        return service.GetCnfgAutoStartup(kUser, &record, error);
    }
    static int Update(Service& service, Record& record, CString& error) {
        // The update takes one more argument than the macro can pass, which is why this page is
        // written out by hand.
        return service.UpdateCnfgAutoStartup(kUser, &record, true, error);
    }
    static CString Path(Service& service) { return service.GetRecordFilePath(); }
    static void Mark(Record& record) { record.nWakeupAMPM = 1; }
};

struct EfcModules {
    using Service = CCnfgEpcEfcService;
    using Record = CTOCCnfgEfcModules;
    static constexpr Form kForm = Form::First;
    static constexpr Gate kGate = Gate::Once;
    static constexpr Where kWhere = Where::ModeFolder;
    static int Get(Service& service, Record& record, CString& error) {
        return service.GetCnfgEfcSettings(kUser, &record, error);
    }
    static int Update(Service& service, Record& record, CString& error) {
        return service.UpdateCnfgEfcSettings(kUser, &record, error);
    }
    // The service keeps two files, and this page must use the EFC one. With GetRecordFilePath the
    // tests would look at the file of EpcModules instead.
    static CString Path(Service& service) { return service.GetEfcFilePath(); }
    static void Mark(Record& record) { record.fBaseCarrierFlowRate = 150.5f; }
};

// The maintenance records that follow the frame exactly.
template <class S, class R, Form kFormOf = Form::First> struct TestResultPage {
    using Service = S;
    using Record = R;
    static constexpr Form kForm = kFormOf;
    // Unlike the pages gated once, these services accept a new mode at any time, even a value
    // outside the known modes.
    static constexpr Gate kGate = Gate::Any;
    static constexpr Where kWhere = Where::ModeFolder;
    static int Get(Service& service, Record& record, CString& error) {
        // The record is passed by reference here, not by pointer as on the configuration pages.
        // Get and Path are shared by both result pages, while Update is left to the derived
        // structs because the services name it differently.
        return service.GetLastTestResult(kUser, record, error);
    }
    static CString Path(Service& service) { return service.GetRecordFilePath(); }
};

struct LeakTestResult : TestResultPage<CTOCLeakTestService, CTOCLeakTestStruct> {
    // Added to the inherited Get and Path to complete the page. The self-test page does the same
    // with UpdateTestResult.
    static int Update(Service& service, Record& record, CString& error) {
        return service.UpdateLastTestResult(kUser, record, error);
    }
    static void Mark(Record& record) { record.aeZoneResult[3] = TEST_RESULT_WARNING; }
};

struct SelfTestResult : TestResultPage<CTOCSelfTestService, CTOCSelfTest> {
    static int Update(Service& service, Record& record, CString& error) {
        return service.UpdateTestResult(kUser, record, error);
    }
    static void Mark(Record& record) { record.strResult = _T("passed"); }
};

struct SyringePumps {
    using Service = CCnfgSyringePumpService;
    using Record = CTOCCnfgSyringePumpHeader;
    // The only page of the list form. It reports a missing folder with its own code and text, but
    // otherwise shares the expectations of the second form.
    static constexpr Form kForm = Form::List;
    static constexpr Gate kGate = Gate::Once;
    static constexpr Where kWhere = Where::ModeFolder;
    static int Get(Service& service, Record& record, CString& error) {
        // The operation is given a local CString here, not the constant that the other pages pass
        // directly.
        CString user(kUser);
        return service.FindAllSyringePumps(user, &record, error);
    }
    static int Update(Service& service, Record& record, CString& error) {
        CString user(kUser);
        return service.UpdateCnfgSyringePumps(user, &record, error);
    }
    static CString Path(Service& service) { return service.GetRecordFilePath(); }
    static void Mark(Record& record) {
        // A default header and one holding a pump give different images, so one list entry is
        // enough as a mark.
        auto* pump = new CTOCCnfgSyringePump();
        pump->syringesizePump = SYRINGE_2_5ML;
        record.lstSyringePumps.AddTail(pump);
    }
};

// Makes the service's instance available in wet-chemistry mode.
template <class Page> typename Page::Service* EnableService() {
    // With if constexpr the call is not instantiated for a page without a gate, so such a service
    // need not have a SetOxidationMode. For pages gated once, a call made while an instance exists
    // is refused and changes nothing, so this function can be called repeatedly.
    if constexpr (Page::kGate != Gate::None) {
        Page::Service::SetOxidationMode(OXIDATION_MODE_WET_CHEMISTRY);
    }
    return Page::Service::GetInstance();
}

// Holds no state of its own: the helpers fetch the service again on each call. Tests reach the
// members through "this->" because the base class depends on the page type.
template <class Page> class PageServiceTest : public SettingsTest {
protected:
    using Service = typename Page::Service;
    using Record = typename Page::Record;

    void SetUp() override {
        SettingsTest::SetUp();
        // The mode is started here, before any helper can create an instance, because a service
        // fixes its path when the instance is built. No folder is made at this point, which
        // MissingFolderFailsTheStoreAndCreatesNothing relies on.
        this->StartInMode(OXIDATION_MODE_WET_CHEMISTRY);
    }

    // The folder of the page's file, created.
    void MakeFolders() {
        // The database root is needed by all pages, and pages with Where::ModeFolder also need the
        // folders of the wet-chemistry mode.
        MakeFolder("NAND_FLASH/qxctoc/Database");
        if (Page::kWhere == Where::ModeFolder) {
            MakeDatabaseFolders(OXIDATION_MODE_WET_CHEMISTRY);
        }
    }

    Service& TheService() {
        Service* service = EnableService<Page>();
        EXPECT_NE(service, nullptr);
        return *service;
    }

    // Turns the service's device path into the path on the host, where the tests can read, cut or
    // delete the file directly.
    std::filesystem::path HostFile() { return HostOf(Page::Path(TheService())); }

    // A stored page whose image differs from the defaults.
    Bytes StoreMarked() {
        // Starts from a default record and returns the image of what was stored, so a test can
        // compare it with the file or with a record loaded later. A failed update is reported, but
        // the image is still returned.
        Record record;
        Page::Mark(record);
        CString error;
        EXPECT_EQ(0, Page::Update(TheService(), record, error));
        return ImageOf(record);
    }

    // Written out in full rather than taken from a constant, so the test notices a change to the
    // text itself.
    static std::string OpenForWritingFailed() { return "[E.01.0071] Unable to Create file for Writing ."; }
};

using Pages =
    ::testing::Types<CO2Detector, CO2Trap, CSVSettings, DrainSettings, DTSSettings, EPCEFCSettings,
                     HeatedZones, LIMSSettings, MnlSyringe, PeakSettings, POCModule, Preferences,
                     PrinterSettings, Reminders, RWRBSettings, TNbModule, EpcModules, EfcModules, AutoStartup,
                     AtLineAS, RotaryAS, Sipper, SolidsRingdown, Solids, XyzAS, SyringePumps, GeneralOption,
                     OtherSettings, CarrierGasMode, InstrumentLogSetting, LeakTestResult, SelfTestResult>;
// Each TYPED_TEST below is run once for each type in Pages. A new page takes part in all of them
// as soon as it is added to that list.
TYPED_TEST_SUITE(PageServiceTest, Pages);

TYPED_TEST(PageServiceTest, StoreThenLoadGivesTheRecordBack) {
    this->MakeFolders();
    const Bytes stored = this->StoreMarked();
    typename TypeParam::Record defaults;
    // Without this check the test could pass for nothing: if the marked image equalled the default
    // one, a get that loaded nothing would look correct.
    ASSERT_NE(stored, ImageOf(defaults)) << "the mark changes nothing stored";
    // The file has no header, length or checksum around the image. This is also why the truncation
    // test can cut the image directly.
    EXPECT_EQ(this->ReadFile(this->HostFile()), stored) << "the file is the record's image alone";

    typename TypeParam::Record loaded;
    // A successful get must leave the caller's text alone, which only a preset text can show.
    CString error(_T("untouched"));
    EXPECT_EQ(0, TypeParam::Get(this->TheService(), loaded, error));
    EXPECT_EQ(ImageOf(loaded), stored);
    EXPECT_EQ("untouched", error.ToUtf8());
}

TYPED_TEST(PageServiceTest, MissingFileIsNotFound) {
    this->MakeFolders();
    typename TypeParam::Record record;
    // The image is taken before the call because a failed get must leave the record as it was, not
    // filled in part or reset.
    const Bytes before = ImageOf(record);
    CString error(_T("untouched"));
    // All forms return the same code for a missing file; they differ only in whether they set a
    // text.
    EXPECT_EQ(record_result::kNotFound, TypeParam::Get(this->TheService(), record, error));
    // The first form leaves the text of a failed existence check alone.
    EXPECT_EQ(TypeParam::kForm == Form::First ? "untouched" : Text(record_text::kRecordNotFound),
              error.ToUtf8());
    EXPECT_EQ(ImageOf(record), before);
}

TYPED_TEST(PageServiceTest, MissingFolderFailsTheStoreAndCreatesNothing) {
    typename TypeParam::Record record;
    TypeParam::Mark(record);
    CString error;
    // MakeFolders is deliberately not called, so neither the database root nor a mode folder
    // exists.
    const int result = TypeParam::Update(this->TheService(), record, error);
    // The list form reports the folder itself as invalid, while the other two forms only notice
    // the problem when the file cannot be opened.
    if (TypeParam::kForm == Form::List) {
        EXPECT_EQ(record_result::kInvalidFolder, result);
        EXPECT_EQ("[E.01.0068] Invalid Syringe Pump database path.", error.ToUtf8());
    } else {
        EXPECT_EQ(record_result::kOpenFailed, result);
        EXPECT_EQ(this->OpenForWritingFailed(), error.ToUtf8());
    }
    // The parent folder is checked, not just the file, so a store that creates its own folder and
    // then fails would be caught too.
    EXPECT_FALSE(std::filesystem::exists(this->HostFile().parent_path()));
}

TYPED_TEST(PageServiceTest, EmptyOrTruncatedFileIsCorrupted) {
    this->MakeFolders();
    const Bytes image = this->StoreMarked();
    // The code depends on the form, but the text checked below is the same for all three.
    const int expected =
        TypeParam::kForm == Form::First ? record_result::kSerializeFailed : record_result::kLoadFailed;
    // The lengths are an empty file, half an image and one byte too few. For the 12-byte
    // instrument log record these are 0, 6 and 11. The last one catches a load that ignores a
    // failure at the very end.
    for (const std::size_t length : {std::size_t{0}, image.size() / 2, image.size() - 1}) {
        SCOPED_TRACE("length " + std::to_string(length));
        this->WriteFile(this->HostFile(), Bytes(image.begin(), image.begin() + static_cast<long>(length)));
        // A new record for each length, so values read from a longer or shorter file cannot carry
        // over.
        typename TypeParam::Record record;
        CString error;
        EXPECT_EQ(expected, TypeParam::Get(this->TheService(), record, error));
        EXPECT_EQ("[E.01.0070] Unable to read from file. Data may be corrupted.", error.ToUtf8());
    }
}

TYPED_TEST(PageServiceTest, TimingTraceFollowsTheIniSetting) {
    this->MakeFolders();
    this->StoreMarked();
    typename TypeParam::Record record;
    CString error;
    ASSERT_EQ(0, TypeParam::Get(this->TheService(), record, error));
    // A store and a load have both succeeded by now, so an empty list shows that the setting is
    // off by default and is respected by both.
    EXPECT_TRUE(Traces().empty()) << "traced with FileRWTime off";

    // From here on the store, the good load and the corrupted load leave one trace each, and the
    // load of the missing file leaves none. That makes the three traces expected below, in that
    // order.
    CTOCQ750IniConfig::GetInstance()->FileRWTime = true;
    this->StoreMarked();
    ASSERT_EQ(0, TypeParam::Get(this->TheService(), record, error));
    // An empty file exists but cannot be loaded, so the get goes past the existence check and is
    // timed although it fails.
    this->WriteFile(this->HostFile(), Bytes{});
    TypeParam::Get(this->TheService(), record, error); // corrupted: traced as well
    std::filesystem::remove(this->HostFile());
    TypeParam::Get(this->TheService(), record, error); // missing: no trace
    // The same calls have been made for these forms as well, so the empty list covers a store, a
    // good load and both failures.
    if (TypeParam::kForm != Form::First) {
        EXPECT_TRUE(Traces().empty()) << "the second and list forms have no trace";
        return;
    }
    const std::string path = TypeParam::Path(this->TheService()).ToUtf8();
    // An assertion, not an expectation, because the lines below index the traces directly.
    ASSERT_EQ(3u, Traces().size());
    const std::string update = "Elapse time to update '" + path + "' is ";
    const std::string load = "Elapse time to load '" + path + "' is ";
    const std::string ending = " milli seconds.\n";
    // The elapsed time between the fixed beginning and ending varies from run to run, so only
    // those two parts are compared.
    EXPECT_EQ(update, Traces()[0].substr(0, update.size()));
    for (const std::string& trace : {Traces()[1], Traces()[2]}) {
        EXPECT_EQ(load, trace.substr(0, load.size()));
    }
    for (const std::string& trace : Traces()) {
        // Needed before the subtraction below: sizes are unsigned, so a trace shorter than the
        // ending would wrap round to a huge offset.
        ASSERT_GE(trace.size(), ending.size());
        EXPECT_EQ(ending, trace.substr(trace.size() - ending.size()));
    }
}

TYPED_TEST(PageServiceTest, OxidationModeGatesTheInstance) {
    using Service = typename TypeParam::Service;
    // An instance left from earlier would keep its mode and path, so the test begins by dropping
    // it.
    Service::Release();
    // Each page compiles only the branch for its own gate, so the members used in the other
    // branches need not exist in its service.
    if constexpr (TypeParam::kGate == Gate::None) {
        EXPECT_NE(nullptr, Service::GetInstance());
    } else if constexpr (TypeParam::kGate == Gate::Any) {
        // None is stored like any other value and withholds the instance. The value 7 is stored
        // too and releases it, so this gate only tells none from everything else.
        Service::SetOxidationMode(OXIDATION_MODE_NONE);
        EXPECT_EQ(nullptr, Service::GetInstance());
        Service::SetOxidationMode(static_cast<TOCOxidationMode>(7));
        EXPECT_NE(nullptr, Service::GetInstance());
    } else {
        // The mode is reset by writing the static member, because the setter refuses none, as the
        // check two lines below shows.
        Service::m_stcOxidationMode = OXIDATION_MODE_NONE;
        EXPECT_EQ(nullptr, Service::GetInstance());
        // The setter returns 1 when it accepts a mode and 0 when it refuses it. Both none and the
        // out-of-range 4 are refused, so there is still no instance.
        EXPECT_EQ(0, Service::SetOxidationMode(OXIDATION_MODE_NONE));
        EXPECT_EQ(0, Service::SetOxidationMode(static_cast<TOCOxidationMode>(4)));
        EXPECT_EQ(nullptr, Service::GetInstance());

        // The platform is put into the same mode as the service before the instance is created, so
        // that the path noted below belongs to combustion.
        this->StartInMode(OXIDATION_MODE_COMBUSTION);
        EXPECT_EQ(1, Service::SetOxidationMode(OXIDATION_MODE_COMBUSTION));
        Service* first = Service::GetInstance();
        ASSERT_NE(nullptr, first);
        const CString path = TypeParam::Path(*first);
        // The platform's mode changes while the instance lives. The service must refuse the new
        // mode and hand out the same instance with its old path, so one instance never switches
        // folders.
        this->StartInMode(OXIDATION_MODE_WET_CHEMISTRY);
        EXPECT_EQ(0, Service::SetOxidationMode(OXIDATION_MODE_WET_CHEMISTRY)) << "accepted with an instance";
        EXPECT_EQ(first, Service::GetInstance());
        EXPECT_EQ(path, TypeParam::Path(*first)) << "an instance keeps its path";

        // Releasing the instance opens the gate again, so the mode refused just before is now
        // accepted.
        EXPECT_EQ(0, Service::Release());
        EXPECT_EQ(1, Service::SetOxidationMode(OXIDATION_MODE_WET_CHEMISTRY));
        Service* second = Service::GetInstance();
        ASSERT_NE(nullptr, second);
        // Only the path can be compared, since a new instance may be placed at the address of the
        // released one. It must have moved to the wet-chemistry folder, unless the page lives in
        // the database root.
        if (TypeParam::kWhere == Where::ModeFolder) {
            EXPECT_NE(path, TypeParam::Path(*second)) << "a new instance builds its path anew";
        } else {
            EXPECT_EQ(path, TypeParam::Path(*second)) << "the database root is the same for every mode";
        }
    }
}

} // namespace
} // namespace settings_test
