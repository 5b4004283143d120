#include "device_host/server_socket_listener.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>

#include "analyzer_engine/core_interface/core_interface.h"
#include "device_host/client_handler.h"
#include "device_host/texts.h"
#include "platform/com/apartment.h"
#include "platform/com/creation.h"
#include "platform/os/clock.h"
#include "shared_types/util/toc_gen_util.h"
#include "socket_bridge/socket_bridge_interfaces.h"

namespace {

constexpr DWORD kOpenFailed = 1;
constexpr DWORD kAcceptFailed = 2;

// The device has no IPv4 address but the loop-back one. The host's name may
// well resolve to 127.0.0.1 on a machine that has a network address, so the
// interfaces are asked rather than the name.
bool NoNetworkAddress() {
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0) {
        return false;
    }
    bool none = true;
    for (const ifaddrs* entry = interfaces; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr != nullptr && entry->ifa_addr->sa_family == AF_INET &&
            (entry->ifa_flags & IFF_LOOPBACK) == 0) {
            none = false;
        }
    }
    freeifaddrs(interfaces);
    return none;
}

// Said once, on the console and in the run log: both PC listeners find it.
void ReportNoNetworkAddress() {
    static std::once_flag reported;
    std::call_once(reported, [] {
        const CString text = _T("PCs cannot connect: the device has no network address of its own (only ")
                             _T("127.0.0.1), so the PC ports are not opened.");
        std::fprintf(stderr, "%s\n", text.ToUtf8().c_str());
        CCoreInterface::AddLog(text, RUNLOG_WARNING, 0);
    });
}

bool (*g_noNetworkAddress)() = &NoNetworkAddress;

} // namespace

void CServerSocketListener::SetNetworkAddressProbeForTesting(bool (*noNetworkAddress)()) {
    g_noNetworkAddress = noNetworkAddress != nullptr ? noNetworkAddress : &NoNetworkAddress;
}

CServerSocketListener::CServerSocketListener(bool host) : m_bHost(host) {}

CServerSocketListener::~CServerSocketListener() {
    Stop();
    if (m_thread.IsValid()) {
        m_thread.Wait(INFINITE);
    }
    WaitTillHandlersGone(INFINITE);
}

void CServerSocketListener::SetLastError(const CString& text) {
    std::lock_guard held(m_errorLock);
    m_strLastError = text;
}

CString CServerSocketListener::GetLastErrorText() const {
    std::lock_guard held(m_errorLock);
    return m_strLastError;
}

int CServerSocketListener::Start() {
    m_startedEvent.Reset();
    m_stoppedEvent.Reset();
    if (!m_bHost && g_noNetworkAddress()) {
        // A device without a network address of its own serves only the panel.
        ReportNoNetworkAddress();
        m_startedEvent.Set();
        m_stoppedEvent.Set();
        return 0;
    }
    m_bRunning = true;
    platform::Thread thread(
        CString(GetName()).ToUtf8(), [this] { return ListenerProc(); }, platform::ThreadStart::Suspended, 3);
    if (!thread.IsValid()) {
        m_bRunning = false;
        return -1;
    }
    m_thread = thread;
    thread.Resume();
    return 0;
}

int CServerSocketListener::Stop() {
    if (!m_bRunning.exchange(false)) {
        return 0;
    }
    CloseServerSocket();
    std::lock_guard held(m_listLock);
    for (CClientHandler* handler : m_handlers) {
        handler->Stop();
    }
    m_turnFreed.notify_all();
    return 0;
}

bool CServerSocketListener::WaitTillStarted(DWORD timeoutMs) {
    if (m_startedEvent.Wait(timeoutMs)) {
        return true;
    }
    // A late thread is abandoned: told to stop, and nothing it uses goes.
    m_thread.RequestStop();
    return false;
}

bool CServerSocketListener::WaitTillStopped(DWORD timeoutMs) {
    if (m_stoppedEvent.Wait(timeoutMs)) {
        return true;
    }
    SetLastError(TOCGenUtil::LoadStringW(device_text::kLifeLineNotStopped));
    m_thread.RequestStop();
    return false;
}

