#pragma once

// The panel worked by touch as the operator works it, for the whole runs:
// taps delivered as the touch screen delivers them (the script goes on while
// a modal dialog they open runs), fields typed on the keypad, lists chosen,
// and what grids show read back and the screen pictured.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QAbstractItemView>
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include "operator_panel/shell/busy_dialog.h"
#include "operator_panel/shell/main_window.h"
#include "operator_panel/test_support/panel_fixture.h"
#include "operator_panel/widgets/combo/data_combo.h"
#include "operator_panel/widgets/grid/grid.h"
#include "operator_panel/widgets/keypad/keypad.h"
#include "platform/ui/controls.h"
#include "platform/ui/gui_thread.h"
#include "platform/ui/render.h"
#include "platform/ui/tab_control.h"
#include "platform/ui/testing/input.h"
#include "platform/ui/testing/screen.h"
#include "platform/ui/testing/text_fit.h"
#include "platform/ui/testing/windows.h"

namespace analysis_testing {

using panel_testing::PanelDriver;

inline bool Descends(CWnd* window, CWnd* from) {
    for (CWnd* step = window; step != nullptr; step = step->GetParent())
        if (step == from)
            return true;
    return false;
}

// How long one step of the operator's may take.
constexpr DWORD kStepMs = 60000;

struct PanelTouch {
    // A tap on the control, delivered as the touch screen delivers one: the
    // script goes on while what it starts (a modal dialog) runs.
    static void Tap(PanelDriver& panel, CWnd& window, UINT id) {
        CWnd* control = nullptr;
        panel.OnGui([&] { control = window.GetDlgItem(static_cast<int>(id)); });
        ASSERT_NE(control, nullptr) << id;
        TapWindow(panel, *control);
    }
    // A touch reaches only an enabled window that is not behind the busy
    // window: the operator waits for the screen as this does.
    // The touch comes in as the window system brings it: held back while a
    // request holds the panel's input, then delivered.
    static void DeliverTap(PanelDriver* panel, CWnd* control, std::optional<POINT> at) {
        QTimer::singleShot(5, QCoreApplication::instance(), [panel, control, at] {
            if (platform::ui::MessagesHeld()) {
                DeliverTap(panel, control, at);
            } else if (!panel->Exists(control)) {
                return;
            } else {
                // The touch brings the pointer, and on a display without a
                // window manager the focus follows it into its window.
                // The keypad never takes the focus from the field it types into.
                QWidget* top = control->Widget()->window();
                const bool keypad = dynamic_cast<CKeyPadDlg*>(control->GetTopLevelParent()) != nullptr;
                if (!keypad && QApplication::activeWindow() != top) {
                    top->activateWindow();
                }
                Touch(*control, at);
            }
        });
    }
    // The field holds its window's focus (the keypad's window may be the
    // active one meanwhile).
    static bool HasFocus(CWnd& field) {
        if (CWnd::GetFocus() == &field) {
            return true;
        }
        QWidget* own = field.Widget();
        QWidget* focus = own == nullptr ? nullptr : own->window()->focusWidget();
        return focus != nullptr && (focus == own || own->isAncestorOf(focus));
    }
    static std::string FocusName(PanelDriver& panel) {
        std::string name = "none";
        panel.OnGui([&] {
            if (QWidget* focus = QApplication::focusWidget(); focus != nullptr) {
                name = std::string(focus->metaObject()->className()) + " in " +
                       focus->window()->windowTitle().toStdString();
            }
        });
        return name;
    }
    static std::string ActiveWindow(PanelDriver& panel) {
        std::string name = "none";
        panel.OnGui([&] {
            if (QWidget* active = QApplication::activeWindow(); active != nullptr) {
                name = active->windowTitle().toStdString();
            }
        });
        return name;
    }
    static void Touch(CWnd& control, std::optional<POINT> at) {
        if (at.has_value()) {
            ui_testing::Tap(control, *at);
        } else {
            ui_testing::Tap(control);
        }
    }
    // A tap on a page's picture button of the main window; the page shows.
    static void ShowPage(PanelDriver& panel, COperatorPanelDlg& main, int page) {
        constexpr UINT kPageButtons[] = {1007, 1008, 1009, 1010, 1013};
        int taps = 0;
        while (taps < 3 && main.GetSelectedPage() != page) {
            Tap(panel, main, kPageButtons[page]);
            ++taps;
            panel.WaitUntil([&] { return main.GetSelectedPage() == page; }, 10000);
        }
        ASSERT_EQ(main.GetSelectedPage(), page);
        if (taps > 1) {
            std::printf("page %d shown after %d taps\n", page, taps);
        }
    }
    // A tap on a tab of a tab control.
    static void TapTab(PanelDriver& panel, CWnd& window, UINT id, int tab) {
        CTabCtrl* tabs = nullptr;
        CRect place;
        panel.OnGui([&] {
            tabs = dynamic_cast<CTabCtrl*>(window.GetDlgItem(static_cast<int>(id)));
            if (tabs != nullptr) {
                tabs->GetItemRect(tab, &place);
            }
        });
        ASSERT_NE(tabs, nullptr) << id;
        TapWindow(panel, *tabs, place.CenterPoint());
        ASSERT_TRUE(panel.WaitUntil([&] { return tabs->GetCurSel() == tab; })) << "tab " << tab;
    }
    static void TapWindow(PanelDriver& panel, CWnd& control, std::optional<POINT> at = std::nullopt) {
        ASSERT_TRUE(panel.WaitUntil(
            [&] {
                CWnd* top = control.GetTopLevelParent();
                return !IsBusyDialogShown() && control.IsWindowVisible() && control.IsWindowEnabled() &&
                       (top == nullptr || top->IsWindowEnabled());
            },
            kStepMs))
            << "the control cannot be tapped";
        PanelDriver* driver = &panel;
        CWnd* target = &control;
        panel.OnGui([driver, target, at] { DeliverTap(driver, target, at); });
    }
    // The field tapped (the keypad comes up), its text taken back and the
    // new one typed on the keypad.
    static void TypeOnKeypad(PanelDriver& panel, CWnd& window, UINT id, const CString& text) {
        // A tap the screen took while it was still settling is tapped again,
        // as the operator does.
        CWnd* field = nullptr;
        bool focused = false;
        for (int taps = 0; taps < 3 && !focused; ++taps) {
            Tap(panel, window, id);
            focused = panel.WaitUntil(
                [&] {
                    field = window.GetDlgItem(static_cast<int>(id));
                    return field != nullptr && HasFocus(*field);
                },
                5000);
        }
        if (!focused) {
            Shoot(panel, "no-focus-" + std::to_string(id));
        }
        ASSERT_TRUE(focused) << "field " << id << " took no focus; active: " << ActiveWindow(panel)
                             << "; focus: " << FocusName(panel) << "; held: " << platform::ui::MessagesHeld();
        CString shown;
        panel.OnGui([&] { field->GetWindowText(shown); });
        panel.OnGui([&] {
            ui_testing::PostKey(*field, VK_END);
            ui_testing::PostChars(*field, CString(static_cast<TCHAR>(VK_BACK), shown.GetLength() + 1) + text);
        });
        ASSERT_TRUE(panel.WaitUntil([&] {
            CString now;
            field->GetWindowText(now);
            return now == text;
        })) << "field "
            << id << " does not show " << text.ToUtf8();
    }
    // A list's entry chosen (by its data, or by its text), as a tap on it in
    // the dropped list does: the list's final-choice and change notifications.
    static void Choose(PanelDriver& panel, CWnd& window, UINT id, int code) {
        ChooseWith(panel, window, id,
                   [code](CComboBox& list) { return ComboSelectByData(list, static_cast<DWORD>(code)); });
    }
    static void Choose(PanelDriver& panel, CWnd& window, UINT id, const CString& entry) {
        ChooseWith(panel, window, id,
                   [&entry](CComboBox& list) { return list.SetCurSel(list.FindStringExact(-1, entry)); });
    }
    static void ChooseWith(PanelDriver& panel, CWnd& window, UINT id,
                           const std::function<int(CComboBox&)>& select) {
        ASSERT_TRUE(Idle(panel));
        panel.ChooseWith(window, id, select);
    }

