// Modal windows hold what lies below them: a dialog run without an owner
// over the modal window that runs, and a box the dialog opens, each hold
// what they were opened over until they end, so that taps there reach
// nothing, and each lies above it, the box also above a topmost dialog. A
// box asked for by any thread holds its owner, the program's the modal
// window that runs, and bears the system's title when it has no caption.
// Run once more on a display server, where the taps go through the server.
#include "platform/ui/desktop.h"
#include "platform/ui/dialog.h"
#include "platform/ui/gui_thread.h"
#include "platform/ui/render.h"
#include "platform/ui/testing/input.h"
#include "platform/ui/testing/screen.h"
#include "ui_test_support.h"

#include <QWidget>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace {

constexpr UINT kOwnerTemplate = 106;
constexpr UINT kHeldTemplate = 107;
constexpr int kOwnerCount = 1040;
constexpr int kHeldCount = 1041;
constexpr UINT kOpenHeld = WM_APP + 10;
constexpr UINT kOpenBox = WM_APP + 11;
const QRgb kCaption = qRgb(0x00, 0x00, 0x80);

// Counts the taps on its button; opens a dialog or a box when asked.
class CountingDialog : public CDialog {
public:
    explicit CountingDialog(UINT templateId, bool topmost = false)
        : CDialog(templateId), m_topmost(topmost) {}

    std::atomic<int> taps{0};
    std::atomic<int> boxAnswer{0};

protected:
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        if (m_topmost)
            SetWindowPos(&wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        return TRUE;
    }
    void OnCount() { ++taps; }
    LRESULT OnOpenHeld(WPARAM, LPARAM lParam) {
        reinterpret_cast<CDialog*>(lParam)->DoModal();
        return 0;
    }
    LRESULT OnOpenBox(WPARAM, LPARAM) {
        boxAnswer = AfxMessageBox(u"Held above the dialog.");
        return 0;
    }
    DECLARE_MESSAGE_MAP()

private:
    bool m_topmost;
};

BEGIN_MESSAGE_MAP(CountingDialog, CDialog)
ON_BN_CLICKED(kOwnerCount, OnCount)
ON_BN_CLICKED(kHeldCount, OnCount)
ON_MESSAGE(kOpenHeld, OnOpenHeld)
ON_MESSAGE(kOpenBox, OnOpenBox)
END_MESSAGE_MAP()

