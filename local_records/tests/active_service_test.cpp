/*
 * Tests the service that remembers the active configuration, method, audit policy and running
 * sequence, and the names last loaded in the editors. Selections are made through Active(), then
 * read back through the service or checked as files in the Active folder. The tests pin the return
 * codes with their texts: -15 for a missing record or selection, -1 for a blank name, -2 for a
 * null structure, -17 for an unreadable file, -19 for a missing folder and -21 for a failed write.
 * Failed calls must leave the earlier selection as it was. Restart separates what is stored from
 * what an instance merely holds in memory.
 */
#include "configs_test_support.h"

namespace configs_test {
namespace {

std::string Text(UINT id) {
    return settings_test::Text(id);
}

class ActiveServiceTest : public ConfigsTest {
protected:
    // Builds the services anew, as a restart of the device host does.
    static void Restart() {
        // The configuration, method and policy services are released too, so reads after a restart
        // cannot lean on what those instances held.
        CActiveService::Release();
        CConfigService::Release();
        CMethodService::Release();
        CLocalAuditPolicyService::Release();
        ASSERT_NE(nullptr, CActiveService::GetInstance());
    }

    // Builds a sequence whose rows carry the sample IDs S0, S1 and so on, so that a lost or
    // swapped row shows in a comparison. With the default of 0 rows only the name is set.
    static CTOCActiveSequence Sequence(LPCTSTR name, int rows = 0) {
        CTOCActiveSequence sequence;
        sequence.strSeqNm = name;
        for (int row = 0; row < rows; ++row) {
            auto* entry = new CTOCActiveSequenceRow;
            entry->strSmplID.Format(_T("S%d"), row);
            sequence.lstRows.AddTail(entry);
        }
        return sequence;
    }