bool CServerSocketListener::WaitTillHandlersGone(DWORD timeoutMs) {
    const DWORD start = platform::Clock::GetTickCount();
    for (;;) {
        const DWORD spent = platform::Clock::GetTickCount() - start;
        if (timeoutMs != INFINITE && spent >= timeoutMs) {
            return false;
        }
        if (!m_handlersGoneEvent.Wait(timeoutMs == INFINITE ? INFINITE : timeoutMs - spent)) {
            return false;
        }
        // A handler accepted meanwhile may have followed the last one.
        std::lock_guard held(m_listLock);
        if (m_handlers.empty()) {
            return true;
        }
        m_handlersGoneEvent.Reset();
    }
}

int CServerSocketListener::RemoveHandlerFromList(CClientHandler* handler) {
    CCoreInterface::WriteToDebugFile(_T("CServerSocketListener::RemoveHandlerFromList - BEGIN\n"));
    bool lastGone = false;
    {
        std::lock_guard held(m_listLock);
        CCoreInterface::WriteToDebugFile(_T("CServerSocketListener::RemoveHandlerFromList - After aquire list\n"));
        const auto found = std::find(m_handlers.begin(), m_handlers.end(), handler);
        if (found != m_handlers.end()) {
            CCoreInterface::WriteToDebugFile(_T("CServerSocketListener::RemoveHandlerFromList - before delete\n"));
            delete handler;
            CCoreInterface::WriteToDebugFile(_T("CServerSocketListener::RemoveHandlerFromList - after delete\n"));
            m_handlers.erase(found);
            m_nHandlerCount = static_cast<int>(m_handlers.size());
            lastGone = m_handlers.empty();
            m_turnFreed.notify_all();
        }
    }
    CCoreInterface::WriteToDebugFile(_T("CServerSocketListener::RemoveHandlerFromList - END\n"));
    // Last: whoever waits for the handlers to be gone may destroy the
    // listener as soon as this is set.
    if (lastGone) {
        m_handlersGoneEvent.Set();
    }
    return 0;
}

bool CServerSocketListener::AnyHandler(const std::function<bool(CClientHandler&)>& test) {
    std::lock_guard held(m_listLock);
    return std::any_of(m_handlers.begin(), m_handlers.end(),
                       [&](CClientHandler* handler) { return test(*handler); });
}

DWORD CServerSocketListener::ListenerProc() {
    CoInitializeEx(nullptr, 0);
    DWORD exitCode = 0;
    bool ended = true;
    try {
        exitCode = AcceptConnections();
    } catch (...) {
        // The four listeners share one thread procedure and report under its name.
        CCoreInterface::LogExceptionFileGenerate(_T("CLifeLineSocketListener::LifeLineSocketListenerCode"),
                                                 _T("LifeLineSocketListenerThreadException"), 0, 0, 0);
        ended = false;
    }
    // Given up also after an exception: clients are then refused instead of
    // waiting on a port that nobody accepts from.
    CloseServerSocket();
    ReleaseServerObject();
    // Only a normal end says so: after an exception the stop wait reports
    // that the listener did not stop normally.
    if (ended) {
        m_stoppedEvent.Set();
    }
    CoUninitialize();
    return exitCode;
}

DWORD CServerSocketListener::AcceptConnections() {
    if (OpenServerSocket() != 0) {
        return kOpenFailed;
    }
    m_startedEvent.Set();
    while (m_bRunning) {
        IID iid = IID_IClientSocket;
        IUnknown* accepted = nullptr;
        IServerSocket* server = nullptr;
        {
            std::lock_guard held(m_serverLock);
            server = m_bServerOpen ? m_pServerSocket : nullptr;
        }
        if (server == nullptr || server->Accept(&iid, &accepted) < 0 || accepted == nullptr) {
            return kAcceptFailed;
        }
        CClientHandler* handler = CreateHandler(static_cast<IClientSocket*>(accepted));
        std::lock_guard held(m_listLock);
        if (!m_bRunning || !MayServe()) {
            // Its destruction closes the connection.
            delete handler;
            continue;
        }
        handler->SetListener(this);
        m_handlers.push_back(handler);
        m_nHandlerCount = static_cast<int>(m_handlers.size());
        m_handlersGoneEvent.Reset();
        if (handler->Start() != 0) {
            RemoveHandlerFromList(handler);
        }
    }
    return 0;
}

