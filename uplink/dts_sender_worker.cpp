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
// The blanks at both ends matter: the text stands between a reason and a path.
constexpr LPCTSTR kCouldNotTransfer = _T(" [E.01.0230] Could not transfer file ");

// Why a packet could not be loaded or stored, and whether trying again later
// may help.
struct Failure {
    CString reason;
    bool retry;
};

// Runs an archive step and turns what it throws into a Failure.
template <class Step> std::optional<Failure> Guard(Step step) {
    // The result is empty when the step ran through. The named exceptions must come before the
    // catch-all, or their reasons would be lost.
    try {
        step();
        return std::nullopt;
    } catch (const std::bad_alloc&) {
        return Failure{_T("MemoryException"), true};
    } catch (const CFileException& error) {
        return Failure{uplink::getExceptionString(error.m_cause, 1), uplink::retryRequired(error.m_cause)};
    } catch (const CArchiveException& error) {
        // Never retried: the same stored bytes would fail in the same way again, so a queued file
        // with this failure is moved away.
        return Failure{uplink::getExceptionString(error.m_cause, 0), false};
    } catch (...) {
        // An unknown exception says nothing against the file, so it counts as passing and the file
        // stays queued.
        return Failure{_T("MemoryException"), true};
    }
}

// Catches both mismatches: a flag of 1 without an object, and an object with a flag of 0. No
// object and a flag of 0 is a valid empty packet.
bool PayloadMatchesFlag(const CTOCRSXRequestPacket& packet) {
    return (packet.GetObjectW() != nullptr) == (packet.m_bDataPresent != 0);
}

} // namespace

// The thread's entry point. An exception leaving it would end the process, so whatever PostData1
// throws is recorded here and the timer is armed for another worker.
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

// Takes the lowest file in each round until the queue is empty or a file's outcome is Stop. Both
// exits go through StopWorker, which frees the worker's place and arms the timer; without that no
// further file would be sent.
void CTOCDTSSender::PostData1(platform::WindowHandle window) {
    for (;;) {
        CString path;
        CString errorText;
        if (GetMinFileNameNumber(path, errorText) != 0) {
            StopWorker(window, m_uiDTSReCheckFileTime);
            return;
        }
        // The pause comes before the lock is taken, so other threads can connect or disconnect
        // during these five seconds.
        platform::Clock::Sleep(kPauseBeforeFileMs);
        UINT interval = 0;
        // Covers the exchange and what is done with the file afterwards, so ResetDTSFile cannot
        // delete it between the sending and the answer. The lock is released at the end of each
        // round.
        CSingleLock lock(&ms_csLink, TRUE);
        if (TransferFile(window, path, interval) == Pass::Stop) {
            StopWorker(window, interval);
            return;
        }
    }
}

// The steps are declared in the order they run, and SendReceive depends on it when it compares
// with Load. A new step has to go in at its place in the sequence.
struct CTOCDTSSender::Exchange {
    // The step that failed, or Answered.
    enum class Step { NotConnected, Open, Load, Store, Send, Receive, Answer, Answered };
    Step step = Step::NotConnected;
    // Open: the file exception's cause.
    int openCause = CFileException::none;
    // Load, Store and Answer: why, and whether a later attempt may pass.
    CString reason;
    bool retry = false;
    // From Store on: the display name of the packet's data type.
    CString dataTypeName;
    // Answered: the RSX PC's answer.
    CTOCResponsePacket response;

    void Fail(Step failed, const Failure& failure) {
        step = failed;
        reason = failure.reason;
        retry = failure.retry;
    }
};

