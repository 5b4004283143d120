// The sender's worker: one queued file after another until the queue is
// empty, the link fails or a file has to wait.
#include "platform/core/archive.h"
#include "platform/core/exceptions.h"
#include "platform/core/file.h"
#include "platform/os/directory.h"
#include "shared_types/protocol/envelopes.h"
#include "shared_types/protocol/rsx_request_packet.h"
#include "uplink/dts_exception_texts.h"
#include "uplink/dts_sender.h"
#include "uplink/packet_image.h"
#include "uplink/rsx_link.h"

#include <new>
#include <optional>

namespace {

constexpr DWORD kPauseBeforeFileMs = 5000;
// A file that stays locked this long is worth a run-log entry.
constexpr DWORD kSharingViolationReportMs = 900000;
constexpr int kArchiveBufferBytes = 4096;
constexpr LPCTSTR kCouldNotTransfer = _T(" [E.01.0230] Could not transfer file ");

// Why a packet could not be loaded or stored, and whether trying again later
// may help.
struct Failure {
    CString reason;
    bool retry;
};

// Runs an archive step and turns what it throws into a Failure.
template <class Step> std::optional<Failure> Guard(Step step) {
    try {
        step();
        return std::nullopt;
    } catch (const std::bad_alloc&) {
        return Failure{_T("MemoryException"), true};
    } catch (const CFileException& error) {
        return Failure{uplink::getExceptionString(error.m_cause, 1), uplink::retryRequired(error.m_cause)};
    } catch (const CArchiveException& error) {
        return Failure{uplink::getExceptionString(error.m_cause, 0), false};
    } catch (...) {
        return Failure{_T("MemoryException"), true};
    }
}

bool PayloadMatchesFlag(const CTOCRSXRequestPacket& packet) {
    return (packet.GetObjectW() != nullptr) == (packet.m_bDataPresent != 0);
}

} // namespace

DWORD CTOCDTSSender::PostData(platform::WindowHandle window) {
    try {
        PostData1(window);
    } catch (...) {
        LogExceptionFileGenerate(_T("CTOCDTSSender::PostData"), _T("PostDataThreadException"));
        // The queue must not be left without a worker for good.
        StopWorker(window, m_uiDTSRetryPoolingTime);
    }
    return 0;
}

void CTOCDTSSender::PostData1(platform::WindowHandle window) {
    for (;;) {
        CString path;
        CString errorText;
        if (GetMinFileNameNumber(path, errorText) != 0) {
            StopWorker(window, m_uiDTSReCheckFileTime);
            return;
        }
        platform::Clock::Sleep(kPauseBeforeFileMs);
        UINT interval = 0;
        CSingleLock lock(&ms_csLink, TRUE);
        if (TransferFile(window, path, interval) == Pass::Stop) {
            StopWorker(window, interval);
            return;
        }
    }
}

CTOCDTSSender::Pass CTOCDTSSender::TransferFile(platform::WindowHandle window, const CString& path,
                                                UINT& interval) {
    if (!m_bConnected) {
        SendRunLogMessage(window, _T("[W.01.0540] DTS: Not connected to RSX. Did not transfer file ") + path,
                          DTS_MESSAGE_ERROR);
        interval = m_uiDTSFailedRetryInterval;
        return Pass::Stop;
    }

    CFile file;
    CFileException openError;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite, &openError)) {
        const CString text = _T("[E.01.0538] DTS: File OpenError - ") +
                             uplink::getExceptionString(openError.m_cause, 1) + kCouldNotTransfer + path;
        if (openError.m_cause == CFileException::sharingViolation) {
            return SharingRule(window, path, text, interval);
        }
        return uplink::retryRequired(openError.m_cause) ? KeepRule(window, text, interval)
                                                        : MoveRule(window, path, text, interval);
    }

    CTOCRSXRequestPacket packet;
    ULONGLONG fileLength = 0;
    std::optional<Failure> failure = Guard([&] {
        fileLength = file.GetLength();
        CArchive ar(&file, CArchive::load, kArchiveBufferBytes);
        packet.Serialize(ar);
        ar.Close();
    });
    file.Abort();
    if (!failure && !PayloadMatchesFlag(packet)) {
        failure = Failure{_T("Unrecognized File Type"), false};
    }
    std::vector<BYTE> message;
    if (!failure) {
        std::optional<Failure> storeFailure = Guard([&] { message = uplink::StoreToMessage(packet); });
        if (!storeFailure && !PayloadMatchesFlag(packet)) {
            storeFailure = Failure{_T("Unrecognized File"), true};
        }
        if (storeFailure) {
            const CString text = _T("[E.01.0542] DTS: Packet Serialization Error - ") + storeFailure->reason +
                                 kCouldNotTransfer + path;
            return storeFailure->retry ? KeepRule(window, text, interval)
                                       : MoveRule(window, path, text, interval);
        }
        // Data the packet class did not read (a data type it does not know)
        // would reach the RSX PC as an empty packet and then be deleted.
        if (packet.GetObjectW() == nullptr && message.size() < fileLength) {
            failure = Failure{_T("Unrecognized File Type"), false};
        }
    }
    if (failure) {
        const CString text = _T("[E.01.0537] DTS: File De-serialization Error - ") + failure->reason +
                             kCouldNotTransfer + path;
        return failure->retry ? KeepRule(window, text, interval) : MoveRule(window, path, text, interval);
    }

    interval = m_uiDTSRetryPoolingTime;
    if (!uplink::SendMessage(m_pRSXLSocket, message)) {
        SendRunLogMessage(window, _T("[E.01.0543] DTS: Send to RSX failed. Could not transfer file ") + path,
                          DTS_MESSAGE_ERROR);
        DisconnectLocked();
        return Pass::Stop;
    }
    std::vector<BYTE> answer;
    if (uplink::ReceiveMessage(m_pRSXLSocket, uplink::SecondsToMs(m_uiDTSResponseTimeout), answer) !=
        uplink::ReceiveOutcome::Received) {
        SendRunLogMessage(
            window,
            _T("[W.01.0541] DTS: Packet Receive from RSX failed. Could not confirm transfer file ") + path,
            DTS_MESSAGE_ERROR);
        // A late answer would otherwise be taken for the next file's.
        DisconnectLocked();
        return Pass::Stop;
    }
    CTOCResponsePacket response;
    if (const std::optional<Failure> answerFailure =
            Guard([&] { uplink::LoadFromMessage(response, answer); })) {
        SendRunLogMessage(window,
                          _T("[E.01.0526] DTS: De-serializing of Packet Received from RSX Error - ") +
                              answerFailure->reason + _T(". [E.01.0233] Could not confirm transfer file ") +
                              path,
                          DTS_MESSAGE_ERROR);
        return Pass::Stop;
    }
    return JudgeResponse(window, path, response.m_nResultCode, response.m_strErrorText, interval);
}

