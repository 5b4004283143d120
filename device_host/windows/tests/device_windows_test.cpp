// DeviceHost's own windows, drawn off screen from the templates and the
// picture of its text module: the main dialog with the identifier and the
// mode, its ends and its identifier update; the splash; the shut-down
// progress window on a thread of its own.
#include "device_host/main_dialog.h"
#include "device_host/windows/device_host_dlg.h"
#include "device_host/windows/screen.h"
#include "device_host/windows/shutdown_progress.h"
#include "device_host/windows/splash_window.h"
#include "local_records/settings/device_ini_configs.h"
#include "platform/os/tests/scoped_temp_root.h"
#include "platform/os/thread.h"
#include "platform/ui/desktop.h"
#include "platform/ui/gui_thread.h"
#include "platform/ui/render.h"
#include "platform/ui/testing/gui_program.h"
#include "platform/ui/testing/pump.h"
#include "shared_types/util/toc_gen_util.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>

#include <functional>
#include <cstdlib>
#include <optional>

namespace {

class WindowsEnvironment : public testing::Environment {
public:
    void SetUp() override {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        ASSERT_EQ(0, TOCGenUtil::SetResourceModule("device_host_text"));
        ASSERT_TRUE(device_screen::Open("device_host_text"));
    }
};

const auto* const g_environment = testing::AddGlobalTestEnvironment(new WindowsEnvironment);

constexpr UINT kWhileShown = WM_USER + 0x300;

void PostToThisThread(UINT message, WPARAM wParam = 0) {
    platform::PostThreadMessage(platform::CurrentThreadId(), message, wParam, 0);
}

// Runs the dialog; `step` is called while it is shown with 0, and again with
// each number it posts as kWhileShown.
INT_PTR RunDialog(CDeviceHostDlg& dialog, const std::function<void(WPARAM step)>& step) {
    PostToThisThread(kWhileShown, 0);
    return dialog.Run([&](const platform::Message& message) {
        if (message.message == kWhileShown)
            step(message.wParam);
    });
}

// A label now shown on the screen with that text (widgets are looked at on
// the GUI thread, where they live).
QLabel* ShownLabel(const QString& text) {
    for (QWidget* widget : QApplication::allWidgets()) {
        auto* label = qobject_cast<QLabel*>(widget);
        if (label != nullptr && label->text() == text && label->isVisible())
            return label;
    }
    return nullptr;
}

// The top-level window of a widget: the child of the desktop it sits in off
// screen, a window of its own on a display server.
QWidget* TopLevelOf(QWidget* widget) {
    if (platform::ui::OnDisplayServer())
        return widget->window();
    while (widget->parentWidget() != platform::ui::Desktop())
        widget = widget->parentWidget();
    return widget;
}

class DeviceWindowsTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_root.Ok());
        m_configs = CTOCDeviceIniConfigs::GetInstance();
        ASSERT_NE(nullptr, m_configs);
    }
    void TearDown() override {
        CDeviceSplashWnd::HideSplashScreen();
        CDeviceSplashWnd::EnableSplashScreen(false);
        CTOCDeviceIniConfigs::Release();
    }

    platform::testing::ScopedTempRoot m_root{"qxctoc-device-windows"};
    CTOCDeviceIniConfigs* m_configs = nullptr;
};

TEST_F(DeviceWindowsTest, MainDialogShowsTheIdentifierAndTheOxidationMode) {
    struct Case {
        TOCOxidationMode mode;
        const char16_t* id;
        const char* modeText;
    };
    const Case cases[] = {
        {OXIDATION_MODE_COMBUSTION, u"QXC-0042", "Combustion"},
        {OXIDATION_MODE_WET_CHEMISTRY, u"", "Wet"},
        {OXIDATION_MODE_SOLIDS, u"S-17", "Solids"},
    };
    for (const Case& item : cases) {
        m_configs->SetOxidationMode(item.mode);
        m_configs->SetInstrumentId(item.id);
        CDeviceHostDlg dialog;
        CString caption, id, mode, button;
        bool statusShown = false;
        const INT_PTR result = RunDialog(dialog, [&](WPARAM) {
            statusShown = ShownLabel(QStringLiteral("Running...")) != nullptr;
            dialog.GetWindowText(caption);
            dialog.GetDlgItemText(1000, id);
            dialog.GetDlgItemText(1001, mode);
            dialog.GetDlgItemText(IDOK, button);
            PostToThisThread(main_dialog::kEndDialog, 1);
        });
        EXPECT_EQ(1, result) << item.modeText;
        EXPECT_EQ("TOC Device", caption.ToUtf8());
        EXPECT_EQ(CString(item.id).ToUtf8(), id.ToUtf8());
        EXPECT_EQ(item.modeText, mode.ToUtf8());
        EXPECT_EQ("Shutdown", button.ToUtf8());
        EXPECT_TRUE(statusShown);
    }
}

