#pragma once

// The syringe pump on the instrument bus (text commands "/1...", replies
// "/0" + status + data + CR): one driver object for the process. Every
// operation asks the pump; the driver keeps no pump state of its own beyond
// the status text that names the thread that last used it.
#include <cstddef>

#include "platform/core/cstring.h"
#include "platform/os/critical_section.h"
#include "platform/os/wintypes.h"

class CLocalModbus;

// The smallest volume in millilitres that the syringe can draw.
float GetMinimumSyringeVolume();

template <class T> class SingleInstance;

class CSyringe {
public:
    // Bytes of a reply that the interpreters look at.
    static constexpr int kReplySize = 256;
    // Reply codes.
    static constexpr int kReady = 0;
    static constexpr int kBusy = 1;
    static constexpr int kError = -1;
    static constexpr int kInvalid = -2;
    static constexpr int kNoVersion = -3;
    // System error bit of the pump.
    static constexpr DWORD kSystemErrorBit = 0x2000;

    static CLocalModbus* SetLocalModbus(CLocalModbus* bus);
    // Created on the first call, which also initialises the pump once.
    static CSyringe* GetInstance();
    // Frees the object (core clean-up and tests); the next GetInstance
    // creates and initialises it anew.
    static void Release();
    // True once the object exists (asks the pump nothing).
    static bool HasInstance();

    int SendCommand(CString command);
    int InitializeSyringePump();
    // 1 ready; 0 not ready, busy, in error, silent or no pump object.
    static int IsSyringeReady();
    int GetPlungerPosition(CString& error);
    int GetValvePort(int& port, CString& error);
    int GetSyringeValvePosition(int ignored, int& port, CString& error);
    // 1 present, 0 absent or no pump object.
    static int IsSyringePumpPresent();
    int GetSyringeFWVersion(CString& version, CString& error);
    int Reset();
    void RaiseSyringeTimeoutError();

    // Reply interpreters. They read at most `length` (and never more than
    // kReplySize) bytes and stop at the first CR or NUL.
    static int ProcessCommand(const BYTE* reply, int* value, CString* error, int length = kReplySize);
    static int ProcessCommandForFWVersion(const BYTE* reply, CString& version, CString& status,
                                          int length = kReplySize);
    static CString GetDetailErrorMessage(TCHAR status);

    // A copy of the status text (quoted by the thread exception reports).
    static CString GetSyringeStatus();

    CSyringe(const CSyringe&) = delete;
    CSyringe& operator=(const CSyringe&) = delete;

private:
    CSyringe() = default;
    friend class SingleInstance<CSyringe>;
    ~CSyringe() = default;

    // One exchange: true when a reply came; `reply` holds kReplySize bytes.
    static bool Exchange(const CString& command, BYTE* reply);
    static void SetSyringeStatus(LPCTSTR format);

    int m_nFirst = 1;
    int m_nSecond = 0;
    BYTE m_initReply[kReplySize] = {};
};
