/*
 * Runs the configuration service against record files in a test store and checks the return code,
 * the error text, the stored file and the audit log of each kind of call. The fixture's helpers
 * wrap the service calls with fixed user names, so a stamped author shows which call wrote it.
 * Table tests clear the audit log before each round and start without a stored Main, because the
 * log and the files outlast a single call. Negative codes mean the call was refused or failed, and
 * several tests then confirm that files and log are as they were.
 */
#include "configs_test_support.h"

#include <memory>

namespace configs_test {
namespace {

// Messages fetched by id follow the string table, while those spelled out in the tests also pin
// their wording.
std::string Text(UINT id) {
    return settings_test::Text(id);
}

// The reasons block after a headline.
std::string WithReasons(const std::string& headline, const std::string& reason) {
    return headline + "\r\nReasons:\r\n" + reason;
}

using Entries = std::vector<std::string>;

// One audit level with a reason and the complete list of entries it must leave. An empty list
// means that nothing may be logged, not that the entries are unchecked.
struct AuditCase {
    int level;
    const char* reason;
    Entries expected;
};

class ConfigServiceTest : public ConfigsTest {
protected:
    // The name selects the stored record and is separate from the name inside config, which lets a
    // test make the two disagree. Taking config by reference also allows a derived record whose
    // storing fails. The parameter called second is passed on as the second audit level.
    int Update(LPCTSTR name, TOCConfigStruct& config, int level = 0, LPCTSTR reason = _T(""),
               int second = 0) {
        return Configs().UpdateConfig(_T("editor"), name, level, second, reason, &config, m_error);
    }

    int Delete(LPCTSTR name, int level = 0, LPCTSTR reason = _T("")) {
        return Configs().DeleteConfig(_T("remover"), name, level, reason, m_error);
    }

    // Needed before a delete can be refused for the active configuration; it goes through the
    // active configuration service, not the one under test.
    int Activate(LPCTSTR name) {
        return Active().SetActiveConfiguration(_T("op"), name, 0, CString(), m_error);
    }

