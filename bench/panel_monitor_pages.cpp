// Two of the monitor's pages against plain Qt widgets doing the same in the
// same run: the Status page taking a life-line packet in which every value
// changed (labels, bars, gauges, the schematic recomposed from its files),
// then repainted, against a tree of as many QLabels and three QProgressBars
// given new texts and values and repainted; and the Sequence page showing an
// active sequence of 200 rows (fetched from the fake DeviceHost on
// loop-back, filled and coloured), against a QTableWidget of the page's
// grid's size and place, its ten columns across its width and its rows half
// as high again as a line of text, as the grid shows them, filled with the
// same 200 rows and repainted. p50 and p99 of each and their ratios;
// the Sequence page's p50 ratio against its goal.
#include "bench/latency_spread.h"
#include "bench/panel_bench.h"
#include "operator_panel/monitor/sequence_page.h"
#include "operator_panel/monitor/status_page.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/shell/ui_communication.h"
#include "operator_panel/test_support/fake_device_host.h"
#include "platform/os/tests/build_bin.h"
#include "platform/ui/draw/bitmap_files.h"
#include "platform/ui/testing/pump.h"
#include "sim/pc_client/device_run.h"

#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QTableWidget>
#include <QWindow>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kRounds = 50;
constexpr int kSequenceRows = 200;
constexpr int kSequenceColumns = 10;
constexpr double kSequenceGoal = 1.5;
// The texts the Status page writes per packet: the selected machine's 12,
// 3 for each status button, the 2 gauge captions shown in wet chemistry.
constexpr int kStatusLabels = 20;

// The spread of the rounds, each given its number.
Spread Time(const std::function<void(int)>& round) {
    int number = 0;
    return TimeRounds(kRounds, [&] { round(number++); });
}

// A packet mid-run in which every value the page shows differs from the last.
void Change(CTOCStatusStruct& status, int round) {
    const int odd = round % 2;
    status.SetOperationalMode(1);
    status.SetActiveStateMachineID(SM_FIRST);
    status.SetGUIButton1SM(SM_FIRST);
    status.SetGUIButton2SM(SM_SECOND);
    status.SetGUIStatusScreenButton1(GUI_BUTTON_CHAMBER1);
    status.SetGUIStatusScreenButton2(GUI_BUTTON_CHAMBER2);
    status.SetTotSmpl(100 + round);
    for (const StateMachineID machine : {SM_FIRST, SM_SECOND}) {
        status.SetCurSmpl(1 + round, machine);
        status.SetCurRepl(1 + odd, machine);
        status.SetTotRepl(3 + odd, machine);
        CString message;
        message.Format(_T("Sparging %d"), round);
        status.SetStateMsg(message, MSG_TYPE_TEXT, machine);
        status.SetTmRemainingForSt(CTimeSpanExt(0, 1, 59 - round % 60), machine);
        status.SetTotTmForSt(CTimeSpanExt(0, 2, 0), machine);
        status.SetTmRemainingForRepl(CTimeSpanExt(0, 5, 59 - round % 60), machine);
        status.SetTotTmForRepl(CTimeSpanExt(0, 6, 0), machine);
        status.SetTmRemainingForSmpl(CTimeSpanExt(0, 15, 59 - round % 60), machine);
        status.SetTotTmForSmpl(CTimeSpanExt(0, 20, 0), machine);
    }
    const auto step = static_cast<WORD>(round % 10);
    status.SetTmpForChamber1(static_cast<WORD>(90 + step));
    status.SetTmpForChamber2(static_cast<WORD>(20 + step));
    status.SetTmpForPOC(static_cast<WORD>(40 + step));
    status.SetTmpForTC(static_cast<WORD>(680 + step));
    status.SetEPC(20.0F + static_cast<float>(round % 10) / 10.0F);
    status.SetEFC(170.0F + static_cast<float>(round % 10));
    CStateImage image;
    image.SetImageComponents(
        odd ? CStateImage::INTRO_SAMPLE : CStateImage::INTRO_ACID,
        odd ? CStateImage::SYRINGE_DISPENSE_RIGHT : CStateImage::SYRINGE_ASPIRATE_LEFT,
        odd ? CStateImage::CHAMBER_FULL_FLOW_FROM_LEFT : CStateImage::CHAMBER_FULL_FLOW_UP,
        odd ? CStateImage::FURNACE_DEFAULT : CStateImage::FURNACE_FULL_FLOW_UP, CStateImage::EFC_PRESENT,
        odd ? CStateImage::NDIR_FLOW : CStateImage::NDIR_DEFAULT,
        odd ? CStateImage::TNB_PRESENT : CStateImage::TNB_FLOW);
    status.SetStateImageForStateMacine(SM_FIRST, image);
}

