/*
 * Carries the panel's requests to the device and brings the answers back, with all state in one
 * process-wide Link. Connect stores the host and ports there, starts a thread that makes both
 * connections, and waits for its verdict; the thread then parks until StopCOMThread. SendRequest
 * archives a request with the session's headers, exchanges it under the request lock and keeps the
 * token that a RegisterUser answer brings for later requests. Disconnect closes the connections
 * but leaves the thread parked, so the next Connect ends that thread first.
 */
#include "operator_panel/shell/ui_communication.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/shell/session_state.h"
#include "platform/com/apartment.h"
#include "platform/com/creation.h"
#include "platform/com/task_memory.h"
#include "platform/core/number_parse.h"
#include "platform/os/critical_section.h"
#include "platform/os/event.h"
#include "platform/os/thread.h"
#include "platform/ui/gui_thread.h"
#include "platform/ui/message_box.h"
#include "shared_types/protocol/archive_bytes.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

using panel_text::Text;

// Bounds both Connect's wait for the new thread's verdict and StopCOMThread's wait for its exit.
constexpr DWORD kHandshakeMs = 5000;
// The socket thread's host buffer holds this many characters and a NUL.
constexpr int kMaxHostLength = 1023;
constexpr int kNormalPriority = 3;

// The link's state. The texts are guarded by their own lock; the request
// lock guards the command connection's use and its closing.
struct Link {
    // Read without the request lock as a quick test, then again under it, hence atomic.
    std::atomic<bool> connected{false};
    // Each slot owns one reference to its connection, given up by CloseAndRelease.
    std::atomic<IClientSocket*> command{nullptr};
    std::atomic<IClientSocket*> lifeLine{nullptr};
    std::mutex textsLock;
    CString clientName;
    CString host;
    // Empty until a RegisterUser answer brings one, and emptied again for each new link.
    CString token;
    USHORT commandPort = 2001;
    USHORT lifeLinePort = 2002;
    CCriticalSection requestLock;
    // The thread's verdict for Connect, which waits on this event and the next together.
    platform::Event created{false, false};
    platform::Event failed{false, false};
    // StopCOMThread sets this to wake the parked thread, which replies through the next event.
    platform::Event exitRequest{false, false};
    platform::Event exited{false, false};
    platform::Thread thread;
};

std::atomic<CUICommunication::AnswerWatcher>& AnswerWatcherSlot() {
    static std::atomic<CUICommunication::AnswerWatcher> watcher{nullptr};
    return watcher;
}

// Built on first use; the language makes that initialisation happen once even when several threads
// arrive together.
Link& TheLink() {
    static Link link;
    return link;
}

// The text comes by reference so that it is copied while the lock is held. Taken by value, it
// would be copied before the lock and could be read in the middle of a change.
CString Locked(const CString& text) {
    std::lock_guard held(TheLink().textsLock);
    return text;
}

void CloseAndRelease(std::atomic<IClientSocket*>& slot) {
    // The exchange empties the slot before the connection is closed, so a second call finds null
    // and nothing is released twice.
    if (IClientSocket* connection = slot.exchange(nullptr); connection != nullptr) {
        connection->Close();
        connection->Release();
    }
}

// Returns a connection whose reference the caller owns, or null on failure. The cast relies on the
// connector handing out the interface named by `iid`.
IClientSocket* Instantiate(IConnectClient* connector, const CString& host, USHORT port) {
    std::vector<WCHAR> buffer(host.GetString(), host.GetString() + host.GetLength());
    // The range copied above stops before the terminator, so it is added here: a host of 9
    // characters fills 10 places.
    buffer.push_back(0);
    IID iid = IID_IClientSocket;
    IUnknown* object = nullptr;
    if (FAILED(connector->Instantiate(buffer.data(), port, 0, &iid, &object)) || object == nullptr) {
        return nullptr;
    }
    return static_cast<IClientSocket*>(object);
}

// An empty part ("1..2.3", "1.2.3.") is no number, though the numeric check
// passes an empty text.
bool IsNumericPart(const CString& part) {
    return !part.IsEmpty() && TOCGenUtil::IsNumeric(part) != FALSE;
}

