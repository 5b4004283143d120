// The XYZ and rotary commands on the simulated instrument: a move that
// succeeds is audited, one that fails is not, and the refusals.
#include <gtest/gtest.h>

#include "analyzer_engine/tests/core_maint_test_support.h"
#include "sim/instrument/devices/text_device_model.h"

namespace engine_test {
namespace {

class CoreMaintSamplersTest : public CoreMaintTest {};

TEST_F(CoreMaintSamplersTest, XyzMovesAreAuditedOnlyWhenTheySucceed) {
    CString error;
    ASSERT_EQ(0, CCoreInterface::MoveToVialXYAs(5, error)) << error.ToUtf8();
    ASSERT_EQ(0, CCoreInterface::MoveToWashVialXYAs(error)) << error.ToUtf8();
    EXPECT_EQ((std::vector<std::string>{Text(311), Text(313)}), AuditTexts());

    CTOCAuditLogService::GetInstance()->ClearLog();
    for (const int vial : {0, 2000}) {
        error.Empty();
        EXPECT_EQ(-1, CCoreInterface::MoveToVialXYAs(vial, error));
        EXPECT_EQ("Bad Data", error.ToUtf8());
    }
    sim::TextFaults faults;
    faults.errorCode = 7;
    m_sim->Simulator().TextModel(sim::kXyzDevice)->SetFaults(faults);
    EXPECT_GT(0, CCoreInterface::MoveToVialXYAs(6, error));
    EXPECT_TRUE(AuditTexts().empty());
}

TEST_F(CoreMaintSamplersTest, TheStirrerBelongsToTheRotarySampler) {
    ActivateConfig(SI_XYZ_AS);
    CString error;
    EXPECT_EQ(-1, CCoreInterface::SetSampleStirringInAS(1, error));
    EXPECT_EQ(Text(4189), error.ToUtf8());
}

} // namespace
} // namespace engine_test
