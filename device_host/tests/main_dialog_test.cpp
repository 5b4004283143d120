// The main dialog as other threads reach it: an end asked before the dialog
// runs (a shut-down request served while the device still starts up) ends
// the dialog as it starts, rather than being lost.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "device_host/main_dialog.h"

namespace {

using Taken = std::vector<std::pair<UINT, WPARAM>>;

TEST(MainDialogTest, AnEndAskedBeforeTheDialogRunsEndsItAsItStarts) {
    main_dialog::SetSink(nullptr);
    main_dialog::End(1);
    main_dialog::End(2);
    EXPECT_FALSE(main_dialog::Post(main_dialog::kWriteDebugText)) << "only the end waits for the dialog";

    Taken taken;
    main_dialog::SetSink([&taken](UINT message, WPARAM wParam) { taken.emplace_back(message, wParam); });
    EXPECT_EQ(taken, (Taken{{main_dialog::kEndDialog, 1}})) << "the first end asked, once";
    // Running, the dialog takes each message as it comes.
    main_dialog::End(2);
    EXPECT_TRUE(main_dialog::Post(main_dialog::kWriteDebugText));
    EXPECT_EQ(taken, (Taken{{main_dialog::kEndDialog, 1},
                            {main_dialog::kEndDialog, 2},
                            {main_dialog::kWriteDebugText, 0}}));
    main_dialog::SetSink(nullptr);
}

} // namespace