// Reads the answer with its payload read into `record` (when given): 0, or
// -4 when it is not one whole answer with a payload of the record's class.
int ReadAnswerInto(const BYTE* data, int length, CObject* record, CTOCResponsePacket& packet) {
    if (record != nullptr) {
        packet.SetData(record);
        packet.m_bReadInto = TRUE;
    }
    // An exception while loading counts as an answer that is not whole, so callers see one kind of
    // failure.
    bool whole = false;
    try {
        whole = archive_bytes::LoadWhole(packet, data, length);
    } catch (...) {
        whole = false;
    }
    // Stays true when there is no payload, no record, or no creator for the answer's type; a
    // mismatch needs a known type to compare with.
    bool sameClass = true;
    if (whole && record != nullptr && packet.m_bPayloadPresent) {
        // The answer's type names the class its payload was stored from.
        if (const payload_types::CreateFunction create =
                payload_types::Creator(packet.m_nPayloadType, EnvelopeSide::response);
            create != nullptr) {
            // This object exists only to be asked for its runtime class.
            const std::unique_ptr<CObject> named(create());
            sameClass = named != nullptr && named->GetRuntimeClass() == record->GetRuntimeClass();
        }
    }
    if (record != nullptr) {
        // The record belongs to the caller, so the packet gives it up on success and failure
        // alike.
        packet.SetData(nullptr);
    }
    return whole && sameClass ? 0 : -4;
}

} // namespace

// Works in a fixed order: check the input, store it for the thread, refuse a second link, end the
// old thread, then start a new one and wait for it.
int CUICommunication::Connect(CString clientName, BOOL validateHost, CString host, USHORT commandPort,
                              USHORT lifeLinePort, CString& message) {
    Link& link = TheLink();
    if (clientName.IsEmpty()) {
        message = Text(panel_text::kBlankUserId);
        return -1;
    }
    // Without validation only the length is checked, so a host that is not a dotted address can
    // pass.
    if ((validateHost && ValidateDeviceIPAddress(host) != 0) || host.GetLength() > kMaxHostLength) {
        message.Format(Text(panel_text::kInvalidDeviceAddress).GetString(), host);
        return -2;
    }
    {
        // The new thread takes the host and ports from the link, not from arguments, so they must
        // be in place before it is resumed.
        std::lock_guard held(link.textsLock);
        link.clientName = clientName;
        link.host = host;
        link.commandPort = commandPort;
        link.lifeLinePort = lifeLinePort;
    }
    if (link.connected) {
        message.Format(Text(panel_text::kAlreadyConnected).GetString(), host);
        return -3;
    }
    // The thread of an earlier link, parked since its Disconnect, goes first.
    StopCOMThread();
    // Started suspended, so that its validity can be checked and the events reset before it runs.
    link.thread = platform::Thread("CUICommunication::CreateCOMComponentThread", &CreateCOMComponentThread,
                                   platform::ThreadStart::Suspended, kNormalPriority);
    if (!link.thread.IsValid()) {
        message = _T("CUICommunication::CreateCOMComponentThread can not be created.");
        return -4;
    }
    // A verdict left over from an earlier handshake, such as one that came after the timeout, must
    // not be taken for this thread's.
    link.created.Reset();
    link.failed.Reset();
    link.thread.Resume();
    // Gives the position of the event that was set, 0 for created and 1 for failed, or nothing
    // when the time runs out.
    const std::optional<std::size_t> signalled =
        platform::WaitForAny({&link.created, &link.failed}, kHandshakeMs);
    int code = 0;
    if (signalled == std::size_t{0}) {
        message = _T("COM object successfully created.");
        return 0;
    }
    if (signalled == std::size_t{1}) {
        message = _T("Failed to create COM object.");
        code = -1;
    } else {
        message = _T("COM object not created. Reason Timeout.");
        code = -2;
    }
    // Reached only after a failed or timed-out handshake; the earlier returns leave showing the
    // text to the caller.
    AfxMessageBox(message);
    return code;
}

DWORD CUICommunication::CreateCOMComponentThread() {
    CreateCOMComponents();
    return 0;
}