    // Gives the path in the form Db builds; the tests pass it through Host before they touch the
    // file.
    std::string ActiveFile(const char* name) const { return Db(std::string("Active/") + name); }
};

// Makes all six selections, restarts, then reads each one back.
TEST_F(ActiveServiceTest, SelectionsSurviveARestart) {
    Create(_T("Main"));
    const CString method = CreateMethod(_T("Organic"));
    StorePolicies({_T("Strict")});
    CTOCActiveSequence running = Sequence(_T("Daily"), 3);

    ASSERT_EQ(0, Active().SetActiveConfiguration(_T("op"), _T("Main"), 0, CString(), m_error))
        << m_error.ToUtf8();
    ASSERT_EQ(0, Active().SetActiveMethod(_T("op"), method.GetString(), m_error)) << m_error.ToUtf8();
    // The stored policy is "Strict", so this also shows that the look-up ignores letter case.
    ASSERT_EQ(0, Active().SetActiveAuditPolicy(_T("op"), _T("strict"), m_error)) << m_error.ToUtf8();
    ASSERT_EQ(0, Active().SetActiveSequence(_T("op"), &running, m_error));
    // No method of this name was created: editor names are stored without a look-up, with their
    // blanks and letter case kept, and even an empty name is accepted.
    ASSERT_EQ(0, Active().SaveAsLastLoadedEditorMethod(_T("op"), _T(" Mixed Case "), m_error));
    ASSERT_EQ(0, Active().SaveAsLastLoadedEditorSequence(_T("op"), CString(), m_error));

    Restart();
    // The starting text differs from the expected name, so a getter that returns 0 without writing
    // would be caught.
    CString name = _T("untouched");
    ASSERT_EQ(0, Active().GetActiveConfigurationName(name, m_error));
    EXPECT_EQ(CString(_T("Main")), name);
    TOCConfigStruct config;
    ASSERT_EQ(0, Active().GetActiveConfiguration(&config, m_error));
    EXPECT_EQ(CString(_T("Main")), config.strName);
    TOCMethodStruct loadedMethod;
    ASSERT_EQ(0, Active().GetActiveMethod(&loadedMethod, m_error));
    EXPECT_EQ(method, loadedMethod.strName);
    ASSERT_EQ(0, Active().GetActiveAuditPolicyName(_T("op"), name, m_error));
    // The name comes back as it was given in the selection, while the policy loaded through it
    // carries the spelling of its own record.
    EXPECT_EQ(CString(_T("strict")), name);
    CTOCLocalAuditPolicy policy;
    ASSERT_EQ(0, Active().GetActiveAuditPolicy(_T("op"), &policy, m_error));
    EXPECT_EQ(CString(_T("Strict")), policy.m_strPolicyName);
    CTOCActiveSequence sequence;
    ASSERT_EQ(0, Active().GetActiveSequence(&sequence, m_error));
    // Compares the images of the whole sequences, so the three rows count as well as the name.
    EXPECT_EQ(settings_test::ImageOf(running), settings_test::ImageOf(sequence));
    ASSERT_EQ(0, Active().GetLastLoadedEditorMethodName(_T("op"), name, m_error));
    EXPECT_EQ(CString(_T(" Mixed Case ")), name);
    ASSERT_EQ(0, Active().GetLastLoadedEditorSequenceName(_T("op"), name, m_error));
    // The variable still held " Mixed Case ", so an empty result proves that the stored empty name
    // was read.
    EXPECT_EQ(CString(), name);

    // Each selection is one small file of its own.
    for (const char* file : {"ActiveConfig.cnf", "ActiveMethod.mth", "ActiveSeq.seq", "ActiveAuditPolicy.aud",
                             "LastLoadedEditorMethod", "LastLoadedEditorSequence"}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(Host(ActiveFile(file)))) << file;
    }
}

// Valid selections come first, so that each refusal has an earlier value it could damage.
TEST_F(ActiveServiceTest, ASelectionOfAMissingRecordIsRefusedAndTheOldOneStays) {
    Create(_T("Main"));
    const CString method = CreateMethod(_T("Organic"));
    StorePolicies({_T("Strict")});
    ASSERT_EQ(0, Active().SetActiveConfiguration(_T("op"), _T("Main"), 0, CString(), m_error));
    ASSERT_EQ(0, Active().SetActiveMethod(_T("op"), method.GetString(), m_error));
    ASSERT_EQ(0, Active().SetActiveAuditPolicy(_T("op"), _T("Strict"), m_error));
    // Keeps the bytes of the file, since comparing the name alone would miss other changes in it.
    const auto before = ReadFile(Host(ActiveFile("ActiveConfig.cnf")));

    EXPECT_EQ(-15, Active().SetActiveConfiguration(_T("op"), _T("Gone"), 3, _T("why"), m_error));
    EXPECT_EQ(Text(6), m_error.ToUtf8());
    // An empty string literal is looked up and not found, giving -15; the null pointer further
    // down counts as a blank name and gives -1.
    EXPECT_EQ(-15, Active().SetActiveConfiguration(_T("op"), _T(""), 3, _T("why"), m_error));
    EXPECT_EQ(-15, Active().SetActiveMethod(_T("op"), _T("Gone"), m_error));
    EXPECT_EQ(Text(6), m_error.ToUtf8());
    EXPECT_EQ(-15, Active().SetActiveAuditPolicy(_T("op"), _T("Gone"), m_error));
    EXPECT_EQ(Text(6), m_error.ToUtf8());
    // A name with path parts is refused as a name, with its own code and text, rather than
    // reported as a missing record.
    EXPECT_EQ(record_name::kRefused,
              Active().SetActiveConfiguration(_T("op"), _T("..\\Methods\\x"), 1, CString(), m_error));
    EXPECT_EQ(RefusedText("Active Configuration"), m_error.ToUtf8());

    EXPECT_EQ(before, ReadFile(Host(ActiveFile("ActiveConfig.cnf"))));
    CString name;
    ASSERT_EQ(0, Active().GetActiveMethodName(name, m_error));
    EXPECT_EQ(method, name);
    ASSERT_EQ(0, Active().GetActiveAuditPolicyName(_T("op"), name, m_error));
    EXPECT_EQ(CString(_T("Strict")), name);
    // The refused calls used level 3 with a reason, which would leave an entry on success. The
    // valid configuration was set at level 0, which leaves none.
    EXPECT_EQ(std::vector<std::string>{}, AuditDescriptions());

    EXPECT_EQ(-1, Active().SetActiveConfiguration(_T("op"), nullptr, 1, CString(), m_error));
    EXPECT_EQ("[E.01.0024] Active Configuration name cannot be blank.", m_error.ToUtf8());
    EXPECT_EQ(-1, Active().SetActiveAuditPolicy(_T("op"), CString(), m_error));
    EXPECT_EQ("[E.01.0024] Active Audit Policy name cannot be blank.", m_error.ToUtf8());
}

// Level 0 records nothing, levels 1 and 2 record the activation without the reason, and level 3
// adds the reason unless it is empty. The same configuration is activated each time, so choosing
// the one already active is audited too.
TEST_F(ActiveServiceTest, ActivatingAConfigurationIsAuditedByLevel) {
    Create(_T("Main"));
    struct Case {
        int level;
        LPCTSTR reason;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {0, _T("why"), {}},
        {1, _T("why"), {"Config 'Main' activated"}},
        {2, _T("why"), {"Config 'Main' activated"}},
        {3, _T("why"), {"Config 'Main' activated\r\nReasons:\r\nwhy"}},
        {3, _T(""), {"Config 'Main' activated"}},
    };
    for (const Case& c : cases) {
        // Without clearing, the entries of earlier cases would add up and the comparison would
        // fail.
        CTOCAuditLogService::GetInstance()->ClearLog();
        ASSERT_EQ(0, Active().SetActiveConfiguration(_T("op"), _T("Main"), c.level, c.reason, m_error));
        EXPECT_EQ(c.expected, AuditDescriptions()) << "level " << c.level;
    }
}

// Selecting this name returns 0 although the test created no such method, and the method chosen
// before stays active.
TEST_F(ActiveServiceTest, TheCleanUpMethodIsNeverRecorded) {
    const CString method = CreateMethod(_T("Organic"));
    ASSERT_EQ(0, Active().SetActiveMethod(_T("op"), method.GetString(), m_error));
    EXPECT_EQ(0, Active().SetActiveMethod(_T("op"), _T("DefaultCleanUpMethod"), m_error));
    CString name;
    ASSERT_EQ(0, Active().GetActiveMethodName(name, m_error));
    EXPECT_EQ(method, name);
    // Only the exact name is skipped; another letter case is a method like any other.
    EXPECT_EQ(-15, Active().SetActiveMethod(_T("op"), _T("defaultcleanupmethod"), m_error));
}

TEST_F(ActiveServiceTest, TheRunningSequenceIsStoredCheckedAndRemoved) {
    CTOCActiveSequence sequence;
    // Nothing has been stored yet, so both reading and removing report a missing selection.
    EXPECT_EQ(-15, Active().GetActiveSequence(&sequence, m_error));
    EXPECT_EQ(Text(6), m_error.ToUtf8());
    EXPECT_EQ(-15, Active().RemoveActiveSeq(_T("op"), m_error));

    // Here the blank name is in the structure itself: it gives -1, while no structure at all gives
    // -2.
    CTOCActiveSequence unnamed = Sequence(_T(""));
    EXPECT_EQ(-1, Active().SetActiveSequence(_T("op"), &unnamed, m_error));
    EXPECT_EQ("[E.01.0024] Active Sequence name cannot be blank.", m_error.ToUtf8());
    EXPECT_EQ(-2, Active().SetActiveSequence(_T("op"), nullptr, m_error));
    EXPECT_EQ("[E.01.0025] Empty Active Sequence data structure supplied.", m_error.ToUtf8());
    EXPECT_EQ(-2, Active().GetActiveSequence(nullptr, m_error));

    CTOCActiveSequence running = Sequence(_T("Daily"), 2);
    ASSERT_EQ(0, Active().SetActiveSequence(_T("op"), &running, m_error));
    ASSERT_EQ(0, Active().RemoveActiveSeq(_T("op"), m_error));
    // Removal deletes the file rather than emptying it, so the next read gives -15 again as before
    // the first store.
    EXPECT_FALSE(std::filesystem::exists(Host(ActiveFile("ActiveSeq.seq"))));
    EXPECT_EQ(-15, Active().GetActiveSequence(&sequence, m_error));
}

// Covers an absent file, a null target, a file with unusable content and a file that cannot be
// written.
TEST_F(ActiveServiceTest, ReadsReportMissingCorruptAndUnwritableFiles) {
    CString name = _T("untouched");
    EXPECT_EQ(-15, Active().GetActiveConfigurationName(name, m_error));
    EXPECT_EQ(Text(6), m_error.ToUtf8());
    // A failed read must leave the caller's string alone.
    EXPECT_EQ(CString(_T("untouched")), name);
    TOCConfigStruct config;
    EXPECT_EQ(-15, Active().GetActiveConfiguration(&config, m_error));
    // No configuration is active at this point, yet the result is -2 and not -15: the null check
    // comes before the file is looked for.
    EXPECT_EQ(-2, Active().GetActiveConfiguration(nullptr, m_error));
    EXPECT_EQ("[E.01.0025] Empty Active Configuration data structure supplied.", m_error.ToUtf8());
    EXPECT_EQ(-2, Active().GetActiveAuditPolicy(_T("op"), nullptr, m_error));

    // The file exists but its two bytes do not make a readable name, which gives -17 instead of
    // the -15 for an absent file.
    WriteFile(Host(ActiveFile("ActiveMethod.mth")), {0x05, 0x41});
    EXPECT_EQ(-17, Active().GetActiveMethodName(name, m_error));
    EXPECT_EQ(Text(89), m_error.ToUtf8());

    // A selection that cannot be written keeps the one before.
    ASSERT_EQ(0, Active().SaveAsLastLoadedEditorMethod(_T("op"), _T("First"), m_error));
    // The file is made read-only after a first successful save, so the second save fails with -21
    // and "First" must still be read.
    SetReadOnly(_T("\\Active\\LastLoadedEditorMethod"));
    EXPECT_EQ(-21, Active().SaveAsLastLoadedEditorMethod(_T("op"), _T("Second"), m_error));
    EXPECT_EQ("[E.01.0071] Unable to Create/Open file for Writing .", m_error.ToUtf8());
    ASSERT_EQ(0, Active().GetLastLoadedEditorMethodName(_T("op"), name, m_error));
    EXPECT_EQ(CString(_T("First")), name);
}

// Without the folder the result is -19, for reading, saving and removing alike, and the text names
// the selection concerned.
TEST_F(ActiveServiceTest, AMissingFolderNamesTheSelection) {
    std::filesystem::remove_all(Host(Db("Active")));
    CString name;
    EXPECT_EQ(-19, Active().GetActiveMethodName(name, m_error));
    EXPECT_EQ("[E.01.0068] Invalid Active Method database path.", m_error.ToUtf8());
    EXPECT_EQ(-19, Active().SaveAsLastLoadedEditorSequence(_T("op"), _T("x"), m_error));
    EXPECT_EQ("[E.01.0068] Invalid active Editor Sequence database path.", m_error.ToUtf8());
    EXPECT_EQ(-19, Active().RemoveActiveSeq(_T("op"), m_error));
    EXPECT_EQ("[E.01.0068] Invalid Active Sequence database path.", m_error.ToUtf8());
    TOCConfigStruct config;
    EXPECT_EQ(-19, Active().GetActiveConfiguration(&config, m_error));
    EXPECT_EQ("[E.01.0068] Invalid Active Configuration database path.", m_error.ToUtf8());
    // None of the failed calls, the save included, may create the folder again.
    EXPECT_FALSE(std::filesystem::exists(Host(Db("Active"))));
}

} // namespace
} // namespace configs_test