void CTOCDTSSender::ExchangeFile(const CString& path, Exchange& exchange) {
    using Step = Exchange::Step;
    if (!m_bConnected) {
        exchange.step = Step::NotConnected;
        return;
    }
    CFile file;
    CFileException openError;
    // Denying writers makes the open fail with a sharing violation while another program still has
    // the file open for writing, so a half-written packet is not read.
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite, &openError)) {
        exchange.step = Step::Open;
        exchange.openCause = openError.m_cause;
        return;
    }

    CTOCRSXRequestPacket packet;
    ULONGLONG fileLength = 0;
    // Asking for the length and closing the archive can throw as well, so both stand inside the
    // guarded step.
    std::optional<Failure> failure = Guard([&] {
        fileLength = file.GetLength();
        CArchive ar(&file, CArchive::load, kArchiveBufferBytes);
        packet.Serialize(ar);
        ar.Close();
    });
    // Closes the file whether or not loading worked, and without throwing. It has to be closed
    // before the caller deletes or moves it.
    file.Abort();
    if (!failure && !PayloadMatchesFlag(packet)) {
        failure = Failure{_T("Unrecognized File Type"), false};
    }
    if (failure) {
        exchange.Fail(Step::Load, *failure);
        return;
    }
    // Set before the packet is stored, so SendReceive can name the data type even when storing or
    // sending fails.
    exchange.dataTypeName = packet.GetDataType();
    std::vector<BYTE> message;
    std::optional<Failure> storeFailure = Guard([&] { message = uplink::StoreToMessage(packet); });
    // The packet passed this check after loading, so a mismatch now arose while storing; unlike
    // the one above it is retried and the file stays.
    if (!storeFailure && !PayloadMatchesFlag(packet)) {
        storeFailure = Failure{_T("Unrecognized File"), true};
    }
    if (storeFailure) {
        exchange.Fail(Step::Store, *storeFailure);
        return;
    }
    // Data the packet class did not read (a data type it does not know)
    // would reach the RSX PC as an empty packet and then be deleted.
    if (packet.GetObjectW() == nullptr && message.size() < fileLength) {
        // For example, a 500-byte file whose packet holds no object and stores to 120 bytes ends
        // here and goes to the bad files. A truly empty packet stores to at least its file's
        // length and passes. It counts as a Load failure although storing worked.
        exchange.Fail(Step::Load, Failure{_T("Unrecognized File Type"), false});
        return;
    }

    if (!uplink::SendMessage(m_pRSXLSocket, message)) {
        // This also clears m_bConnected, so the next SendData only arms the failed-retry timer
        // until someone connects again.
        DisconnectLocked();
        exchange.step = Step::Send;
        return;
    }
    std::vector<BYTE> answer;
    if (uplink::ReceiveMessage(m_pRSXLSocket, uplink::SecondsToMs(m_uiDTSResponseTimeout), answer) !=
        uplink::ReceiveOutcome::Received) {
        // A late answer would otherwise be taken for the next file's.
        DisconnectLocked();
        exchange.step = Step::Receive;
        return;
    }
    // The connection stays open here: the answer has already been taken off the link and cannot be
    // mistaken for the next file's.
    if (const std::optional<Failure> answerFailure =
            Guard([&] { uplink::LoadFromMessage(exchange.response, answer); })) {
        exchange.Fail(Step::Answer, *answerFailure);
        return;
    }
    exchange.step = Step::Answered;
}

// Turns the step the exchange reached into a log entry and one of three treatments: stop and keep
// the file, move it away and go on, or judge the answer. The caller must hold ms_csLink.
CTOCDTSSender::Pass CTOCDTSSender::TransferFile(platform::WindowHandle window, const CString& path,
                                                UINT& interval) {
    using Step = Exchange::Step;
    Exchange exchange;
    ExchangeFile(path, exchange);
    // The usual wait, set before the cases so that one which only returns Stop already has a valid
    // interval.
    interval = m_uiDTSRetryPoolingTime;
    switch (exchange.step) {
    case Step::NotConnected:
        SendRunLogMessage(window, _T("[W.01.0540] DTS: Not connected to RSX. Did not transfer file ") + path,
                          DTS_MESSAGE_ERROR);
        interval = m_uiDTSFailedRetryInterval;
        return Pass::Stop;
    case Step::Open: {
        const CString text = _T("[E.01.0538] DTS: File OpenError - ") +
                             uplink::getExceptionString(exchange.openCause, 1) + kCouldNotTransfer + path;
        // Has to come before the retry test, which also accepts this cause and would log every
        // attempt on a locked file.
        if (exchange.openCause == CFileException::sharingViolation) {
            return SharingRule(window, path, text, interval);
        }
        return uplink::retryRequired(exchange.openCause) ? KeepRule(window, text, interval)
                                                         : MoveRule(window, path, text, interval);
    }
    case Step::Load:
    case Step::Store: {
        const CString text =
            (exchange.step == Step::Load ? _T("[E.01.0537] DTS: File De-serialization Error - ")
                                         : _T("[E.01.0542] DTS: Packet Serialization Error - ")) +
            exchange.reason + kCouldNotTransfer + path;
        // A failure that may pass keeps the file at the front and stops the worker; a lasting one
        // moves it out of the way so the files behind it can go.
        return exchange.retry ? KeepRule(window, text, interval) : MoveRule(window, path, text, interval);
    }
    case Step::Send:
        SendRunLogMessage(window, _T("[E.01.0543] DTS: Send to RSX failed. Could not transfer file ") + path,
                          DTS_MESSAGE_ERROR);
        return Pass::Stop;
    // The RSX PC may have taken the packet even though no answer came. The file stays queued and
    // is sent again after the next connect.
    case Step::Receive:
        SendRunLogMessage(
            window,
            _T("[W.01.0541] DTS: Packet Receive from RSX failed. Could not confirm transfer file ") + path,
            DTS_MESSAGE_ERROR);
        return Pass::Stop;
    case Step::Answer:
        SendRunLogMessage(window,
                          _T("[E.01.0526] DTS: De-serializing of Packet Received from RSX Error - ") +
                              exchange.reason + _T(". [E.01.0233] Could not confirm transfer file ") + path,
                          DTS_MESSAGE_ERROR);
        return Pass::Stop;
    case Step::Answered:
        break;
    }
    return JudgeResponse(window, path, exchange.response.m_nResultCode, exchange.response.m_strErrorText,
                         interval);
}

