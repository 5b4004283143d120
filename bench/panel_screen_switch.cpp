// The panel's screens switched as the operator switches them: the main
// window logged in on the fake DeviceHost, a tap on each page button (Monitor,
// Editor, Config, Maint, S & A) and on each tab of the Editor, Config and
// Monitor pages, each to the end of the repaint of the 480x640 screen;
// against a plain 480x640 Qt widget switching the pages of a stacked widget
// with as many children from a tapped button, in the same run; each switch
// with the loop's work it posts. p50 and p99 of each and their ratios.
#include "bench/latency_spread.h"
#include "bench/panel_bench.h"
#include "operator_panel/monitor/monitor_dlg.h"
#include "operator_panel/shell/life_line_poller.h"
#include "operator_panel/shell/main_window.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/shell/ui_communication.h"
#include "operator_panel/test_support/fake_device_host.h"
#include "platform/ui/message_box.h"
#include "platform/ui/tab_control.h"
#include "platform/ui/testing/input.h"
#include "platform/ui/testing/pump.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QWindow>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>

namespace {

constexpr int kRounds = 40;
constexpr UINT kPageButtons[] = {1007, 1008, 1009, 1010, 1013};
constexpr UINT kEditorTabs = 1006, kConfigTabs = 1014, kMonitorTabs = 1005;
using Clock = std::chrono::steady_clock;

// One switch: what the operator taps, and the page it shows.
struct Switch {
    std::function<void()> tap;
    std::function<bool()> shown;
};

// Each switch of every round timed from the tap to the end of the repaint,
// the loop run in between until it would wait: what the switch posts (a
// message, a deferred layout) is done within its time, on both sides, and
// not left to the next switch.
Spread Time(const std::vector<Switch>& switches, QWidget& screen, bool& failed) {
    std::vector<double> micros;
    for (int round = 0; round < kRounds; ++round) {
        for (const Switch& next : switches) {
            const Clock::time_point start = Clock::now();
            next.tap();
            ui_testing::PumpTurns(1);
            screen.repaint();
            micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
            failed = !next.shown() || failed;
        }
    }
    return SpreadOf(micros);
}

void Press(QWidget& widget) {
    const QPointF at = widget.rect().center();
    QMouseEvent press(QEvent::MouseButtonPress, at, widget.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget.mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&widget, &press);
    QApplication::sendEvent(&widget, &release);
}

// The plain peer: a button per page over a stacked widget whose pages hold
// as many labels, edits and buttons as the panel's screens.
Spread PlainQt(const std::vector<int>& children, bool& failed) {
    QWidget screen;
    screen.setGeometry(0, 0, 480, 640);
    auto* stack = new QStackedWidget(&screen);
    stack->setGeometry(0, 60, 480, 580);
    std::vector<QPushButton*> buttons;
    for (std::size_t index = 0; index < children.size(); ++index) {
        auto* page = new QWidget;
        for (int child = 0; child < children[index]; ++child) {
            const int x = 6 + (child % 4) * 118, y = 6 + (child / 4) % 20 * 27;
            switch (child % 3) {
            case 0:
                (new QLabel(QStringLiteral("Label"), page))->setGeometry(x, y, 110, 15);
                break;
            case 1:
                (new QLineEdit(QStringLiteral("12.5"), page))->setGeometry(x, y, 110, 21);
                break;
            default:
                (new QPushButton(QStringLiteral("Go"), page))->setGeometry(x, y, 110, 21);
                break;
            }
        }
        stack->addWidget(page);
        auto* button = new QPushButton(QString::number(index), &screen);
        button->setGeometry(static_cast<int>(index % 12) * 40, 4, 38, 50);
        QObject::connect(button, &QPushButton::clicked, stack,
                         [stack, index] { stack->setCurrentIndex(static_cast<int>(index)); });
        buttons.push_back(button);
    }
    screen.show();
    ui_testing::PumpUntil([&] { return screen.windowHandle()->isExposed(); });
    ui_testing::PumpTurns();
    std::vector<Switch> switches;
    for (std::size_t index = 0; index < buttons.size(); ++index) {
        switches.push_back({[button = buttons[index]] { Press(*button); },
                            [stack, index] { return stack->currentIndex() == static_cast<int>(index); }});
    }
    return Time(switches, screen, failed);
}

// The windows the screen shows.
int ShownChildrenOf(CWnd& window) {
    int shown = 0;
    for (const QWidget* child : window.Widget()->findChildren<QWidget*>()) {
        shown += child->isVisible() ? 1 : 0;
    }
    return shown;
}

} // namespace

