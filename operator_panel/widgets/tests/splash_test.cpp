// The start-up picture: shown once allowed, one at a time, again after it
// closed, and never again in the process once its picture failed to load.
#include "operator_panel/widgets/splash.h"
#include "platform/os/tests/build_bin.h"
#include "platform/os/tests/scoped_temp_root.h"
#include "platform/ui/render.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/screen.h"
#include "sim/pc_client/device_run.h"
#include "widgets_test_support.h"

#include <QImage>

#include <filesystem>

namespace {

// Walks the splash functions through one life of the process, in a single test because their state
// carries over from call to call. ShowSplash answers 1 when it puts up a window and 0 when it does
// not. The failed load must come last, as no splash can be shown after it.
class SplashTest : public widgets_test::WidgetsTest {};

TEST_F(SplashTest, ShowsOnceAllowedOneAtATimeAndNotAfterItsPictureFailed) {
    platform::testing::ScopedTempRoot root("qxctoc-splash");
    ASSERT_TRUE(pc_client::DeviceRun::LayOutPanelPictures(platform::testing::BuildBin(), root.Path()));
    EnableSplash(FALSE);
    EXPECT_EQ(ShowSplash(500, 0, nullptr), 0) << "not allowed yet";
    EnableSplash(TRUE);
    ASSERT_EQ(ShowSplash(500, 0, nullptr), 1);
    CSplashWnd* splash = CSplashWnd::Current();
    ASSERT_NE(splash, nullptr);
    CRect place;
    splash->GetWindowRect(&place);
    EXPECT_EQ(place.Size(), CSize(240, 160)) << "the picture's size";
    ui_testing::PumpTurns();
    const QImage picture = GrabWindow(*splash);
    EXPECT_EQ(picture.pixel(0, 0), ui_testing::PixelOf(0xFFFFFF)) << "its light frame";
    EXPECT_EQ(ShowSplash(500, 0, nullptr), 0) << "one is shown";
    CloseSplash();
    // Closing takes effect by way of the message loop, so the turns come before Current is
    // expected to be null.
    ui_testing::PumpTurns();
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
    ASSERT_EQ(ShowSplash(500, 0, nullptr), 1) << "shown again once closed";
    CloseSplash();
    ui_testing::PumpTurns();

    std::filesystem::remove(root.Path() / "NAND_FLASH" / "qxctoc" / "splash_256_vurivarizadavud.bmp");
    EXPECT_EQ(ShowSplash(500, 0, nullptr), 0);
    // With the file back in place, the next 0 can come only from the remembered failure.
    ASSERT_TRUE(pc_client::DeviceRun::LayOutPanelPictures(platform::testing::BuildBin(), root.Path()));
    EXPECT_EQ(ShowSplash(500, 0, nullptr), 0) << "the empty splash stays for the process";
    EnableSplash(FALSE);
}

} // namespace
