// The rules that refuse a row whose method, kind or comment does not fit the
// active configuration, as the check before loading collects them.
#include "analyzer_engine/tests/active_seq_test_support.h"
#include "analyzer_engine/tests/board_test_support.h"
#include "shared_types/records/system_settings.h"

namespace active_seq_test {
namespace {

// Switches the outlier test on but allows no additional replicates. The SST rule refuses this
// already, while the LIMS export rule accepts it until the additional count rises above zero.
void WithOutlier(TOCMethodStruct& method) {
    method.m_bEnableOutlier = TRUE;
    method.usORCAddlRepl = 0;
}

// Runs each rule through the whole check before loading, so a test also shows the order in which
// several refusals are collected.
class ActiveSeqRulesTest : public ActiveSeqTest {
protected:
    void SetUp() override {
        ActiveSeqTest::SetUp();
        Start();
    }

    // The check's result and its collected text for the rows.
    std::pair<int, std::string> Check(const std::vector<CTOCSequenceRow>& rows) {
        // A fresh sequence and error text for every call, so messages cannot leak from one
        // expectation into the next.
        CTOCSequence sequence;
        sequence.strSeqNm = _T("Rules");
        for (const CTOCSequenceRow& row : rows) {
            sequence.lstRows.AddTail(new CTOCSequenceRow(row));
        }
        CString error;
        // Both zeros ask for the full check, with the calibration stage left in and no quick
        // count.
        const int result = Handler().CheckPreLoadSanity(&sequence, 0, 0, error);
        return {result, error.ToUtf8()};
    }

