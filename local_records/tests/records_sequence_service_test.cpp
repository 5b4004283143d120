/*
 * Checks how sequences are created, found, listed, updated and deleted as files in the Sequences
 * folder, and which of these steps leave an audit entry. A sequence row names a primary method and
 * up to two alternates, so the fixture first stores methods of two analysis modes for the rows to
 * refer to. Tests build a sequence in memory, pass it to the service and then compare the return
 * code, the error text and the folder's contents. Failing calls are followed by a check that the
 * stored files and the audit list are as they were.
 */
#include "methods_test_support.h"

namespace methods_test {
namespace {

std::string Text(UINT id) {
    return settings_test::Text(id);
}

class SequenceServiceTest : public MethodsTest {
protected:
    static CSequenceService& Sequences() { return *CSequenceService::GetInstance(); }

    // Stored methods of the analysis modes TOC and TC.
    void SetUp() override {
        // The base has to run first, because the methods are created in the store it prepares.
        MethodsTest::SetUp();
        m_toc = CreateMethod(_T("Organic"), AM_TOC);
        m_toc2 = CreateMethod(_T("Organic2"), AM_TOC);
        m_tc = CreateMethod(_T("Total"), AM_TC);
    }

    // The caller owns the returned sequence: either Create takes it over or the test wraps it in a
    // unique_ptr. The three strings of a row are the primary method and the first and second
    // alternate, with an empty string for no alternate.
    static CTOCSequence* Sequence(LPCTSTR name, std::vector<std::array<CString, 3>> rows = {}) {
        auto* sequence = new CTOCSequence;
        sequence->strSeqNm = name;
        for (const auto& methods : rows) {
            auto* row = new CTOCSequenceRow;
            row->strPrimaryMthNm = methods[0];
            row->strAltMthNm1 = methods[1];
            row->strAltMthNm2 = methods[2];
            sequence->lstRows.AddTail(row);
        }
        return sequence;
    }

    // Takes ownership and deletes the sequence on return, also when the service refuses it. The
    // default level 0 keeps setup calls out of the audit list, so tests can compare that list
    // exactly.
    int Create(CTOCSequence* sequence, int auditLevel = 0, LPCTSTR reason = _T("")) {
        std::unique_ptr<CTOCSequence> owned(sequence);
        return Sequences().CreateSequence(_T("op"), sequence, auditLevel, reason, m_error);
    }

