/*
 * Checks how methods are created, found, updated, deleted and listed, and which calibration
 * analyses a stored method keeps. Tests mostly create a method through the fixture's helper, use
 * the returned stamped name as the key for later service calls, and compare return codes with
 * message texts. Files under Methods are then counted, reloaded or compared byte by byte, so a
 * refusal that still changed the disk would show. The oxidation mode is static state shared by the
 * service, so the test that changes it must put it back before it ends.
 */
#include "methods_test_support.h"

#include "local_records/records/method_calibration.h"

namespace methods_test {
namespace {

// A stored name is the typed stem followed by " - ", the date and a 12-hour time. The time uses
// dashes where colons would be, because the name is also the file name and Windows does not allow
// colons there.
constexpr LPCTSTR kSulfate = _T("Sulfate - Mar 05, 2012; 02-15-30 PM");

std::string Text(UINT id) {
    return settings_test::Text(id);
}

// Builds the expected message from the same resource text as the application, so the tests follow
// its wording instead of repeating it.
std::string Formatted(UINT id, const char* argument) {
    CString text;
    text.Format(TOCGenUtil::LoadStringW(id).GetString(), CString(argument));
    return text.ToUtf8();
}

class MethodServiceTest : public MethodsTest {};

TEST_F(MethodServiceTest, CreateStampsTheNameAndRefusesATakenStemInAnyCase) {
    // The blanks around the typed name are gone before the stamp is added; otherwise they would
    // end up in the key and in the file name.
    EXPECT_EQ(CString(kSulfate), CreateMethod(_T("  Sulfate ")));
    EXPECT_TRUE(std::filesystem::exists(Host(Db("Methods/Sulfate - Mar 05, 2012; 02-15-30 PM.mth"))));
    const TOCMethodStruct stored = Load(kSulfate);
    EXPECT_EQ(CString(_T("creator")), stored.strCreatedBy);
    EXPECT_EQ(CString(_T("creator")), stored.strLastModifiedBy);

    // The date set below differs from the stored one, so the full stamped names would differ as
    // well. The -3 therefore comes from comparing the stems alone, and the upper-case round shows
    // that case does not make a stem new.
    for (LPCTSTR again : {_T("Sulfate"), _T("SULFATE")}) {
        TOCMethodStruct method;
        method.strName = again;
        method.oleDtsCreatedDts = COleDateTime(2020, 1, 1, 0, 0, 0);
        CString error;
        EXPECT_EQ(-3, Methods().CreateMethod(_T("op"), &method, error));
        EXPECT_EQ(Text(5), error.ToUtf8());
    }
    EXPECT_EQ(1u, FilesIn(Db("Methods")));

    TOCMethodStruct created;
    created.strName = _T("Phosphate");
    // Five minutes past midnight is the edge of the 12-hour clock: hour 0 must be written as 12
    // with AM, giving "12-05-09 AM" and not "00-05-09".
    created.oleDtsCreatedDts = COleDateTime(2024, 1, 5, 0, 5, 9);
    CString error;
    ASSERT_EQ(0, Methods().CreateMethodAndGet(_T("maker"), &created, error)) << error.ToUtf8();
    // The caller's own structure receives the stamped name and the creator, so it can be used as
    // the key straight away.
    EXPECT_EQ(CString(_T("Phosphate - Jan 05, 2024; 12-05-09 AM")), created.strName);
    EXPECT_EQ(CString(_T("maker")), created.strCreatedBy);
}

TEST_F(MethodServiceTest, AShortStoredNameIsComparedWhole) {
    TOCMethodStruct factory;
    factory.strName = _T("Factory");
    // Stored directly, because creation through the service would add a stamp. "Factory" has 7
    // characters while a stamp such as " - Mar 05, 2012; 02-15-30 PM" has 28, so there is no stem
    // to cut out and the whole name has to be compared.
    StoreRecord(_T("\\Methods\\Factory.mth"), factory);
    TOCMethodStruct method;
    method.strName = _T("factory");
    CString error;
    EXPECT_EQ(-3, Methods().CreateMethod(_T("op"), &method, error));
}

TEST_F(MethodServiceTest, RefusedNamesChangeNothing) {
    const CString stored = CreateMethod(_T("Keep"));
    for (const CString& name : RefusedNames()) {
        SCOPED_TRACE(name.ToUtf8());
        TOCMethodStruct method;
        CString error;
        EXPECT_EQ(record_name::kRefused, Methods().FindMethodByName(name.GetString(), &method, error));
        EXPECT_EQ(RefusedText("Method"), error.ToUtf8());
        EXPECT_EQ(record_name::kRefused, Methods().UpdateMethod(_T("op"), name.GetString(), &method, error));
        EXPECT_EQ(record_name::kRefused, Methods().DeleteMethod(_T("op"), name.GetString(), error));
        // The existence check reports a refused name as -1, unlike the three calls above, which
        // return kRefused.
        EXPECT_EQ(-1, Methods().IsMethodExists(name, error));
    }
    // A creation whose stamped name would be refused leaves the record as it was.
    TOCMethodStruct method;
    method.strName = _T("a/b");
    CString error;
    EXPECT_EQ(record_name::kRefused, Methods().CreateMethod(_T("op"), &method, error));
    // The stamp must not be left in the caller's structure after a refusal, or a second attempt
    // would start from an already stamped name.
    EXPECT_EQ(CString(_T("a/b")), method.strName);
    EXPECT_EQ(1u, FilesIn(Db("Methods")));
    Load(stored);
}

TEST_F(MethodServiceTest, FindComparesTheStoredNameIgnoringCase) {
    const CString name = CreateMethod(_T("Nitrate"));
    TOCMethodStruct method;
    CString error;
    EXPECT_EQ(0, Methods().FindMethodByName(_T("NITRATE - MAR 05, 2012; 02-15-30 PM"), &method, error));

    // The copy's file name and the name inside the record now disagree. A lookup opens the file by
    // the requested name and then compares the stored one, so "Copy" finds a file but ends with
    // -18 instead of -15.
    std::filesystem::copy_file(Host(Db("Methods/" + name.ToUtf8() + ".mth")), Host(Db("Methods/Copy.mth")));
    EXPECT_EQ(-18, Methods().FindMethodByName(_T("Copy"), &method, error));
    EXPECT_EQ(Text(86), error.ToUtf8());
    EXPECT_EQ(name, method.strName);

    EXPECT_EQ(-15, Methods().FindMethodByName(_T("Missing"), &method, error));
    EXPECT_EQ(Text(6), error.ToUtf8());
    EXPECT_EQ(-1, Methods().FindMethodByName(_T(""), &method, error));
    EXPECT_EQ(Formatted(2, "Method"), error.ToUtf8());
    // The file "Copy" exists and would give -18, so -2 shows that the missing target is noticed
    // before the stored name is compared.
    EXPECT_EQ(-2, Methods().FindMethodByName(_T("Copy"), nullptr, error));
    EXPECT_EQ(Formatted(3, "Method"), error.ToUtf8());

    // Three bytes are too few for a record. An unreadable file has its own code, -17, so it can be
    // told apart from a missing one.
    settings_test::SettingsTest::WriteFile(Host(Db("Methods/Cut.mth")), {1, 2, 3});
    EXPECT_EQ(-17, Methods().FindMethodByName(_T("Cut"), &method, error));
    EXPECT_EQ(Text(89), error.ToUtf8());
}

TEST_F(MethodServiceTest, UpdateReplacesInPlaceAndKeepsTheCreator) {
    const CString name = CreateMethod(_T("Chloride"));
    TOCMethodStruct method = Load(name);
    method.dRinseVolume = 1234.0;
    CString error;
    ASSERT_EQ(0, Methods().UpdateMethodAndGet(_T("editor"), name.GetString(), &method, error))
        << error.ToUtf8();
    // The structure passed in is refreshed from the stored record: the new volume and the editor
    // are there, while the creator and the stamped name stay as they were.
    EXPECT_EQ(1234.0, method.dRinseVolume);
    EXPECT_EQ(CString(_T("creator")), method.strCreatedBy);
    EXPECT_EQ(CString(_T("editor")), method.strLastModifiedBy);
    EXPECT_EQ(name, method.strName);
    EXPECT_EQ(1u, FilesIn(Db("Methods")));

    // An update does not create: an unknown name gives -15, and the file count stays at 1.
    EXPECT_EQ(-15, Methods().UpdateMethod(_T("op"), _T("Nothing"), &method, error));
    EXPECT_EQ(Text(6), error.ToUtf8());
    EXPECT_EQ(1u, FilesIn(Db("Methods")));
}

TEST_F(MethodServiceTest, AFailedUpdateKeepsTheStoredMethod) {
    const CString name = CreateMethod(_T("Bromide"));
    const std::string file = Db("Methods/" + name.ToUtf8() + ".mth");
    // The raw bytes are kept for comparison, since a half-written replacement could go unnoticed
    // if just a few fields were checked.
    const auto before = ReadFile(Host(file));

    ThrowingOnStore<TOCMethodStruct> throwing;
    throwing.dRinseVolume = 99.0;
    CString error;
    EXPECT_EQ(-8, Methods().UpdateMethod(_T("op"), name.GetString(), &throwing, error));
    EXPECT_EQ(Text(16), error.ToUtf8());
    EXPECT_EQ(before, ReadFile(Host(file)));

    // A read-only file can still be loaded, so this failure comes from replacing the file and has
    // its own code, -20, where the failed store above gave -8.
    SetReadOnly((_T("\\Methods\\") + name + _T(".mth")).GetString());
    TOCMethodStruct method = Load(name);
    method.dRinseVolume = 99.0;
    EXPECT_EQ(-20, Methods().UpdateMethod(_T("op"), name.GetString(), &method, error));
    EXPECT_EQ(Text(88), error.ToUtf8());
    EXPECT_EQ(before, ReadFile(Host(file)));
}

TEST_F(MethodServiceTest, DeleteRefusesTheActiveMethodAndTheRunningSequencesMethods) {
    const CString active = CreateMethod(_T("Active"));
    const CString alternate = CreateMethod(_T("Alternate"));
    const CString free = CreateMethod(_T("Free"));

    // The active selections keep one archived name and the running sequence.
    class Name : public CObject {
    public:
        // Writes a single string and has no loading branch, because the test just stores this
        // object; the service does the reading.
        void Serialize(CArchive& ar) override { ar << m_name; }
        CString m_name;
    } activeName;
    activeName.m_name = active;
    // Stored in upper case so that the refusal below also proves that the active name is compared
    // without regard to case.
    activeName.m_name.MakeUpper();
    StoreRecord(_T("\\Active\\ActiveMethod.mth"), activeName);
    CTOCActiveSequence running;
    auto* row = new CTOCActiveSequenceRow;
    // The primary method is a different one, so a refusal for the alternate method can come from
    // the first alternate field alone.
    row->strPrimaryMthNm = _T("Other");
    row->strAltMthNm1 = alternate;
    running.lstRows.AddTail(row);
    StoreRecord(_T("\\Active\\ActiveSeq.seq"), running);

    CString error;
    EXPECT_EQ(-6, Methods().DeleteMethod(_T("op"), active.GetString(), error));
    EXPECT_EQ(Formatted(7, "Method"), error.ToUtf8());
    EXPECT_EQ(-6, Methods().DeleteMethod(_T("op"), alternate.GetString(), error));
    // Both refusals return -6, and the text tells them apart: for a method used by the running
    // sequence it names that method.
    EXPECT_EQ(Formatted(4902, alternate.ToUtf8().c_str()), error.ToUtf8());
    EXPECT_EQ(3u, FilesIn(Db("Methods")));

    EXPECT_EQ(0, Methods().DeleteMethod(_T("op"), free.GetString(), error));
    EXPECT_EQ(2u, FilesIn(Db("Methods")));
    EXPECT_EQ(-15, Methods().DeleteMethod(_T("op"), free.GetString(), error));
    EXPECT_EQ(Text(6), error.ToUtf8());

    // An unreadable selection might name the method: no deletion then.
    WriteFile(Host(Db("Active/ActiveSeq.seq")), {1});
    // The sequence file is now one byte long. The code changes from -6 to -5, which separates
    // "could not find out" from "is in use", and the method stays on disk for the next step.
    EXPECT_EQ(-5, Methods().DeleteMethod(_T("op"), alternate.GetString(), error));
    EXPECT_EQ(Formatted(15, "Method"), error.ToUtf8());

    // Without the "\Active\" folder nothing was ever selected.
    std::filesystem::remove_all(Host(Db("Active")));
    EXPECT_EQ(0, Methods().DeleteMethod(_T("op"), alternate.GetString(), error)) << error.ToUtf8();

    // With the whole folder gone the answer is -19, not the -15 given for a single missing file.
    std::filesystem::remove_all(Host(Db("Methods")));
    EXPECT_EQ(-19, Methods().DeleteMethod(_T("op"), free.GetString(), error));
    EXPECT_EQ(Formatted(87, "Method"), error.ToUtf8());
}

TEST_F(MethodServiceTest, KeyListsFollowTheMode) {
    CArray<CString> names;
    CMethodService::MethodKeyInfoList infos;
    CString error;
    // Before anything is stored, both listings fail with -13 instead of returning an empty list,
    // so callers must treat "no methods" as a code of its own.
    EXPECT_EQ(-13, Methods().FindAllMethodKey(names, error));
    EXPECT_EQ(Formatted(84, "Method"), error.ToUtf8());
    EXPECT_EQ(-13, Methods().FindAllMethodKeyInfo(_T("op"), infos, METHOD_KEY_INFO_ALL, error));

    const CString plain = CreateMethod(_T("Plain"));
    const CString calibrated =
        CreateMethod(_T("Calibrated"), AM_TIC_TOC, {Analysis(PRIMARY_TOC, {{0, 0, 0}})});
    TOCMethodStruct method = Load(calibrated);
    // The summary is added by an update after creation. The listing then reports this method as
    // calibrated, while the plain one has no summary.
    method.lstCalibSummary.AddTail(new TOCMthCalibSummary);
    ASSERT_EQ(0, Methods().UpdateMethod(_T("op"), calibrated.GetString(), &method, error));

    ASSERT_EQ(0, Methods().FindAllMethodKey(names, error));
    ASSERT_EQ(2, names.GetSize());
    // Created second but listed first, so the names come back in alphabetical order and not in
    // order of creation.
    EXPECT_EQ(calibrated, names[0]);
    EXPECT_EQ(plain, names[1]);

    // The last case casts a bare 3 to the mode type: the call still returns 0 but lists nothing.
    const std::vector<std::pair<FindMethodKeyInfoMode, std::vector<CString>>> cases = {
        {METHOD_KEY_INFO_ALL, {calibrated, plain}},
        {METHOD_KEY_INFO_CALIBRATED, {calibrated}},
        {METHOD_KEY_INFO_UNCALIBRATED, {plain}},
        {static_cast<FindMethodKeyInfoMode>(3), {}},
    };
    for (const auto& [mode, expected] : cases) {
        SCOPED_TRACE(static_cast<int>(mode));
        // A fresh list for each mode keeps entries of one round from being counted in the next.
        records_test::OwnedEntries<CMethodService::MethodKeyInfoList> listed;
        ASSERT_EQ(0, Methods().FindAllMethodKeyInfo(_T("op"), listed.list, mode, error));
        std::vector<CString> got;
        for (POSITION pos = listed.list.GetHeadPosition(); pos != nullptr;) {
            const CTOCMethodKeyInfo* info = listed.list.GetNext(pos);
            got.push_back(info->strName);
            if (info->strName == calibrated) {
                EXPECT_EQ(1, info->bCalibrated);
                // Matches the three values given in the inner list when the method was created.
                EXPECT_EQ(3, info->nMaxCalibRepls);
            }
        }
        EXPECT_EQ(expected, got);
    }
}

TEST(MethodCalibrationTable, KeptAnalysesByOxidationAndAnalysisMode) {
    constexpr DWORD ALL = method_calibration::kAllAnalyses;
    struct Case {
        TOCOxidationMode oxidation;
        AnalysisMode analysis;
        DWORD kept;
    };
    // Both keys matter: AM_TC_TRUE keeps just PRIMARY_TC under combustion but everything under wet
    // chemistry. A pair without a rule of its own, such as no oxidation mode or an analysis mode
    // of -1, keeps everything, so an unexpected value never loses calibration data.
    const Case cases[] = {
        {OXIDATION_MODE_WET_CHEMISTRY, AM_TIC_TOC, PRIMARY_TIC | PRIMARY_TOC},
        {OXIDATION_MODE_WET_CHEMISTRY, AM_NPOC, PRIMARY_TOC},
        {OXIDATION_MODE_WET_CHEMISTRY, AM_TC_TRUE, ALL},
        {OXIDATION_MODE_WET_CHEMISTRY, AM_TOC_TC_MINUS_TIC, ALL},
        {OXIDATION_MODE_WET_CHEMISTRY, AM_TNB, ALL},
        {OXIDATION_MODE_COMBUSTION, AM_TC_TRUE, PRIMARY_TC},
        {OXIDATION_MODE_COMBUSTION, AM_TOC_TC_MINUS_TIC, PRIMARY_TIC | PRIMARY_TC},
        {OXIDATION_MODE_COMBUSTION, AM_TNB, PRIMARY_TNB},
        {OXIDATION_MODE_COMBUSTION, AM_TIC_POC_NPOC_TNB,
         PRIMARY_TIC | PRIMARY_TOC | PRIMARY_POC | PRIMARY_TNB},
        {OXIDATION_MODE_COMBUSTION, AM_TOC_TC_MINUS_TIC_TNB, PRIMARY_TIC | PRIMARY_TC | PRIMARY_TNB},
        {OXIDATION_MODE_COMBUSTION, AM_TIC_TC_MINUS_TOC, ALL},
        {OXIDATION_MODE_SOLIDS, AM_TC, PRIMARY_TC},
        {OXIDATION_MODE_SOLIDS, AM_TIC_TC_MINUS_TOC, PRIMARY_TOC | PRIMARY_TC},
        {OXIDATION_MODE_SOLIDS, AM_TIC_TOC, ALL},
        {OXIDATION_MODE_NONE, AM_TC, ALL},
        {OXIDATION_MODE_COMBUSTION, AM_ALT_TC, ALL},
        {OXIDATION_MODE_COMBUSTION, static_cast<AnalysisMode>(-1), ALL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.oxidation) + "/" + std::to_string(c.analysis));
        EXPECT_EQ(c.kept, method_calibration::KeptPrimaryAnalyses(c.oxidation, c.analysis));
    }
    // An unknown analysis is dropped as soon as the mask names particular ones, and survives when
    // everything is kept.
    EXPECT_FALSE(method_calibration::IsKept(PRIMARY_TC, PRIMARY_UNKNOWN));
    EXPECT_TRUE(method_calibration::IsKept(ALL, PRIMARY_UNKNOWN));
}

// Returns the modes in list order, so comparing the result also checks that storing does not
// reorder the analyses.
std::vector<PrimaryAnalysisMode> AnalysesOf(const TOCMethodStruct& method) {
    std::vector<PrimaryAnalysisMode> modes;
    for (POSITION pos = method.lstCalibAna.GetHeadPosition(); pos != nullptr;) {
        modes.push_back(method.lstCalibAna.GetNext(pos)->amaMode);
    }
    return modes;
}

TEST_F(MethodServiceTest, StoringDropsTheAnalysesTheModeDoesNotUse) {
    const CString name = CreateMethod(_T("Wet"), AM_NPOC,
                                      {Analysis(PRIMARY_TIC), Analysis(PRIMARY_TOC), Analysis(PRIMARY_TC)});
    // Three analyses go in and one comes back, as in the table's wet chemistry row for AM_NPOC:
    // the dropping happens on the way to the file.
    EXPECT_EQ((std::vector<PrimaryAnalysisMode>{PRIMARY_TOC}), AnalysesOf(Load(name)));

    // Without an oxidation mode nothing is dropped.
    CMethodService::Release();
    // Set directly on the static member, after the current instance has been released.
    CMethodService::m_stcOxidationMode = OXIDATION_MODE_NONE;
    const CString kept = CreateMethod(_T("Kept"), AM_NPOC,
                                      {Analysis(PRIMARY_TIC), Analysis(PRIMARY_TOC), Analysis(PRIMARY_TC)});
    EXPECT_EQ((std::vector<PrimaryAnalysisMode>{PRIMARY_TIC, PRIMARY_TOC, PRIMARY_TC}),
              AnalysesOf(Load(kept)));
    // Puts the shared mode back; without this, tests that run later in the same process would
    // start without an oxidation mode.
    CMethodService::Release();
    EXPECT_EQ(1, CMethodService::SetOxidationMode(kMode));
}

} // namespace
} // namespace methods_test
