/*
 * Opens a socket through a COM connector, sends bytes over it and receives one answer within a
 * time limit. OpenRsxConnection hands the socket to the caller, who passes it to SendMessage and
 * ReceiveMessage and ends with CloseRsxConnection. The receive call takes no time limit of its
 * own, so a second thread watches it and closes the socket when the time runs out. After such a
 * time-out the caller still holds its reference and has to release it.
 */
#include "uplink/rsx_link.h"

#include "platform/com/creation.h"
#include "platform/com/task_memory.h"
#include "platform/os/event.h"
#include "platform/os/thread.h"
#include "socket_bridge/socket_bridge_interfaces.h"
#include "uplink/dts_helper.h"
#include "uplink/uplink_text_ids.h"

#include <algorithm>
#include <array>
#include <atomic>

namespace uplink {

namespace {

// Shuts the socket down when the answer has not come in time, which wakes
// the receiving call. The receiver ends the watch as soon as it returns.
class ReceiveWatch {
public:
    ReceiveWatch(IClientSocket* socket, DWORD timeoutMs)
        : m_thread("RSX receive watch", [this, socket, timeoutMs] {
              if (!m_answered.Wait(timeoutMs)) {
                  m_timedOut = true;
                  socket->Close();
              }
              return DWORD{0};
          }) {}

    ~ReceiveWatch() {
        m_answered.Set();
        m_thread.Wait(INFINITE);
    }

    ReceiveWatch(const ReceiveWatch&) = delete;
    ReceiveWatch& operator=(const ReceiveWatch&) = delete;

    bool Started() const { return m_thread.IsValid(); }
    // Ends the watch; true when the time-out struck first.
    bool Finish() {
        m_answered.Set();
        // Waiting for the thread here means its Close cannot still be running, or start later,
        // once the caller goes on to release the socket.
        m_thread.Wait(INFINITE);
        return m_timedOut.load();
    }

private:
    platform::Event m_answered{true, false};
    std::atomic<bool> m_timedOut{false};
    // Must stay the last member: the thread can run as soon as it is constructed, and it uses the
    // two members above.
    platform::Thread m_thread;
};

CString ConnectFailureText(const CString& address, USHORT port) {
    CString text;
    text.Format(CDTSHelper::LoadStringW(uplink_text::kFailedToConnect).GetString(), address,
                static_cast<unsigned int>(port));
    return text;
}

} // namespace

int OpenRsxConnection(const CString& address, USHORT port, UINT timeoutSeconds,
                      const CString& connectorFailureText, IClientSocket*& socket, CString& errorText) {
    socket = nullptr;
    // At most 1023 characters pass, which leaves the zero-filled buffer its closing zero.
    if (address.GetLength() >= kMaxAddressChars) {
        errorText = ConnectFailureText(address, port);
        return -4;
    }
    std::array<WCHAR, kMaxAddressChars> buffer{};
    std::copy(address.Utf16().begin(), address.Utf16().end(), buffer.begin());

    IConnectClient* connector = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ConnectClient, nullptr, CLSCTX_INPROC_SERVER, IID_IConnectClient,
                                reinterpret_cast<void**>(&connector))) ||
        connector == nullptr) {
        errorText = connectorFailureText;
        return -4;
    }
    IID iid = IID_IClientSocket;
    IUnknown* connection = nullptr;
    // The connector takes the time-out in 16 bits.
    constexpr UINT kLongestConnectSeconds = 32767;
    // 40000 seconds become 32767, the largest SHORT; a plain cast would turn them negative.
    const auto timeout = static_cast<SHORT>(std::min(timeoutSeconds, kLongestConnectSeconds));
    const HRESULT hr = connector->Instantiate(buffer.data(), port, timeout, &iid, &connection);
    connector->Release();
    if (FAILED(hr) || connection == nullptr) {
        errorText = ConnectFailureText(address, port);
        return -4;
    }
    socket = static_cast<IClientSocket*>(connection);
    return 0;
}

void CloseRsxConnection(IClientSocket*& socket) {
    if (socket != nullptr) {
        socket->Close();
        socket->Release();
        socket = nullptr;
    }
}

bool SendMessage(IClientSocket* socket, const std::vector<BYTE>& message) {
    return socket != nullptr &&
           SUCCEEDED(socket->Send(reinterpret_cast<LPSTR>(const_cast<BYTE*>(message.data())),
                                  static_cast<INT>(message.size())));
}

DWORD SecondsToMs(UINT seconds) {
    // The product is taken in 64 bits: 5,000,000 seconds give 5,000,000,000 ms, which would wrap
    // in 32 bits, and are cut to 4,294,967,294.
    constexpr ULONGLONG kLongestWaitMs = INFINITE - 1;
    return static_cast<DWORD>(std::min<ULONGLONG>(ULONGLONG{seconds} * 1000, kLongestWaitMs));
}

ReceiveOutcome ReceiveMessage(IClientSocket* socket, DWORD timeoutMs, std::vector<BYTE>& message) {
    message.clear();
    if (socket == nullptr) {
        return ReceiveOutcome::Failed;
    }
    ReceiveWatch watch(socket, timeoutMs);
    // Without the watch the receive could block for ever, so nothing is read.
    if (!watch.Started()) {
        return ReceiveOutcome::Failed;
    }
    BYTE* data = nullptr;
    INT length = 0;
    const HRESULT hr = socket->Receive(&data, &length);
    const bool timedOut = watch.Finish();
    if (SUCCEEDED(hr) && data != nullptr && length > 0) {
        message.assign(data, data + length);
    }
    CoTaskMemFree(data);
    // The time-out wins even over an answer that came in at that moment, because the socket is
    // already closed; message may then hold that answer.
    if (timedOut) {
        return ReceiveOutcome::TimedOut;
    }
    return message.empty() ? ReceiveOutcome::Failed : ReceiveOutcome::Received;
}

} // namespace uplink
