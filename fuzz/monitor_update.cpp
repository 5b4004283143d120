// Drives the monitor with arbitrary status records (any machine, button,
// count, time, temperature, pressure and flow reading, NaN and infinities
// included, picture state and detector word), arbitrary
// answers to its fetches (active sequences of any length and numbering,
// failures and broken answers from a device on loopback) and taps on its
// pages, gauges, status buttons and signal graph, in every oxidation mode.
// Nothing may crash, hang or touch memory it does not own.
#include "fuzz/fuzz_gui.h"
#include "operator_panel/monitor/monitor_dlg.h"
#include "operator_panel/shell/busy_dialog.h"
#include "operator_panel/shell/operator_panel_app.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/shell/ui_communication.h"
#include "operator_panel/test_support/fake_device_host.h"
#include "platform/com/registration.h"
#include "platform/os/tests/build_bin.h"
#include "platform/os/tests/scoped_temp_root.h"
#include "shared_types/records/active_sequence.h"
#include "sim/pc_client/device_run.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>

// The font configuration library keeps its caches for the life of the
// process, and the message bus library its connection: not leaks of ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}

namespace {

using panel_testing::Fault;
using panel_testing::Reply;

// Past the end of the input Byte gives 0, so a record cut short is filled up with zeros instead of
// being rejected.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    bool More() const { return m_at < m_size; }
    std::uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    std::uint16_t Word() { return static_cast<std::uint16_t>(Byte() | (Byte() << 8)); }
    std::int32_t Int() {
        return static_cast<std::int32_t>(Word() | (static_cast<std::uint32_t>(Word()) << 16));
    }
    // Any float, and often one that no gauge can show.
    float Float() {
        static constexpr float kEdges[] = {std::numeric_limits<float>::quiet_NaN(),
                                           std::numeric_limits<float>::infinity(),
                                           -std::numeric_limits<float>::infinity(),
                                           std::numeric_limits<float>::max(),
                                           std::numeric_limits<float>::lowest(),
                                           3e9F,
                                           -3e9F};
        // A byte of 0 to 6 picks from the table, and 7 or more reads four further bytes as the raw
        // bits of the float. Exhausted input therefore gives NaN. The 3e9 entries are finite but
        // lie outside the 32-bit integer range, which ends at 2147483647.
        if (const std::uint8_t pick = Byte(); pick < std::size(kEdges))
            return kEdges[pick];
        const std::int32_t bits = Int();
        float value = 0;
        static_assert(sizeof value == sizeof bits);
        // Copying the bytes keeps each bit pattern as it is; a value conversion would yield only
        // whole numbers and never a NaN.
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    CString Text() {
        CString text;
        // Gives 0 to 11 characters, each either a capital letter or any 16-bit value, unpaired
        // surrogates included.
        for (std::uint8_t length = Byte() % 12; length > 0; --length)
            text += static_cast<TCHAR>(Byte() % 2 == 0 ? u'A' + Byte() % 26 : Word());
        return text;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

// The answer the device gives to the next fetch of the active sequence.
std::mutex g_answerLock;
// Starts as a plain success without payload, so a fetch made before the first NextAnswer has
// something to return. It is not reset between inputs.
Reply g_answer = Reply::Result(0);

// Holds what is costly to build and is shared by all inputs; the link and the monitor are made
// anew for each one.
struct Session {
    std::unique_ptr<platform::testing::ScopedTempRoot> root;
    std::unique_ptr<panel_testing::FakeDeviceHost> device;
    CWnd host;
};

Session& Setup() {
    static Session* session = [] {
        fuzz_gui::StartOffscreen();
        auto* made = new Session;
        made->root = std::make_unique<platform::testing::ScopedTempRoot>("monitor-fuzz", true);
        CString error;
        // The checks run left to right and stop at the first failure. The root comes first because
        // the pictures are laid out inside it.
        if (!made->root->Ok() ||
            !pc_client::DeviceRun::LayOutPanelPictures(platform::testing::BuildBin(), made->root->Path()) ||
            !COperatorPanelApp({}).LoadResourceLibrary(error) ||
            platform::RegisterServer(platform::testing::BuildBin() + "/libsocket_bridge.so") != S_OK ||
            platform::RegisterServer(platform::testing::BuildBin() + "/libgrid.so") != S_OK)
            std::abort();
        made->device = std::make_unique<panel_testing::FakeDeviceHost>();
        // The handler copies the reply under the lock, but copies share one payload. A sequence
        // must therefore not change once it is published; NextAnswer builds a new one each time.
        made->device->On(_T("GetActiveSequence"), [](const CTOCRequestPacket&) {
            std::lock_guard held(g_answerLock);
            return std::optional<Reply>(g_answer);
        });
        // No busy windows: each would be a thread and a wait of its own.
        SetBusyStartupFlag(TRUE);
        made->host.CreateEx(0, nullptr, u"Host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 480, 640), nullptr, 0);
        return made;
    }();
    return *session;
}

// An active sequence of any size and numbering, or a failure.
void NextAnswer(Reader& in) {
    // The result code is drawn apart from the payload, so a failure code can arrive together with
    // a full sequence.
    Reply reply = Reply::Result(in.Byte() % 4 == 0 ? static_cast<int>(in.Int()) : 0, in.Text());
    switch (in.Byte() % 8) {
    case 0:
        reply.fault = Fault::garbage;
        break;
    case 1:
        reply.fault = Fault::truncated;
        break;
    default: {
        auto sequence = std::make_shared<CTOCActiveSequence>();
        sequence->strSeqNm = in.Text();
        for (std::uint8_t rows = in.Byte() % 40; rows > 0; --rows) {
            auto* row = new CTOCActiveSequenceRow;
            // Row ids run from -32768 to 32767 and vial numbers below from -100 to 65435. Nothing
            // keeps ids unique or in order, so the monitor must cope with duplicates and negative
            // numbers.
            row->nSeqRowID = static_cast<int>(in.Word()) - 32768;
            row->smplType = static_cast<SmplType>(in.Byte() % 40);
            row->strSmplID = in.Text();
            row->nVialNum = static_cast<int>(in.Word()) - 100;
            row->usReps = in.Byte();
            row->strPrimaryMthNm = in.Text();
            sequence->lstRows.AddTail(row);
        }
        reply.payload = sequence;
        reply.payloadType = TOC_DT_ACTIVE_SEQUENCE;
        break;
    }
    }
    // The lock is taken only for the assignment, after the reply is complete, so a fetch sees
    // either the old answer or the new one and never a half-built sequence.
    std::lock_guard held(g_answerLock);
    g_answer = reply;
}

void NextStatus(Reader& in, CTOCStatusStruct& status) {
    // Gives -1 to 3, so values on both sides of the usual machine ids can occur; a byte of 0 gives
    // -1.
    const auto machine = [&in] { return static_cast<StateMachineID>(static_cast<int>(in.Byte() % 5) - 1); };
    // The gauges' readings first: a short input reaches them too.
    status.SetEFCEnableStatus(in.Byte() % 3);
    status.SetEPC(in.Float());
    status.SetEFC(in.Float());
    status.SetSolidsModuleTCTemp(in.Int());
    status.SetOperationalMode(in.Byte() % 3);
    status.SetActiveStateMachineID(machine());
    status.SetGUIButton1SM(machine());
    status.SetGUIButton2SM(machine());
    status.SetGUIStatusScreenButton1(static_cast<GUIStatusScreenButton>(in.Int()));
    status.SetGUIStatusScreenButton2(static_cast<GUIStatusScreenButton>(in.Int()));
    status.SetTotSmpl(in.Int());
    status.SetSampleIntroInUse(static_cast<SampleIntro>(in.Byte() % 10));
    status.SetWithCRDSModule(in.Byte() % 2);
    status.SetUseTNbModule(in.Byte() % 2);
    status.SetTmpForChamber1(in.Word());
    status.SetTmpForChamber2(in.Word());
    status.SetTmpForPOC(in.Word());
    status.SetTmpForTC(in.Word());
    // The narrow range of 0 to 3 makes successive statuses often repeat the count and often change
    // it.
    status.SetActvSeqChangeCnt(in.Byte() % 4);
    // Both machines are filled whichever one was drawn as active above, so the two sets of
    // readings need not agree with it.
    for (const StateMachineID id : {SM_FIRST, SM_SECOND}) {
        // One byte in three forces exactly 999, a value that a random 32-bit number would almost
        // never hit.
        status.SetCurSmpl(in.Byte() % 3 == 0 ? 999 : in.Int(), id);
        status.SetCurRepl(in.Int(), id);
        status.SetTotRepl(in.Int(), id);
        status.SetStateMsg(in.Text(), static_cast<MessageType>(in.Byte() % 5), id);
        status.SetDtldStateMsg(in.Text(), id);
        // Remaining and total times are drawn independently, so a span can be negative, the total
        // can be zero, and more time can remain than the total allows.
        status.SetTmRemainingForSt(CTimeSpan(in.Int()), id);
        status.SetTotTmForSt(CTimeSpan(in.Int()), id);
        status.SetTmRemainingForSmpl(CTimeSpan(in.Int()), id);
        status.SetTotTmForSmpl(CTimeSpan(in.Int()), id);
        status.SetTmRemainingForRepl(CTimeSpan(in.Int()), id);
        status.SetTotTmForRepl(CTimeSpan(in.Int()), id);
        status.SetChamberUsedBySM(in.Int(), id);
        CStateImage image;
        image.SetImageComponents(static_cast<CStateImage::StateImageIntro>(in.Byte()),
                                 static_cast<CStateImage::StateImageSyringe>(in.Byte()),
                                 static_cast<CStateImage::StateImageChamber>(in.Byte()),
                                 static_cast<CStateImage::StateImageFurnace>(in.Byte()),
                                 static_cast<CStateImage::StateImageEFC>(in.Byte()),
                                 static_cast<CStateImage::StateImageNDIR>(in.Byte()),
                                 static_cast<CStateImage::StateImageTNb>(in.Byte()));
        status.SetStateImageForStateMacine(id, image);
    }
}

// Messages are sent straight to the windows and handled before SendMessage returns, so a tap has
// run its handler by the time the next step begins.
void Tap(Reader& in, CMonitorDlg& monitor) {
    static const UINT statusControls[] = {40000, 40001, 40002, 40003, 40004, 40005, 40006, 1059, 1060, 1015};
    static const UINT graphControls[] = {1252, 1253, 1081, 1082, 1, 1186};
    switch (in.Byte() % 5) {
    case 0: {
        const UINT id = statusControls[in.Byte() % std::size(statusControls)];
        // The high word of the parameter is zero, which equals BN_CLICKED, so a bare id reads as a
        // button click.
        monitor.GetStatusPage().SendMessage(WM_COMMAND, id, 0);
        break;
    }
    case 1:
        monitor.SendMessage(WM_COMMAND, 1003, 0);
        break;
    case 2: {
        CMonitorSignalGraphDlg& graph = monitor.GetSignalGraph();
        const UINT id = graphControls[in.Byte() % std::size(graphControls)];
        // The control's real type decides the message. An id with no control gives null and takes
        // the click branch as well.
        if (auto* list = dynamic_cast<CComboBox*>(graph.GetDlgItem(static_cast<int>(id))); list != nullptr) {
            // An index past the last entry clears the selection, so the handler also meets a list
            // with nothing chosen. SetCurSel sends no notification itself, hence the explicit
            // message after it.
            list->SetCurSel(in.Byte() % 12);
            graph.SendMessage(WM_COMMAND, MAKEWPARAM(id, CBN_SELENDOK), 0);
        } else {
            graph.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
        }
        break;
    }
    case 3: {
        CString offset;
        offset.Format(_T("%d"), in.Int());
        monitor.GetSignalGraph().SetDlgItemText(1157, offset);
        // Delivers the timer message directly, so the offset just written is processed without
        // waiting for a real timer.
        monitor.GetSignalGraph().SendMessage(WM_TIMER, 100, 0);
        break;
    }
    default:
        monitor.SelectPage(in.Byte() % 6);
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Session& session = Setup();
    Reader in(data, size);
    // These settings belong to the process, not to the dialog, and are put in place before the
    // monitor is created so that it is built under them. The mode is 1 to 3.
    SetDeviceOxidationMode(1 + in.Byte() % 3);
    SetSolidsModuleInstalled(in.Byte() % 2);
    SetAuthenticatedInstrumentId(in.Text());
    // The link for this input only: no thread of it is left running when
    // the fuzzer exits.
    CString message;
    if (CUICommunication::Connect(_T("OperatorPanel"), TRUE, _T("127.0.0.1"), session.device->CommandPort(),
                                  session.device->LifeLinePort(), message) != 0)
        std::abort();
    // Clears what the previous input left in the process-wide progress state and status, so that a
    // run depends less on the inputs before it.
    CMonitorProgressDlg::ResetProcessState();
    GetGlobalStatus() = CTOCStatusStruct();
    {
        // The inner scope ends the monitor before the link is taken down below, so the dialog
        // never outlives the connection it fetches through.
        CMonitorDlg monitor;
        if (!monitor.Create(CMonitorDlg::IDD, &session.host))
            std::abort();
        for (int step = 0; step < 24 && in.More(); ++step) {
            switch (in.Byte() % 3) {
            case 0:
                NextStatus(in, GetGlobalStatus());
                // The status must be in the global record before this call, which tells the
                // monitor of the update. Going through DWORD keeps the upper half of a 64-bit
                // parameter zero: -1 arrives as 4294967295.
                monitor.OnLifeLineUpdate(in.Word(), static_cast<LPARAM>(static_cast<DWORD>(in.Int())));
                break;
            case 1:
                // Only stages the answer; it is served when a later step makes the monitor fetch,
                // and a second call before that replaces it.
                NextAnswer(in);
                break;
            default:
                Tap(in, monitor);
                break;
            }
        }
        // The graph is reached through the monitor, so its window is destroyed while the monitor's
        // still exists.
        monitor.GetSignalGraph().DestroyWindow();
        monitor.DestroyWindow();
    }
    EndBusyDialog();
    CUICommunication::Disconnect();
    CUICommunication::StopCOMThread();
    // Comes last, when the link is down and its thread stopped, so that the recorded requests of
    // this input do not pile up in the device shared by all runs.
    session.device->ForgetRequests();
    return 0;
}