int CTOCDTSSender::SendReceive(const CString& path, CString& dataTypeName) {
    using Step = Exchange::Step;
    CSingleLock lock(&ms_csLink, TRUE);
    Exchange exchange;
    ExchangeFile(path, exchange);
    // A Load failure or an earlier one leaves the caller's text untouched.
    if (exchange.step > Step::Load) {
        dataTypeName = exchange.dataTypeName;
    }
    switch (exchange.step) {
    case Step::NotConnected:
        return -103;
    case Step::Open:
        // A missing file and a missing folder both give -104; any other cause, a locked file for
        // instance, gives -105.
        return exchange.openCause == CFileException::fileNotFound ||
                       exchange.openCause == CFileException::badPath
                   ? -104
                   : -105;
    case Step::Load:
        return -106;
    case Step::Store:
        return -107;
    case Step::Send:
        return -108;
    case Step::Receive:
        return -110;
    case Step::Answer:
        return -109;
    case Step::Answered:
        break;
    }
    return exchange.response.m_nResultCode;
}

CTOCDTSSender::Pass CTOCDTSSender::JudgeResponse(platform::WindowHandle window, const CString& path,
                                                 int resultCode, const CString& errorText, UINT& interval) {
    // Zero and positive codes both mean accepted. The file is deleted before the success is
    // reported, so the window hears of it only once the file has left the queue.
    if (resultCode >= 0) {
        if (!platform::DeleteFile(path.ToUtf8())) {
            // Sending it again would only bring a duplicate answer.
            return KeepRule(window, _T("DTS: Transferred file could not be deleted: ") + path, interval);
        }
        SendRunLogMessage(window, CString(), DTS_MESSAGE_FILE_SENT);
        // Read only after an accepted file, so refused files that are moved away do not end the
        // worker even when a stop was requested.
        if (m_bRequestedToStop) {
            // Stopped on request after an accepted file; the report goes out
            // before the worker shows itself idle.
            interval = m_uiDTSReCheckFileTime;
            return Pass::Stop;
        }
        return Pass::NextFile;
    }
    // -10 and -11 are about the data itself, and sending it again would not change the answer, so
    // the file is moved. With -13 or an unlisted code such as -12 it stays in front, and the files
    // behind it wait for the next attempt.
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
    // Non-zero means moved. The file has then left the queue, and the next round finds a new
    // lowest one.
    if (MoveBadFile(path, moveError) != 0) {
        SendRunLogMessage(window, text + _T(" [N.01.0232] File moved to Bad File folder"),
                          DTS_MESSAGE_BAD_FILE);
        return Pass::NextFile;
    }
    SendRunLogMessage(window,
                      text + _T(" [E.01.0231] File could not be moved to Bad File folder. ") + moveError,
                      DTS_MESSAGE_ERROR);
    // The file is still the lowest in the queue, so going on would pick it up again at once, round
    // after round.
    interval = m_uiDTSRetryPoolingTime;
    return Pass::Stop;
}

// Leaves the file where it is and ends the worker. The retry timer starts a new one, which meets
// the same file first.
CTOCDTSSender::Pass CTOCDTSSender::KeepRule(platform::WindowHandle window, const CString& text,
                                            UINT& interval) {
    SendRunLogMessage(window, text, DTS_MESSAGE_ERROR);
    interval = m_uiDTSRetryPoolingTime;
    return Pass::Stop;
}

// Keeps the file like KeepRule but stays silent at first, since a short lock is normal while a
// file is being written. With the default 300 seconds between attempts plus the 5-second pause,
// retries come after about 305, 610 and 915 seconds, and the third is the first to be logged.
CTOCDTSSender::Pass CTOCDTSSender::SharingRule(platform::WindowHandle window, const CString& path,
                                               const CString& text, UINT& interval) {
    const DWORD now = platform::Clock::GetTickCount();
    // Only one name is remembered, so a different locked file starts the waiting time anew.
    if (path != strLastFileSharingErrorFileName) {
        strLastFileSharingErrorFileName = path;
        dwLastFileSharingErrorFirstOccuranceTicCount = now;
    } else if (now - dwLastFileSharingErrorFirstOccuranceTicCount > kSharingViolationReportMs) {
        SendRunLogMessage(window, text, DTS_MESSAGE_ERROR);
    }
    interval = m_uiDTSRetryPoolingTime;
    return Pass::Stop;
}
