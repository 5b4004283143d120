// Volume checks of a row: syringe draws, vial totals, the reagent blank and
// the smallest draw after an additional dilution.
#include "analyzer_engine/tests/active_seq_test_support.h"
#include "shared_types/records/detection_settings.h"
#include "shared_types/records/sample_intro_settings.h"

namespace active_seq_test {
namespace {

using Access = ActiveSeqTestAccess;

// Runs the volume checks, reached through Access, against a configuration with a 1 mL syringe and
// a rotary tray of type 0. A test fills a method from the zeroed template and, where the check
// looks it up in the key list, registers it through Key under the name "M". It then compares both
// the return code, 0 or -1, and the exact error text. Tests that need another tray or other blank
// settings install them over what SetUp left.
class ActiveSeqVolumeTest : public ActiveSeqTest {
protected:
    void SetUp() override {
        ActiveSeqTest::SetUp();
        Start();
        m_config.syringeSizeActive = SYRINGE_1ML;
        Configure();
        CTOCCnfgRotaryAS rotary;
        rotary.sttrTrayType = SmplTrayTypeRotaryAS(0);
        Install(rotary, UCT_CnfgRotaryAS);
    }

    void TearDown() override {
        // The list holds raw pointers made with new in Key, so the last record is released here,
        // before the base class tears down.
        active_seq::DeleteKeys(m_keys);
        ActiveSeqTest::TearDown();
    }

    // The key record of a method named "M".
    CTOCMethodKeyInfo& Key(const TOCMethodStruct& method) {
        // Clearing first leaves a single record named "M" for the lookup by name. A reference from
        // an earlier call must not be used after this one.
        active_seq::DeleteKeys(m_keys);
        auto* key = new CTOCMethodKeyInfo;
        key->SetFromMethod(method);
        m_keys.AddTail(key);
        return *key;
    }

    // Every volume starts at zero, so a failure comes from what the test itself sets. The number
    // of additional replicates is not set here.
    static TOCMethodStruct Method(AnalysisMode mode) {
        TOCMethodStruct method;
        method.strName = _T("M");
        method.amActive = mode;
        method.dSmplVolumePerRepl = 0.0;
        method.dRgntAcidVolume = 0.0;
        method.dRgntPersulphateVolume = 0.0;
        method.m_dChaseVolume = 0.0;
        method.m_bEnableOutlier = FALSE;
        return method;
    }

