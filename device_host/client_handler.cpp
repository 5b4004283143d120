/*
 * Serves one client connection on its own thread: it receives a request, has Process turn it into
 * a response, sends that and repeats until a failure, a result or a flag ends the loop. Start
 * hands the handler over to the thread, which at the end closes the socket, runs OnConnectionEnded
 * and has the listener drop the handler. Stop only lowers the running flag and closes the socket,
 * leaving the clean-up to the thread. Each request holds a share of the load budget from before it
 * is read until it has been processed.
 */
#include "device_host/client_handler.h"

#include "analyzer_engine/core_interface/core_interface.h"
#include "device_host/exception_file.h"
#include "device_host/main_dialog.h"
#include "device_host/server_socket_listener.h"
#include "device_host/texts.h"
#include "platform/com/task_memory.h"
#include "shared_types/util/toc_gen_util.h"
#include "socket_bridge/socket_bridge_interfaces.h"

CClientHandler::CClientHandler(IClientSocket* connection, bool pcPort)
    : m_pClientSocket(connection), m_bPcPort(pcPort) {
    IClientSocketPeer* peer = nullptr;
    // Both extra interfaces are optional. The peer interface is released right after the address
    // is read, while the limits interface is kept until CloseServerSocket.
    if (connection != nullptr &&
        connection->QueryInterface(IID_IClientSocketPeer, reinterpret_cast<void**>(&peer)) >= 0 &&
        peer != nullptr) {
        peer->GetPeerAddress(&m_ulPeerAddress);
        peer->Release();
    }
    if (connection != nullptr &&
        connection->QueryInterface(IID_IClientSocketLimits, reinterpret_cast<void**>(&m_pLimits)) < 0) {
        m_pLimits = nullptr;
    }
}

CClientHandler::~CClientHandler() {
    // Serves a handler whose thread never ran; after HandlerProc's own close it finds a null
    // socket and changes nothing.
    CloseServerSocket();
}

CString CClientHandler::GetLastDebugMessage() const {
    std::lock_guard held(m_debugLock);
    return m_strLastDebugMessage;
}

void CClientHandler::SetLastDebugMessage(const CString& text) {
    std::lock_guard held(m_debugLock);
    m_strLastDebugMessage = text;
}

void CClientHandler::SetReceiveLimits(DWORD nextFrameMs, DWORD frameMs, DWORD maxFrameBytes) {
    std::lock_guard held(m_socketLock);
    if (m_pLimits != nullptr) {
        m_pLimits->SetReceiveLimits(nextFrameMs, frameMs, maxFrameBytes);
    }
}

// Serve asks before each request, and false ends the connection. The limits are set once, before
// the first request, and stay in force for the later ones.
bool CClientHandler::LimitNextRequest(bool first) {
    if (first) {
        // The panel connects its life line long before its user logs in, so
        // the panel's ports do not time the first request.
        SetReceiveLimits(m_bPcPort ? port_guard::kFirstFrameMs : 0, port_guard::kFrameMs,
                         port_guard::kFrameBytes);
    }
    return true;
}

void CClientHandler::NoteEstablished() {
    if (m_pListener != nullptr) {
        m_pListener->TurnFreed();
    }
}

int CClientHandler::Start() {
    // Raised before the thread runs, because Serve checks it after each answer and would end the
    // connection if it were down.
    m_bRunning = true;
    platform::Thread thread(
        "CClientHandler::HandlerProc", [this] { return HandlerProc(this); }, platform::ThreadStart::Suspended,
        3);
    if (!thread.IsValid()) {
        m_bRunning = false;
        return -1;
    }
    m_thread = thread;
    // From here on the thread owns the handler; only the local handle is used.
    thread.Resume();
    return 0;
}

int CClientHandler::Stop() {
    // The exchange lets one caller through. A second Stop, or one that comes after the thread has
    // lowered the flag, gets -1 and leaves the socket alone.
    if (!m_bRunning.exchange(false)) {
        return -1;
    }
    std::lock_guard held(m_socketLock);
    // Closing wakes the thread's pending receive; the thread then ends and
    // releases the connection itself.
    if (m_pClientSocket == nullptr || m_pClientSocket->Close() < 0) {
        CCoreInterface::WriteToDebugFile(TOCGenUtil::LoadStringW(device_text::kCloseFailed) + _T("\n"));
    }
    return 0;
}

int CClientHandler::CloseServerSocket() {
    SetLastDebugMessage(_T("Closing Server Socket"));
    std::lock_guard held(m_socketLock);
    if (m_pClientSocket == nullptr) {
        SetLastDebugMessage(_T("Closing Server Socket - Server socket is NULL"));
        return 1;
    }
    const HRESULT closed = m_pClientSocket->Close();
    if (m_pLimits != nullptr) {
        m_pLimits->Release();
        m_pLimits = nullptr;
    }
    // The reference is given up even when Close failed, and the null pointer keeps a later call
    // from releasing it twice.
    m_pClientSocket->Release();
    m_pClientSocket = nullptr;
    if (closed < 0) {
        SetLastDebugMessage(_T("Closing Server Socket FAILED"));
        return -2;
    }
    return 0;
}

