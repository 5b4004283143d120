// The test program's Qt application: made once on the main thread, which
// becomes the GUI thread. Without a display the tests draw off screen.
#include "platform/ui/application.h"
#include "qt_checker_options.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class GuiEnvironment : public testing::Environment {
public:
    void SetUp() override {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        platform::ui::EnsureApplication();
    }
};

const auto* const g_environment = testing::AddGlobalTestEnvironment(new GuiEnvironment);

TEST(GuiApplication, MainThreadIsTheGuiThread) {
    EXPECT_TRUE(platform::ui::IsGuiThread());
    EXPECT_EQ(platform::ui::EnsureApplication(), platform::ui::GuiThreadId());
}

} // namespace
