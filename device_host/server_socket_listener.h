#pragma once

// A listening port and its thread: it accepts connections and gives each a
// client handler with a thread of its own. The four listeners of DeviceHost
// (the panel's and a PC's command-response and life-line ports) differ only
// in address, port, kind of handler and name.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <list>
#include <mutex>

#include "platform/core/cstring.h"
#include "platform/os/event.h"
#include "platform/os/thread.h"
#include "platform/os/wintypes.h"

struct IClientSocket;
struct IServerSocket;
class CClientHandler;

class CServerSocketListener {
public:
    explicit CServerSocketListener(bool host);
    virtual ~CServerSocketListener();
    CServerSocketListener(const CServerSocketListener&) = delete;
    CServerSocketListener& operator=(const CServerSocketListener&) = delete;

    // The address to bind to; empty for all addresses.
    virtual CString GetBindAddress() const = 0;
    virtual USHORT GetPort() const = 0;
    // A new handler of the listener's kind for the connection.
    virtual CClientHandler* CreateHandler(IClientSocket* connection) = 0;
    virtual CString GetName() const = 0;
    // Connections served at once. When they are all there, a connection
    // that has not proven itself (CClientHandler::IsEstablished) gives way
    // to a newcomer, whatever it is doing: of the address with most such
    // connections, the one let in longest ago. When there is none, the
    // newcomer is closed at once.
    virtual int GetMaxHandlers() const { return 0x7FFFFFFF; }
    // Connections of one address served at once that have not proven
    // themselves; a further one waits its turn.
    virtual int GetMaxNewPerPeer() const { return 0x7FFFFFFF; }

    // 0, or -1 when the thread cannot be started.
    int Start();
    // Stops accepting and closes every client's connection; 0.
    int Stop();
    bool WaitTillStarted(DWORD timeoutMs);
    bool WaitTillStopped(DWORD timeoutMs);
    // True when every handler has ended within the time.
    bool WaitTillHandlersGone(DWORD timeoutMs);
    CString GetLastErrorText() const;
    int GetHandlerCount() const { return m_nHandlerCount.load(); }
    // Takes the handler out of the list and destroys it; a handler not in the
    // list is left alone. 0.
    int RemoveHandlerFromList(CClientHandler* handler);
    // True when `test` holds for a handler of the list.
    bool AnyHandler(const std::function<bool(CClientHandler&)>& test);
    // On the handler's thread: waits until the handler's address has fewer
    // than GetMaxNewPerPeer() connections served that have not proven
    // themselves, and admits it; false when it was stopped meanwhile.
    bool AwaitTurn(CClientHandler& handler);
    // A handler proved itself, ended or was stopped: another may have its turn.
    void TurnFreed();
    bool IsHost() const { return m_bHost; }

    // Tests answer for the host's interfaces: `noNetworkAddress` tells
    // whether the host lacks an IPv4 address other than the loop-back one
    // (null: the interfaces are asked again).
    static void SetNetworkAddressProbeForTesting(bool (*noNetworkAddress)());

private:
    DWORD ListenerProc();
    // Opens the port and serves it until it is closed: 0, or the thread's
    // exit code for a port that did not open or an accept that failed.
    DWORD AcceptConnections();
    // A newcomer may join the list, perhaps in place of a connection that
    // gives way to it (under the list lock).
    bool MayServe();
    // Admitted connections of the address that have not proven themselves
    // (under the list lock).
    int UnprovenServedOf(ULONG peer) const;
    int OpenServerSocket();
    void CloseServerSocket();
    void ReleaseServerObject();
    void SetLastError(const CString& text);

    const bool m_bHost;
    platform::Event m_startedEvent{false, false};
    platform::Event m_stoppedEvent{false, false};
    platform::Event m_handlersGoneEvent{true, true};
    std::atomic<bool> m_bRunning{false};
    std::mutex m_serverLock;
    bool m_bServerOpen = false;
    IServerSocket* m_pServerSocket = nullptr;
    platform::Thread m_thread;
    mutable std::recursive_mutex m_listLock;
    std::list<CClientHandler*> m_handlers;
    // Signalled under the list lock when a turn may have come (AwaitTurn).
    std::condition_variable_any m_turnFreed;
    std::atomic<int> m_nHandlerCount{0};
    mutable std::mutex m_errorLock;
    CString m_strLastError;
};