Spread StatusPage(CWnd& screen, bool& failed) {
    CMonitorProgressDlg page;
    if (!page.CreatePage(&screen)) {
        failed = true;
        return {};
    }
    page.ShowWindow(SW_SHOW);
    ui_testing::PumpTurns();
    const Spread spread = Time([&](int round) {
        Change(GetGlobalStatus(), round);
        page.OnLifeLineUpdate();
        page.Widget()->repaint();
    });
    CString sample;
    page.GetDlgItemText(1012, sample);
    failed = failed || sample.IsEmpty();
    page.DestroyWindow();
    return spread;
}

Spread PlainLabels() {
    QWidget screen;
    screen.setGeometry(0, 0, 480, 640);
    std::vector<QLabel*> labels;
    for (int i = 0; i < kStatusLabels; ++i) {
        labels.push_back(new QLabel(&screen));
        labels.back()->setGeometry(10 + (i % 2) * 230, 10 + (i / 2) * 24, 220, 20);
    }
    std::vector<QProgressBar*> bars;
    for (int i = 0; i < 3; ++i) {
        bars.push_back(new QProgressBar(&screen));
        bars.back()->setGeometry(10, 260 + i * 30, 460, 20);
    }
    screen.show();
    ui_testing::PumpUntil([&] { return screen.windowHandle()->isExposed(); });
    return Time([&](int round) {
        for (int i = 0; i < kStatusLabels; ++i)
            labels[static_cast<std::size_t>(i)]->setText(QString("Sparging %1 / %2").arg(round).arg(i));
        for (QProgressBar* bar : bars)
            bar->setValue(round % 100);
        screen.repaint();
    });
}

std::shared_ptr<CTOCActiveSequence> LargeSequence() {
    auto sequence = std::make_shared<CTOCActiveSequence>();
    sequence->strSeqNm = _T("Large");
    for (int number = 1; number <= kSequenceRows; ++number) {
        auto* row = new CTOCActiveSequenceRow;
        row->nSeqRowID = number;
        row->smplType = static_cast<SmplType>(number % 3 == 0 ? 2 : 0);
        row->strSmplID.Format(_T("Effluent %05d"), number);
        row->nVialNum = number % 88 + 1;
        row->usReps = 3;
        row->strPrimaryMthNm = _T("NPOC Lake");
        row->nSmplPriority = static_cast<SmplPriority>(1);
        row->strComments = _T("basin outlet");
        sequence->lstRows.AddTail(row);
    }
    return sequence;
}

// `gridPlace`: where the page's grid lies on the screen, for the plain table.
Spread SequencePage(CWnd& screen, bool& failed, QRect& gridPlace) {
    CMonitorSequenceDlg page;
    if (!page.CreatePage(&screen)) {
        failed = true;
        return {};
    }
    page.ShowWindow(SW_SHOW);
    ui_testing::PumpTurns();
    if (CWnd* grid = page.GetGrid().GetGridWindow()) {
        const QWidget* widget = grid->Widget();
        gridPlace = QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
    }
    CTOCStatusStruct& status = GetGlobalStatus();
    const Spread spread = Time([&](int round) {
        // A new sequence stamp: the page fetches and shows the sequence,
        // coloured by the machines' progress.
        status.SetActvSeqChangeCnt(round + 1);
        status.SetCurSmpl(round % kSequenceRows + 1, SM_FIRST);
        page.OnLifeLineUpdate();
        page.Widget()->repaint();
    });
    failed = failed || page.GetGrid().GetRowCount() != kSequenceRows + 1;
    page.DestroyWindow();
    return spread;
}