// Runs on the socket thread. After reporting its verdict it stays parked, which keeps COM
// initialised on the thread that made the connections until StopCOMThread asks it to leave.
void CUICommunication::CreateCOMComponents() {
    Link& link = TheLink();
    if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {
        platform::ui::ShowMessageBox(nullptr, _T("Failed to initialize COM library. Reasons: Unknown."),
                                     _T("Error!"), MB_ICONSTOP);
        // Neither event is set on this path, so Connect waits its full 5,000 ms and reports a
        // timeout.
        return;
    }
    CString host = Locked(link.host);
    // A link without a host (the PC ports of the registry) is the device's own.
    if (host.IsEmpty()) {
        host = _T("127.0.0.1");
    }
    IConnectClient* connector = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ConnectClient, nullptr, CLSCTX_INPROC_SERVER, IID_IConnectClient,
                                reinterpret_cast<void**>(&connector))) ||
        connector == nullptr) {
        // The thread ends here without parking; a later StopCOMThread finds it finished and has
        // nothing to wait for.
        link.failed.Set();
        CoUninitialize();
        return;
    }
    bool made = false;
    if (IClientSocket* lifeLine = Instantiate(connector, host, link.lifeLinePort); lifeLine != nullptr) {
        // Stored before the command connection is tried, so that Disconnect can close it if that
        // one fails.
        link.lifeLine = lifeLine;
        if (IClientSocket* command = Instantiate(connector, host, link.commandPort); command != nullptr) {
            link.command = command;
            {
                // A new link is a new session: no token of an earlier one.
                std::lock_guard held(link.textsLock);
                link.token.Empty();
            }
            // Set after both connections and the cleared token are in place, because SendRequest
            // goes by this flag.
            link.connected = true;
            made = true;
        } else {
            Disconnect();
        }
    }
    connector->Release();
    (made ? link.created : link.failed).Set();
    link.exitRequest.Reset();
    link.exitRequest.Wait(INFINITE);
    CoUninitialize();
    // Set after COM is uninitialised, as the thread's last act; StopCOMThread then waits for the
    // thread itself to finish.
    link.exited.Set();
}

void CUICommunication::SetAnswerWatcher(AnswerWatcher watcher) {
    AnswerWatcherSlot().store(watcher);
}

// Every failure fills `result` and `error` and returns before the five out texts are touched, so
// those keep the caller's values.
int CUICommunication::SendRequest(CString service, CString command, int payloadType, CString key1,
                                  CString key2, CString key3, CString key4, CString key5, CObject* payloadIn,
                                  CObject* payloadOut, int& result, CString& error, CString& out1,
                                  CString& out2, CString& out3, CString& out4, CString& out5) {
    Link& link = TheLink();
    if (!link.connected) {
        error = Text(panel_text::kNotConnected);
        result = -1;
        return -1;
    }
    CTOCRequestPacket request;
    // The headers are read afresh for each request, so they follow the session as it grows: the
    // token, for one, is empty until RegisterUser has been answered.
    request.m_strUserID = GetCurrentUserId();
    request.m_strInstrumentID = GetAuthenticatedInstrumentId();
    request.m_strRegistrationToken = GetToken();
    request.m_nOxidationMode = static_cast<TOCOxidationMode>(GetDeviceOxidationMode());
    request.m_nPayloadType = static_cast<TOCDataType>(payloadType);
    request.m_strService = service;
    request.m_strCommand = command;
    request.m_strArg1 = key1;
    request.m_strArg2 = key2;
    request.m_strArg3 = key3;
    request.m_strArg4 = key4;
    request.m_strArg5 = key5;
    if (payloadIn != nullptr && payloadType != 0) {
        request.SetData(payloadIn);
    }
    std::vector<BYTE> bytes = archive_bytes::Store(request);
    // The bytes now hold the payload, so the packet lets go of the caller's object.
    request.SetData(nullptr);

    enum class Outcome {
        notConnected,
        sendFailed,
        nothingReceived,
        received
    } outcome = Outcome::notConnected;
    BYTE* answer = nullptr;
    INT length = 0;
    // The outcome starts as notConnected, so the first early return inside needs no assignment.
    // Results leave through captured variables and are judged only after the lock is released.
    platform::ui::RunBlocking([&] {
        // Held across send and receive, so that an answer cannot be taken by another request and
        // Disconnect cannot close the connection in between.
        CSingleLock held(&link.requestLock, TRUE);
        IClientSocket* connection = link.command;
        // Checked again because Disconnect may have run between the first test and getting the
        // lock.
        if (!link.connected || connection == nullptr) {
            return;
        }
        if (FAILED(connection->Send(reinterpret_cast<LPSTR>(bytes.data()), static_cast<INT>(bytes.size())))) {
            outcome = Outcome::sendFailed;
            return;
        }
        outcome = SUCCEEDED(connection->Receive(&answer, &length)) && answer != nullptr && length > 0
                      ? Outcome::received
                      : Outcome::nothingReceived;
    });
    switch (outcome) {
    case Outcome::notConnected:
        error = Text(panel_text::kNotConnected);
        result = -1;
        return -1;
    case Outcome::sendFailed:
        error = Text(panel_text::kSendFailed);
        result = -3;
        return -3;
    case Outcome::nothingReceived:
        // The answer may be set even though it was rejected, for instance with length 0; freeing
        // null does nothing.
        CoTaskMemFree(answer);
        error = Text(panel_text::kNoResponse);
        result = -4;
        return -4;
    case Outcome::received:
        break;
    }
    CTOCResponsePacket response;
    const int read = ReadDeviceResponse(answer, length, payloadOut, response);
    CoTaskMemFree(answer);
    if (read != 0) {
        error = Text(panel_text::kInvalidResponse);
        result = -4;
        return -4;
    }
    // A refused registration, with a result such as -2, leaves the stored token unchanged.
    if (command == _T("RegisterUser") && response.m_nResultCode >= 0 && !response.m_strResult5.IsEmpty()) {
        std::lock_guard held(link.textsLock);
        link.token = response.m_strResult5;
    }
    result = response.m_nResultCode;
    error = response.m_strErrorText;
    // Loaded once, so the pointer tested is the pointer called even if another thread replaces the
    // watcher meanwhile.
    if (const AnswerWatcher watcher = AnswerWatcherSlot().load(); watcher != nullptr) {
        watcher(service, command, result, error);
    }
    out1 = response.m_strResult1;
    out2 = response.m_strResult2;
    out3 = response.m_strResult3;
    out4 = response.m_strResult4;
    out5 = response.m_strResult5;
    return 0;
}

