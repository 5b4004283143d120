// The activity controller of the panel build names the running activities
// and refuses with the panel's own texts.
#include "shared_types/status/activity_controller.h"
#include "shared_types/util/toc_gen_util.h"

#include <gtest/gtest.h>

namespace {

TEST(PanelActivityTexts, RefusalUsesThePanelNumbering) {
    ASSERT_EQ(0, TOCGenUtil::SetResourceModule("panel_text"));
    CActivityController* controller = CActivityController::GetInstance();
    CString message;
    controller->SetActivityMask((1ULL << CActivityController::RUNNING_SEQUENCE) |
                                (1ULL << CActivityController::CHAMBER_RINSE));
    EXPECT_EQ(-1, controller->SetActivity(CActivityController::ACTIVATE_NAMED_CONFIG, message));
    EXPECT_EQ(CString(u"[E.02.0435] System is presently performing following operation.\n"
                      u"   Running a sequence.\n   Performing Chamber Rinse operations.\n"),
              message);
    CActivityController::Release();
}

} // namespace
