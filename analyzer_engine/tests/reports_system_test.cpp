// The system, security and sequence editor reports on the simulated printer,
// each compared with its golden printout, with the values the reports must
// show checked on the paper.
#include "analyzer_engine/tests/reports_test_support.h"

namespace reports_test {
namespace {

// Fills records by hand, prints them through the report functions and checks what arrives at the
// printer. The bytes captured during a print go two ways: raw into the golden comparison, and
// through Paper as plain text for searches of single lines. The result code and error text live in
// the fixture and are overwritten by the next print, so they are checked straight after the print
// they belong to. Many record values are picked to be awkward, such as null rows, blank names and
// text that looks like template markup.
class SystemReportsTest : public ReportsTest {
protected:
    // Works for report functions that take just one record between the oxidation mode and the
    // units. Bytes stores the printer's return value in m_result, so the check has to come after
    // it. A failed print is reported but its bytes are still returned, and the caller's
    // comparisons run as well.
    template <class Record, class Printer> std::string Print(Printer printer, const Record& record) {
        const std::string bytes = Bytes([&] {
            return printer(OXIDATION_MODE_WET_CHEMISTRY, record, VOL_UNIT_UL, CONC_UNIT_PPB, kUser,
                           kInstrument, m_error);
        });
        EXPECT_EQ(m_result, 0) << m_error;
        return bytes;
    }
};

CTOCSequenceRow* SequenceRow(const char16_t* sampleId, int reps, SmplType type, const char16_t* alternate,
                             const char16_t* comment, double mass = 0.25) {
    auto* row = new CTOCSequenceRow();
    row->strSmplID = sampleId;
    row->usReps = static_cast<unsigned short>(reps);
    row->strPrimaryMthNm = u"NPOC-Low";
    row->strAltMthNm1 = alternate;
    // Three blanks rather than an empty string: the sequence report is expected to print N/A for a
    // name made only of blanks.
    row->strAltMthNm2 = u"   ";
    row->smplType = type;
    row->strCustID = u"ACME";
    row->strComments = comment;
    row->dSampleMass = mass;
    return row;
}

TEST_F(SystemReportsTest, SystemInformationAndCounters) {
    CTOCSystemInfo info;
    info.m_strFirmwareVer = u"2.10";
    info.m_strWinCEVer = u"7.4.1";
    info.m_strTOCQ750Unit = u"SN-1001";
    info.m_strTNbModule = u"TNB-77";
    // Filled only to show that the report leaves this field out; the search below must not find
    // it.
    info.m_strEPCEFCFirmwareVer = u"never printed";
    const std::string infoBytes = Print(PrintSystemInfoReport, info);
    ExpectGolden("system_info.bin", infoBytes);
    EXPECT_NE(Paper(infoBytes).find("TNb module:     TNB-77\n"), std::string::npos);
    EXPECT_EQ(Paper(infoBytes).find("never printed"), std::string::npos);

    CTOCCounterData counters;
    // Each counter holds its own enum number, so a report line that reads the wrong counter shows
    // a wrong figure. The 21 expected for QC2 samples and the 19 for QC1 samples are those enum
    // numbers.
    for (int type = 0; type < CT_COUNTER_COUNT; ++type) {
        counters.SetCounterVal(static_cast<TOCCounterTypes>(type), static_cast<DWORD>(type));
    }
    // Set after the loop, which would otherwise overwrite it. The value is above 2147483647, so
    // printing it as a signed 32-bit number would give -294967296.
    counters.SetCounterVal(CT_AUDIT_TRAIL_ENTRIES, 4000000000U);
    const std::string counterBytes = Print(PrintSystemCountersReport, counters);
    ExpectGolden("system_counters.bin", counterBytes);
    const std::string paper = Paper(counterBytes);
    EXPECT_NE(paper.find("QC2 samples:          21\n"), std::string::npos) << paper;
    EXPECT_NE(paper.find("QC1 samples:          19\n"), std::string::npos) << paper;
    EXPECT_NE(paper.find("Audit trail entries:  4000000000\n"), std::string::npos) << paper;
}

TEST_F(SystemReportsTest, LocalUsersSayYesForEnabledAccounts) {
    CTOCLocalUsersHeader users;
    auto* enabled = new CTOCLocalUser();
    enabled->m_strUserID = u"alice";
    enabled->m_strGroupID = u"Admins";
    enabled->m_bEnabled = 1;
    auto* disabled = new CTOCLocalUser();
    disabled->m_strUserID = u"bob";
    disabled->m_strGroupID = u"Operators";
    disabled->m_bEnabled = 0;
    users.m_list.AddTail(enabled);
    // A null entry between two users must be skipped without ending the list: bob, who comes after
    // it, is still expected on the paper.
    users.m_list.AddTail(nullptr);
    users.m_list.AddTail(disabled);
    const std::string bytes = Print(PrintLocalUsersReport, users);
    ExpectGolden("local_users.bin", bytes);
    const std::string paper = Paper(bytes);
    // Searching for the three lines as one string ties name, group and enabled state to the same
    // user.
    EXPECT_NE(paper.find("User:    alice\nGroup:   Admins\nEnabled: Yes\n"), std::string::npos) << paper;
    EXPECT_NE(paper.find("User:    bob\nGroup:   Operators\nEnabled: No\n"), std::string::npos) << paper;
    // The header's user token is the printing user's, not a row's.
    EXPECT_NE(paper.find("Printed by: analyst\n"), std::string::npos);

    // With the list emptied the same report must print no user block and leave no loop marker of
    // the template on the paper.
    users.CleanUp();
    const std::string empty = Paper(Print(PrintLocalUsersReport, users));
    EXPECT_EQ(empty.find("User:"), std::string::npos) << empty;
    EXPECT_EQ(empty.find("LOOP"), std::string::npos) << empty;
}

TEST_F(SystemReportsTest, AuditPoliciesMarkTheFirstActivePolicy) {
    CTOCLocalAuditPolicyHeader policies;
    // The name Standard appears twice on purpose: only the first policy that matches the active
    // name may be marked.
    for (const char16_t* name : {u"Basic", u"Standard", u"Standard"}) {
        auto* policy = new CTOCLocalAuditPolicy();
        policy->m_strPolicyName = name;
        policy->m_strDescription = u"Audits run control";
        // Three bits are set, yet the counts below expect two Yes lines and 24 No lines for each
        // policy, so one of the set bits has no line of its own.
        policy->m_dwAuditBitMask = (1U << 0) | (1U << 25) | (1U << 31);
        policies.m_list.AddTail(policy);
    }
    // Calls Bytes directly because this report takes the active policy's name as an extra
    // argument, which Print has no place for.
    const std::string bytes = Bytes([&] {
        return PrintLocalAuditPoliciesReport(OXIDATION_MODE_WET_CHEMISTRY, policies, u"Standard", VOL_UNIT_UL,
                                             CONC_UNIT_PPB, kUser, kInstrument, m_error);
    });
    EXPECT_EQ(m_result, 0) << m_error;
    ExpectGolden("audit_policies.bin", bytes);
    const std::string paper = Paper(bytes);
    EXPECT_NE(paper.find("Policy: Basic\n"), std::string::npos);
    EXPECT_EQ(CountOf(paper, "Policy: Standard (Active)\n"), 1U);
    // The line break directly after the name keeps the marked policy out of this count, so it
    // finds just the second Standard.
    EXPECT_EQ(CountOf(paper, "Policy: Standard\n"), 1U);
    EXPECT_EQ(CountOf(paper, "Start run:             Yes\n"), 3U);
    EXPECT_EQ(CountOf(paper, "Local log:             Yes\n"), 3U);
    EXPECT_EQ(CountOf(paper, " Yes\n"), 6U);
    EXPECT_EQ(CountOf(paper, " No\n"), 3U * 24U);

    // An active name that matches no policy must leave all of them unmarked.
    const std::string none = Paper(Bytes([&] {
        return PrintLocalAuditPoliciesReport(OXIDATION_MODE_WET_CHEMISTRY, policies, u"Other", VOL_UNIT_UL,
                                             CONC_UNIT_PPB, kUser, kInstrument, m_error);
    }));
    EXPECT_EQ(none.find("(Active)"), std::string::npos);
}

TEST_F(SystemReportsTest, SampleIdsAndSequences) {
    CTOCSampleID ids;
    auto* id = new CTOCSampleIDRow();
    id->strSmplID = u"Inlet";
    id->strDescription = u"River inlet at the weir";
    ids.lstRows.AddTail(id);
    ExpectGolden("sample_ids.bin", Print(PrintSampleIDReport, ids));

    CTOCSequence sequence;
    sequence.strSeqNm = u"Daily";
    sequence.strCreatedBy = u"admin";
    sequence.oleDtsCreatedDts = COleDateTime(2026, 1, 5, 8, 0, 0);
    sequence.strLastModifiedBy = u"analyst";
    sequence.oleDtsLastModifiedDts.SetStatus(COleDateTime::invalid);
    // The sample ID is written like a template token. It must appear on the paper as it stands and
    // not be replaced by the customer ID, ACME. The blanks before Alt-A are expected to be
    // trimmed.
    sequence.lstRows.AddTail(SequenceRow(u"$$strCustID$$", 3, SMPL_TYPE_SAMPLE, u"  Alt-A", u"Rinse first"));
    // The null row takes no row number: Check is the third list entry but prints as Row 2.
    sequence.lstRows.AddTail(nullptr);
    // This comment reads like the template's end-of-loop marker and must come out as ordinary
    // text, without cutting the table short.
    CTOCSequenceRow* check = SequenceRow(u"Check", 2, SMPL_TYPE_CHKSTD1, u"", u"#END-LOOP-SEQUENCE-TABLE");
    // Both special characters are expected as question marks, so the customer prints as ?bold?.
    check->strCustID = u"~bold^";
    sequence.lstRows.AddTail(check);
    // A calibration row prints an empty type in the sequence report.
    sequence.lstRows.AddTail(SequenceRow(u"Curve", 1, SMPL_TYPE_CALIBRATION, u"B", u"", 1.5));
    const CTOCSequence before = sequence;
    const std::string wet = Print(PrintSequenceReport, sequence);
    ExpectGolden("sequence_wet.bin", wet);
    const std::string paper = Paper(wet);
    for (const char* line :
         {"Row 1: $$strCustID$$\n", " Alt 1:     Alt-A\n", " Alt 2:     N/A\n", "Row 2: Check\n",
          " Type:      ChkStd #1\n", " Customer:  ?bold?\n Comments:  #END-LOOP-SEQUENCE-TABLE\n",
          "Row 3: Curve\n", " Type:      \n", "          Mon Jan 05, 2026\n"}) {
        EXPECT_NE(paper.find(line), std::string::npos) << line << paper;
    }
    // The record is left as it was given.
    EXPECT_EQ(sequence.lstRows.GetHead()->strAltMthNm1, before.lstRows.GetHead()->strAltMthNm1);

    const std::string solids = Print(PrintSolidsSequenceReport, sequence);
    ExpectGolden("sequence_solids.bin", solids);
    const std::string solidsPaper = Paper(solids);
    // Mass is shown to three decimals, and only for the sample row. The check standard prints a
    // dash although its mass is 0.25, and the calibration row prints dashes for both mass and
    // repetitions although it holds 1.5 and 1.
    for (const char* line : {" Mass (g):  0.250\n Reps:      3\n", " Mass (g):  -\n Reps:      2\n",
                             " Mass (g):  -\n Reps:      -\n"}) {
        EXPECT_NE(solidsPaper.find(line), std::string::npos) << line << solidsPaper;
    }
}

} // namespace
} // namespace reports_test