    // A tap on the middle of a list's first entry, as the operator chooses it.
    static void TapFirstEntry(PanelDriver& panel, CWnd& list) {
        std::optional<POINT> at;
        panel.OnGui([&] {
            auto* view = qobject_cast<QAbstractItemView*>(list.Widget());
            if (view == nullptr || view->model() == nullptr || view->model()->rowCount() == 0)
                return;
            const QPoint middle =
                view->viewport()->mapTo(view, view->visualRect(view->model()->index(0, 0)).center());
            at = POINT{middle.x(), middle.y()};
        });
        ASSERT_TRUE(at.has_value()) << "no entry to choose";
        TapWindow(panel, list, at);
    }

    // What an operator would trip on in the window's visible controls, each
    // told under `name`: a text its control cuts (a list's every item, as the
    // operator may choose any), a read-only field with no value, a list with
    // nothing chosen (but on a blank form, whose lists wait for the choice).
    static std::vector<std::string> Judge(PanelDriver& panel, CWnd& window, const std::string& name,
                                          bool blankForm = false) {
        std::vector<std::string> findings;
        panel.OnGui([&] {
            for (CWnd* control : ui_testing::LiveWindows()) {
                if (control == &window || !Descends(control, &window) || !control->IsWindowVisible())
                    continue;
                const std::string which = name + ": control " + std::to_string(control->GetDlgCtrlID());
                CString text;
                control->GetWindowText(text);
                // A caption's descent may reach a pixel or three below its
                // control, as the display server's font has it: only a label's
                // lines cut in height.
                const std::string overflow = ui_testing::ItemOverflow(*control);
                const bool label = qobject_cast<QLabel*>(control->Widget()) != nullptr;
                if (!overflow.empty() && (label || overflow.rfind("high", 0) != 0))
                    findings.push_back(which + " \"" + text.ToUtf8() + "\" cut: " + overflow);
                // A log's lines may be none.
                const DWORD style = control->GetStyle();
                if (dynamic_cast<CEdit*>(control) != nullptr && (style & ES_READONLY) != 0 &&
                    (style & (ES_PASSWORD | ES_MULTILINE)) == 0 && CString(text).Trim().IsEmpty())
                    findings.push_back(which + ": empty");
                if (auto* list = dynamic_cast<CComboBox*>(control);
                    !blankForm && list != nullptr && list->IsWindowEnabled() && list->GetCount() > 0 &&
                    list->GetCurSel() < 0)
                    findings.push_back(which + ": nothing chosen");
            }
        });
        return findings;
    }