int main() {
    const PanelBench bench("qxctoc-screen-switch-bench");
    if (!bench.Ready()) {
        return 1;
    }
    const std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    platform::RegisterServer((folder / "libgrid.so").string());
    panel_testing::FakeDeviceHost device;
    if (!PanelBench::Connect(device.CommandPort(), device.LifeLinePort())) {
        return 1;
    }
    SetDeviceOxidationMode(OXIDATION_MODE_WET_CHEMISTRY);
    COperatorPanelDlg main;
    if (!main.Create(COperatorPanelDlg::IDD)) {
        std::fprintf(stderr, "the main window was not made\n");
        return 1;
    }
    main.ShowWindow(SW_SHOW);
    QWidget& screen = *main.Widget()->window();
    ui_testing::PumpUntil(
        [&] { return screen.windowHandle() != nullptr && screen.windowHandle()->isExposed(); });
    ui_testing::PumpTurns(20);

    // Every page button, then every tab of the pages that have tabs, in turn.
    std::vector<Switch> switches;
    std::vector<int> children;
    for (int page = COperatorPanelDlg::kMonitor; page <= COperatorPanelDlg::kSecurity; ++page) {
        CWnd& button = *main.GetDlgItem(static_cast<int>(kPageButtons[page]));
        switches.push_back({[&button] { ui_testing::Tap(button); },
                            [&main, page] { return main.GetSelectedPage() == page; }});
    }
    struct Tabbed {
        int page;
        CWnd* owner;
        UINT id;
    };
    for (const Tabbed tabbed : {Tabbed{COperatorPanelDlg::kEditor, &main, kEditorTabs},
                                Tabbed{COperatorPanelDlg::kConfig, &main, kConfigTabs},
                                Tabbed{COperatorPanelDlg::kMonitor, main.GetMonitorPage(), kMonitorTabs}}) {
        auto* tabs = dynamic_cast<CTabCtrl*>(tabbed.owner->GetDlgItem(static_cast<int>(tabbed.id)));
        if (tabs == nullptr) {
            std::fprintf(stderr, "no tabs %u\n", tabbed.id);
            return 1;
        }
        CWnd& button = *main.GetDlgItem(static_cast<int>(kPageButtons[tabbed.page]));
        for (int tab = 0; tab < tabs->GetItemCount(); ++tab) {
            switches.push_back({[&button, tabs, tab, page = tabbed.page, &main] {
                                    if (main.GetSelectedPage() != page) {
                                        ui_testing::Tap(button);
                                    }
                                    CRect place;
                                    tabs->GetItemRect(tab, &place);
                                    ui_testing::Tap(*tabs, place.CenterPoint());
                                },
                                [tabs, tab] { return tabs->GetCurSel() == tab; }});
        }
    }
    // The peer's pages: as many children as the panel's shown screens have.
    bool failed = false;
    for (const Switch& next : switches) {
        next.tap();
        ui_testing::PumpTurns();
        failed = !next.shown() || failed;
        children.push_back(ShownChildrenOf(main));
    }
    const Spread panel = Time(switches, screen, failed);
    // The poller lets go of the window before it goes, as at the panel's exit.
    CTOCUILifeLineDataPoller::Stop();
    main.DestroyWindow();
    CUICommunication::Disconnect();
    CUICommunication::StopCOMThread();
    const Spread plain = PlainQt(children, failed);
    if (failed) {
        std::fprintf(stderr, "a switch did not show its screen\n");
        return 1;
    }
    std::printf("%zu screens (page buttons and tabs) switched, %d rounds, a tap to the repaint's end:\n",
                switches.size(), kRounds);
    PrintAgainstPeer("panel", panel, "plain Qt stacked pages", plain, "us");
    return 0;
}