    CString m_toc;
    CString m_toc2;
    CString m_tc;
    CString m_error;
};

TEST_F(SequenceServiceTest, CreateFindAndListSequences) {
    // The blanks around the name are trimmed before storing: " Daily " is found as "DAILY" and
    // comes back as "Daily", which is also the spelling in the audit entry.
    ASSERT_EQ(0, Create(Sequence(_T(" Daily "), {{m_toc, m_toc2, CString()}}), 3, _T("new")));
    CTOCSequence loaded;
    ASSERT_EQ(0, Sequences().FindSequenceByName(_T("DAILY"), &loaded, m_error));
    EXPECT_EQ(CString(_T("Daily")), loaded.strSeqNm);
    EXPECT_EQ(CString(_T("op")), loaded.strCreatedBy);
    EXPECT_EQ(1, loaded.lstRows.GetCount());
    EXPECT_EQ((std::vector<std::string>{"Sequence 'Daily' Created\r\nReasons:\r\nnew"}), AuditDescriptions());

    // Names that differ only in case count as the same sequence, so this is a duplicate and the
    // list below still has one name.
    EXPECT_EQ(-3, Create(Sequence(_T("dAILY"))));
    EXPECT_EQ(Text(5), m_error.ToUtf8());
    CArray<CString> names;
    ASSERT_EQ(0, Sequences().FindAllSequenceKey(names, m_error));
    ASSERT_EQ(1, names.GetSize());
    EXPECT_EQ(CString(_T("Daily")), names[0]);

    // The copied file is called Copy but holds a sequence named Daily. That mismatch gives -18,
    // while a name without a file gives -15.
    std::filesystem::copy_file(Host(Db("Sequences/Daily.seq")), Host(Db("Sequences/Copy.seq")));
    EXPECT_EQ(-18, Sequences().FindSequenceByName(_T("Copy"), &loaded, m_error));
    EXPECT_EQ(-15, Sequences().FindSequenceByName(_T("None"), &loaded, m_error));
    EXPECT_EQ(Text(6), m_error.ToUtf8());
}

TEST_F(SequenceServiceTest, AlternateMethodsMustShareThePrimaryAnalysisMode) {
    // One alternate of the other mode is enough to refuse the row, whether it is the first
    // alternate or, with a matching first one, the second.
    EXPECT_EQ(-22, Create(Sequence(_T("Mixed"), {{m_toc, m_tc, CString()}})));
    EXPECT_EQ(Text(2061), m_error.ToUtf8());
    EXPECT_EQ(-22, Create(Sequence(_T("Mixed"), {{m_toc, m_toc2, m_tc}})));
    // The check comes before anything is written, so neither refused sequence left a file.
    EXPECT_EQ(0u, FilesIn(Db("Sequences")));

    // A row with only a second alternate is not checked; methods that are not
    // stored have no mode and match each other.
    EXPECT_EQ(0, Create(Sequence(_T("Second"), {{m_toc, CString(), m_tc}})));
    EXPECT_EQ(0, Create(Sequence(_T("Unknown"), {{_T("Gone"), _T("Lost"), CString()}})));
    // A method that is not stored has no mode, and that does not match the TOC mode of a stored
    // one.
    EXPECT_EQ(-22, Create(Sequence(_T("Half"), {{_T("Gone"), m_toc, CString()}})));

    ASSERT_EQ(0, Create(Sequence(_T("Fine"), {{m_toc, CString(), CString()}})));
    // An update applies the same mode check, and the stored file must keep its bytes when it
    // refuses.
    std::unique_ptr<CTOCSequence> mixed(Sequence(_T("Fine"), {{m_toc, m_tc, CString()}}));
    const auto before = ReadFile(Host(Db("Sequences/Fine.seq")));
    EXPECT_EQ(-22, Sequences().UpdateSequence(_T("op"), _T("Fine"), mixed.get(), 0, _T(""), m_error));
    EXPECT_EQ(before, ReadFile(Host(Db("Sequences/Fine.seq"))));
}

TEST_F(SequenceServiceTest, NoStoredMethodMeansNoSequence) {
    std::filesystem::remove_all(Host(Db("Methods")));
    // The folder is put back empty, so the failure comes from having no methods and not from a
    // missing folder. The sequence has no rows, so the refusal does not depend on a method it
    // names.
    MakeFolder(Db("Methods"));
    EXPECT_EQ(-13, Create(Sequence(_T("Any"))));
    CString expected;
    // The expected text is built from the resource with the record kind filled in, which keeps the
    // test independent of the wording.
    expected.Format(TOCGenUtil::LoadStringW(84).GetString(), CString(_T("Method")));
    EXPECT_EQ(expected, m_error);
}

TEST_F(SequenceServiceTest, UpdateReplacesInPlace) {
    ASSERT_EQ(0, Create(Sequence(_T("Weekly"), {{m_toc, CString(), CString()}})));
    std::unique_ptr<CTOCSequence> sequence(Sequence(_T("Weekly")));
    ASSERT_EQ(0, Sequences().FindSequenceByName(_T("Weekly"), sequence.get(), m_error));
    // Changing the case of the name is not a rename to another sequence: "weekly" matches the
    // argument "WEEKLY", and one file remains.
    sequence->strSeqNm = _T("weekly");
    ASSERT_EQ(0,
              Sequences().UpdateSequence(_T("editor"), _T("WEEKLY"), sequence.get(), 2, _T("why"), m_error));
    CTOCSequence loaded;
    ASSERT_EQ(0, Sequences().FindSequenceByName(_T("Weekly"), &loaded, m_error));
    // The creator stays "op", while the updating operator becomes the last modifier.
    EXPECT_EQ(CString(_T("op")), loaded.strCreatedBy);
    EXPECT_EQ(CString(_T("editor")), loaded.strLastModifiedBy);
    EXPECT_EQ(1u, FilesIn(Db("Sequences")));
    // The entry uses the spelling of the name argument, and level 2 leaves the reason "why" out.
    EXPECT_EQ((std::vector<std::string>{"Sequence 'WEEKLY' Modified"}), AuditDescriptions());

    // The name argument and the name inside the sequence differ, which gives -16. Once both say
    // "Absent" they agree, and the missing file gives -15 instead.
    EXPECT_EQ(-16, Sequences().UpdateSequence(_T("op"), _T("Other"), sequence.get(), 2, _T(""), m_error));
    EXPECT_EQ(Text(83), m_error.ToUtf8());
    sequence->strSeqNm = _T("Absent");
    EXPECT_EQ(-15, Sequences().UpdateSequence(_T("op"), _T("Absent"), sequence.get(), 2, _T(""), m_error));
    EXPECT_EQ(1u, FilesIn(Db("Sequences")));
    // The two failed updates ran at level 2 and added nothing to the one earlier entry.
    EXPECT_EQ(1u, AuditDescriptions().size());
}

TEST_F(SequenceServiceTest, AFailedUpdateKeepsTheStoredSequence) {
    ASSERT_EQ(0, Create(Sequence(_T("Kept"), {{m_toc, CString(), CString()}})));
    const auto before = ReadFile(Host(Db("Sequences/Kept.seq")));
    // The sequence throws while it is being stored, after its name has passed the checks, so this
    // exercises a failure in the middle of an update.
    ThrowingOnStore<CTOCSequence> throwing;
    throwing.strSeqNm = _T("Kept");
    EXPECT_EQ(-8, Sequences().UpdateSequence(_T("op"), _T("Kept"), &throwing, 1, _T(""), m_error));
    EXPECT_EQ(Text(16), m_error.ToUtf8());
    EXPECT_EQ(before, ReadFile(Host(Db("Sequences/Kept.seq"))));

    // Here the failure comes from the file's read-only state, reported as -20 with a text of its
    // own; the stored bytes must survive this too.
    SetReadOnly(_T("\\Sequences\\Kept.seq"));
    CTOCSequence sequence;
    sequence.strSeqNm = _T("Kept");
    EXPECT_EQ(-20, Sequences().UpdateSequence(_T("op"), _T("Kept"), &sequence, 1, _T(""), m_error));
    EXPECT_EQ(Text(88), m_error.ToUtf8());
    EXPECT_EQ(before, ReadFile(Host(Db("Sequences/Kept.seq"))));
    EXPECT_TRUE(AuditDescriptions().empty());
}

TEST_F(SequenceServiceTest, DeleteAuditsAtLevelsOneToThree) {
    for (LPCTSTR name : {_T("One"), _T("Two"), _T("Three")}) {
        ASSERT_EQ(0, Create(Sequence(name)));
    }
    // Level 4 deletes without an entry. Level 3 with an empty reason writes no reasons heading,
    // and level 1 drops the reason it is given, so three deletions leave two plain entries.
    EXPECT_EQ(0, Sequences().DeleteSequence(_T("op"), _T("One"), 4, _T("ignored"), m_error));
    EXPECT_EQ(0, Sequences().DeleteSequence(_T("op"), _T("two"), 3, _T(""), m_error));
    EXPECT_EQ(0, Sequences().DeleteSequence(_T("op"), _T("Three"), 1, _T("kept out"), m_error));
    EXPECT_EQ((std::vector<std::string>{"Sequence 'two' Deleted", "Sequence 'Three' Deleted"}),
              AuditDescriptions());
    EXPECT_EQ(0u, FilesIn(Db("Sequences")));
    EXPECT_EQ(-15, Sequences().DeleteSequence(_T("op"), _T("One"), 1, _T(""), m_error));

    // With the folder itself missing the result is -19, not the -15 of a sequence that is not
    // there.
    std::filesystem::remove_all(Host(Db("Sequences")));
    EXPECT_EQ(-19, Sequences().DeleteSequence(_T("op"), _T("One"), 1, _T(""), m_error));
}

TEST_F(SequenceServiceTest, RefusedNamesChangeNothing) {
    ASSERT_EQ(0, Create(Sequence(_T("Safe"))));
    for (const CString& name : RefusedNames()) {
        SCOPED_TRACE(name.ToUtf8());
        CTOCSequence sequence;
        // The same name goes into the sequence and the argument, so the refusal cannot come from
        // the two disagreeing.
        sequence.strSeqNm = name;
        EXPECT_EQ(record_name::kRefused,
                  Sequences().FindSequenceByName(name.GetString(), &sequence, m_error));
        EXPECT_EQ(RefusedText("Sequence"), m_error.ToUtf8());
        EXPECT_EQ(record_name::kRefused, Sequences().CreateSequence(_T("op"), &sequence, 1, _T(""), m_error));
        EXPECT_EQ(record_name::kRefused,
                  Sequences().UpdateSequence(_T("op"), name.GetString(), &sequence, 1, _T(""), m_error));
        EXPECT_EQ(record_name::kRefused,
                  Sequences().DeleteSequence(_T("op"), name.GetString(), 1, _T(""), m_error));
    }
    EXPECT_EQ(1u, FilesIn(Db("Sequences")));
    // The methods folder is counted as well and must still hold the three methods from the setup.
    EXPECT_EQ(3u, FilesIn(Db("Methods")));
    EXPECT_TRUE(AuditDescriptions().empty());
}

} // namespace
} // namespace methods_test