    static bool Idle(PanelDriver& panel) {
        return panel.WaitUntil([] { return !IsBusyDialogShown(); }, kStepMs);
    }

    // Every cell of a grid, row by row.
    static std::vector<std::vector<CString>> GridTexts(PanelDriver& panel, const CGrid& grid) {
        std::vector<std::vector<CString>> rows;
        panel.OnGui([&] {
            for (int row = 0; row < grid.GetRowCount(); ++row) {
                std::vector<CString> cells;
                for (int column = 0; column < grid.GetColumnCount(); ++column) {
                    cells.push_back(grid.GetItemTextEx(static_cast<short>(row), static_cast<short>(column)));
                }
                rows.push_back(cells);
            }
        });
        return rows;
    }
    static std::string Describe(const std::vector<std::vector<CString>>& rows) {
        std::string text;
        for (const auto& cells : rows) {
            for (const CString& cell : cells) {
                text += cell.ToUtf8() + " | ";
            }
            text += "\n";
        }
        return text;
    }

    // The screen as it shows, for the run's pictures (when asked for); with
    // `named`, taken once the screen shows the window it finds as that window
    // draws itself: false when it does not within 10 s.
    static bool Shoot(PanelDriver& panel, const std::string& name, const std::function<CWnd*()>& named = {}) {
        const char* folder = std::getenv("QXCTOC_E2E_SCREENS");
        if (folder == nullptr) {
            return true;
        }
        QImage screen;
        const bool shown = panel.WaitUntil(
            [&] {
                screen = GrabScreen();
                CWnd* window = named ? named() : nullptr;
                return !named || (window != nullptr && ui_testing::ScreenShows(screen, *window));
            },
            10000);
        if (!shown) {
            return false;
        }
        std::filesystem::create_directories(folder);
        const std::string path = (std::filesystem::path(folder) / (name + ".png")).string();
        EXPECT_TRUE(RenderToPng(screen, path)) << path;
        return true;
    }
};

} // namespace analysis_testing