TEST_F(DeviceWindowsTest, MainDialogShowsANewIdentifierWithoutARestart) {
    m_configs->SetOxidationMode(OXIDATION_MODE_COMBUSTION);
    m_configs->SetInstrumentId(u"QXC-0001");
    CDeviceHostDlg dialog;
    CString before, after;
    const INT_PTR result = RunDialog(dialog, [&](WPARAM step) {
        if (step == 0) {
            dialog.GetDlgItemText(1000, before);
            m_configs->SetInstrumentId(u"QXC-0002");
            PostToThisThread(main_dialog::kUpdateInstrumentId);
            PostToThisThread(kWhileShown, 1);
            return;
        }
        dialog.GetDlgItemText(1000, after);
        PostToThisThread(main_dialog::kEndDialog, 1);
    });
    EXPECT_EQ(1, result);
    EXPECT_EQ("QXC-0001", before.ToUtf8());
    EXPECT_EQ("QXC-0002", after.ToUtf8());
}

TEST_F(DeviceWindowsTest, EveryEndOfTheMainDialogGivesItsResult) {
    struct Case {
        const char* how;
        std::function<void(CDeviceHostDlg&)> end;
        INT_PTR result;
    };
    const Case cases[] = {
        {"a shut-down request", [](CDeviceHostDlg&) { PostToThisThread(main_dialog::kEndDialog, 1); }, 1},
        {"the Shutdown button", [](CDeviceHostDlg& dialog) { dialog.GetDlgItem(IDOK)->SendMessage(BM_CLICK); }, 1},
        {"the Escape key",
         [](CDeviceHostDlg& dialog) { dialog.GetDlgItem(IDOK)->PostMessage(WM_KEYDOWN, VK_ESCAPE, 1); }, 2},
    };
    m_configs->SetOxidationMode(OXIDATION_MODE_WET_CHEMISTRY);
    for (const Case& item : cases) {
        CDeviceHostDlg dialog;
        EXPECT_EQ(item.result, RunDialog(dialog, [&](WPARAM) { item.end(dialog); })) << item.how;
    }
}

TEST_F(DeviceWindowsTest, SplashShowsItsPictureCentredOnceAndOnlyWhenEnabled) {
    EXPECT_FALSE(CDeviceSplashWnd::ShowSplashScreen(129, nullptr)) << "not enabled";
    EXPECT_EQ(nullptr, CDeviceSplashWnd::Current());

    CDeviceSplashWnd::EnableSplashScreen(true);
    EXPECT_FALSE(CDeviceSplashWnd::ShowSplashScreen(999, nullptr)) << "no such picture";
    EXPECT_EQ(nullptr, CDeviceSplashWnd::Current());

    ASSERT_TRUE(CDeviceSplashWnd::ShowSplashScreen(129, nullptr));
    CDeviceSplashWnd* splash = CDeviceSplashWnd::Current();
    ASSERT_NE(nullptr, splash);
    EXPECT_FALSE(CDeviceSplashWnd::ShowSplashScreen(129, nullptr)) << "one is up";
    EXPECT_EQ(splash, CDeviceSplashWnd::Current());

    CRect place;
    splash->GetWindowRect(&place);
    EXPECT_EQ(CRect(120, 160, 360, 480), place);
    // The picture: a light frame 6 pixels wide around a shade whose palette
    // index is row * 254 / 319 (blue 96 + i * 159 / 254, green 32 + i * 180
    // / 254, red i * 150 / 254).
    const QImage picture = GrabWindow(*splash);
    EXPECT_EQ(qRgb(250, 250, 250), picture.pixel(0, 0));
    const int index = 160 * 254 / 319;
    EXPECT_EQ(qRgb(index * 150 / 254, 32 + index * 180 / 254, 96 + index * 159 / 254), picture.pixel(120, 160));

    CDeviceSplashWnd::HideSplashScreen();
    EXPECT_EQ(nullptr, CDeviceSplashWnd::Current());
    EXPECT_TRUE(CDeviceSplashWnd::ShowSplashScreen(129, nullptr)) << "shown again once gone";
}

TEST_F(DeviceWindowsTest, ProgressWindowStandsCentredForTheLengthOfTheStop) {
    const QString text = QStringLiteral("QXC TOC Device shutdown in progress ...");
    std::optional<ShutdownProgress> progress;
    progress.emplace();
    ASSERT_TRUE(ui_testing::PumpUntil([&] { return ShownLabel(text) != nullptr; }));
    const QRect place = TopLevelOf(ShownLabel(text))->geometry();
    EXPECT_NEAR(platform::ui::kScreenWidth / 2, place.center().x(), 1);
    EXPECT_NEAR(platform::ui::kScreenHeight / 2, place.center().y(), 1);
    // The stop has finished: the window was destroyed before the stop
    // returned; its widget goes at the GUI thread's next turn.
    progress.reset();
    EXPECT_TRUE(ui_testing::PumpUntil([&] { return ShownLabel(text) == nullptr; }));
}

} // namespace
