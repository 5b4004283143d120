#pragma once

// A standards table's cell typed as the operator types it: tapped until the
// grid edits it, then each digit tapped on the keypad and Enter.
#include "operator_panel/editors/calibration/calib_mode_page.h"
#include "operator_panel/test_support/panel_fixture.h"
#include "operator_panel/widgets/keypad/keypad.h"
#include "operator_panel/widgets/keypad/keypad_keys.h"
#include "platform/ui/testing/input.h"

#include <gtest/gtest.h>

namespace calib_keypad_input {

// A tap on a cell (the first selects it, a second on the selected cell edits it).
inline void TapCell(const panel_testing::PanelDriver& panel, CCalibModePage& page, short row, short column,
                    bool twice) {
    // The cell's editor takes the focus only in an active window, which the window system may
    // grant late on a loaded host; the keypad is given the focused window as its target.
    ASSERT_TRUE(panel.WaitUntil([] { return CWnd::GetFocus() != nullptr; }));
    panel.OnGui([&] {
        CGrid& grid = page.GetGrid();
        short x = 0, y = 0, width = 0, height = 0;
        ASSERT_TRUE(grid.GetCellRectangle(row, column, &x, &y, &width, &height));
        ui_testing::Input input(*grid.GetGridWindow());
        input.Click(x + width / 2, y + height / 2);
        if (twice)
            input.Click(x + width / 2, y + height / 2);
    });
}

// A key of the keypad as its button reports it.
inline void TapKey(const panel_testing::PanelDriver& panel, CKeyPadDlg& keypad, UINT id) {
    panel.OnGui([&] {
        keypad.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                           reinterpret_cast<LPARAM>(keypad.GetDlgItem(id)->GetSafeHwnd()));
    });
}

// The digits typed on the numeric keypad, each once the cell's editor took
// the one before (as taps come), then Enter.
inline void TypeDigits(const panel_testing::PanelDriver& panel, CCalibModePage& page, CKeyPadDlg& keypad,
                       const char* digits) {
    constexpr UINT kDigitZero = 31448; // "1" to "9" follow it
    for (const char* digit = digits; *digit != '\0'; ++digit) {
        TapKey(panel, keypad, *digit == '0' ? kDigitZero : kDigitZero + static_cast<UINT>(*digit - '0'));
        ASSERT_TRUE(panel.WaitUntil([&] { return CWnd::GetFocus() != page.GetGrid().GetGridWindow(); }));
    }
    TapKey(panel, keypad, kEnterKey);
}

// The cell selected by a tap, then tapped again and typed. A window just
// shown may take its first tap as its activation: the tap is repeated until
// the cell is selected.
inline void TypeIntoCell(const panel_testing::PanelDriver& panel, CCalibModePage& page, CKeyPadDlg& keypad,
                         short row, short column, const char* digits) {
    const auto selected = [&] {
        BOOL on = FALSE;
        panel.OnGui([&] { on = page.GetGrid().IsCellSelectedEx(row, column); });
        return on != FALSE;
    };
    for (int tap = 0; tap < 3 && !selected(); ++tap) {
        TapCell(panel, page, row, column, false);
        panel.WaitUntil(selected, 1000);
    }
    TapCell(panel, page, row, column, false);
    ASSERT_TRUE(panel.WaitUntil([&] { return keypad.GetShowState() != 0; }));
    TypeDigits(panel, page, keypad, digits);
    ASSERT_TRUE(panel.WaitUntil([&] {
        CString text;
        panel.OnGui([&] { text = page.GetGrid().GetItemTextEx(row, column); });
        return text == CString(digits);
    }));
}

} // namespace calib_keypad_input
