// The test program's Qt application: made once on the main thread, which
// becomes the GUI thread. Without a display the tests draw off screen.
#include "platform/ui/application.h"
#include "platform/ui/testing/gui_program.h"

#include <gtest/gtest.h>

namespace {

TEST(GuiApplication, MainThreadIsTheGuiThread) {
    EXPECT_TRUE(platform::ui::IsGuiThread());
    EXPECT_EQ(platform::ui::EnsureApplication(), platform::ui::GuiThreadId());
}

} // namespace