    // Takes the row by value, so the alternate method is set on a copy and the call can be nested
    // around Row.
    static CTOCSequenceRow WithAlternate(CTOCSequenceRow row, const CString& alternate) {
        row.strAltMthNm1 = alternate;
        return row;
    }
};

// Each message must be there once, in the given order.
void ExpectMessages(const std::pair<int, std::string>& checked, const std::vector<std::string>& messages) {
    // An empty message list means that the check must succeed with 0, and any message means -1.
    // With an empty list the text itself is not examined.
    EXPECT_EQ(messages.empty() ? 0 : -1, checked.first) << checked.second;
    std::size_t from = 0;
    for (const std::string& message : messages) {
        // Searching from the end of the previous message is what enforces the order: a message
        // that occurs only earlier in the text is reported as missing.
        const std::size_t at = checked.second.find(message, from);
        // A fatal assertion leaves this helper at once, so the npos position is never used in the
        // arithmetic below. The calling test carries on.
        ASSERT_NE(std::string::npos, at)
            << "missing or out of order: " << message << "\nin: " << checked.second;
        // Looks for a second copy after the first, since several rows breaking one rule must still
        // give a single message.
        EXPECT_EQ(std::string::npos, checked.second.find(message, at + 1)) << message;
        from = at + message.size();
    }
}

// This introduction accepts QC rows and the first three check standards, and refuses sample rows,
// alternate methods and calibration standards numbered above 3.
TEST_F(ActiveSeqRulesTest, AtLineAutosamplerLimits) {
    m_config.siActvIntroDevice = SI_ATLINE_AS;
    Configure();
    const CString plain = AddMethod(_T("Plain"), AM_NPOC);
    const CString other = AddMethod(_T("Other"), AM_NPOC);
    // Standard 1 is within the allowed 1 to 3 and standard 4 is not, so one standard out of range
    // is enough to refuse the whole definition.
    const CString high =
        AddMethod(_T("High"), AM_ALT_NPOC, {Analysis(PRIMARY_TOC, {{1, 1.0, 1}, {4, 4.0, 1}})});
    ExpectMessages(Check({Row(SMPL_TYPE_QC3, plain)}), {});
    // Offsets count from check standard 1, so + 3 is type 4 and + 5 is type 6. Both rows break the
    // same rule, yet its message may appear only once.
    ExpectMessages(
        Check({Row(SmplType(SMPL_TYPE_CHKSTD1 + 3), plain), Row(SmplType(SMPL_TYPE_CHKSTD1 + 5), plain)}),
        {"[E.01.0336] AT-Line A/s does not support Check Standard type 4 to 12. It only supports 1,2 and 3 "
         "Check Standard type.\n"});
    // The first row breaks two rules and the second a third one. All three messages are expected,
    // so the check goes on after a refusal and gathers text across rows.
    ExpectMessages(
        Check({WithAlternate(Row(SMPL_TYPE_SAMPLE, plain), other), Row(SMPL_TYPE_CALIBRATION, high)}),
        {"[E.01.0336] AT-Line A/s does not support Sample type.\n",
         "[E.01.0334] AT Line Auto-Sampler does not support Alternate Methods",
         "[E.01.0214] The Method \"" + high.ToUtf8() +
             "\" contains other than Std#1, Std#2 and Std#3 type Standard in its Calibration definition in "
             "At-Line Sample Introduction mode.\n"});
}

TEST_F(ActiveSeqRulesTest, SSTRowsCollectEveryFailingTestInOrder) {
    const CString outlier = AddMethod(_T("Outlier"), AM_ALT_NPOC, {}, &WithOutlier);
    const CString alternate = AddMethod(_T("Alt"), AM_ALT_NPOC);
    const CString tic = AddMethod(_T("Tic"), AM_ALT_TIC);
    // One row fails both the outlier test and the alternate method test. Both messages must come
    // back, the outlier one first.
    ExpectMessages(
        Check({WithAlternate(Row(SMPL_TYPE_SST, outlier), alternate)}),
        {"[E.01.0618] Method \"" + outlier.ToUtf8() +
             "\" is not allowed to be used with SST type Sample as Outlier Replicates is enabled\n",
         "[E.01.0547] Sequence Row contains Alternate Method(s) attached with SST Type Sample\n"});
    // The method is named in its message but has no outlier setting or alternate, so the analysis
    // mode alone causes this refusal.
    ExpectMessages(
        Check({Row(SMPL_TYPE_SST, tic)}),
        {"[E.01.0620] Method \"" + tic.ToUtf8() +
         "\" having Analysis Mode other then TIC & NPOC or NPOC Only or TOC(TC - TIC) is not allowed with "
         "SST type Sample.\n"});
}

TEST_F(ActiveSeqRulesTest, DetectorsSolidsAndCRDSCombinations) {
    // Start switches the TNb module on, so it must be switched off and the configuration handed
    // over again for the detector rule to apply.
    m_config.bUseTNbModule = FALSE;
    Configure();
    const CString tnb = AddMethod(_T("Tnb"), AM_TOC_TC_MINUS_TIC_TNB);
    const CString unnamed = AddMethod(_T("Unnamed"), AM_UNNAMED_22);
    ExpectMessages(Check({Row(SMPL_TYPE_SAMPLE, tnb)}),
                   {"[E.01.0842] Config for TNb Detector is not selected although '" + tnb.ToUtf8() +
                    "' Method uses 'TNb Module'.\n"});
    // Only the absence of a detector message is tested. The row may still be refused for other
    // reasons, so the result code is left out.
    EXPECT_EQ(std::string::npos, Check({Row(SMPL_TYPE_SAMPLE, unnamed)}).second.find("Detector"));

    // Mode 32 on the solids introduction: refused by the CRDS rule and the solids rule.
    const CString crds = AddMethod(_T("Crds"), AM_NPOC_ONLY_CRDS);
    m_config.siActvIntroDevice = SI_SOLIDS;
    Configure();
    // The backslashes before the quotes are part of the message itself, so the doubled ones in
    // this literal must stay.
    const std::string crdsText =
        "[E.02.0519] Analysis Mode non solids w/CRDS in \\'" + crds.ToUtf8() +
        "\\' Method is only allowed if Config/SampleIntro is non Solids and w/CRDS  is "
        "selected.\n";
    // Both rules report on the same row, and the CRDS text must come before the solids text.
    ExpectMessages(
        Check({Row(SMPL_TYPE_SAMPLE, crds)}),
        {crdsText, "[E.01.0124] Analysis Mode other than 'Solids TC' or 'Solids NPOC' in Method '" +
                       crds.ToUtf8() + "' is not allowed as Config/SampleIntro is 'Solids'.\n"});
    // With the CRDS option on, the first message stays the same and the second changes from
    // E.01.0124 to E.02.0517, which also lists the CRDS modes as allowed.
    m_config.bWithSolidsCRDS = TRUE;
    Configure();
    ExpectMessages(
        Check({Row(SMPL_TYPE_SAMPLE, crds)}),
        {crdsText, "[E.02.0517] Analysis Mode other than \\'Solids TC\\', \\'Solids TC w/CRDS\\',\\'Solids "
                   "NPOC\\' or \\'Solids NPOC w/CRDS\\' in Method \\'" +
                       crds.ToUtf8() + "\\' is not allowed as Config/SampleIntro is \\'Solids\\' w/CRDS.\n"});
}

TEST_F(ActiveSeqRulesTest, CRDSReplicateLimit) {
    m_config.bWithSolidsCRDS = TRUE;
    Configure();
    // Sets the additional outlier replicates to zero, so that only the numbers written in the test
    // are measured against the limit of 2.
    const auto noExtra = [](TOCMethodStruct& m) { m.usORCAddlRepl = 0; };
    const CString crds = AddMethod(_T("Crds"), AM_TIC_ONLY_CRDS, {}, noExtra);
    // Both standards have 2 replicates, which is within the limit, and the definition asks for 3
    // reagent blanks. The blanks are therefore the only number that can cause the refusal.
    const CString calibrated = AddMethod(_T("CrdsCal"), AM_TIC_ONLY_CRDS,
                                         {Analysis(PRIMARY_TIC, {{1, 1.0, 2}, {2, 2.0, 2}}, 3)}, noExtra);
    const std::string limit =
        "[E.02.0512] For CRDS Sample(Other than Solid), Number of Replicates should not be "
        "greater than 2.\n";
    // Two replicates are exactly at the limit and pass, while three are refused.
    ExpectMessages(Check({Row(SMPL_TYPE_SAMPLE, crds, 2)}), {});
    ExpectMessages(Check({Row(SMPL_TYPE_SAMPLE, crds, 3)}), {limit});
    // Three reagent blanks count for a calibration row; a reagent-blank row is no CRDS row kind.
    ExpectMessages(Check({Row(SMPL_TYPE_CALIBRATION, calibrated, 1)}), {limit});
    // One replicate is within the limit, so the refusal comes from the row type alone.
    ExpectMessages(Check({Row(SMPL_TYPE_REAGENT_BLANK, crds, 1)}),
                   {"Reagent Blank is not supported for TIC Only w/CRDS Analysis Mode.\n"});
    // Two different row types break the same rule, and the message is still given once for the
    // whole sequence.
    ExpectMessages(Check({Row(SMPL_TYPE_QC_BLANK, crds, 1), Row(SMPL_TYPE_SST, crds, 1)}),
                   {"[E.02.0519] Only Sample Type is allowed for w/CRDS Mode.\n"});
}

TEST_F(ActiveSeqRulesTest, LIMSExportPerReplicateRefusesAlternatesAndOutlierReplicates) {
    CTOCCnfgLIMSSettings lims;
    lims.bEnableLIMSExport = 1;
    // Zero is the frequency that the refusal text calls "Once Per Replicate".
    lims.nLIMSExportFrequency = ExportFrequency(0);
    Install(lims, UCT_CnfgLIMSSettings);
    const CString outlier = AddMethod(_T("Outlier"), AM_NPOC, {}, &WithOutlier);
    // Builds on WithOutlier and then raises the additional replicates from 0 to 1, the one
    // difference between this method and the accepted one.
    const CString extra = AddMethod(_T("Extra"), AM_NPOC, {}, [](TOCMethodStruct& m) {
        WithOutlier(m);
        m.usORCAddlRepl = 1;
    });
    // The message ends in a space after its line break, and that space is part of the text
    // searched for.
    const std::string refusal =
        "[E.01.0218] For LIMS Export, Frequency Option, cannot be selected as \"Once Per "
        "Replicate\" when Sequence Row contains Alternate Method and/or Method has Outlier "
        "criteria specified.\n ";
    ExpectMessages(Check({Row(SMPL_TYPE_SAMPLE, outlier)}), {});
    ExpectMessages(Check({Row(SMPL_TYPE_SAMPLE, extra)}), {refusal});
    // The alternate is the very method that has just passed as a primary method, so it is the
    // presence of an alternate that is refused, not its settings.
    ExpectMessages(Check({WithAlternate(Row(SMPL_TYPE_SAMPLE, outlier), outlier)}), {refusal});
}

TEST_F(ActiveSeqRulesTest, SolidsRowCommentsAreRefused) {
    m_config.siActvIntroDevice = SI_SOLIDS;
    Configure();
    const CString solids = AddMethod(_T("Solids"), AM_SOLIDS_TC);
    // The last argument is the row's comment, where dilution is requested as a keyword and a
    // value. The method and row type suit the solids introduction, so only the comment can be
    // refused.
    ExpectMessages(Check({Row(SMPL_TYPE_SAMPLE, solids, 1, _T("ADIL=500"))}),
                   {"\"ADIL\" feature is not allowed with Solids Sample Intro device.\n"});
    ExpectMessages(Check({Row(SMPL_TYPE_SAMPLE, solids, 1, _T("MDIL=5"))}),
                   {"\"MDIL\" feature is not allowed with Solids Sample Intro device.\n"});
}

TEST_F(ActiveSeqRulesTest, SolidsWithCRDSModesAndIntroductionMustMatch) {
    // The expected text carries the method name with its %s%d unchanged, so a name that looks like
    // a format must pass through the message building as plain text.
    const std::string needsIntro =
        "[E.02.0516] Config/SampleIntro selction other than \\'Solids\\' w/CRDS is not allowed becuase "
        "Analysis Mode selected is \\'Solids TC w/CRDS\\' or \\'Solids NPOC w/CRDS\\' for \\'M %s%d\\' "
        "Method.\n";
    const std::string needsMode =
        "[E.02.0517] Analysis Mode other than \\'Solids TC\\', \\'Solids TC w/CRDS\\',\\'Solids NPOC\\' or "
        "\\'Solids NPOC w/CRDS\\' in Method \\'M %s%d\\' is not allowed as Config/SampleIntro is "
        "\\'Solids\\' w/CRDS.\n";
    struct Case {
        SampleIntro intro;
        BOOL withCRDS;
        AnalysisMode mode;
        // An empty message marks a combination that must be accepted with 0.
        std::string message;
    };
    // A solids CRDS mode needs both the solids introduction and the CRDS option, and the two
    // needsIntro cases each take one of them away. In the other direction plain NPOC is refused
    // only when both are set, while solids NPOC without CRDS is still allowed.
    const std::vector<Case> cases = {
        {SI_SOLIDS, TRUE, AM_SOLIDS_TC_CRDS, ""},
        {SI_SOLIDS, FALSE, AM_SOLIDS_NPOC_CRDS, needsIntro},
        {SI_ROTARY_AS, TRUE, AM_SOLIDS_TC_CRDS, needsIntro},
        {SI_SOLIDS, TRUE, AM_SOLIDS_NPOC, ""},
        {SI_SOLIDS, TRUE, AM_NPOC, needsMode},
        {SI_SOLIDS, FALSE, AM_NPOC, ""},
        {SI_ROTARY_AS, TRUE, AM_NPOC, ""},
    };
    for (const Case& c : cases) {
        TOCMethodStruct method;
        method.strName = _T("M %s%d");
        method.amActive = c.mode;
        ActiveSeqTestAccess::Keys keys;
        // The key is made straight from a method in memory, so nothing has to be stored and the
        // rule can be called on its own.
        auto* key = new CTOCMethodKeyInfo;
        key->SetFromMethod(method);
        keys.AddTail(key);
        TOCConfigStruct config;
        config.siActvIntroDevice = c.intro;
        config.bWithSolidsCRDS = c.withCRDS;
        // Text from earlier checks must survive, since each rule adds to a shared string. The
        // final comparison expects this line followed by at most one message.
        CString error = _T("earlier\n");
        // A second call finds its text already there, fails again and adds nothing.
        for (int call = 0; call < 2; ++call) {
            EXPECT_EQ(c.message.empty() ? 0 : -1,
                      Handler().CheckPreLoadSanityForSolidsCRDSMode(config, keys, _T("M %s%d"), error))
                << c.intro << " " << c.withCRDS << " " << c.mode;
        }
        EXPECT_EQ("earlier\n" + c.message, error.ToUtf8()) << c.intro << " " << c.withCRDS << " " << c.mode;
        CString untouched;
        // A name that has no key in the list gives 0 and no text, so this rule does not report
        // missing methods.
        EXPECT_EQ(0, Handler().CheckPreLoadSanityForSolidsCRDSMode(config, keys, _T("Unknown"), untouched));
        EXPECT_EQ("", untouched.ToUtf8());
        // The list holds plain pointers, and each pass through the cases builds its own key, so it
        // is freed here.
        active_seq::DeleteKeys(keys);
    }
}

TEST_F(ActiveSeqRulesTest, AtLineRefusesMoreThanThreeCalibrations) {
    TOCMethodStruct method;
    // Three calibrations are the most allowed. The fourth one, added below, tips the check to -1.
    for (int curve = 1; curve <= 3; ++curve) {
        method.lstCalibAna.AddTail(Curve(PRIMARY_TOC));
    }
    CString error;
    EXPECT_EQ(0, ActiveSeqTestAccess::AtLineCurves(method, error));
    EXPECT_EQ("", error.ToUtf8());
    method.lstCalibAna.AddTail(Curve(PRIMARY_TC));
    EXPECT_EQ(-1, ActiveSeqTestAccess::AtLineCurves(method, error));
    // The repeated call must fail again without adding its message a second time, which the exact
    // comparison below confirms.
    EXPECT_EQ(-1, ActiveSeqTestAccess::AtLineCurves(method, error));
    EXPECT_EQ("[W.01.0639] AT Line Auto-Sampler does not support more than 3 standards.", error.ToUtf8());
}

// The EFC rule asks the main board whether the EFC module is there.
class ActiveSeqEFCRuleTest : public engine_test::BoardTest {
protected:
    // The main board register that the simulation sets for this rule: 0x80 is taken as the module
    // being attached and 0x00 as not attached.
    static constexpr int kStatus = 156;