int CClientHandler::SendDataPacket(const BYTE* data, int length) {
    IClientSocket* connection = m_pClientSocket;
    if (connection == nullptr) {
        SetLastDebugMessage(_T("Send Data Packet: Client Socket is NULL ..."));
        return -1;
    }
    SetLastDebugMessage(_T("Send Data Packet: Sending data ..."));
    if (connection->Send(reinterpret_cast<LPSTR>(const_cast<BYTE*>(data)), length) < 0) {
        SetLastDebugMessage(_T("Send Data Packet: Sending data FAILED..."));
        return -2;
    }
    SetLastDebugMessage(_T("Send Data Packet: Sending data SUCCEEDED..."));
    return 0;
}

int CClientHandler::ReceiveDataPacket(BYTE** data, INT* length) {
    IClientSocket* connection = m_pClientSocket;
    if (connection == nullptr) {
        return -1;
    }
    SetLastDebugMessage(_T("Receive Data Packet: Waiting to recieve request ..."));
    *data = nullptr;
    *length = 0;
    // A large request waits, unread, for its share of the load budget.
    ULONG frameBytes = 0;
    // Without the limits interface the length stays 0 and the request is read at once; a failed
    // peek skips the read altogether.
    const bool peeked = m_pLimits == nullptr || m_pLimits->PeekFrameLength(&frameBytes) >= 0;
    if (peeked) {
        m_load = port_guard::Load::Reserve(frameBytes);
    }
    // An empty frame counts as a failure, so Process is not given a request without data.
    if (peeked && connection->Receive(data, length) >= 0 && *data != nullptr && *length != 0) {
        SetLastDebugMessage(_T("Receive Data Packet: Received request from client SUCCEEDED..."));
        return 0;
    }
    // On failure the reserved share and any buffer are given back here. On success both pass to
    // Serve, which gives them back after Process.
    m_load.Release();
    if (*data != nullptr) {
        CoTaskMemFree(*data);
        *data = nullptr;
    }
    SetLastDebugMessage(_T("Receive Data Packet: Received request from client FAILED..."));
    return -2;
}

int CClientHandler::Serve() {
    // A handler that is not given its turn ends without reading a request; 0 closes this
    // connection and nothing else.
    if (m_pListener != nullptr && !m_pListener->AwaitTurn(*this)) {
        return 0;
    }
    int result = 0;
    for (bool first = true;; first = false) {
        if (!LimitNextRequest(first)) {
            break;
        }
        BYTE* request = nullptr;
        INT length = 0;
        if (ReceiveDataPacket(&request, &length) != 0) {
            break;
        }
        std::vector<BYTE> response;
        try {
            result = Process(request, length, response);
        } catch (...) {
            // The buffer is a raw pointer without an owner, so it must be freed before the
            // exception travels on to HandlerProc.
            CoTaskMemFree(request);
            m_load.Release();
            throw;
        }
        // Request and load share go before the answer is sent, so a client that reads slowly does
        // not hold budget that other requests wait for.
        CoTaskMemFree(request);
        m_load.Release();
        // A negative result ends the connection without an answer.
        if (result < 0) {
            break;
        }
        const int sent = SendDataPacket(response.data(), static_cast<int>(response.size()));
        // The client gets its answer first; the result then leaves the loop, whether or not the
        // send worked, and makes HandlerProc end the device.
        if (result == kAnswerAndEndDevice) {
            CCoreInterface::WriteToDebugFile(
                _T("CClientHandler::HandlerProc - try block - Send DataPacket return 9999\n"));
            break;
        }
        if (sent != 0 || !m_bRunning || m_bCloseAfterAnswer) {
            break;
        }
    }
    return result;
}

DWORD CClientHandler::HandlerProc(CClientHandler* handler) {
    // Kept in a local because it is read after the listener has removed the handler. It stays 0
    // when Serve throws, so an exception ends the connection but not the device.
    int result = 0;
    try {
        result = handler->Serve();
    } catch (...) {
        LogExceptionByLifeLine(handler);
    }
    // Lowered before the close, so that a Stop arriving from now on returns early.
    handler->m_bRunning = false;
    handler->CloseServerSocket();
    // Has its own try block so that an exception here cannot skip the removal from the listener's
    // list.
    try {
        handler->OnConnectionEnded();
    } catch (...) {
        LogExceptionByLifeLine(handler);
    }
    if (CServerSocketListener* listener = handler->GetListener(); listener != nullptr) {
        // The handler is gone after this.
        listener->RemoveHandlerFromList(handler);
    }
    if (result == kAnswerAndEndDevice) {
        CCoreInterface::WriteToDebugFile(
            _T("CClientHandler::HandlerProc - finally block - before main dialog's Close\n"));
        main_dialog::End(1);
    }
    return 0;
}

void CClientHandler::LogExceptionByLifeLine(const CClientHandler* handler) {
    CString lines;
    if (handler != nullptr) {
        lines = _T("\nLast Logged Debug Message: ") + handler->GetLastDebugMessage() + _T("\n");
    } else {
        lines = _T("[ERROR] Invalid LifeLineHandler pointer passed ...\n");
    }
    exception_file::Write(
        _T("LifeLineResponseHandlerThreadException"),
        _T("CLifeLineHandler::LogExceptionByLifeLine \n\t{ThreadID - [%06x]} : Encountered ")
        _T("Exception at around %s\n\n"),
        lines);
}
