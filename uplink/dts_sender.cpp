// The sender's connection, its start and stop, the queue's front file and the
// messages and files through which it reports.
#include "uplink/dts_sender.h"

#include "platform/core/file.h"
#include "platform/os/directory.h"
#include "platform/os/win_error.h"
#include "shared_types/settings/file_path.h"
#include "shared_types/util/toc_gen_util.h"
#include "socket_bridge/socket_bridge_interfaces.h"
#include "uplink/dts_configuration.h"
#include "uplink/dts_helper.h"
#include "uplink/queue_files.h"
#include "uplink/rsx_link.h"
#include "uplink/uplink_text_ids.h"

#include <algorithm>

CTOCDTSSender* CTOCDTSSender::ms_pTOCDTSSender = nullptr;
platform::Thread CTOCDTSSender::m_pThreadDataSender;
// 1 from the moment SendData claims the worker's place until StopWorker gives it back; this flag,
// not the thread handle, decides whether a new worker may start.
std::atomic<int> CTOCDTSSender::m_bKeepRunning{0};
std::atomic<int> CTOCDTSSender::m_bRequestedToStop{0};
std::atomic<bool> CTOCDTSSender::m_bConnected{false};
std::atomic<UINT> CTOCDTSSender::m_uiDTSFailedRetryInterval{0};
std::atomic<UINT> CTOCDTSSender::m_uiDTSRetryPoolingTime{0};
std::atomic<UINT> CTOCDTSSender::m_uiDTSReCheckFileTime{0};
std::atomic<UINT> CTOCDTSSender::m_uiDTSResponseTimeout{CTOCDTSConfiguration::kDefaultResponseTimeoutSeconds};
IClientSocket* CTOCDTSSender::m_pRSXLSocket = nullptr;
USHORT CTOCDTSSender::m_usRSXLPort = CTOCDTSConfiguration::kDefaultRSXLPort;
CString CTOCDTSSender::m_strBufferPath;
CString CTOCDTSSender::m_strBadFilePath;
CString CTOCDTSSender::m_strUserID;
CString CTOCDTSSender::m_strDBPCIPAddress = _T("127.0.0.1");
// The last file found locked by another program and the tick count when that began; SharingRule
// measures the waiting time from them.
CString CTOCDTSSender::strLastFileSharingErrorFileName;
DWORD CTOCDTSSender::dwLastFileSharingErrorFirstOccuranceTicCount = 0;
CCriticalSection CTOCDTSSender::ms_csLink;
uplink::QueueOrder CTOCDTSSender::ms_queueOrder;

namespace {

// Failures are swallowed because this also runs inside the worker's exception handler, where a
// failed log entry must not raise a second exception.
void AppendToFile(const CString& path, UINT openFlags, const CString& text) {
    CFile file;
    if (!file.Open(path, openFlags)) {
        return;
    }
    try {
        // Opening leaves the position at the start, so without this step new text would overwrite
        // the beginning of a file that was kept.
        file.SeekToEnd();
        const std::string bytes = text.ToUtf8();
        file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
        file.Close();
    } catch (...) {
        // Abort closes the file without throwing, unlike Close, which may be what failed.
        file.Abort();
    }
}

} // namespace

// Copies the settings into static members, so later changes to the configuration reach the sender
// only through a new instance or, for port and address, through Reconnect.
CTOCDTSSender::CTOCDTSSender() {
    const CTOCDTSConfiguration* configuration = CTOCDTSConfiguration::GetInstance();
    CSingleLock lock(&ms_csLink, TRUE);
    m_strBufferPath = uplink::QueueFolderOf(configuration->GetDBPath());
    // Folder and name are joined without a separator here and in GetMinFileNameNumber, so the
    // queue folder has to end in a backslash.
    m_strBadFilePath = m_strBufferPath + _T("BadFiles\\");
    // The order is static and outlives a released instance; what it knew may belong to another
    // database folder.
    ms_queueOrder.Forget();
    // The configuration accepts only 1 to 65535, so the cast loses nothing.
    m_usRSXLPort = static_cast<USHORT>(configuration->GetRSXLPort());
    m_strDBPCIPAddress = configuration->GetRSXIPAddress();
    m_uiDTSFailedRetryInterval = configuration->GetDTSFailedRetryInterval();
    m_uiDTSRetryPoolingTime = configuration->GetDTSRetryPoolingTime();
    m_uiDTSReCheckFileTime = configuration->GetDTSReCheckFileTime();
    m_uiDTSResponseTimeout = configuration->GetDTSResponseTimeout();
}

CTOCDTSSender::~CTOCDTSSender() = default;