    // The keys and the handler go first, while the simulated board still exists, and the base
    // class takes that down last.
    void TearDown() override {
        active_seq::DeleteKeys(m_keys);
        CActiveSeqHandler::Release();
        BoardTest::TearDown();
    }

    // Kept in the fixture so that TearDown frees whatever the test has put in the list.
    ActiveSeqTestAccess::Keys m_keys;
};

TEST_F(ActiveSeqEFCRuleTest, AMethodThatNeedsTheEFCNeedsItAttachedAndReadable) {
    Board();
    TOCMethodStruct method;
    method.strName = _T("Diluted");
    TOCMthCalibAnaStruct* analysis = active_seq_test::Analysis(PRIMARY_TOC, {{1, 1.0, 1}});
    analysis->bUseEFC = TRUE;
    method.lstCalibAna.AddTail(analysis);
    auto* key = new CTOCMethodKeyInfo;
    key->SetFromMethod(method);
    // Guards the test's own premise. If the key did not need the EFC, the accepted case below
    // would pass without the register having mattered.
    ASSERT_NE(0, key->bRequiresEFC);
    m_keys.AddTail(key);
    TOCConfigStruct config;

    m_sim->SetRegister(kMainBoard, kStatus, 0x80);
    CString error;
    EXPECT_EQ(0, ActiveSeqTestAccess::EFCRule(config, m_keys, _T("Diluted"), error));
    EXPECT_EQ("", error.ToUtf8());

    // The error text is still empty here because the accepted call added nothing, so it needs no
    // clearing.
    m_sim->SetRegister(kMainBoard, kStatus, 0x00);
    EXPECT_EQ(-1, ActiveSeqTestAccess::EFCRule(config, m_keys, _T("Diluted"), error));
    EXPECT_EQ("[E.01.0189] EFC Module is not attached although 'Diluted' Method has analysis modes that use "
              "EFC based "
              "dilution..\n",
              error.ToUtf8());

    // The board stops answering, so the status cannot be read. This must fail with a message of
    // its own and not be reported as a module that is not attached.
    m_sim->Silence(kMainBoard);
    error.Empty();
    EXPECT_EQ(-1, ActiveSeqTestAccess::EFCRule(config, m_keys, _T("Diluted"), error));
    EXPECT_EQ("[E.01.0824] Failed to verify EFC status from hardware.\n", error.ToUtf8());
}

} // namespace
} // namespace active_seq_test
