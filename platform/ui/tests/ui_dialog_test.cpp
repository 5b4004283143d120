// A modal dialog from its template: its picture and drawing calls as it
// opens, keypad characters into an int field, a timer and a registered
// message in the modal loop, a parse failure told by a box, and the values
// after OK.
#include "platform/ui/dialog.h"
#include "platform/ui/draw/draw_recording.h"
#include "platform/ui/registered_message.h"
#include "platform/ui/render.h"
#include "platform/ui/tests/draw_test_support.h"
#include "ui_test_support.h"

#include <gmock/gmock.h>

#include <QAbstractEventDispatcher>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace {


const UINT kDemoMessage = RegisterWindowMessage(u"QXCTOC_TEST_DEMO");

class DemoDialog : public CDialog {
public:
    DemoDialog() : CDialog(100) {}

    int m_count = 7;
    CString m_name = u"Sample";
    int m_check = 1;
    int m_radio = 1;
    int m_ticks = 0;
    int m_changes = 0;
    WPARAM m_registeredArgument = 0;
    CEdit m_countEdit;
    QImage m_opened;
    std::string m_openedCalls;

protected:
    void DoDataExchange(CDataExchange* dx) override {
        DDX_Control(dx, 1000, m_countEdit);
        DDX_Text(dx, 1000, m_count);
        DDX_Text(dx, 1001, m_name);
        DDX_Check(dx, 1002, m_check);
        DDX_Radio(dx, 1003, m_radio);
    }

    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        // As it opens: the values loaded, nothing focused yet.
        {
            platform::ui::ScopedDrawRecording recording;
            m_opened = GrabWindow(*this);
            m_openedCalls = recording.Text();
        }
        SetTimer(5, 10, nullptr);
        PostMessage(kDemoMessage, 33, 0);
        // The keypad types into the field: a letter first, which an int
        // field cannot take, then OK.
        m_countEdit.SetSel(0, -1);
        m_countEdit.PostMessage(WM_CHAR, 'x', 1);
        return TRUE;
    }

    void OnTimer(UINT_PTR id) {
        if (id != 5 || m_registeredArgument == 0)
            return;
        ++m_ticks;
        if (m_ticks == 1) {
            PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        } else if (m_ticks == 2 && !platform::ui::MessageBoxLog().empty()) {
            // The failed exchange left the field's text selected: typing replaces it.
            KillTimer(5);
            m_countEdit.PostMessage(WM_CHAR, '4', 1);
            m_countEdit.PostMessage(WM_CHAR, '2', 1);
            PostMessage(WM_KEYDOWN, VK_RETURN, 1);
        }
    }

    LRESULT OnDemo(WPARAM wParam, LPARAM) {
        m_registeredArgument = wParam;
        return 0;
    }

    void OnCountChange() { ++m_changes; }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(DemoDialog, CDialog)
ON_WM_TIMER()
ON_REGISTERED_MESSAGE(kDemoMessage, OnDemo)
ON_EN_CHANGE(1000, OnCountChange)
END_MESSAGE_MAP()

class DialogTest : public ui_test::GuiTest {};

TEST_F(DialogTest, DemoDialogRunsModallyAndExchangesItsValues) {
    ui_testing::AnswerMessageBoxes(IDOK);
    DemoDialog dialog;
    ASSERT_EQ(dialog.DoModal(), IDOK);
    draw_test::kGoldens.ExpectPng("dialog_demo.png", dialog.m_opened);
    draw_test::kGoldens.ExpectText("dialog_demo_calls.txt", dialog.m_openedCalls);

    EXPECT_EQ(dialog.m_registeredArgument, 33u);
    EXPECT_GE(dialog.m_ticks, 2);
    const auto boxes = platform::ui::MessageBoxLog();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, CString(platform::ui::kParseIntText));
    EXPECT_EQ(boxes[0].type & MB_ICONMASK, MB_ICONEXCLAMATION);
    EXPECT_EQ(dialog.m_count, 42);
    EXPECT_EQ(dialog.m_name, CString(u"Sample"));
    EXPECT_EQ(dialog.m_check, 1);
    EXPECT_EQ(dialog.m_radio, 1);
    // Loading the value and each typed character changed the field.
    EXPECT_GE(dialog.m_changes, 3);
    EXPECT_EQ(dialog.m_hWnd, nullptr);
}

class EndsAtOnce : public CDialog {
public:
    EndsAtOnce() : CDialog(100) {}
    BOOL OnInitDialog() override {
        EndDialog(77);
        return TRUE;
    }
};

TEST_F(DialogTest, EndDialogInsideOnInitDialogGivesItsResult) {
    EndsAtOnce dialog;
    EXPECT_EQ(dialog.DoModal(), 77);
}

// Ended by a worker once the modal loop has shown it is running.
class EndedByAWorker : public CDialog {
public:
    // The worker ends the dialog `pause` after its loop runs.
    explicit EndedByAWorker(std::chrono::milliseconds pause = {}) : CDialog(100), m_pause(pause) {}
    ~EndedByAWorker() override {
        if (m_worker.joinable())
            m_worker.join();
    }

protected:
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        PostMessage(WM_APP);
        m_worker = std::thread([this] {
            while (!m_looping)
                std::this_thread::yield();
            std::this_thread::sleep_for(m_pause);
            EndDialog(55);
        });
        return TRUE;
    }
    LRESULT OnLooping(WPARAM, LPARAM) {
        m_looping = true;
        return 0;
    }
    DECLARE_MESSAGE_MAP()

private:
    std::chrono::milliseconds m_pause;
    std::atomic<bool> m_looping{false};
    std::thread m_worker;
};

BEGIN_MESSAGE_MAP(EndedByAWorker, CDialog)
ON_MESSAGE(WM_APP, OnLooping)
END_MESSAGE_MAP()

TEST_F(DialogTest, EndDialogFromAnotherThreadEndsTheModalLoop) {
    EndedByAWorker dialog;
    EXPECT_EQ(dialog.DoModal(), 55);
    EXPECT_EQ(dialog.m_hWnd, nullptr);
}

TEST_F(DialogTest, AnIdleModalLoopSleepsUntilAnotherThreadEndsIt) {
    // A loop that looked for its end every millisecond woke about 300 times.
    EndedByAWorker dialog(std::chrono::milliseconds(300));
    int wakes = 0;
    QObject counter;
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, &counter,
                     [&wakes] { ++wakes; });
    EXPECT_EQ(dialog.DoModal(), 55);
    EXPECT_LT(wakes, 30);
}

TEST_F(DialogTest, MissingTemplateGivesMinusOne) {
    CDialog dialog(4242);
    EXPECT_EQ(dialog.DoModal(), -1);
}

class EscapeDialog : public CDialog {
public:
    EscapeDialog() : CDialog(100) {}
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        GetDlgItem(1001)->PostMessage(WM_KEYDOWN, VK_ESCAPE, 1);
        return TRUE;
    }
};

TEST_F(DialogTest, EscapeCancels) {
    EscapeDialog dialog;
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

} // namespace
