#pragma once

// Synchronous questions to the RSX PC ("ValidateGlobalUser",
// "GetActiveGlobalAuditPolicy") over a connection of its own: one request
// packet out, one response envelope back, on the caller's thread.
#include "platform/core/cstring.h"
#include "platform/os/critical_section.h"
#include "shared_types/records/enums.h"

#include <atomic>

class CObject;
struct IClientSocket;

class CTOCDTSCommandSender {
public:
    CTOCDTSCommandSender(const CTOCDTSCommandSender& other);
    CTOCDTSCommandSender& operator=(const CTOCDTSCommandSender& other);
    virtual ~CTOCDTSCommandSender();

    // Created on the first call; port and address are read then.
    static CTOCDTSCommandSender* GetInstance();
    static int Release();

    // 0, -1 blank user id, -3 already connected, -4 failure (error text set).
    int ConnectToPC(CString userId, CString& errorText);
    // 0 when an answer was read (its result code in `result`, its error text
    // in out1, its strings 1 to 5 in out2 to out6); else -103, -107, -108,
    // -109 or -110. A request object is sent only with a non-zero data type;
    // a response object receives the answer's payload.
    int SendReceive(CString type, CString subType, int dataType, CString argument1, CString argument2,
                    CObject* requestObject, CObject* responseObject, int& result, CString& out1,
                    CString& out2, CString& out3, CString& out4, CString& out5, CString& out6);
    static int Disconnect();
    static int IsConnected();

private:
    CTOCDTSCommandSender();

    CString m_strUserID;
    USHORT m_usRSXLPort = 0;
    CString m_strRSXIPAddress;

    static CTOCDTSCommandSender* ms_pTOCDTSCommandSender;
    static IClientSocket* m_pRSXLSocket;
    static std::atomic<int> m_bConnected;
    // One caller at a time uses the connection: a request and its answer must
    // not interleave with another caller's.
    static CCriticalSection ms_csChannel;
};
