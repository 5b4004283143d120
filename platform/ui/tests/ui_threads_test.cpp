// The thread model: a busy window on its own thread keeps animating while
// the GUI thread runs blocking work, messages posted meanwhile come after
// it, sends reach a window's own thread, and a worker's box blocks only the
// worker.
#include "platform/os/event.h"
#include "platform/os/message_window.h"
#include "platform/os/thread.h"
#include "platform/ui/application.h"
#include "platform/ui/gui_thread.h"
#include "platform/ui/message_box.h"
#include "platform/ui/paint_dc.h"
#include "platform/ui/render.h"
#include "platform/ui/wnd.h"
#include "ui_test_support.h"

#include <QCoreApplication>
#include <QEvent>
#include <QImage>

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <thread>

namespace {

constexpr UINT kMark = WM_APP + 1;
constexpr UINT kWhoAmI = WM_APP + 2;
constexpr UINT kStop = WM_APP + 3;

// Records the messages it gets, on whichever thread made it.
class RecordingWindow : public CWnd {
public:
    std::atomic<int> ticks{0};
    std::atomic<int> marks{0};
    std::atomic<bool> blockingReturned{false};
    std::atomic<bool> markAfterBlocking{false};

protected:
    void OnTimer(UINT_PTR) {
        ++ticks;
        Invalidate();
    }
    LRESULT OnMark(WPARAM, LPARAM) {
        markAfterBlocking = blockingReturned.load();
        ++marks;
        return 0;
    }
    LRESULT OnWhoAmI(WPARAM, LPARAM) { return static_cast<LRESULT>(platform::CurrentThreadId()); }
    LRESULT OnStop(WPARAM, LPARAM) {
        platform::PostQuitMessage(0);
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(RecordingWindow, CWnd)
ON_WM_TIMER()
ON_MESSAGE(kMark, OnMark)
ON_MESSAGE(kWhoAmI, OnWhoAmI)
ON_MESSAGE(kStop, OnStop)
END_MESSAGE_MAP()

// A window animated by a timer on a thread of its own with its own loop.
class BusyThread {
public:
    BusyThread()
        : m_thread([this] {
              m_threadId = platform::CurrentThreadId();
              window.CreateEx(WS_EX_TOPMOST, nullptr, u"Busy", WS_POPUP | WS_VISIBLE | WS_BORDER,
                              CRect(100, 300, 300, 360), nullptr, 0);
              window.SetTimer(1, 5, nullptr);
              m_ready = true;
              platform::Message message;
              while (platform::GetMessage(message))
                  platform::DispatchMessage(message);
              window.DestroyWindow();
              m_done = true;
          }) {
        EXPECT_TRUE(ui_testing::PumpUntil([this] { return m_ready.load(); }));
    }
    ~BusyThread() {
        window.PostMessage(kStop);
        ui_testing::PumpUntil([this] { return m_done.load(); });
        m_thread.join();
    }
    BusyThread(const BusyThread&) = delete;
    BusyThread& operator=(const BusyThread&) = delete;

    DWORD ThreadId() const { return m_threadId; }
    RecordingWindow window;

private:
    std::atomic<bool> m_ready{false};
    std::atomic<bool> m_done{false};
    std::atomic<DWORD> m_threadId{0};
    std::thread m_thread;
};

bool WaitFor(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return done();
}

class ThreadsTest : public ui_test::GuiTest {};

TEST_F(ThreadsTest, RunBlockingHoldsPostedMessagesWhileAnotherThreadsWindowAnimates) {
    BusyThread busy;
    RecordingWindow main;
    ASSERT_TRUE(main.CreateEx(0, nullptr, u"Main", WS_POPUP | WS_VISIBLE, CRect(0, 0, 480, 600), nullptr, 0));
    bool animated = false;
    platform::ui::RunBlocking([&] {
        main.PostMessage(kMark);
        const int start = busy.window.ticks;
        // Each tick repaints through the GUI thread, which is blocked here.
        animated = WaitFor([&] { return busy.window.ticks >= start + 3; });
    });
    EXPECT_TRUE(animated);
    EXPECT_EQ(main.marks, 0);
    main.blockingReturned = true;
    ASSERT_TRUE(ui_testing::PumpUntil([&] { return main.marks == 1; }));
    EXPECT_TRUE(main.markAfterBlocking);
}

// Another thread's window work may open a modal loop (a worker's prompt)
// while the GUI thread runs blocking work that waits for that thread: the
// modal loop takes messages and input, as any does, or the prompt could take
// no touch and neither would ever end. The hold comes back after it.
TEST_F(ThreadsTest, AModalLoopOpenedDuringBlockingWorkTakesMessagesAndInput) {
    RecordingWindow main;
    ASSERT_TRUE(main.CreateEx(0, nullptr, u"Main", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    bool heldThroughModal = true;
    bool heldAfterModal = false;
    std::atomic<bool> gaveUp{false};
    platform::ui::RunBlocking([&] {
        std::thread worker([&] {
            platform::ui::RunOnGui([&] {
                main.PostMessage(kMark);
                // Only a hang reaches this bound.
                std::thread bound([&] {
                    if (!WaitFor([&] { return main.marks > 0; })) {
                        gaveUp = true;
                        platform::ui::WakeGuiLoop();
                    }
                });
                platform::ui::RunIdleLoopUntil([&] {
                    heldThroughModal = heldThroughModal && platform::ui::MessagesHeld();
                    return main.marks > 0 || gaveUp;
                });
                bound.join();
                heldAfterModal = platform::ui::MessagesHeld();
            });
        });
        worker.join();
    });
    EXPECT_EQ(main.marks, 1);
    EXPECT_FALSE(heldThroughModal);
    EXPECT_TRUE(heldAfterModal);
}

TEST_F(ThreadsTest, SendMessageRunsOnTheWindowsOwnThread) {
    BusyThread busy;
    EXPECT_EQ(static_cast<DWORD>(busy.window.SendMessage(kWhoAmI)), busy.ThreadId());
    RecordingWindow main;
    ASSERT_TRUE(main.CreateEx(0, nullptr, u"Main", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    DWORD fromWorker = 0;
    std::atomic<bool> sent{false};
    std::thread worker([&] {
        fromWorker = static_cast<DWORD>(main.SendMessage(kWhoAmI));
        sent = true;
    });
    EXPECT_TRUE(ui_testing::PumpUntil([&] { return sent.load(); }));
    worker.join();
    EXPECT_EQ(fromWorker, platform::ui::GuiThreadId());
}

TEST_F(ThreadsTest, MessageToADestroyedWindowIsDropped) {
    RecordingWindow window;
    ASSERT_TRUE(window.CreateEx(0, nullptr, u"Gone", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    const HWND stale = window.m_hWnd;
    window.DestroyWindow();
    EXPECT_EQ(CWnd::FromHandle(stale), nullptr);
    RecordingWindow next;
    ASSERT_TRUE(next.CreateEx(0, nullptr, u"Next", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    EXPECT_NE(next.m_hWnd, stale);
    EXPECT_FALSE(platform::PostMessage(platform::ui::ToHandle(stale), kMark, 0, 0));

    // A message still queued when its window goes is dropped when the loop
    // comes to it, and what it carried is freed.
    auto data = std::make_shared<int>(5);
    const std::weak_ptr<int> watch = data;
    ASSERT_TRUE(platform::PostMessage(platform::ui::ToHandle(next.m_hWnd), kMark, 0, 0, std::move(data)));
    next.DestroyWindow();
    EXPECT_TRUE(ui_testing::PumpUntil([&] { return watch.expired(); }));
    EXPECT_EQ(next.marks, 0);
}

// Goes away inside its own paint, which the GUI thread is waiting for.
class GoneWhilePainted : public CWnd {
protected:
    void OnPaint() {
        {
            CPaintDC dc(this);
            dc.FillSolidRect(0, 0, 10, 10, RGB(0, 0, 0xFF));
        }
        DestroyWindow();
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(GoneWhilePainted, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

TEST_F(ThreadsTest, WindowOfAnotherThreadMayGoAwayWhileTheGuiThreadPaintsIt) {
    std::atomic<bool> gone{false};
    std::thread owner([&] {
        GoneWhilePainted window;
        window.CreateEx(0, nullptr, u"Gone", WS_POPUP | WS_VISIBLE, CRect(10, 10, 110, 60), nullptr, 0);
        while (window.m_hWnd != nullptr) {
            platform::Message message;
            if (platform::WaitForMessage(10) && platform::PeekMessage(message))
                platform::DispatchMessage(message);
        }
        gone = true;
    });
    EXPECT_TRUE(ui_testing::PumpUntil([&] { return gone.load(); }));
    owner.join();
    // The GUI thread goes on painting what is left.
    EXPECT_EQ(GrabScreen().size(), QSize(480, 640));
}

TEST_F(ThreadsTest, WorkersBoxIsAnsweredWhileTheGuiThreadDispatches) {
    RecordingWindow main;
    ASSERT_TRUE(main.CreateEx(0, nullptr, u"Main", WS_POPUP | WS_VISIBLE, CRect(0, 0, 480, 600), nullptr, 0));
    // The script answers only once the GUI thread has handled a message
    // posted after the box appeared.
    platform::ui::SetMessageBoxScript([&](const platform::ui::MessageBoxRecord&) {
        return main.marks > 0 ? std::optional<int>(IDNO) : std::nullopt;
    });
    std::atomic<int> answer{0};
    DWORD workerId = 0;
    std::thread worker([&] {
        workerId = platform::CurrentThreadId();
        answer = MessageBox(nullptr, u"Continue?", u"Question", MB_YESNO | MB_ICONQUESTION | MB_TOPMOST);
    });
    // The GUI thread is inside the box's loop by then: another thread posts.
    std::thread poster([&] {
        WaitFor([] { return !platform::ui::MessageBoxLog().empty(); });
        main.PostMessage(kMark);
    });
    EXPECT_TRUE(ui_testing::PumpUntil([&] { return answer != 0; }));
    worker.join();
    poster.join();
    EXPECT_EQ(answer, IDNO);
    const auto boxes = platform::ui::MessageBoxLog();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].type, MB_YESNO | MB_ICONQUESTION | MB_TOPMOST);
    EXPECT_EQ(boxes[0].caption, CString(u"Question"));
    EXPECT_EQ(boxes[0].threadId, workerId);
}

} // namespace

namespace {

// A window made on a thread of its own, which serves the window's messages
// (paints come that way) until the helper goes.
class WindowThread {
public:
    explicit WindowThread(std::function<std::unique_ptr<CWnd>()> make)
        : m_thread([this, make = std::move(make)] {
              std::unique_ptr<CWnd> window = make();
              window->CreateEx(0, nullptr, u"Own", WS_POPUP | WS_VISIBLE, CRect(0, 0, 50, 50), nullptr, 0);
              m_window = window.get();
              m_shown.Set();
              while (!m_finish) {
                  platform::Message message;
                  if (platform::WaitForMessage(10) && platform::PeekMessage(message))
                      platform::DispatchMessage(message);
              }
              window->DestroyWindow();
              m_done = true;
          }) {}
    ~WindowThread() {
        m_finish = true;
        EXPECT_TRUE(ui_testing::PumpUntil([this] { return m_done.load(); }));
        m_thread.join();
    }
    WindowThread(const WindowThread&) = delete;
    WindowThread& operator=(const WindowThread&) = delete;

    // A platform wait for the window to be shown.
    bool WaitShown() { return m_shown.Wait(30000); }
    CWnd* Window() const { return m_window; }

private:
    platform::Event m_shown{true, false};
    std::atomic<bool> m_finish{false};
    std::atomic<bool> m_done{false};
    CWnd* m_window = nullptr; // handed over with m_shown
    std::thread m_thread;
};

TEST_F(ThreadsTest, PlatformWaitOnTheGuiThreadServesWindowWork) {
    // Making the window needs the GUI thread, which is waiting here.
    WindowThread own([] { return std::make_unique<CWnd>(); });
    EXPECT_TRUE(own.WaitShown());
}

// Sets an event in its own paint and takes a while over the rest of it.
class SlowPainter : public CWnd {
public:
    explicit SlowPainter(platform::Event& painted) : m_painted(painted) {}
    std::atomic<bool> armed{false};

protected:
    void OnPaint() {
        CPaintDC dc(this);
        if (armed.exchange(false)) {
            m_painted.Set();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    DECLARE_MESSAGE_MAP()

private:
    platform::Event& m_painted;
};

BEGIN_MESSAGE_MAP(SlowPainter, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

// The GUI thread paints a window of another thread in a loop nested in its
// wait; the event the wait is for, set meanwhile, still ends the wait.
TEST_F(ThreadsTest, AnEventSetWhileTheWaitingGuiThreadPaintsAnotherThreadsWindowEndsTheWait) {
    platform::Event painted(false, false);
    WindowThread own([&] { return std::make_unique<SlowPainter>(painted); });
    ASSERT_TRUE(own.WaitShown());
    // The GUI thread paints only in its loops: here, the wait's.
    auto* window = static_cast<SlowPainter*>(own.Window());
    window->armed = true;
    window->Invalidate();
    EXPECT_TRUE(painted.Wait(30000));
}

// Counts its paints, which come through its own thread.
class CountingPainter : public CWnd {
public:
    std::atomic<int> paints{0};

protected:
    void OnPaint() {
        CPaintDC dc(this);
        ++paints;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CountingPainter, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

// Sets an event when Qt delivers it a posted event: after all that was
// posted before at the same priority.
class PostedMark : public QObject {
public:
    platform::Event reached{false, false};

protected:
    bool event(QEvent* event) override {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        reached.Set();
        return true;
    }
};

// Once armed, hides the window below it in its own paint (what that window
// covered, this one's place too, is to be painted again), and ends the paint
// only once the GUI thread, waiting for it, has had Qt's request to paint.
class HidingBelow : public CWnd {
public:
    HidingBelow(CWnd& below, PostedMark& mark) : m_below(below), m_mark(mark) {}
    std::atomic<bool> armed{false};
    std::atomic<int> paints{0};
    std::atomic<bool> requestReached{false};

protected:
    void OnPaint() {
        CPaintDC dc(this);
        ++paints;
        if (armed.exchange(false)) {
            m_below.ShowWindow(SW_HIDE);
            // Qt's request went to the GUI thread at low priority, before this.
            QCoreApplication::postEvent(&m_mark, new QEvent(QEvent::User), Qt::LowEventPriority);
            requestReached = m_mark.reached.Wait(30000);
        }
    }
    DECLARE_MESSAGE_MAP()

private:
    CWnd& m_below;
    PostedMark& m_mark;
};

BEGIN_MESSAGE_MAP(HidingBelow, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

// Qt's request to paint the screen, come while the GUI thread waits for the
// paint of another thread's window (as windows go at the program's end), is
// not answered inside that paint (Qt would paint the window again inside its
// own paint, and warn, which fails the test) but after it: the window is
// painted again.
TEST_F(ThreadsTest, AScreenPaintAskedForWhileAnotherThreadsWindowPaintsComesAfterThatPaint) {
    CWnd below;
    ASSERT_TRUE(
        below.CreateEx(0, nullptr, u"Below", WS_POPUP | WS_VISIBLE, CRect(0, 0, 100, 100), nullptr, 0));
    PostedMark mark;
    WindowThread own([&] { return std::make_unique<HidingBelow>(below, mark); });
    ASSERT_TRUE(own.WaitShown());
    auto* window = static_cast<HidingBelow*>(own.Window());
    ASSERT_TRUE(ui_testing::PumpUntil([&] { return window->paints > 0; }));
    ui_testing::PumpTurns();
    const int before = window->paints;
    window->armed = true;
    window->Invalidate();
    // Its own paint, then the one of what the hidden window covered.
    EXPECT_TRUE(ui_testing::PumpUntil([&] { return window->paints >= before + 2; }));
    EXPECT_TRUE(window->requestReached);
}

// Once armed, has another thread take a picture of the screen while its own
// paint runs.
class PicturedWhilePainting : public CWnd {
public:
    std::atomic<bool> armed{false};
    std::atomic<int> paints{0};
    std::atomic<bool> pictured{false};

protected:
    void OnPaint() {
        CPaintDC dc(this);
        ++paints;
        if (armed.exchange(false)) {
            // Bounded: drawing the picture inside this paint would ask this
            // thread, busy here, to paint again.
            m_picture = std::async(std::launch::async, [] { return !GrabScreen().isNull(); });
            if (m_picture.wait_for(std::chrono::seconds(30)) == std::future_status::ready)
                pictured = m_picture.get();
        }
    }
    DECLARE_MESSAGE_MAP()

private:
    std::future<bool> m_picture;
};

BEGIN_MESSAGE_MAP(PicturedWhilePainting, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

// A picture of the screen asked for while the GUI thread waits for a window's
// paint is none (drawing it there would paint that window inside its paint,
// and Qt's warning fails the test); once the paint is over there is one.
TEST_F(ThreadsTest, APictureTakenDuringAPaintIsNoneUntilThePaintIsOver) {
    WindowThread own([] { return std::make_unique<PicturedWhilePainting>(); });
    ASSERT_TRUE(own.WaitShown());
    auto* window = static_cast<PicturedWhilePainting*>(own.Window());
    ASSERT_TRUE(ui_testing::PumpUntil([&] { return window->paints > 0; }));
    ui_testing::PumpTurns();
    const int before = window->paints;
    window->armed = true;
    window->Invalidate();
    ASSERT_TRUE(ui_testing::PumpUntil([&] { return window->paints > before; }));
    EXPECT_FALSE(window->pictured);
    EXPECT_FALSE(GrabScreen().isNull());
}

// A child whose going waits (a while at most) for an event.
class WaitingChild : public CWnd {
public:
    explicit WaitingChild(platform::Event& awaited) : m_awaited(awaited) {}
    std::atomic<bool> sawEvent{false};

protected:
    void OnDestroy() { sawEvent = m_awaited.Wait(30000); }
    DECLARE_MESSAGE_MAP()

private:
    platform::Event& m_awaited;
};

BEGIN_MESSAGE_MAP(WaitingChild, CWnd)
ON_WM_DESTROY()
END_MESSAGE_MAP()

// How the GUI thread comes to paint the window at once.
enum class PaintAsker { GuiThread, WindowWorkOfAnotherThread };

class PaintWhileDestroyedTest : public ui_test::GuiTest, public testing::WithParamInterface<PaintAsker> {};

// A window's thread has stopped taking its messages and destroys the window
// while the GUI thread waits for the window's paint, sent to that thread: the
// paint is given up as the window starts to go, before its children go (the
// window work of their going needs the GUI thread), not once the thread takes
// its messages again, which it may not do for long.
TEST_P(PaintWhileDestroyedTest, APaintSentToAWindowItsThreadDestroysIsGivenUp) {
    platform::Event shown(true, false);
    platform::Event paintOver(true, false);
    std::atomic<bool> stopTaking{false};
    std::atomic<bool> holding{false};
    std::atomic<bool> paintSent{false};
    std::atomic<bool> gone{false};
    CountingPainter window;
    WaitingChild child(paintOver);
    std::thread owner([&] {
        window.CreateEx(0, nullptr, u"Own", WS_POPUP | WS_VISIBLE, CRect(0, 0, 50, 50), nullptr, 0);
        child.CreateEx(0, nullptr, u"Child", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), &window, 1);
        shown.Set();
        while (!stopTaking) {
            platform::Message message;
            if (platform::WaitForMessage(10) && platform::PeekMessage(message))
                platform::DispatchMessage(message);
        }
        holding = true;
        // Only the GUI thread's paint comes here: the window goes without
        // taking it.
        paintSent = platform::WaitForMessage(30000);
        window.DestroyWindow();
        gone = true;
    });
    ASSERT_TRUE(shown.Wait(30000));
    ASSERT_TRUE(ui_testing::PumpUntil([&] { return window.paints > 0; }));
    ui_testing::PumpTurns();
    stopTaking = true;
    // Without serving the GUI thread's loop, which would paint now.
    ASSERT_TRUE(WaitFor([&] { return holding.load(); }));
    if (GetParam() == PaintAsker::GuiThread) {
        window.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    } else {
        std::atomic<bool> asked{false};
        std::thread asker([&] {
            platform::ui::RunOnGui(
                [&] { window.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW); });
            asked = true;
        });
        EXPECT_TRUE(ui_testing::PumpUntil([&] { return asked.load(); }, std::chrono::seconds(60)));
        asker.join();
    }
    paintOver.Set();
    EXPECT_TRUE(ui_testing::PumpUntil([&] { return gone.load(); }));
    owner.join();
    EXPECT_TRUE(paintSent);
    EXPECT_TRUE(child.sawEvent);
}

INSTANTIATE_TEST_SUITE_P(ThreadsTest, PaintWhileDestroyedTest,
                         testing::Values(PaintAsker::GuiThread, PaintAsker::WindowWorkOfAnotherThread));

} // namespace