    Access::Keys m_keys;
};

TEST_F(ActiveSeqVolumeTest, TheLargestDrawMustFitTheSyringeWithItsReserve) {
    EXPECT_EQ(100, CTOCHardwareResource::GetMaxConfiguredSyringeVolume());
    struct Case {
        int oxidation;
        AnalysisMode mode;
        double sample, acid, persulfate, chase;
        SmplType type;
        const char* failure; // null: passes
    };
    // The cases sit on both sides of 900 uL: 700 + 200 passes and 700 + 201 fails, yet the same
    // 901 passes for a clean-up row. With oxidation mode 2 the chase counts instead of the acid:
    // 500 + 400 passes despite 900 of acid, and 500 + 401 fails.
    const std::vector<Case> cases = {
        {1, AM_ALT_TIC, 700, 200, 0, 0, SMPL_TYPE_SAMPLE, nullptr},
        {1, AM_ALT_TIC, 700, 201, 0, 0, SMPL_TYPE_SAMPLE,
         "[E.01.0494] The (Sample + Acid) Volume specified in 'M' Method cannot be greater than Active "
         "Config "
         "Syringe Size.\n"},
        {1, AM_ALT_TIC, 700, 201, 0, 0, SMPL_TYPE_CLEAN_UP, nullptr},
        {1, AM_TIC_POC, 100, 901, 0, 0, SMPL_TYPE_SAMPLE,
         "[E.01.0494] The Acid Volume specified in 'M' Method cannot be greater than Active Config Syringe "
         "Size.\n"},
        {1, AM_ALT_TIC_AND_NPOC, 100, 100, 800, 0, SMPL_TYPE_SAMPLE,
         "[E.01.0494] The Persulfate Volume specified in 'M' Method cannot be greater than Active Config "
         "Syringe "
         "Size.\n"},
        {2, AM_TOC_TC_MINUS_TIC, 500, 900, 0, 400, SMPL_TYPE_SAMPLE, nullptr},
        {2, AM_TOC_TC_MINUS_TIC, 500, 0, 0, 401, SMPL_TYPE_SAMPLE,
         "[E.01.0494] The (Sample + Chase) Volume specified in 'M' Method cannot be greater than Active "
         "Config "
         "Syringe Size.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        // The oxidation mode is static state, so each case sets it before the check instead of
        // inheriting the previous one.
        CTOCHardwareResource::SetOxidationMode(c.oxidation);
        TOCMethodStruct method = Method(c.mode);
        method.dSmplVolumePerRepl = c.sample;
        method.dRgntAcidVolume = c.acid;
        method.dRgntPersulphateVolume = c.persulfate;
        method.m_dChaseVolume = c.chase;
        Key(method);
        CString error;
        EXPECT_EQ(c.failure == nullptr ? 0 : -1,
                  Access::SyringeVolume(m_config, m_keys, _T("M"), c.type, error));
        EXPECT_EQ(c.failure == nullptr ? "" : c.failure, error.ToUtf8());
    }
}

TEST_F(ActiveSeqVolumeTest, TheReplicatesMustLeaveRoomInTheVial) {
    struct Case {
        AnalysisMode mode;
        int reps;
        BOOL outlier;
        int tray;
        bool fails;
    };
    // The tray type sets the limit: 40000 uL for type 0, where reaching it exactly already fails.
    // TC minus TIC counts each replicate twice, but not the additional ones.
    const std::vector<Case> cases = {
        {AM_TOC_TC_MINUS_TIC, 3, TRUE, 0, false}, // (2 x 3 + 2) x 4000 = 32000
        {AM_TOC_TC_MINUS_TIC, 4, TRUE, 0, true},  // 40000: equal fails
        {AM_NPOC, 8, TRUE, 0, false},             // (8 + 2) x 3600 = 36000
        {AM_NPOC, 8, FALSE, 1, true},             // 32000 in a 14 mL vial
        {AM_NPOC, 1, FALSE, 2, true},             // an unknown tray holds nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reps);
        CTOCCnfgRotaryAS rotary;
        rotary.sttrTrayType = SmplTrayTypeRotaryAS(c.tray);
        Install(rotary, UCT_CnfgRotaryAS);
        TOCMethodStruct method = Method(c.mode);
        method.dSmplVolumePerRepl = 4000.0;
        method.m_bEnableOutlier = c.outlier;
        // Set in every case but counted only with the outlier test on: the 14 mL case totals 8 x
        // 4000 = 32000, not 10 x 4000.
        method.usORCAddlRepl = 2;
        // At 4000 uL the ten draws would make exactly 40000 and fail, so this case takes less.
        if (c.mode == AM_NPOC && c.outlier) {
            method.dSmplVolumePerRepl = 3600.0;
        }
        Key(method);
        CString error;
        EXPECT_EQ(c.fails ? -1 : 0,
                  Access::VialVolume(m_config, m_keys, c.reps, _T("M"), SMPL_TYPE_SAMPLE, error));
        EXPECT_EQ(
            c.fails ? "[E.01.0840] 'Total Volume' for 'M' Method cannot be greater than or equal to the Auto "
                      "Sampler Vial Size.\n"
                    : "",
            error.ToUtf8());
        // Reagent blanks draw from no vial.
        EXPECT_EQ(0, Access::VialVolume(m_config, m_keys, c.reps, _T("M"), SMPL_TYPE_REAGENT_BLANK, error));
    }
}

TEST_F(ActiveSeqVolumeTest, AnAdditionalDilutionMustLeaveTheSmallestDraw) {
    TOCMethodStruct method = Method(AM_NPOC);
    method.dSmplVolumePerRepl = 900.0;
    const CTOCMethodKeyInfo& key = Key(method);
    const std::string minimum = "[E.02.0041] Less than 0.1 mL can not be pulled up by syringe.";
    CString error;
    // 900 / 9 = 100 uL is just the 0.1 mL minimum, while 900 / 10 = 90 falls short. A factor of
    // 101 passes although the quotient would be under 9 uL, so it is not held to the minimum.
    EXPECT_EQ(0, Access::AdditionalDilution(Row(SMPL_TYPE_SAMPLE, _T("M"), 1, _T("ADIL=9")), &key, error));
    EXPECT_EQ(0, Access::AdditionalDilution(Row(SMPL_TYPE_SAMPLE, _T("M"), 1, _T("ADIL=101")), &key, error));
    EXPECT_EQ(-1, Access::AdditionalDilution(Row(SMPL_TYPE_SAMPLE, _T("M"), 1, _T("ADIL=10")), &key, error));
    // The keyword is recognised in lower case too.
    EXPECT_EQ(-1, Access::AdditionalDilution(Row(SMPL_TYPE_SAMPLE, _T("M"), 1, _T("adil=10")), &key, error));
    // Added again each time, unlike the other texts.
    EXPECT_EQ(minimum + minimum, error.ToUtf8());
}

TEST_F(ActiveSeqVolumeTest, TheReagentBlankMustFitTheSyringe) {
    CTOCCnfgRWRBSettings rwrb;
    rwrb.dReagentBlankFixedVolume = 600.0;
    Install(rwrb, UCT_CnfgRWRBSettings);
    TOCMethodStruct method = Method(AM_NPOC);
    method.dRgntPersulphateVolume = 400.0;
    CString error;
    // 600 + 400 fills the 1000 uL syringe exactly and still passes; one more microlitre fails.
    EXPECT_EQ(0, Access::RBVolume(method, error));
    method.dRgntPersulphateVolume = 401.0;
    EXPECT_EQ(-1, Access::RBVolume(method, error));
    EXPECT_EQ("Reagent Blank Volume (ReagentBlankFixedVolume + PersulphateVolume) should be less than Active "
              "Config "
              "Syringe Volume\n",
              error.ToUtf8());
    // Now the fixed volume alone exceeds the syringe. The sum is too large as well, but only the
    // text for the fixed volume is reported.
    rwrb.dReagentBlankFixedVolume = 1001.0;
    Install(rwrb, UCT_CnfgRWRBSettings);
    // Emptied so that the comparison below sees the text of this call alone.
    error.Empty();
    EXPECT_EQ(-1, Access::RBVolume(method, error));
    EXPECT_EQ("Reagent Blank Volume should be less than Active Config Syringe Volume", error.ToUtf8());
}

} // namespace
} // namespace active_seq_test
