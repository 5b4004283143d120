// The update program's boxes that the update itself does not show: a plain
// message, the failure that reboots once confirmed, and the version dialog.
#include "platform/os/power.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/draw/gdi_object.h"
#include "platform/ui/messages.h"
#include "platform/ui/testing/windows.h"
#include "tools/first_boot/tests/first_boot_test_support.h"
#include "tools/first_boot/update_message_dlg.h"
#include "tools/first_boot/update_operations.h"
#include "tools/first_boot/update_version_dlg.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <functional>

extern "C" const DialogTemplate* QxctocDialogTable(std::size_t* count);

namespace {

using first_boot_testing::UpdateDevice;

// Runs `act` on the first window of class T once it is shown, from inside
// its modal loop.
template <class T> void WhenShown(std::function<void(T&)> act) {
    // The application object owns the timer because the caller returns before its dialog exists.
    // Ticks arrive once the dialog's modal loop runs, so this has to be set up before the blocking
    // call.
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (T* shown = ui_testing::FindWindowOf<T>(); shown != nullptr && shown->IsWindowVisible()) {
            // Stopped before `act` runs, so that a later tick cannot run it twice. The deletion is
            // deferred because this lambda, which holds `act`, belongs to the timer being deleted.
            timer->stop();
            timer->deleteLater();
            act(*shown);
        }
    });
    timer->start();
}

// Later, on the GUI thread, after `ms` of host time.
void After(int ms, std::function<void()> work) {
    QTimer::singleShot(ms, QCoreApplication::instance(), std::move(work));
}

CString Text(CWnd& dialog, int id) {
    CString text;
    dialog.GetDlgItemText(id, text);
    return text;
}

// The defaults are mostly the opposite of what the tests expect (OK hidden, Cancel visible, -1
// reboots), so a watcher that never ran makes the checks fail instead of passing unnoticed.
struct Shown {
    CString caption;
    CString text;
    bool okVisible = false;
    bool cancelVisible = true;
    bool okCentred = false;
    int rebootsWhileShown = -1;
    bool openAfterTicks = false;
};

// Notes what the message box shows, lets several of the stick's poll ticks
// pass with the stick out, then confirms with Enter.
void WatchAndConfirm(Shown& shown) {
    // `shown` is held by reference through two delayed callbacks, so the caller must keep it alive
    // until its box has closed.
    WhenShown<CUpdateMessageDlg>([&shown](CUpdateMessageDlg& dialog) {
        dialog.GetWindowText(shown.caption);
        shown.text = Text(dialog, 1007);
        shown.okVisible = dialog.GetDlgItem(IDOK)->IsWindowVisible();
        shown.cancelVisible = dialog.GetDlgItem(IDCANCEL)->IsWindowVisible();
        RECT client{};
        dialog.GetClientRect(&client);
        RECT ok{};
        dialog.GetDlgItem(IDOK)->GetWindowRect(&ok);
        dialog.ScreenToClient(&ok);
        // Each half is truncated separately: a client area 201 wide and a button 61 wide give 100
        // - 30 = 70 as the expected left edge.
        shown.okCentred = ok.left == (client.right - client.left) / 2 - (ok.right - ok.left) / 2;
        shown.rebootsWhileShown = platform::GetRebootRequestCount();
        After(3 * CUpdateMessageDlg::kPollMs, [&shown, &dialog] {
            // The box may have closed and been destroyed during the wait, so the pointer is looked
            // up among the live windows before it is used.
            shown.openAfterTicks = ui_testing::IsLive(&dialog);
            if (shown.openAfterTicks) {
                dialog.PostMessage(WM_KEYDOWN, VK_RETURN, 1);
            }
        });
    });
}

class UpdateBoxesTest : public testing::Test {
protected:
    // Registers the templates the boxes are built from and starts with the stick out; a test that
    // needs it in must mount it before opening a dialog.
    void SetUp() override {
        platform::ui::AddDialogTemplates(&QxctocDialogTable);
        m_device.SetStickMounted(false);
    }
    UpdateDevice m_device;
};

// OK alone, centred; the stick is not watched, so only the user ends it.
TEST_F(UpdateBoxesTest, AMessageWaitsForTheUserNotTheStick) {
    Shown shown;
    // Must come before ShowUpdateMessage, which does not return until the box is closed.
    WatchAndConfirm(shown);
    const int reboots = platform::GetRebootRequestCount();
    ShowUpdateMessage(_T("Copy the files again."));
    EXPECT_EQ(shown.caption, _T("Software update"));
    EXPECT_EQ(shown.text, _T("Copy the files again."));
    EXPECT_TRUE(shown.okVisible);
    EXPECT_FALSE(shown.cancelVisible);
    EXPECT_TRUE(shown.okCentred);
    EXPECT_TRUE(shown.openAfterTicks);
    EXPECT_EQ(platform::GetRebootRequestCount(), reboots);
}