// Opens a box of its own when it loses the focus, as the panel's number
// fields do for a value out of range.
class CheckingField : public CEdit {
public:
    std::atomic<int> boxes{0};

protected:
    void OnKillFocus(CWnd*) {
        Default();
        ++boxes;
        AfxMessageBox(u"Out of range.");
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CheckingField, CEdit)
ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

// A dialog whose field holds the focus when it is shown.
class FieldDialog : public CountingDialog {
public:
    FieldDialog() : CountingDialog(kOwnerTemplate) {}
    CheckingField field;

protected:
    BOOL OnInitDialog() override {
        CountingDialog::OnInitDialog();
        field.Create(u"EDIT", u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(10, 40, 150, 60), this, 1042);
        field.SetFocus();
        return FALSE;
    }
};

// Asks `condition` on the GUI thread until it holds; false only on a hang.
bool Await(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        bool held = false;
        platform::ui::RunOnGui([&] { held = condition(); });
        if (held)
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

bool Enabled(const CWnd& window) {
    bool enabled = false;
    platform::ui::RunOnGui([&] { enabled = window.IsWindowEnabled() != FALSE; });
    return enabled;
}

POINT CentreOf(CWnd& dialog, int id) {
    CRect place;
    platform::ui::RunOnGui([&] { dialog.GetDlgItem(id)->GetWindowRect(&place); });
    return place.CenterPoint();
}

// Whether the screen shows the box's caption at its right end: nothing lies
// over the box there.
bool BoxOnTop() {
    const QWidget* box = ui_testing::ShownMessageBox();
    if (box == nullptr)
        return false;
    const QRect place(box->mapToGlobal(QPoint(0, 0)), box->size());
    const QImage screen = GrabScreen();
    const QPoint caption(place.right() - platform::ui::kDialogFrameWidth - 4,
                         place.top() + platform::ui::kDialogFrameWidth + platform::ui::kCaptionHeight / 2);
    return !screen.isNull() && screen.pixel(caption) == kCaption;
}

POINT BoxButton() {
    POINT centre{};
    platform::ui::RunOnGui([&] { centre = ui_testing::FirstButtonOf(ui_testing::ShownMessageBox()); });
    return centre;
}

class ModalTest : public ui_test::GuiTest {};

TEST_F(ModalTest, ADialogAndItsBoxHoldWhatTheyWereOpenedOverAndLieAboveIt) {
    CountingDialog owner(kOwnerTemplate);
    // Topmost: the box opened from it is not, and still lies above it.
    CountingDialog held(kHeldTemplate, true);
    std::thread script([&] {
        const auto step = [&](bool done, const char* what) {
            if (!done) {
                ADD_FAILURE() << what;
                held.EndDialog(-1);
                owner.EndDialog(-1);
            }
            return done;
        };
        if (!step(Await([&] { return owner.IsWindowVisible() != FALSE; }), "the owner was not shown"))
            return;
        owner.PostMessage(kOpenHeld, 0, reinterpret_cast<LPARAM>(&held));
        if (!step(Await([&] { return held.IsWindowVisible() != FALSE; }), "the dialog was not shown"))
            return;
        EXPECT_FALSE(Enabled(owner));
        // A tap on the owner reaches nothing; the next one, on the dialog,
        // comes after it.
        ui_testing::TouchScreen(CentreOf(owner, kOwnerCount));
        ui_testing::TouchScreen(CentreOf(held, kHeldCount));
        if (!step(Await([&] { return held.taps == 1; }), "the dialog took no tap"))
            return;
        EXPECT_EQ(owner.taps, 0);

        held.PostMessage(kOpenBox);
        if (!step(Await([&] { return BoxOnTop(); }), "the box is not shown above the dialog")) {
            platform::ui::SetMessageBoxScript([](const auto&) { return std::optional<int>(IDOK); });
            return;
        }
        EXPECT_FALSE(Enabled(held));
        ui_testing::TouchScreen(CentreOf(held, kHeldCount));
        ui_testing::TouchScreen(BoxButton());
        if (!step(Await([&] { return held.boxAnswer == IDOK; }), "the box's OK was not taken"))
            return;
        EXPECT_EQ(held.taps, 1);
        EXPECT_TRUE(Enabled(held));
        EXPECT_FALSE(Enabled(owner));

        // Once the dialog has ended, the owner takes taps again.
        ui_testing::TouchScreen(CentreOf(held, IDOK));
        if (!step(Await([&] { return owner.IsWindowEnabled() != FALSE; }), "the dialog did not end"))
            return;
        ui_testing::TouchScreen(CentreOf(owner, kOwnerCount));
        step(Await([&] { return owner.taps == 1; }), "the owner took no tap after the dialog");
        owner.EndDialog(IDOK);
    });
    EXPECT_EQ(owner.DoModal(), IDOK);
    script.join();
}

TEST_F(ModalTest, ABoxWhoseFocusOpensAFieldsBoxWhileItIsMadeComesUpAndIsAnswered) {
    // The program's main window is run without an owner; the box it opens
    // takes the focus from its field before the box is shown.
    FieldDialog owner;
    ui_testing::AnswerMessageBoxes(IDOK);
    std::thread script([&] {
        if (Await([&] { return owner.IsWindowVisible() != FALSE; })) {
            owner.PostMessage(kOpenBox);
            EXPECT_TRUE(Await([&] { return owner.boxAnswer == IDOK; })) << "the box was not answered";
        }
        owner.EndDialog(IDOK);
    });
    EXPECT_EQ(owner.DoModal(), IDOK);
    script.join();
    // Off a display server the box, a window of the screen's widget, takes
    // the focus as it is made; on one the server gives it when it shows.
    if (!platform::ui::OnDisplayServer()) {
        EXPECT_EQ(owner.field.boxes, 1);
    }
}

TEST_F(ModalTest, ABoxFromAnyThreadHoldsItsOwnerAndBearsTheSystemsTitleWithoutACaption) {
    CountingDialog owner(kOwnerTemplate);
    struct Seen {
        CString caption;
        bool ownerEnabled;
    };
    std::vector<Seen> seen; // on the GUI thread, while each box is up
    platform::ui::SetMessageBoxScript([&](const platform::ui::MessageBoxRecord& box) {
        seen.push_back({box.caption, owner.IsWindowEnabled() != FALSE});
        return std::optional<int>(IDOK);
    });
    std::thread worker([&] {
        if (Await([&] { return owner.IsWindowVisible() != FALSE; })) {
            // The program's box: owned by the modal window that runs.
            AfxMessageBox(u"The program's box.");
            // A box of no window, and one of a window with a caption of its own.
            MessageBox(nullptr, u"No window's box.", nullptr, MB_OK);
            MessageBox(owner.m_hWnd, u"The window's box.", u"Own", MB_OK);
        }
        owner.EndDialog(IDOK);
    });
    EXPECT_EQ(owner.DoModal(), IDOK);
    worker.join();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].caption, CString(u"QXCTOC"));
    EXPECT_FALSE(seen[0].ownerEnabled);
    EXPECT_EQ(seen[1].caption, CString(u"QXCTOC"));
    EXPECT_TRUE(seen[1].ownerEnabled);
    EXPECT_EQ(seen[2].caption, CString(u"Own"));
    EXPECT_FALSE(seen[2].ownerEnabled);
}

} // namespace
