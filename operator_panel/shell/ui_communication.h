#pragma once

// The panel's only link to DeviceHost: a command connection for requests and
// their answers, under one process-wide request lock held from each send to
// the end of its receive, and a life-line connection that only the life-line
// poller uses. The socket module's objects are made on a thread of their own.
// On the GUI thread a request runs under the window layer's RunBlocking: the
// busy window stays painted while nothing else of the GUI runs.
#include "platform/core/cstring.h"
#include "platform/core/object.h"
#include "shared_types/protocol/envelopes.h"
#include "socket_bridge/socket_bridge_interfaces.h"

class CUICommunication {
public:
    // 0 connected; -1 empty client name or the socket objects could not be
    // made; -2 invalid or over-long host, or no answer within 5,000 ms; -3
    // already connected or the wait failed; -4 no thread. `message` always
    // gets a text; the last three failures are also shown.
    static int Connect(CString clientName, BOOL validateHost, CString host, USHORT commandPort,
                       USHORT lifeLinePort, CString& message);
    // 0 when an answer was received and read (the command's outcome is then
    // in `result`); -1 not connected, -3 send failed, -4 no answer or an
    // unreadable one (`result` -1, -3, -4 with the text in `error`). The
    // payload in is sent when the type is not 0; the answer's payload is
    // read into the payload out, which must be of the class the answer's
    // type names.
    static int SendRequest(CString service, CString command, int payloadType, CString key1, CString key2,
                           CString key3, CString key4, CString key5, CObject* payloadIn, CObject* payloadOut,
                           int& result, CString& error, CString& out1, CString& out2, CString& out3, CString& out4,
                           CString& out5);
    // Told of every answer read, with its request's service and command
    // (tests watch the device's answers to the panel's screens); null tells
    // no one.
    using AnswerWatcher = void (*)(const CString& service, const CString& command, int result,
                                   const CString& error);
    static void SetAnswerWatcher(AnswerWatcher watcher);
    // Closes both connections; later requests get -1. Always 0.
    static int Disconnect();
    // 0 the socket thread ended, -1 not within 5,000 ms.
    static int StopCOMThread();
    static int SetClientName(CString name);
    // The life-line connection; null before connecting and after Disconnect.
    static IClientSocket* GetLifeLineConnection();
    // The registration token of the session.
    static CString GetToken();

private:
    static DWORD CreateCOMComponentThread();
    static void CreateCOMComponents();
};

// 0 a dotted IPv4 address; -1 empty; -2 a part missing or not numeric; -3 a
// part above 255.
int ValidateDeviceIPAddress(CString text);

// Reads an answer's bytes into `packet`, with its payload read into
// `payloadOut` when given: 0, or -4 when the bytes are not one whole answer
// or its payload is of another class than `payloadOut`.
int ReadDeviceResponse(const BYTE* data, int length, CObject* payloadOut, CTOCResponsePacket& packet);