TEST_F(UpdateBoxesTest, AFailureRebootsOnceConfirmed) {
    Shown shown;
    WatchAndConfirm(shown);
    const int reboots = platform::GetRebootRequestCount();
    ShowUpdateFailedAndReboot();
    EXPECT_EQ(shown.text, _T("Update failed.\n"));
    EXPECT_TRUE(shown.okVisible);
    EXPECT_TRUE(shown.openAfterTicks);
    // The count taken while the box was open still equals the starting one, so the reboot follows
    // the confirmation and does not come with the box.
    EXPECT_EQ(shown.rebootsWhileShown, reboots);
    EXPECT_EQ(platform::GetRebootRequestCount(), reboots + 1);
    // A direct call adds exactly one more request, which makes the count comparable across both
    // ways of rebooting.
    RebootDevice();
    EXPECT_EQ(platform::GetRebootRequestCount(), reboots + 2);
}

TEST_F(UpdateBoxesTest, TheVersionDialogShowsBothVersionsAndEndsWhenTheStickIsPulled) {
    const DialogTemplate* layout = platform::ui::FindDialogTemplate(CUpdateVersionDlg::IDD);
    ASSERT_NE(layout, nullptr);
    // The template's caption is longer than the one seen in the window below, so the window's text
    // must come from `m_caption`.
    EXPECT_STREQ(layout->caption, "Software update Norvale");
    EXPECT_EQ(layout->cx, 183);
    EXPECT_EQ(layout->cy, 103);

    // The stick has to be in when the box opens, so that pulling it from the watcher is what ends
    // the box.
    m_device.SetStickMounted(true);
    CUpdateVersionDlg dialog;
    dialog.m_caption = _T("Software update");
    dialog.m_currentVersion = _T("3.10");
    dialog.m_stickVersion = _T("3.20");
    dialog.m_footnote = _T("v3.20 of 2026-12-01");
    struct {
        CString caption, current, stick, footnote, question, currentLabel, stickLabel;
        LONG footnoteHeight = 0;
        DWORD defaultId = 0;
    } seen;
    WhenShown<CUpdateVersionDlg>([&](CUpdateVersionDlg& shown) {
        shown.GetWindowText(seen.caption);
        seen.current = Text(shown, 1007);
        seen.stick = Text(shown, 1006);
        seen.footnote = Text(shown, 1008);
        seen.defaultId = shown.GetDefID();
        LOGFONT font{};
        const auto handle = reinterpret_cast<HGDIOBJ>(shown.GetDlgItem(1008)->SendMessage(WM_GETFONT));
        // Without a font handle the height stays 0, and the check for -9 below fails.
        if (handle != nullptr && ::GetObject(handle, sizeof font, &font) != 0) {
            seen.footnoteHeight = font.lfHeight;
        }
        for (CWnd* child : ui_testing::LiveWindows()) {
            // The list of live windows is not limited to this dialog, so other parents' children
            // are skipped. The three fixed texts are then told apart by their opening words.
            if (child->GetParent() != &shown) {
                continue;
            }
            CString text;
            child->GetWindowText(text);
            if (text.Find(_T("Carry out")) == 0) {
                seen.question = text;
            } else if (text.Find(_T("Current")) == 0) {
                seen.currentLabel = text;
            } else if (text.Find(_T("Version on")) == 0) {
                seen.stickLabel = text;
            }
        }
        // No button is pressed here: the IDCANCEL that DoModal returns comes from the stick's
        // removal.
        m_device.SetStickMounted(false);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(seen.caption, _T("Software update"));
    EXPECT_EQ(seen.current, _T("3.10"));
    EXPECT_EQ(seen.stick, _T("3.20"));
    EXPECT_EQ(seen.footnote, _T("v3.20 of 2026-12-01"));
    // Cancel is the default button, so a stray Enter declines the update.
    EXPECT_EQ(seen.defaultId, static_cast<DWORD>(IDCANCEL));
    // The template's 8 points are 11 pixels at 96 dots an inch; nine tenths
    // of that, truncated, is 9.
    EXPECT_EQ(seen.footnoteHeight, -9);
    // The umlauts are spelled out as UTF-8 bytes, C3 BC for ü and C3 A4 for ä, to match what
    // ToUtf8 returns.
    EXPECT_EQ(seen.question.ToUtf8(), "Carry out software update for this device?\n\nSoll Softwareupdate f\xC3\xBCr "
                                      "dieses Ger\xC3\xA4t ausgef\xC3\xBChrt werden?");
    EXPECT_EQ(seen.currentLabel, _T("Current version / Aktuelle Version:"));
    EXPECT_EQ(seen.stickLabel, _T("Version on stick / Version auf Stick:"));
}

// OK and Cancel close it as any dialog's do.
TEST_F(UpdateBoxesTest, TheVersionDialogKeepsTheUsualButtons) {
    // With the stick out the box would end with IDCANCEL by itself, which would spoil the OK case
    // and prove nothing for Cancel.
    m_device.SetStickMounted(true);
    for (const int button : {IDOK, IDCANCEL}) {
        CUpdateVersionDlg dialog;
        WhenShown<CUpdateVersionDlg>([button](CUpdateVersionDlg& shown) {
            // This is the message a clicked button sends its parent: the id in the low word,
            // BN_CLICKED in the high word and the button's window as LPARAM.
            shown.PostMessage(WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                              reinterpret_cast<LPARAM>(shown.GetDlgItem(button)->GetSafeHwnd()));
        });
        EXPECT_EQ(dialog.DoModal(), button);
    }
}

} // namespace
