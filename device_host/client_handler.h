#pragma once

// One accepted connection and the thread that serves it: receive a message,
// have it processed, send the answer, until the connection ends.
#include <atomic>
#include <mutex>
#include <vector>

#include "device_host/port_guard.h"
#include "platform/core/cstring.h"
#include "platform/os/thread.h"
#include "platform/os/wintypes.h"

struct IClientSocket;
struct IClientSocketLimits;
class CServerSocketListener;

class CClientHandler {
public:
    // Takes over the connection's reference (may be null: no connection);
    // `pcPort`: accepted on a PC's port rather than the panel's.
    explicit CClientHandler(IClientSocket* connection, bool pcPort = false);
    // Closes and releases the connection.
    virtual ~CClientHandler();
    CClientHandler(const CClientHandler&) = delete;
    CClientHandler& operator=(const CClientHandler&) = delete;

    // Process results that steer the handler's thread, besides answering
    // and going on: a negative one closes the connection without an answer.
    static constexpr int kAnswerAndEndDevice = 9999;

    // Turns a request into its answer.
    virtual int Process(const BYTE* request, int length, std::vector<BYTE>& response) = 0;

    int Start();
    // Closes the connection, so that the thread ends by itself; -1 when the
    // handler was not running.
    int Stop();

    void SetListener(CServerSocketListener* listener) { m_pListener = listener; }
    CServerSocketListener* GetListener() const { return m_pListener; }
    CString GetLastDebugMessage() const;
    // The IPv4 address of the other end (host byte order); 0 when unknown.
    ULONG GetPeerAddress() const { return m_ulPeerAddress; }
    // The connection has proven itself (a registered session, an answered
    // life line): the port's limits for new connections no longer apply.
    virtual bool IsEstablished() const { return false; }
    // Neither told to stop nor ended: the connection holds a place on its port.
    bool IsServing() const { return m_bRunning.load(); }
    // Let past its address's turn (CServerSocketListener::AwaitTurn).
    bool IsAdmitted() const { return m_bAdmitted.load(); }
    void Admit() { m_bAdmitted = true; }

    int CloseServerSocket();
    int SendDataPacket(const BYTE* data, int length);
    // The message in task memory (the caller frees it) and its length.
    int ReceiveDataPacket(BYTE** data, INT* length);

    // The handlers' exception file; `handler` may be null.
    static void LogExceptionByLifeLine(const CClientHandler* handler);

protected:
    void SetLastDebugMessage(const CString& text);
    // After this answer the connection is closed.
    void CloseAfterAnswer() { m_bCloseAfterAnswer = true; }
    // Runs on the handler's thread once its connection has ended.
    virtual void OnConnectionEnded() {}
    // Runs on the handler's thread before each request is received (`first`:
    // none was yet) and bounds what the peer may make the connection wait
    // for; false ends the connection. By default the first request comes
    // under the limits of a connection that has not proven itself.
    virtual bool LimitNextRequest(bool first);
    // Bounds what the peer may make this connection wait for or hold from
    // now on (IClientSocketLimits); on the handler's thread only.
    void SetReceiveLimits(DWORD nextFrameMs, DWORD frameMs, DWORD maxFrameBytes);
    // The connection has just proven itself: its address may have another
    // served.
    void NoteEstablished();
    bool IsPcPort() const { return m_bPcPort; }

private:
    static DWORD HandlerProc(CClientHandler* handler);
    // The receive-process-send loop, once the address's turn has come; the
    // last process result.
    int Serve();

    mutable std::mutex m_debugLock;
    CString m_strLastDebugMessage;
    CServerSocketListener* m_pListener = nullptr;
    // Guards the pointer: Stop closes the connection from another thread.
    std::mutex m_socketLock;
    IClientSocket* m_pClientSocket;
    IClientSocketLimits* m_pLimits = nullptr;
    // The budget share of the request being received and processed.
    port_guard::Load m_load;
    const bool m_bPcPort;
    std::atomic<bool> m_bRunning{false};
    std::atomic<bool> m_bAdmitted{false};
    bool m_bCloseAfterAnswer = false;
    ULONG m_ulPeerAddress = 0;
    platform::Thread m_thread;
};