CTOCDTSSender::Pass CTOCDTSSender::JudgeResponse(platform::WindowHandle window, const CString& path,
                                                 int resultCode, const CString& errorText, UINT& interval) {
    if (resultCode >= 0) {
        if (!platform::DeleteFile(path.ToUtf8())) {
            // Sending it again would only bring a duplicate answer.
            return KeepRule(window, _T("DTS: Transferred file could not be deleted: ") + path, interval);
        }
        SendRunLogMessage(window, CString(), DTS_MESSAGE_FILE_SENT);
        if (m_bRequestedToStop) {
            // Stopped on request after an accepted file; the report goes out
            // before the worker shows itself idle.
            interval = m_uiDTSReCheckFileTime;
            return Pass::Stop;
        }
        return Pass::NextFile;
    }
    switch (resultCode) {
    case -10:
        return MoveRule(window, path,
                        _T("[E.01.0527] DTS: Duplicate data sent. Could not transfer file ") + path,
                        interval);
    case -11:
        return MoveRule(window, path,
                        _T("[E.01.0539] DTS: No parent record found. Could not transfer file ") + path,
                        interval);
    case -13:
        return KeepRule(window, _T("Error in converting Calibration Curve into Bitmap") + path, interval);
    default:
        return KeepRule(window, _T("[E.01.0525] DTS: Database Error.") + errorText + kCouldNotTransfer + path,
                        interval);
    }
}

CTOCDTSSender::Pass CTOCDTSSender::MoveRule(platform::WindowHandle window, const CString& path, CString text,
                                            UINT& interval) {
    CString moveError;
    if (MoveBadFile(path, moveError) != 0) {
        SendRunLogMessage(window, text + _T(" [N.01.0232] File moved to Bad File folder"),
                          DTS_MESSAGE_BAD_FILE);
        return Pass::NextFile;
    }
    SendRunLogMessage(window,
                      text + _T(" [E.01.0231] File could not be moved to Bad File folder. ") + moveError,
                      DTS_MESSAGE_ERROR);
    interval = m_uiDTSRetryPoolingTime;
    return Pass::Stop;
}

CTOCDTSSender::Pass CTOCDTSSender::KeepRule(platform::WindowHandle window, const CString& text,
                                            UINT& interval) {
    SendRunLogMessage(window, text, DTS_MESSAGE_ERROR);
    interval = m_uiDTSRetryPoolingTime;
    return Pass::Stop;
}

CTOCDTSSender::Pass CTOCDTSSender::SharingRule(platform::WindowHandle window, const CString& path,
                                               const CString& text, UINT& interval) {
    const DWORD now = platform::Clock::GetTickCount();
    if (path != strLastFileSharingErrorFileName) {
        strLastFileSharingErrorFileName = path;
        dwLastFileSharingErrorFirstOccuranceTicCount = now;
    } else if (now - dwLastFileSharingErrorFirstOccuranceTicCount > kSharingViolationReportMs) {
        SendRunLogMessage(window, text, DTS_MESSAGE_ERROR);
    }
    interval = m_uiDTSRetryPoolingTime;
    return Pass::Stop;
}
