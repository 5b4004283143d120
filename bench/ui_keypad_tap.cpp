// A tap on a key of the on-screen keypad to the character shown in the
// field being edited (the keypad gives the field the focus and posts the
// character; the field's rules take it; the field repaints), against a key
// typed into a plain QLineEdit and its repaint, in the same run. Prints the
// 50th and 99th percentiles of each and their ratios.
#include "bench/latency_spread.h"
#include "bench/offscreen_bench.h"
#include "operator_panel/widgets/edits/edits.h"
#include "operator_panel/widgets/keypad/keypad.h"
#include "operator_panel/widgets/keypad/keypad_instance.h"
#include "operator_panel/widgets/keypad/keypad_messages.h"
#include "platform/ui/testing/input.h"
#include "platform/ui/testing/pump.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kTaps = 1000;
constexpr double kGoal = 1.5;
constexpr int kLongestText = 30; // the field is emptied, untimed, before it scrolls
constexpr UINT kLetterA = 31468;

Spread g_keypad;
Spread g_qt;

// Whether the field painted itself with a changed text since it was armed.
class PaintWatch : public QObject {
public:
    PaintWatch(QWidget& field, std::function<int()> length) : m_length(std::move(length)) {
        field.installEventFilter(this);
    }
    void Arm() {
        m_before = m_length();
        m_shown = false;
    }
    bool Shown() const { return m_shown; }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && m_length() != m_before)
            m_shown = true;
        return false;
    }

private:
    std::function<int()> m_length;
    int m_before = 0;
    bool m_shown = false;
};

// Times each key from its press to the end of the field's first paint that
// shows its character, in microseconds: the field repaints itself on its own
// once the character is in it, for the keypad's posted character and a
// typed key alike.
template <class Press, class Empty>
Spread Type(QWidget& field, Press press, const std::function<int()>& length, Empty empty) {
    PaintWatch watch(field, length);
    std::vector<double> micros;
    for (int i = 0; i < kTaps; ++i) {
        if (length() >= kLongestText) {
            empty();
            ui_testing::PumpTurns();
        }
        watch.Arm();
        const auto start = std::chrono::steady_clock::now();
        press();
        while (!watch.Shown())
            QCoreApplication::processEvents();
        micros.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    return SpreadOf(micros);
}

void BM_KeypadTap(benchmark::State& state) {
    CWnd screen;
    screen.CreateEx(0, nullptr, u"Screen", WS_POPUP | WS_VISIBLE, CRect(0, 0, 480, 640), nullptr, 0);
    CTextEdit field(0, u"\"|:?<>*\\");
    field.Create(u"EDIT", u"", WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(100, 40, 300, 66), &screen, 1001);
    CKeyPadDlg keypad;
    keypad.CreateKeyPad(nullptr);
    SetKeypadWindow(&keypad);
    SetKeypadEnabled(TRUE);
    ui_testing::Tap(field);
    ui_testing::PumpUntil([&] { return keypad.GetShowState() == 5; });
    ui_testing::PumpTurns();
    CWnd& key = *keypad.GetDlgItem(static_cast<int>(kLetterA));
    for (auto _ : state) {
        g_keypad = Type(
            *field.Widget(), [&] { ui_testing::Tap(key); }, [&] { return field.GetWindowTextLength(); },
            [&] { field.SetWindowText(u""); });
    }
    SetKeypadWindow(nullptr);
    state.counters["p50_us"] = g_keypad.p50;
    state.counters["p99_us"] = g_keypad.p99;
}

void BM_QtLineEdit(benchmark::State& state) {
    QWidget screen;
    screen.setGeometry(0, 0, 480, 640);
    auto* edit = new QLineEdit(&screen);
    edit->setGeometry(100, 40, 200, 26);
    screen.show();
    ui_testing::PumpUntil([&] { return screen.windowHandle()->isExposed(); });
    edit->setFocus();
    ui_testing::PumpTurns();
    for (auto _ : state) {
        g_qt = Type(
            *edit,
            [&] {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
                QApplication::sendEvent(edit, &press);
            },
            [&] { return static_cast<int>(edit->text().size()); }, [&] { edit->clear(); });
    }
    state.counters["p50_us"] = g_qt.p50;
    state.counters["p99_us"] = g_qt.p99;
}

BENCHMARK(BM_KeypadTap)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtLineEdit)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunOffscreenBenchmarks(argc, argv, [] {
        std::printf("keypad tap to the character shown, %d taps:\n", kTaps);
        PrintAgainstPeer("keypad into a text field", g_keypad, "key into a QLineEdit", g_qt, "us", kGoal);
    });
}
