#pragma once

// The forward side of the transfer to the RSX PC: one worker thread sends the
// queued packet files one at a time, lowest number first, and by the RSX
// PC's answer deletes the file, moves it to the bad-files folder or keeps it
// for a later attempt. The device host's data-transfer window drives it: its
// timer kDTSTimerId calls SendData, the worker re-arms that timer whenever it
// stops, and every outcome is posted to the window as kDTSMessage.
#include "platform/core/cstring.h"
#include "platform/os/critical_section.h"
#include "platform/os/message_window.h"
#include "platform/os/thread.h"
#include "uplink/queue_files.h"

#include <atomic>

struct IClientSocket;

// Posted to the data-transfer window: wParam a DTSMessageType, lParam 0, the
// text a CString in the message's payload (freed with the message).
inline constexpr UINT kDTSMessage = 0x403;
// The window's timer that calls SendData.
inline constexpr UINT kDTSTimerId = 3;

enum DTSMessageType : int {
    DTS_MESSAGE_ERROR = 0,     // a run-log entry
    DTS_MESSAGE_BAD_FILE = 1,  // a file was moved into the bad-files folder
    DTS_MESSAGE_FILE_SENT = 2, // a file was accepted (empty text)
};

class CTOCDTSSender {
public:
    virtual ~CTOCDTSSender();

    // Created on the first call, copying the configuration.
    static CTOCDTSSender* GetInstance();
    // Deletes the instance only: the connection and a running worker stay.
    static int Release();

    // 0 connected, -1 blank user id, -3 already connected, -4 failure; the
    // error text is set on every non-zero result.
    static int ConnectToPC(CString userId, CString& errorText);
    static int Disconnect();
    static BOOL IsConnected();
    // Disconnect, take port and address from the configuration again, connect.
    int Reconnect(CString userId, CString& errorText);

    // Starts the worker unless one runs: 0, -100 not connected (the timer is
    // armed with the failed-retry interval), -101 the worker could not start
    // (the timer is armed with the retry polling time).
    static int SendData(platform::WindowHandle window);
    static int IsBusySending();
    // The workers stop after their next accepted file, from now on.
    static void RequestToStop();
    // Whether the sender was made (data transfer enabled at start-up).
    static bool Exists() { return ms_pTOCDTSSender != nullptr; }
    // Deletes the queued file with the lowest number: that number (at least
    // 1; INT_MAX for larger ones), or -1 with the text.
    static int ResetDTSFile(CString& errorText);
    // Appends the text to "\TOCDTSLog.txt" in the application folder.
    static int WriteDebugStringToFile(CString text);
    // The record of an exception that ended the worker: "\<prefix>-<local
    // time>.txt" in the database folder. Public so that the record can be
    // checked without making a worker fail.
    static int LogExceptionFileGenerate(LPCTSTR name, LPCTSTR prefix);

private:
    friend class DTSSenderTestAccess;

    CTOCDTSSender();
    CTOCDTSSender(const CTOCDTSSender&) = delete;
    CTOCDTSSender& operator=(const CTOCDTSSender&) = delete;

    enum class Pass { NextFile, Stop };
    // What one exchange of a queued file with the RSX PC came to.
    struct Exchange;

    static DWORD PostData(platform::WindowHandle window);
    static void PostData1(platform::WindowHandle window);
    // Sends the file and reads the answer, step by step until one fails. A
    // failed send or receive closes the connection: a late answer would
    // otherwise be taken for the next file's. Under ms_csLink.
    static void ExchangeFile(const CString& path, Exchange& exchange);
    // One file: sends it and acts on the answer. Sets *interval when the
    // worker is to stop.
    static Pass TransferFile(platform::WindowHandle window, const CString& path, UINT& interval);
    // One file's exchange as a single call, which reports and moves
    // nothing: -103 not connected, -104 no such file, -105 the file cannot
    // be opened, -106 it holds no packet to send, -107 the packet cannot be
    // stored, -108 the send failed, -110 no answer came, -109 the answer
    // cannot be read; otherwise the answer's result code. dataTypeName
    // receives the display name of the packet's data type once it loaded.
    static int SendReceive(const CString& path, CString& dataTypeName);
    // The highest number among the queue files of the folder (ending in
    // "\"); 0 when there is none. The error text is not used.
    static int GetMaxFileName(const CString& folder, CString& errorText);
    static Pass JudgeResponse(platform::WindowHandle window, const CString& path, int resultCode,
                              const CString& errorText, UINT& interval);
    static Pass MoveRule(platform::WindowHandle window, const CString& path, CString text, UINT& interval);
    static Pass KeepRule(platform::WindowHandle window, const CString& text, UINT& interval);
    static Pass SharingRule(platform::WindowHandle window, const CString& path, const CString& text,
                            UINT& interval);
    static void StopWorker(platform::WindowHandle window, UINT intervalSeconds);
    static void ArmTimer(platform::WindowHandle window, UINT intervalSeconds);
    static int GetMinFileNameNumber(CString& path, CString& errorText);
    static int MoveBadFile(const CString& path, CString& errorText);
    static int SendRunLogMessage(platform::WindowHandle window, const CString& text, DTSMessageType type);
    static int DisconnectLocked();

    static CTOCDTSSender* ms_pTOCDTSSender;
    static platform::Thread m_pThreadDataSender;
    static std::atomic<int> m_bKeepRunning;
    static std::atomic<int> m_bRequestedToStop;
    static std::atomic<bool> m_bConnected;
    static std::atomic<UINT> m_uiDTSFailedRetryInterval;
    static std::atomic<UINT> m_uiDTSRetryPoolingTime;
    static std::atomic<UINT> m_uiDTSReCheckFileTime;
    static std::atomic<UINT> m_uiDTSResponseTimeout;
    static IClientSocket* m_pRSXLSocket;
    static USHORT m_usRSXLPort;
    static CString m_strBufferPath;
    static CString m_strBadFilePath;
    static CString m_strUserID;
    static CString m_strDBPCIPAddress;
    static CString strLastFileSharingErrorFileName;
    static DWORD dwLastFileSharingErrorFirstOccuranceTicCount;
    // Serialises the connection and the queue's front file between the worker
    // and the other threads that connect, disconnect or drop a file.
    static CCriticalSection ms_csLink;
    // The queued files in the order they are sent.
    static uplink::QueueOrder ms_queueOrder;
};
