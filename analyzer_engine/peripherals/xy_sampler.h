#pragma once

// The XYZ autosampler on the instrument bus (text commands "^1...", replies
// "^0" + data + CR): one driver object for the process. Movements wait for
// the sampler to be ready before and after; queries are sent at once.
#include "platform/core/cstring.h"
#include "platform/os/wintypes.h"

class CLocalModbus;

template <class T> class SingleInstance;

class CXYSampler {
public:
    // Bytes of a reply that the driver looks at.
    static constexpr int kReplySize = 256;
    // Status of GetXYZSamplerStatus.
    static constexpr int kUnknown = 0;
    static constexpr int kReady = 1;
    static constexpr int kBusy = 2;
    static constexpr int kFault = 3;
    // Tray type the driver selects.
    static constexpr int kTrayType = 24;
    // Deepest needle position in sampler units.
    static constexpr int kMaxDepth = 160;
    static constexpr DWORD kReadyTimeoutMs = 20000;

    static CXYSampler* GetInstance();
    static CLocalModbus* SetLocalModbus(CLocalModbus* bus);
    static void Release();

    int ExecuteCommand(CString command, CString& error);
    int QueryCommand(CString command, CString& data, CString& error);
    // The reply interpreter: 0, -1 (too short), -2 (not "^0"), -3 ("Error-").
    static int ProcessResponse(const CString& reply, CString& data, CString& error);
    // The text of reply bytes: up to the first CR or NUL, at most kReplySize.
    static CString ReplyText(const BYTE* reply, int length = kReplySize);
    // The last-error text of the counted data of a LASTERR reply.
    static CString LastErrorText(const CString& data);

    int GetXYZSamplerStatus(CString& error);
    int WaitForSamplerReady(DWORD milliseconds);
    int GetDetailedError(CString& detail, CString& error);
    int GetVersion(CString& version, CString& error);
    int IsConnected(CString& error);

    int Home(CString& error);
    int SetTrayType(int type, CString& error);
    int InitializeXYZSampler(CString& error);
    int MoveToTube(int first, int second, int depthPercent, CString& error);
    int MoveToStandard(int standard, CString& error);
    int MoveToVial(int vial, int depthPercent, CString& error);
    int NeedleDown(int depthPercent, CString& error);
    int NeedleUp(CString& error);
    int Park(CString& error);
    int RunWashPump(int on, CString& error);

    CXYSampler(const CXYSampler&) = delete;
    CXYSampler& operator=(const CXYSampler&) = delete;

private:
    CXYSampler() = default;
    friend class SingleInstance<CXYSampler>;
    ~CXYSampler() = default;

    // One exchange: true with the reply text when a reply came.
    static bool Exchange(const CString& command, CString& reply);
    // ExecuteCommand, then the wait for ready afterwards.
    int Move(const CString& command, CString& error);

    int m_nFirst = 1;
    int m_nSecond = 0;
};
