#pragma once

// Runs a dialog modally on the test's thread (the GUI thread) while a script
// works it from a thread of its own, as the operator would: the script
// starts once the dialog is shown, and a dialog the script leaves open fails
// the test instead of hanging it.
#include <atomic>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "operator_panel/test_support/panel_fixture.h"
#include "platform/ui/testing/pump.h"

namespace panel_testing {

template <class Dialog>
INT_PTR RunModal(Dialog& dialog, const std::function<void(PanelDriver&, Dialog&)>& script) {
    PanelDriver driver;
    std::atomic<bool> done{false};
    std::thread thread([&] {
        if (driver.WaitForWindow<Dialog>() == nullptr) {
            ADD_FAILURE() << "the dialog was not shown";
        } else {
            script(driver, dialog);
        }
        if (!driver.WaitUntil([] { return ui_testing::FindWindowOf<Dialog>() == nullptr; }, 10000)) {
            ADD_FAILURE() << "the dialog stayed open";
            driver.OnGui([&] { dialog.EndDialog(-1); });
        }
        done = true;
    });
    const INT_PTR result = dialog.DoModal();
    ui_testing::PumpUntil([&] { return done.load(); });
    thread.join();
    return result;
}

} // namespace panel_testing