bool CServerSocketListener::MayServe() {
    const auto serving = std::count_if(m_handlers.begin(), m_handlers.end(),
                                       [](const CClientHandler* handler) { return handler->IsServing(); });
    if (serving < GetMaxHandlers()) {
        return true;
    }
    // Connections that have not proven themselves may be many opened only
    // to hold the port, idle or sending requests back to back, so one gives
    // way whatever it is doing (a request it has in hand is answered to a
    // closed connection): one of the address that has most of them, the
    // one of it let in longest ago. A PC of an address of its own, whose
    // operator is logging in, thus keeps its place while a crowd of a few
    // machines turns over.
    std::map<ULONG, int> unprovenOf;
    for (const CClientHandler* handler : m_handlers) {
        if (handler->IsServing() && !handler->IsEstablished()) {
            ++unprovenOf[handler->GetPeerAddress()];
        }
    }
    CClientHandler* chosen = nullptr;
    int most = 0;
    // The list is in the order the connections were let in.
    for (CClientHandler* handler : m_handlers) {
        if (handler->IsServing() && !handler->IsEstablished() &&
            unprovenOf[handler->GetPeerAddress()] > most) {
            chosen = handler;
            most = unprovenOf[handler->GetPeerAddress()];
        }
    }
    if (chosen == nullptr) {
        return false;
    }
    chosen->Stop();
    m_turnFreed.notify_all();
    return true;
}

int CServerSocketListener::UnprovenServedOf(ULONG peer) const {
    return static_cast<int>(
        std::count_if(m_handlers.begin(), m_handlers.end(), [peer](const CClientHandler* handler) {
            return handler->GetPeerAddress() == peer && handler->IsAdmitted() && handler->IsServing() &&
                   !handler->IsEstablished();
        }));
}

bool CServerSocketListener::AwaitTurn(CClientHandler& handler) {
    std::unique_lock held(m_listLock);
    const ULONG peer = handler.GetPeerAddress();
    m_turnFreed.wait(held,
                     [&] { return !handler.IsServing() || UnprovenServedOf(peer) < GetMaxNewPerPeer(); });
    if (!handler.IsServing()) {
        return false;
    }
    handler.Admit();
    return true;
}

void CServerSocketListener::TurnFreed() {
    // Taken, so that no waiter misses the change between its test and its wait.
    { std::lock_guard held(m_listLock); }
    m_turnFreed.notify_all();
}

int CServerSocketListener::OpenServerSocket() {
    IServerSocket* server = nullptr;
    const HRESULT created = CoCreateInstance(CLSID_ServerSocket, nullptr, CLSCTX_INPROC_SERVER,
                                             IID_IServerSocket, reinterpret_cast<void**>(&server));
    if (created < 0 || server == nullptr) {
        CCoreInterface::WriteToDebugFile(TOCGenUtil::LoadStringW(device_text::kServerObjectFailed) +
                                         _T("\n"));
        CString text;
        text.Format(TOCGenUtil::LoadStringW(device_text::kCommLibraryFailed).GetString(),
                    static_cast<unsigned>(created));
        SetLastError(text);
        return -2;
    }
    CString address = GetBindAddress();
    if (!address.IsEmpty()) {
        std::u16string wide(address.GetString());
        server->SetServerIPAddress(wide.data());
    }
    const USHORT port = GetPort();
    const HRESULT opened = server->Instantiate(port, 0);
    if (opened < 0) {
        server->Close();
        server->Release();
        CString text;
        text.Format(TOCGenUtil::LoadStringW(device_text::kPortNotOpened).GetString(), static_cast<int>(port),
                    static_cast<unsigned>(opened));
        SetLastError(text);
        return -3;
    }
    std::lock_guard held(m_serverLock);
    m_pServerSocket = server;
    m_bServerOpen = true;
    return 0;
}

void CServerSocketListener::CloseServerSocket() {
    std::lock_guard held(m_serverLock);
    if (m_bServerOpen) {
        m_bServerOpen = false;
        m_pServerSocket->Close();
    }
}

void CServerSocketListener::ReleaseServerObject() {
    std::lock_guard held(m_serverLock);
    if (m_pServerSocket != nullptr) {
        m_pServerSocket->Release();
        m_pServerSocket = nullptr;
    }
    m_bServerOpen = false;
}