CTOCDTSSender* CTOCDTSSender::GetInstance() {
    if (ms_pTOCDTSSender == nullptr) {
        ms_pTOCDTSSender = new CTOCDTSSender();
    }
    return ms_pTOCDTSSender;
}

// Deleting null does nothing, so a repeated call is harmless. The next GetInstance makes a new
// sender and copies the configuration afresh.
int CTOCDTSSender::Release() {
    delete ms_pTOCDTSSender;
    ms_pTOCDTSSender = nullptr;
    return 0;
}

int CTOCDTSSender::ConnectToPC(CString userId, CString& errorText) {
    // Only a copy is trimmed: an id of blanks is refused, while an accepted id is stored with its
    // blanks as given.
    if (CString(userId).Trim().IsEmpty()) {
        errorText = CDTSHelper::LoadStringW(uplink_text::kUserIdBlank);
        return -1;
    }
    // Reconnect calls in with ms_csLink already held, so the lock must let its owning thread enter
    // again.
    CSingleLock lock(&ms_csLink, TRUE);
    m_strUserID = userId;
    if (m_bConnected) {
        errorText.Format(CDTSHelper::LoadStringW(uplink_text::kAlreadyConnected).GetString(),
                         m_strDBPCIPAddress);
        return -3;
    }
    const int result = uplink::OpenRsxConnection(m_strDBPCIPAddress, m_usRSXLPort, m_uiDTSResponseTimeout,
                                                 CDTSHelper::LoadStringW(uplink_text::kCommunicationDll),
                                                 m_pRSXLSocket, errorText);
    m_bConnected = result == 0;
    return result;
}

int CTOCDTSSender::Disconnect() {
    CSingleLock lock(&ms_csLink, TRUE);
    return DisconnectLocked();
}

// The caller must hold ms_csLink, as Disconnect, Reconnect and ExchangeFile do; otherwise the
// socket could be closed in the middle of an exchange.
int CTOCDTSSender::DisconnectLocked() {
    if (m_pRSXLSocket != nullptr) {
        uplink::CloseRsxConnection(m_pRSXLSocket);
        m_bConnected = false;
    }
    return 0;
}

BOOL CTOCDTSSender::IsConnected() {
    return m_bConnected ? TRUE : FALSE;
}

// The lock spans closing and connecting, so the worker cannot start an exchange in between. The
// old connection is closed before the user id is checked, so a blank id ends in -1 with no
// connection.
int CTOCDTSSender::Reconnect(CString userId, CString& errorText) {
    CSingleLock lock(&ms_csLink, TRUE);
    DisconnectLocked();
    const CTOCDTSConfiguration* configuration = CTOCDTSConfiguration::GetInstance();
    m_usRSXLPort = static_cast<USHORT>(configuration->GetRSXLPort());
    m_strDBPCIPAddress = configuration->GetRSXIPAddress();
    return ConnectToPC(userId, errorText);
}

void CTOCDTSSender::ArmTimer(platform::WindowHandle window, UINT intervalSeconds) {
    // An interval of 0 seconds becomes 1 ms, so the timer is never armed with 0.
    platform::SetTimer(window, kDTSTimerId, std::max<DWORD>(uplink::SecondsToMs(intervalSeconds), 1));
}

void CTOCDTSSender::StopWorker(platform::WindowHandle window, UINT intervalSeconds) {
    // Idle before the timer is armed: a tick that came while the flag was
    // still set would find a worker, start none and arm nothing, and the
    // queue would wait for good.
    m_bKeepRunning = 0;
    ArmTimer(window, intervalSeconds);
}

int CTOCDTSSender::SendData(platform::WindowHandle window) {
    // Tested before the claim, so this exit leaves m_bKeepRunning as it is and a worker still
    // finishing its work keeps its place.
    if (!m_bConnected) {
        ArmTimer(window, m_uiDTSFailedRetryInterval);
        return -100;
    }
    int idle = 0;
    // Test and claim are one atomic step: of two callers that both find 0, one sets 1 and goes on,
    // the other returns 0 without a second worker.
    if (!m_bKeepRunning.compare_exchange_strong(idle, 1)) {
        return 0;
    }
    platform::Thread worker(
        "DTS sender", [window] { return PostData(window); }, platform::ThreadStart::Suspended);
    // The place is already claimed here, so StopWorker has to give it back; otherwise every later
    // tick would find a worker that does not exist.
    if (!worker.IsValid()) {
        // Try again later rather than leave the queue without a worker for good.
        StopWorker(window, m_uiDTSRetryPoolingTime);
        return -101;
    }
    // Stored before the thread runs: a worker resumed earlier could finish and clear the flag, and
    // the next SendData would then write this member at the same time.
    m_pThreadDataSender = worker;
    worker.Resume();
    return 0;
}

