#pragma once

// DeviceHost's four ports: the panel's command-response and life-line ports
// on the loop-back address, and a PC's on all addresses. Each listener is a
// singleton; the ports are read from the settings when a listener starts.
#include "device_host/port_guard.h"
#include "device_host/server_socket_listener.h"

class CHostLifeLineListener : public CServerSocketListener {
public:
    static CHostLifeLineListener* GetInstance();
    CString GetBindAddress() const override { return _T("127.0.0.1"); }
    USHORT GetPort() const override;
    CClientHandler* CreateHandler(IClientSocket* connection) override;
    CString GetName() const override { return _T("Host Life Line Socket Listener"); }

private:
    CHostLifeLineListener() : CServerSocketListener(true) {}
};

class CHostCommandResponseListener : public CServerSocketListener {
public:
    static CHostCommandResponseListener* GetInstance();
    CString GetBindAddress() const override { return _T("127.0.0.1"); }
    USHORT GetPort() const override;
    CClientHandler* CreateHandler(IClientSocket* connection) override;
    CString GetName() const override { return _T("Host Command Response Socket Listener"); }

private:
    CHostCommandResponseListener() : CServerSocketListener(true) {}
};

class CPCLifeLineListener : public CServerSocketListener {
public:
    static CPCLifeLineListener* GetInstance();
    CString GetBindAddress() const override { return CString(); }
    USHORT GetPort() const override;
    CClientHandler* CreateHandler(IClientSocket* connection) override;
    CString GetName() const override { return _T("PC Life Line Socket Listener"); }
    int GetMaxHandlers() const override;
    int GetMaxNewPerPeer() const override { return port_guard::kPerPeer; }

private:
    CPCLifeLineListener() : CServerSocketListener(false) {}
};

class CPCCommandResponseListener : public CServerSocketListener {
public:
    static CPCCommandResponseListener* GetInstance();
    CString GetBindAddress() const override { return CString(); }
    USHORT GetPort() const override;
    CClientHandler* CreateHandler(IClientSocket* connection) override;
    CString GetName() const override { return _T("PC Command Response Socket Listener"); }
    int GetMaxHandlers() const override;
    int GetMaxNewPerPeer() const override { return port_guard::kPerPeer; }

private:
    CPCCommandResponseListener() : CServerSocketListener(false) {}
};

namespace listeners {

// The panel's ports of the INI settings; a port of 2000 or less is the default.
USHORT HostCommandResponsePort();
USHORT HostLifeLinePort();
// Connections a PC port serves at once: the registry value "MaxClients" of
// the ports' key, 64 when missing; never 50 or fewer.
int MaxPcClients();
// Destroys the four listeners once their threads and handlers have ended
// (at the program's end, and between tests).
void ReleaseAll();

} // namespace listeners