    // Clears the local audit log between the cases of a table.
    static void ClearAudit() { CTOCAuditLogService::GetInstance()->ClearLog(); }
};

// Level 0 logs nothing, 1 and 2 log the headline, and 3 adds the reason if there is one. Level 4
// logs nothing again, so the level is not a plain "at least" threshold.
TEST_F(ConfigServiceTest, CreateTrimsTheNameStampsTheAuthorAndAuditsByLevel) {
    const std::vector<AuditCase> cases = {
        {0, "why", {}},
        {1, "why", {"Config 'Main' created"}},
        {2, "why", {"Config 'Main' created"}},
        {3, "why", {WithReasons("Config 'Main' created", "why")}},
        {3, "", {"Config 'Main' created"}},
        {4, "why", {}},
    };
    for (const AuditCase& c : cases) {
        ClearAudit();
        // Creating a name that exists is refused, so the file of the previous round has to go
        // first.
        std::filesystem::remove(Host(Db("Configs/Main.cnf")));
        TOCConfigStruct config = Config(_T(" Main "));
        // A creator filled in by the caller must be replaced by the user of the call, as checked
        // after loading.
        config.strCreatedBy = _T("somebody else");
        ASSERT_EQ(0, Configs().CreateConfig(_T("op"), &config, c.level, CString(c.reason), m_error));
        // The trimmed name is also written back to the caller's record, not only to the file.
        EXPECT_EQ(CString(_T("Main")), config.strName);
        EXPECT_EQ(c.expected, AuditDescriptions()) << "level " << c.level;

        // Loading with other letter case finds the record, and the name comes back as it was
        // stored.
        const TOCConfigStruct loaded = Load(_T("MAIN"));
        EXPECT_EQ(CString(_T("Main")), loaded.strName);
        EXPECT_EQ(CString(_T("op")), loaded.strCreatedBy);
        EXPECT_EQ(CString(_T("op")), loaded.strLastModifiedBy);
        // Creation and last modification must carry the same time, so a record that was never
        // edited can be recognized by it.
        EXPECT_EQ(loaded.oleDtsCreatedDts, loaded.oleDtsLastModifiedDts);
    }
    CArray<CString, CString> keys;
    ASSERT_EQ(0, Configs().FindAllConfigKey(keys, m_error));
    ASSERT_EQ(1, keys.GetSize());
    EXPECT_EQ(CString(_T("Main")), keys[0]);
}

TEST_F(ConfigServiceTest, CreateRefusesBadInputAndChangesNothing) {
    Create(_T("Main"));
    // Differs from the stored name in letter case only and still counts as already existing.
    TOCConfigStruct other = Config(_T("mAIN"));
    EXPECT_EQ(-3, Configs().CreateConfig(_T("op"), &other, 1, CString(), m_error));
    EXPECT_EQ(Text(5), m_error.ToUtf8());

    // Only blanks, which trimming reduces to an empty name; it gets -1, while a missing record
    // gets -2.
    TOCConfigStruct blank = Config(_T("   "));
    EXPECT_EQ(-1, Configs().CreateConfig(_T("op"), &blank, 1, CString(), m_error));
    EXPECT_EQ("[E.01.0024] Configuration name cannot be blank.", m_error.ToUtf8());
    EXPECT_EQ(-2, Configs().CreateConfig(_T("op"), nullptr, 1, CString(), m_error));
    EXPECT_EQ("[E.01.0025] Empty Configuration data structure supplied.", m_error.ToUtf8());

    for (const CString& name : RefusedNames()) {
        TOCConfigStruct refused = Config(name.GetString());
        // Create, find and delete refuse these names with the same code, so none of them can be
        // the way in for a name the others reject.
        EXPECT_EQ(record_name::kRefused, Configs().CreateConfig(_T("op"), &refused, 1, CString(), m_error))
            << name.ToUtf8();
        EXPECT_EQ(RefusedText("Configuration"), m_error.ToUtf8());
        // A refused name stays exactly as the caller gave it.
        EXPECT_EQ(name, refused.strName);
        TOCConfigStruct read;
        EXPECT_EQ(record_name::kRefused, Configs().FindConfigByName(name.GetString(), &read, m_error));
        EXPECT_EQ(record_name::kRefused, Delete(name.GetString()));
    }
    // Only Main from the start of the test may be there, and the next check looks outside this
    // folder as well.
    EXPECT_EQ(1u, FilesIn(Db("Configs")));
    EXPECT_FALSE(std::filesystem::exists(Host("NAND_FLASH/qxctoc/Database/CnfgGeneralOption.cnf")));
    EXPECT_EQ(Entries{}, AuditDescriptions());

    std::filesystem::remove_all(Host(Db("Configs")));
    // The same record that was a duplicate above now fails with -19, because the folder itself is
    // missing.
    EXPECT_EQ(-19, Configs().CreateConfig(_T("op"), &other, 1, CString(), m_error));
    EXPECT_EQ("[E.01.0068] Invalid Configuration database path.", m_error.ToUtf8());
}

TEST_F(ConfigServiceTest, UpdateAuditsTheChangeLinesByLevel) {
    const std::string headline = "Config 'Main' modified";
    // General lines come first and relay lines follow in the same text, each with the line start
    // of its own group.
    const std::string line =
        "\r\r\n\t Use Chamber1: was True now False\r\n\t Use Output Relay #2: was False now True";
    // Unlike create and delete, an update logs more at level 2 than at level 1: the change lines
    // are added there and the reason at level 3.
    const std::vector<AuditCase> cases = {
        {0, "why", {}},
        {1, "why", {headline}},
        {2, "why", {headline + line}},
        {3, "why", {WithReasons(headline + line, "why")}},
        {3, "", {headline + line}},
    };
    for (const AuditCase& c : cases) {
        ClearAudit();
        std::filesystem::remove(Host(Db("Configs/Main.cnf")));
        Create(_T("Main"));
        TOCConfigStruct config = Load(_T("Main"));
        config.m_bEnableChamber1 = TRUE;
        // Stores a known starting value at level 0, which leaves no entry. The next update is
        // compared with what is stored, so without this step the old value in the text would
        // depend on the defaults.
        ASSERT_EQ(0, Update(_T("Main"), config));
        config.m_bEnableChamber1 = FALSE;
        config.bBuiltInOutputInternalRelay2 = TRUE;
        ASSERT_EQ(0, Update(_T("Main"), config, c.level, CString(c.reason).GetString())) << m_error.ToUtf8();
        EXPECT_EQ(c.expected, AuditDescriptions()) << "level " << c.level;
        // The change is saved at every level of the table; the level only decides what is logged.
        EXPECT_FALSE(Load(_T("Main")).m_bEnableChamber1);
    }

    // Only the first level decides.
    ClearAudit();
    TOCConfigStruct config = Load(_T("Main"));
    config.m_bEnableChamber1 = TRUE;
    ASSERT_EQ(0, Update(_T("Main"), config, 0, _T(""), 3));
    EXPECT_EQ(Entries{}, AuditDescriptions());
}

// Saving an unchanged record succeeds. Levels 1 and 2 leave no entry even with a reason, and level
// 3 logs only if the reason is not empty, then with the headline and no change lines.
TEST_F(ConfigServiceTest, UpdateWithoutComparedChangeAuditsOnlyAGivenReasonAtLevelThree) {
    Create(_T("Main"));
    TOCConfigStruct config = Load(_T("Main"));
    for (const int level : {1, 2}) {
        ASSERT_EQ(0, Update(_T("Main"), config, level, _T("why")));
    }
    ASSERT_EQ(0, Update(_T("Main"), config, 3, _T("")));
    EXPECT_EQ(Entries{}, AuditDescriptions());
    ASSERT_EQ(0, Update(_T("Main"), config, 3, _T("recheck")));
    EXPECT_EQ(Entries{WithReasons("Config 'Main' modified", "recheck")}, AuditDescriptions());
}

TEST_F(ConfigServiceTest, UpdateKeepsTheCreatorAndAnEmptyOneBecomesTheSessionUser) {
    Create(_T("Main"));
    TOCConfigStruct config = Load(_T("Main"));
    const COleDateTime created = config.oleDtsCreatedDts;
    ASSERT_EQ(0, Update(_T("Main"), config));
    TOCConfigStruct loaded = Load(_T("Main"));
    EXPECT_EQ(CString(_T("creator")), loaded.strCreatedBy);
    // The creation time must survive along with the creator; only the last modifier changes to the
    // user of the update.
    EXPECT_EQ(created, loaded.oleDtsCreatedDts);
    EXPECT_EQ(CString(_T("editor")), loaded.strLastModifiedBy);

    // An empty creator is filled with the user of the update instead of being stored empty.
    loaded.strCreatedBy.Empty();
    ASSERT_EQ(0, Update(_T("Main"), loaded));
    EXPECT_EQ(CString(_T("editor")), Load(_T("Main")).strCreatedBy);
}

TEST_F(ConfigServiceTest, UpdateMayChangeOnlyTheLetterCaseOfTheName) {
    Create(_T("Main"));
    TOCConfigStruct config = Load(_T("Main"));
    config.strName = _T("Other");
    // The stored record is Main and the new name is another word, so the update is refused with
    // -16 before it could act as a rename.
    EXPECT_EQ(-16, Update(_T("Main"), config));
    EXPECT_EQ(Text(83), m_error.ToUtf8());

    config.strName = _T("MAIN");
    // Argument, stored name and new name are three spellings of one name. The update takes the
    // spelling from the record, and the list afterwards holds one key, not two.
    ASSERT_EQ(0, Update(_T("main"), config));
    EXPECT_EQ(CString(_T("MAIN")), Load(_T("Main")).strName);
    CArray<CString, CString> keys;
    ASSERT_EQ(0, Configs().FindAllConfigKey(keys, m_error));
    ASSERT_EQ(1, keys.GetSize());
    EXPECT_EQ(CString(_T("MAIN")), keys[0]);

    config.strName = _T("Gone");
    // Argument and record agree here, so the missing file is the only cause of -15. An update must
    // not create the record.
    EXPECT_EQ(-15, Update(_T("Gone"), config));
    EXPECT_EQ(Text(6), m_error.ToUtf8());
    EXPECT_FALSE(std::filesystem::exists(Host(Db("Configs/Gone.cnf"))));
    EXPECT_EQ(-2, Configs().UpdateConfig(_T("op"), _T("Main"), 0, 0, CString(), nullptr, m_error));
    EXPECT_EQ("[E.01.0187] Empty configuration structure", m_error.ToUtf8());
    EXPECT_EQ(-1, Update(_T(""), config));
    EXPECT_EQ("[E.01.0188] Configuration name cannot be blank", m_error.ToUtf8());
}

TEST_F(ConfigServiceTest, AFailedUpdateKeepsTheStoredConfiguration) {
    Create(_T("Main"));
    const settings_test::Bytes before = ReadFile(Host(Db("Configs/Main.cnf")));

    methods_test::ThrowingOnStore<TOCConfigStruct> throwing;
    // Assigns only the base part, so the object holds valid loaded data and keeps its own failing
    // store.
    static_cast<TOCConfigStruct&>(throwing) = Load(_T("Main"));
    // Flipping a compared flag makes this a real change, which would be logged at level 2 if the
    // update went through.
    throwing.bUseTNbModule = !throwing.bUseTNbModule;
    EXPECT_EQ(-8, Update(_T("Main"), throwing, 2));
    EXPECT_EQ(Text(16), m_error.ToUtf8());
    // The bytes must be equal, so a failure while storing may not leave a partly written file.
    EXPECT_EQ(before, ReadFile(Host(Db("Configs/Main.cnf"))));

    SetReadOnly(_T("\\Configs\\Main.cnf"));
    // The read-only file can still be loaded; only replacing it fails, with -20.
    TOCConfigStruct config = Load(_T("Main"));
    config.bUseTNbModule = !config.bUseTNbModule;
    EXPECT_EQ(-20, Update(_T("Main"), config, 2));
    EXPECT_EQ(Text(88), m_error.ToUtf8());
    EXPECT_EQ(before, ReadFile(Host(Db("Configs/Main.cnf"))));
    EXPECT_EQ(Entries{}, AuditDescriptions());
}

TEST_F(ConfigServiceTest, DeleteAuditsByLevelWithTheStoredName) {
    const std::vector<AuditCase> cases = {
        {0, "why", {}},
        {1, "why", {"Config 'Main' deleted"}},
        {2, "why", {"Config 'Main' deleted"}},
        {3, "why", {WithReasons("Config 'Main' deleted", "why")}},
    };
    for (const AuditCase& c : cases) {
        ClearAudit();
        Create(_T("Main"));
        // Deletes with other letter case while the expected entry says Main, so the logged name
        // comes from the stored record and not from the argument.
        ASSERT_EQ(0, Delete(_T("MAIN"), c.level, CString(c.reason).GetString())) << m_error.ToUtf8();
        EXPECT_EQ(c.expected, AuditDescriptions()) << "level " << c.level;
        EXPECT_EQ(0u, FilesIn(Db("Configs")));
    }
    // The last round removed the file, so the next delete finds nothing and returns -15.
    EXPECT_EQ(-15, Delete(_T("Main"), 1));
    EXPECT_EQ(Text(6), m_error.ToUtf8());
    EXPECT_EQ(-1, Delete(_T(""), 1));
    EXPECT_EQ("[E.01.0024] Configuration name cannot be blank.", m_error.ToUtf8());
}

// The active name is compared without regard to letter case; otherwise MAIN would delete the file
// that the active selection depends on.
TEST_F(ConfigServiceTest, TheActiveConfigurationCannotBeDeletedInAnyLetterCaseButCanBeUpdated) {
    Create(_T("Main"));
    Create(_T("Spare"));
    ASSERT_EQ(0, Activate(_T("Main")));
    for (LPCTSTR name : {_T("Main"), _T("MAIN"), _T("main")}) {
        EXPECT_EQ(-6, Delete(name, 1)) << CString(name).ToUtf8();
        EXPECT_EQ("[E.01.0029] Active Configuration can not be deleted.", m_error.ToUtf8());
    }
    EXPECT_TRUE(std::filesystem::exists(Host(Db("Configs/Main.cnf"))));

    TOCConfigStruct config = Load(_T("Main"));
    config.bUseEFCModule = !config.bUseEFCModule;
    EXPECT_EQ(0, Update(_T("Main"), config));
    EXPECT_EQ(config.bUseEFCModule, Load(_T("Main")).bUseEFCModule);
    // The refusal concerns the active configuration only, so another one can go while Main is
    // active.
    EXPECT_EQ(0, Delete(_T("Spare")));

    // An active selection that cannot be read might name any configuration.
    WriteFile(Host(Db("Active/ActiveConfig.cnf")), {});
    // With an empty selection file the delete stops with -5 instead of assuming that nothing is
    // active.
    EXPECT_EQ(-5, Delete(_T("Main")));
    EXPECT_EQ("[E.01.0037] Unable to find active Configuration.", m_error.ToUtf8());
}

TEST_F(ConfigServiceTest, FindFitsTheSyringeSizeToTheOxidationMode) {
    struct SyringeCase {
        TOCOxidationMode mode;
        SyringeSize stored;
        SyringeSize read;
    };
    // In wet chemistry 500 uL becomes 1 mL, but the unlisted size 250 is kept. Combustion also
    // raises 500 uL to 1 mL and lowers 25 mL to 10 mL, while 5 mL fits. Solids keeps 25 mL.
    const std::vector<SyringeCase> cases = {
        {OXIDATION_MODE_WET_CHEMISTRY, SYRINGE_500UL, SYRINGE_1ML},
        {OXIDATION_MODE_WET_CHEMISTRY, static_cast<SyringeSize>(250), static_cast<SyringeSize>(250)},
        {OXIDATION_MODE_COMBUSTION, SYRINGE_500UL, SYRINGE_1ML},
        {OXIDATION_MODE_COMBUSTION, SYRINGE_25ML, SYRINGE_10ML},
        {OXIDATION_MODE_COMBUSTION, SYRINGE_5ML, SYRINGE_5ML},
        {OXIDATION_MODE_SOLIDS, SYRINGE_25ML, SYRINGE_25ML},
    };
    for (const SyringeCase& c : cases) {
        // The service is released first so that the mode can be set anew for this round; the
        // result of 1 confirms that it was accepted.
        CConfigService::Release();
        ASSERT_EQ(1, CConfigService::SetOxidationMode(c.mode));
        std::filesystem::remove(Host(Db("Configs/Main.cnf")));
        TOCConfigStruct config = Config(_T("Main"));
        config.syringeSizeActive = c.stored;
        ASSERT_EQ(0, Configs().CreateConfig(_T("op"), &config, 0, CString(), m_error));
        EXPECT_EQ(c.read, Load(_T("Main")).syringeSizeActive) << c.mode << " " << c.stored;
    }
    CConfigService::Release();
    // The mode is set through a static call and is not tied to this test, so the usual one is put
    // back.
    CConfigService::SetOxidationMode(kMode);
}

TEST_F(ConfigServiceTest, FindReportsMissingInconsistentAndCorruptFiles) {
    TOCConfigStruct config;
    EXPECT_EQ(-15, Configs().FindConfigByName(_T("Main"), &config, m_error));
    EXPECT_EQ(Text(6), m_error.ToUtf8());
    CArray<CString, CString> keys;
    // An empty folder is reported as -13, with an empty key list, and not as a successful empty
    // result.
    EXPECT_EQ(-13, Configs().FindAllConfigKey(keys, m_error));
    EXPECT_EQ("[?.01.0065] There are no Configuration records in the database.", m_error.ToUtf8());
    EXPECT_EQ(0, keys.GetSize());

    Create(_T("Main"));
    Create(_T("Second"));
    // The copy holds a record named Main in a file named Copy. That mismatch gives -18, while a
    // file that cannot be read in full gives -17.
    std::filesystem::copy_file(Host(Db("Configs/Main.cnf")), Host(Db("Configs/Copy.cnf")));
    EXPECT_EQ(-18, Configs().FindConfigByName(_T("Copy"), &config, m_error));
    EXPECT_EQ(Text(86), m_error.ToUtf8());
    CutShort("Configs/Second.cnf", 3);
    EXPECT_EQ(-17, Configs().FindConfigByName(_T("Second"), &config, m_error));
    EXPECT_EQ(Text(89), m_error.ToUtf8());

    // The list holds what can be read, in the order of the folder.
    CList<TOCConfigStruct, TOCConfigStruct> configs;
    ASSERT_EQ(0, Configs().FindAllConfigs(configs, m_error));
    // Copy and Second are left out and the call still returns 0, so one bad file does not hide the
    // good ones.
    ASSERT_EQ(1, configs.GetCount());
    EXPECT_EQ(CString(_T("Main")), configs.GetHead().strName);
    // The existence check answers by its return value alone, 0 or -1, and leaves the caller's text
    // as it was in both cases.
    CString untouched = _T("kept");
    EXPECT_EQ(0, Configs().IsConfigExists(_T("main"), untouched));
    EXPECT_EQ(-1, Configs().IsConfigExists(_T("None"), untouched));
    EXPECT_EQ(CString(_T("kept")), untouched);
}

} // namespace
} // namespace configs_test