int CTOCDTSSender::IsBusySending() {
    return m_bKeepRunning;
}

// Interrupts nothing: JudgeResponse looks at the flag once a file has been accepted and deleted.
void CTOCDTSSender::RequestToStop() {
    m_bRequestedToStop = 1;
}

int CTOCDTSSender::ResetDTSFile(CString& errorText) {
    // Held from the choice to the deletion, so the file cannot be removed while the worker is
    // exchanging it.
    CSingleLock lock(&ms_csLink, TRUE);
    CString path;
    if (GetMinFileNameNumber(path, errorText) != 0) {
        return -1;
    }
    if (!platform::DeleteFile(path.ToUtf8())) {
        errorText.Format(_T("DeleteFile Error: %u"), static_cast<unsigned int>(platform::GetLastError()));
        return -1;
    }
    // The panel tells a removal by a positive answer: 0 means no transfer runs.
    const std::uint64_t number = uplink::LeadingNumber(path.Mid(m_strBufferPath.GetLength()).ToUtf8());
    // The number has 64 bits and the result is an int: 3000000000 is reported as 2147483647
    // instead of wrapping to a negative value that looks like a failure.
    return static_cast<int>(std::min<std::uint64_t>(number, INT_MAX));
}

int CTOCDTSSender::WriteDebugStringToFile(CString text) {
    // modeNoTruncate makes modeCreate keep an existing log, so entries add up.
    AppendToFile(CFilePath::GetApplicationPath() + _T("\\TOCDTSLog.txt"),
                 CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite | CFile::shareDenyWrite, text);
    return 0;
}

// An empty queue is an ordinary outcome here: the worker takes the -1 as its sign to stop and look
// again later.
int CTOCDTSSender::GetMinFileNameNumber(CString& path, CString& errorText) {
    const CString name = ms_queueOrder.Lowest(m_strBufferPath);
    if (name.IsEmpty()) {
        path.Empty();
        errorText = CDTSHelper::LoadStringW(uplink_text::kNoFileExists);
        return -1;
    }
    path = m_strBufferPath + name;
    return 0;
}

int CTOCDTSSender::GetMaxFileName(const CString& folder, CString& /*errorText*/) {
    return static_cast<int>(std::min<std::uint64_t>(uplink::HighestQueued(folder).number, INT_MAX));
}

// Success is 1 and failure 0, the reverse of most methods here; MoveRule relies on that.
int CTOCDTSSender::MoveBadFile(const CString& path, CString& errorText) {
    // Takes what follows the last backslash. A path without one gives -1 + 1 = 0, which keeps the
    // whole name.
    const CString target = m_strBadFilePath + path.Mid(path.ReverseFind(u'\\') + 1);
    if (!platform::MoveFile(path.ToUtf8(), target.ToUtf8())) {
        errorText.Format(CDTSHelper::LoadStringW(uplink_text::kMoveFileError).GetString(),
                         static_cast<unsigned int>(platform::GetLastError()));
        return 0;
    }
    return 1;
}

int CTOCDTSSender::SendRunLogMessage(platform::WindowHandle window, const CString& text,
                                     DTSMessageType type) {
    // Posting does not wait for the window, so the worker can report while it holds ms_csLink. The
    // payload is a copy and outlives the caller's text.
    platform::PostMessage(window, kDTSMessage, static_cast<WPARAM>(type), 0, std::any(text));
    return 0;
}

int CTOCDTSSender::LogExceptionFileGenerate(LPCTSTR name, LPCTSTR prefix) {
    const platform::SystemTime now = platform::Clock::GetLocalTime();
    CString path;
    // The time fields are padded with zeros to fourteen digits, so records with one prefix sort by
    // time. The leading backslash joins the name to the database folder.
    path.Format(_T("\\%s-%04d%02d%02d%02d%02d%02d.txt"), prefix, now.wYear, now.wMonth, now.wDay, now.wHour,
                now.wMinute, now.wSecond);
    CString text;
    text.Format(
        _T("%s \n\t{ThreadID - [%08x]} : Encountered Exception at around %s\n\n"), name,
        static_cast<unsigned int>(platform::CurrentThreadId()),
        TOCGenUtil::FormatDateTime(now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond));
    // Without modeNoTruncate an existing file is emptied, so a second record with the same prefix
    // in the same second replaces the first.
    AppendToFile(CTOCDTSConfiguration::GetInstance()->GetDBPath() + path,
                 CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive, text);
    return 0;
}