int ReadDeviceResponse(const BYTE* data, int length, CObject* payloadOut, CTOCResponsePacket& packet) {
    if (payloadOut == nullptr) {
        return ReadAnswerInto(data, length, nullptr, packet);
    }
    // A broken answer gives the caller's record back as it was (some callers
    // keep no copy), from its archive image taken first: not every payload
    // (a list of texts) can be made anew by its class to read into instead.
    std::vector<BYTE> held;
    try {
        // If the record cannot be archived there would be no way back, so the answer is refused
        // before the record is touched.
        held = archive_bytes::Store(*payloadOut);
    } catch (...) {
        return -4;
    }
    if (ReadAnswerInto(data, length, payloadOut, packet) == 0) {
        return 0;
    }
    // Also reached when the answer was whole but its payload was of another class, since the
    // record may have been written to by then.
    archive_bytes::LoadWhole(*payloadOut, held.data(), static_cast<int>(held.size()));
    return -4;
}

int CUICommunication::Disconnect() {
    Link& link = TheLink();
    // Waits for a request in progress to finish its receive before the connections go. A repeated
    // call finds both slots null.
    CSingleLock held(&link.requestLock, TRUE);
    link.connected = false;
    CloseAndRelease(link.command);
    CloseAndRelease(link.lifeLine);
    return 0;
}

int CUICommunication::StopCOMThread() {
    Link& link = TheLink();
    // A wait of 0 only polls: no thread, or one that has already ended, counts as stopped.
    if (!link.thread.IsValid() || link.thread.Wait(0)) {
        return 0;
    }
    // Cleared before asking, so an exit signalled earlier is not taken for the reply to this
    // request.
    link.exited.Reset();
    link.exitRequest.Set();
    if (!link.exited.Wait(kHandshakeMs)) {
        return -1;
    }
    link.thread.Wait(INFINITE);
    return 0;
}

int CUICommunication::SetClientName(CString name) {
    std::lock_guard held(TheLink().textsLock);
    TheLink().clientName = name;
    return 0;
}

// The pointer is lent without adding a reference; Disconnect releases the one the link holds.
IClientSocket* CUICommunication::GetLifeLineConnection() {
    return TheLink().lifeLine;
}

CString CUICommunication::GetToken() {
    return Locked(TheLink().token);
}

int ValidateDeviceIPAddress(CString text) {
    if (text.IsEmpty()) {
        return -1;
    }
    // Four parts between dots, each a number up to 255.
    std::vector<CString> parts;
    int start = 0;
    // Stops after three dots, so a further dot stays inside the last part and is left to the
    // numeric check.
    for (int dot = text.Find(_T('.')); dot >= 0 && parts.size() < 3; dot = text.Find(_T('.'), start)) {
        parts.push_back(text.Mid(start, dot - start));
        start = dot + 1;
    }
    if (parts.empty()) {
        return -2;
    }
    const std::size_t dots = parts.size();
    parts.push_back(text.Mid(start));
    // Parts are judged from left to right and the first fault decides. "1.2" gives -2 at its
    // second part, while "1.2.300" gives -3 for the 300 before the missing fourth part is noticed.
    for (std::size_t index = 0; index < parts.size(); ++index) {
        // The second part needs a dot after it, the fourth one before it.
        if ((index == 1 && dots < 2) || (index == 3 && dots < 3) || !IsNumericPart(parts[index])) {
            return -2;
        }
        if (_wtoi(parts[index]) > 255) {
            return -3;
        }
    }
    // Catches three good parts with nothing after them: "1.2.3" passes the loop with two dots.
    return dots < 3 ? -2 : 0;
}
