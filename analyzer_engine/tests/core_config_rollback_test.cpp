// Changing the active configuration on the simulated instrument: the new
// record is checked, activated at once, and taken back when the activation
// fails, so the stored and the applied configuration never part.
#include <gtest/gtest.h>

#include "analyzer_engine/run_context/active_config_handler.h"
#include "analyzer_engine/tests/run_polling_test_support.h"
#include "local_records/records/config_service.h"

namespace engine_test {
namespace {

// Follows one named configuration through a successful change and a failed one, comparing the
// stored record and the handler's active one. The configuration is stored and activated at 20,
// updated to 25, and then updated to a pressure the activation cannot set. The steps build on each
// other, because the last must fall back to the result of the second.
class CoreConfigRollbackTest : public RunInstrumentTest {
protected:
    static TOCConfigStruct Config(float standbyPressure) {
        TOCConfigStruct config;
        config.Initialize(OXIDATION_MODE_WET_CHEMISTRY);
        config.strName = _T("Bench");
        config.siActvIntroDevice = SI_MANUAL_SYRINGE;
        config.m_fStandBySystemPressure = standbyPressure;
        return config;
    }

    static float StoredPressure() {
        TOCConfigStruct stored;
        CString error;
        // EXPECT and not ASSERT, since a gtest ASSERT can only be used in a function returning
        // void.
        EXPECT_EQ(0, CConfigService::GetInstance()->FindConfigByName(_T("Bench"), &stored, error)) << error.ToUtf8();
        return stored.m_fStandBySystemPressure;
    }
};

TEST_F(CoreConfigRollbackTest, AFailedActivationStoresThePreviousRecordBack) {
    ASSERT_EQ(0, StoreConfig(Config(20.0F)));
    CString error;
    // The record must be the active one before the updates, or changing it would not lead to an
    // activation.
    ASSERT_EQ(0, CActiveConfigHandler::GetInstance()->SetActiveConfig(_T("Bench"), _T("tester"), CString(), 0,
                                                                      error, false))
        << error.ToUtf8();

    TOCConfigStruct changed = Config(25.0F);
    // The lower-case name still reaches the record stored as "Bench", which the next check reads.
    ASSERT_EQ(0, CCoreInterface::UpdateConfig(_T("alice"), _T("bench"), &changed, CString(), error))
        << error.ToUtf8();
    EXPECT_FLOAT_EQ(25.0F, StoredPressure()) << "activated at once";
    EXPECT_FLOAT_EQ(25.0F, CActiveConfigHandler::GetInstance()->GetActiveConfig()->m_fStandBySystemPressure);

    TOCConfigStruct unreachable = Config(1.0e6F);
    EXPECT_LT(CCoreInterface::UpdateConfig(_T("alice"), _T("Bench"), &unreachable, CString(), error), 0);
    EXPECT_EQ("[E.01.0366] Unable to set the Standby Pressure.", error.ToUtf8());
    // The value is 25, from the last successful update, and not the 20 first stored.
    EXPECT_FLOAT_EQ(25.0F, StoredPressure()) << "the previous record is stored back";
}

} // namespace
} // namespace engine_test
