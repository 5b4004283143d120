// The window layer against plain Qt in the same run: a 40-control dialog
// made from its template and destroyed, against the same widgets made
// directly; and 1000 posted window messages handled, against 1000 events
// posted to a Qt object. The last lines give the ratios (goals: at most 3
// for the dialog, at most 5 for the messages).
#include "bench/median_reporter.h"
#include "bench/ui_bench_templates.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog.h"
#include "platform/ui/gui_thread.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Two pairs of benchmarks set the window layer against Qt on the same amount of work. The dialog
// pair builds and tears down one window an iteration; the message pair posts kMessages items and
// runs the same nested loop until its counter has seen them. BenchTable hands the layer the dialog
// template, so main registers it before the benchmarks run, and afterwards asks the reporter for
// the ratios by benchmark name.
constexpr int kRowsOfControls = 10; // label, edit, check box, button per row
constexpr int kMessages = 1000;
constexpr UINT kBenchDialog = 900;
constexpr UINT kCount = WM_APP + 7;

// Must stay above kDialog, which stores this vector's data pointer and size: globals of one file
// are initialised in order, so the other way round it would read a vector not yet built.
const std::vector<DialogControlTemplate> kControls = RowsOfControls(kRowsOfControls);
const DialogTemplate kDialog[] = {{kBenchDialog, "Bench", 0, 0, 180, 170,
                                   WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 8, "Liberation Sans",
                                   kControls.data(), kControls.size()}};

extern "C" const DialogTemplate* BenchTable(std::size_t* count) {
    *count = 1;
    return kDialog;
}

// The null receiver takes in every object of this thread with a pending deletion.
void FlushDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void BM_TemplateDialog(benchmark::State& state) {
    for (auto _ : state) {
        CDialog dialog;
        dialog.Create(kBenchDialog);
        dialog.DestroyWindow();
        // No event loop runs between iterations, so widgets left to deleteLater would pile up;
        // flushing inside the timed loop also charges their deletion to this side, as the plain
        // side pays for its delete.
        FlushDeletes();
    }
}

void BM_PlainQtDialog(benchmark::State& state) {
    for (auto _ : state) {
        auto* frame = new QWidget;
        for (int row = 0; row < kRowsOfControls; ++row) {
            // The last row, 9, starts at 6 + 9 * 26 = 240 and its 22-pixel edit ends at 262,
            // inside the frame's 276.
            const int y = 6 + row * 26;
            (new QLabel(QStringLiteral("Label"), frame))->setGeometry(6, y, 60, 16);
            (new QLineEdit(frame))->setGeometry(72, y, 75, 22);
            (new QPushButton(QStringLiteral("Check"), frame))->setGeometry(153, y, 60, 16);
            (new QPushButton(QStringLiteral("Go"), frame))->setGeometry(219, y, 45, 22);
        }
        frame->setGeometry(0, 0, 270, 276);
        delete frame;
    }
}

class Counter : public CWnd {
public:
    int count = 0;

protected:
    LRESULT OnCount(WPARAM, LPARAM) {
        ++count;
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Counter, CWnd)
ON_MESSAGE(kCount, OnCount)
END_MESSAGE_MAP()

void BM_PostedMessages(benchmark::State& state) {
    Counter counter;
    counter.CreateEx(0, nullptr, u"Counter", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0);
    for (auto _ : state) {
        // A count left at 1000 by the round before would end the wait below before any new message
        // was handled.
        counter.count = 0;
        for (int i = 0; i < kMessages; ++i)
            counter.PostMessage(kCount);
        platform::ui::RunNestedLoopUntil([&] { return counter.count == kMessages; }, false);
    }
    counter.DestroyWindow();
    FlushDeletes();
}

class QtCounter : public QObject {
public:
    int count = 0;
    bool event(QEvent* event) override {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        ++count;
        return true;
    }
};

void BM_QtPostedEvents(benchmark::State& state) {
    QtCounter counter;
    for (auto _ : state) {
        counter.count = 0;
        // postEvent takes ownership of each event, so nothing here deletes them.
        for (int i = 0; i < kMessages; ++i)
            QCoreApplication::postEvent(&counter, new QEvent(QEvent::User));
        platform::ui::RunNestedLoopUntil([&] { return counter.count == kMessages; }, false);
    }
}

BENCHMARK(BM_TemplateDialog)->Iterations(50)->UseRealTime()->Repetitions(5)->DisplayAggregatesOnly();
BENCHMARK(BM_PlainQtDialog)->Iterations(50)->UseRealTime()->Repetitions(5)->DisplayAggregatesOnly();
BENCHMARK(BM_PostedMessages)->Iterations(20)->UseRealTime()->Repetitions(5)->DisplayAggregatesOnly();
BENCHMARK(BM_QtPostedEvents)->Iterations(20)->UseRealTime()->Repetitions(5)->DisplayAggregatesOnly();

} // namespace

int main(int argc, char** argv) {
    // The 0 keeps a platform already set in the environment; Qt reads the variable when the
    // application is made, so this comes first.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    platform::ui::EnsureApplication();
    platform::ui::AddDialogTemplates(&BenchTable);
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double ratio = 0;
    // The goals are only printed: a ratio over its goal still ends with exit code 0.
    if (reporter.Ratio("BM_TemplateDialog", "BM_PlainQtDialog", ratio))
        std::printf("40-control dialog from its template / plain Qt: %.2f (goal: at most 3)\n", ratio);
    if (reporter.Ratio("BM_PostedMessages", "BM_QtPostedEvents", ratio))
        std::printf("%d posted messages / Qt's posted events: %.2f (goal: at most 5)\n", kMessages, ratio);
    benchmark::Shutdown();
    return 0;
}