Spread PlainTable(const CTOCActiveSequence& sequence, const QRect& place) {
    QWidget screen;
    screen.setGeometry(0, 0, 480, 640);
    auto* table = new QTableWidget(&screen);
    table->setGeometry(place);
    table->setColumnCount(kSequenceColumns);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->verticalHeader()->setMinimumSectionSize(1);
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() * 3 / 2);
    screen.show();
    ui_testing::PumpUntil([&] { return screen.windowHandle()->isExposed(); });
    return Time([&](int round) {
        table->clearContents();
        table->setRowCount(kSequenceRows);
        int row = 0;
        for (POSITION at = sequence.lstRows.GetHeadPosition(); at != nullptr; ++row) {
            const CTOCActiveSequenceRow* source = sequence.lstRows.GetNext(at);
            const QString texts[kSequenceColumns] = {
                QString::number(source->nSeqRowID),
                QString::number(static_cast<int>(source->smplType)),
                QString::fromUtf16(source->strSmplID.GetString(), source->strSmplID.GetLength()),
                QString::number(source->nVialNum),
                QString::number(source->usReps),
                QString::fromUtf16(source->strPrimaryMthNm.GetString(), source->strPrimaryMthNm.GetLength()),
                QString::number(source->nDilutionFactor),
                QString::number(static_cast<int>(source->nSmplPriority)),
                QString(),
                QString::fromUtf16(source->strComments.GetString(), source->strComments.GetLength())};
            const QColor colour = row < round % kSequenceRows ? QColor(0xC0, 0xC0, 0xC0) : QColor(Qt::white);
            for (int column = 0; column < kSequenceColumns; ++column) {
                auto* item = new QTableWidgetItem(texts[column]);
                item->setBackground(colour);
                table->setItem(row, column, item);
            }
        }
        table->repaint();
    });
}

} // namespace

int main() {
    const PanelBench bench("qxctoc-monitor-pages-bench");
    if (!bench.Ready()) {
        return 1;
    }
    const std::string bin = platform::testing::BuildBin();
    if (!pc_client::DeviceRun::LayOutPanelPictures(bin, bench.Root().string())) {
        std::fprintf(stderr, "the panel's pictures could not be laid out\n");
        return 1;
    }
    platform::ui::SetBitmapResourceFolder(bin + "/panel_text");
    platform::RegisterServer(bin + "/libgrid.so");
    panel_testing::FakeDeviceHost device;
    const std::shared_ptr<CTOCActiveSequence> sequence = LargeSequence();
    device.On(_T("GetActiveSequence"), [&](const CTOCRequestPacket&) -> std::optional<panel_testing::Reply> {
        panel_testing::Reply reply;
        reply.payload = sequence;
        reply.payloadType = TOC_DT_ACTIVE_SEQUENCE;
        return reply;
    });
    if (!PanelBench::Connect(device.CommandPort(), device.LifeLinePort())) {
        return 1;
    }
    SetDeviceOxidationMode(1);
    CWnd screen;
    PanelBench::MakeScreen(screen);

    bool failed = false;
    const Spread status = StatusPage(screen, failed);
    const Spread labels = PlainLabels();
    QRect gridPlace;
    const Spread page = SequencePage(screen, failed, gridPlace);
    failed = failed || gridPlace.isEmpty();
    const Spread table = PlainTable(*sequence, gridPlace);
    CUICommunication::Disconnect();
    CUICommunication::StopCOMThread();
    if (failed) {
        std::fprintf(stderr, "a page did not show its values\n");
        return 1;
    }
    std::printf("Status page, a packet with every value changed, then repainted, %d rounds:\n", kRounds);
    PrintAgainstPeer("Status page", status, "plain QLabels and QProgressBars", labels, "ms");
    std::printf(
        "Sequence page, an active sequence of %d rows fetched and shown in a grid of %dx%d, %d rounds:\n",
        kSequenceRows, gridPlace.width(), gridPlace.height(), kRounds);
    PrintAgainstPeer("Sequence page", page, "plain QTableWidget fill", table, "ms", kSequenceGoal);
    return 0;
}
