// The bodies of the NDIR and TNb readers: buffered reads every 5 s released
// at 1 Hz, or single reads once a second.
#include <deque>

#include "analyzer_engine/bus/signal_data_handler.h"
#include "analyzer_engine/bus/system_error_handler.h"
#include "analyzer_engine/run_context/active_config_handler.h"
#include "analyzer_engine/run_context/life_line_data_handler.h"
#include "analyzer_engine/signal/buffered_signal_handler.h"
#include "analyzer_engine/signal/toc_raw_signal_data_handler.h"
#include "analyzer_engine/signal/toc_raw_tnb_signal_data_handler.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "platform/os/clock.h"
#include "shared_types/settings/toc_q750_ini_config.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

constexpr int kNDIR = 0;
constexpr int kTNb = 1;
// The first read asks for fewer points than the later ones, which come every 5 seconds while one
// point a second is released.
constexpr int kFirstReadPoints = 10;
constexpr int kReadPoints = 15;
constexpr DWORD kReadIntervalMs = 5000;
// The least pause between the end of one NDIR read and the start of the next.
constexpr DWORD kReadGapMs = 1000;
constexpr DWORD kSecondMs = 1000;
constexpr DWORD kModuleOffNapMs = 2000;
// The pending list is drained down to this many points.
constexpr std::size_t kPendingKept = 10;
// Each detector has its own error bit, so a good read of one does not clear the error of the
// other.
constexpr DWORD kNDIRErrorBit = 4;
constexpr DWORD kTNbErrorBit = 0x20;

DWORD Now() {
    return platform::Clock::GetTickCount();
}

CString Text(UINT id) {
    return TOCGenUtil::LoadStringW(id);
}

// A text of the table with the driver's error text in its %s.
CString Filled(UINT id, const CString& error) {
    CString text;
    text.Format(Text(id).GetString(), error);
    return text;
}

void RaiseReadError(DWORD bit, UINT logText, UINT statusText, const CString& error) {
    CSystemErrorHandler::RaiseSystemError(Text(logText), Filled(statusText, error), RUNLOG_ERROR, 0, bit);
}

void Debug(const CString& text) {
    TOCGenUtil::WriteToDebugFile(text);
}

// Sleeps for what is left of the second that began at `start` (at least
// 1 ms), or less when the reader is asked to stop.
void RestOfSecond(platform::Event& stop, DWORD start) {
    const DWORD took = Now() - start;
    // A pass that took 300 ms sleeps 700 ms, one of 998 ms sleeps 2 ms, and one of 999 ms or more
    // sleeps 1 ms. The loop thus pauses even when reads are slow.
    stop.Wait(took < kSecondMs - 1 ? kSecondMs - took : 1);
}

// The points read and not yet published, and the pacing of their release.
class PendingPoints {
public:
    // Only the pointer is kept, so the name must outlive the object; the readers pass literals.
    explicit PendingPoints(const TCHAR* detector) : m_detector(detector) {}

    // Points are copied behind those still waiting, so the caller can reuse its block for the next
    // read.
    void Append(const CWordArray& block) {
        for (INT_PTR i = 0; i < block.GetSize(); ++i) {
            m_points.push_back(block[i]);
        }
    }
    std::size_t Size() const { return m_points.size(); }
    void StartSecond(DWORD tick) {
        m_secondMark = tick;
        m_lastPublish = tick;
    }

    // When a second has passed since the second mark: one point, or as many
    // as bring a longer list down to kPendingKept. `publish(point)` gets each
    // point, `empty()` runs for each point that is missing.
    template <class Publish, class Empty> void PublishDue(bool detail, Publish publish, Empty empty) {
        const DWORD now = Now();
        // The unsigned difference stays right when the tick counter wraps.
        if (now - m_secondMark < kSecondMs) {
            return;
        }
        // A list of 25 gives 15 points at once and leaves 10, while lists of 1 to 11 give one. An
        // empty list also counts 1, so that `empty` runs once for the missing second.
        const std::size_t count = m_points.size() <= kPendingKept ? 1 : m_points.size() - kPendingKept;
        if (detail) {
            CString line;
            line.Format(_T("Setting %d data points to %s status packet.\n\t\tPolling at: %d ms\n\t\tPolling for: %d ")
                        _T("ms\n\t\tDelay since last poll:%d\n\t\t*************\n"),
                        static_cast<int>(count), m_detector, static_cast<int>(now),
                        static_cast<int>(m_secondMark), static_cast<int>(now - m_lastPublish));
            Debug(line);
        }
        m_lastPublish = now;
        // The mark is set to the whole second of the tick, not to the moment of waking, so small
        // delays do not add up. Published at 12,340, the mark becomes 12,000 and the next point is
        // due at 13,000. A long delay is not made up point by point: only a list above
        // kPendingKept is shortened.
        m_secondMark = now - now % kSecondMs;
        for (std::size_t i = 0; i < count; ++i) {
            if (m_points.empty()) {
                empty();
                continue;
            }
            const WORD point = m_points.front();
            m_points.pop_front();
            publish(point);
        }
    }

    // The time left until a second after the second mark, at least 1 ms.
    DWORD UntilNextSecond() const {
        // Read as signed because the due time may have passed; as unsigned, a small delay would
        // become a sleep of weeks. With the mark at 13,000 and the tick at 13,250, 750 ms are
        // left.
        const auto left = static_cast<int>(m_secondMark + kSecondMs - Now());
        return left > 1 ? static_cast<DWORD>(left) : 1;
    }

private:
    const TCHAR* m_detector;
    std::deque<WORD> m_points;
    DWORD m_secondMark = 0;
    DWORD m_lastPublish = 0;
};

void LogBufferSize(bool detail, const TCHAR* detector, std::size_t size) {
    if (detail) {
        CString line;
        line.Format(_T("**** Size of %s Buffer: %d\n\n"), detector, static_cast<int>(size));
        Debug(line);
    }
}

CTOCStatusStruct* Status() {
    return CLifeLineDataHandler::GetInstance()->GetStatusStruct();
}

// The CO2 point of this second to the status record and the raw-signal handler.
void PublishCO2(CTOCRawSignalDataHandler* handler, CTOCStatusStruct* status, WORD point) {
    // The status record gets every point. The raw-signal handler gets it as a detection point
    // while it is detecting, otherwise as plain signal data while the detector mode is not 0, and
    // in mode 0 not at all.
    status->SetCO2DetectorSignal(point);
    CString line;
    line.Format(_T("To Disp Buf:%d"), static_cast<int>(point));
    CStateMachineController1::WriteToNDIRLog(line);
    if (handler->IsInDetectionState() != 0) {
        handler->AddDataPoint(point, status);
    } else if (status->GetCO2DetectorMode() != 0) {
        handler->AddSignalData(point);
    }
}

// The raw TNb word of this second to the raw-signal handler.
void HandOnTNb(CTOCRawTNbSignalDataHandler* handler, CTOCStatusStruct* status, WORD word) {
    // The status record is left to the caller, because buffered words are converted for it and
    // single values are not. Here AddDataPoint is the call outside detection, the reverse of its
    // use for CO2.
    if (handler->IsInDetectionState() != 0) {
        handler->UpdateSignalData(word, status);
    } else if (status->GetNitrogenDetectorMode() != 0) {
        handler->AddDataPoint(word);
    }
}

// The active configuration is asked on each call, so switching the module on or off takes effect
// at the TNb reader's next pass.
bool TNbModuleInUse() {
    return CActiveConfigHandler::GetInstance()->GetActiveConfig()->bUseTNbModule != FALSE;
}

void LogThreadStart(const TCHAR* reader) {
    CString line;
    line.Format(_T("[THREAD] CBufferedSignalHandler::%s\t{ThreadID - [%08x]}\n"), reader,
                platform::CurrentThreadId());
    Debug(line);
}

} // namespace

// The body of the NDIR thread. In buffered mode one good read must come first; after that the loop
// refills the pending list every 5 seconds and releases it by the second, both on this one thread,
// so a slow read also delays the release.
DWORD CBufferedSignalHandler::ThreadProcNDIRBufferReader() {
    LogThreadStart(_T("ThreadProcNDIRBufferReader"));
    CSignalDataHandler* driver = CSignalDataHandler::GetInstance();
    CTOCStatusStruct* status = Status();
    CTOCRawSignalDataHandler* handler = CTOCRawSignalDataHandler::GetInstance();
    const CTOCQ750IniConfig* ini = CTOCQ750IniConfig::GetInstance();
    if (!ini->UseBufferSignalReading) {
        return SingleNDIRReader();
    }
    const bool detail = ini->DisableUsingHW;

    WaitForDeviceStart(m_eventNDIRStop);
    // The wait may have ended because of a stop, in which case the detector must not be read.
    if (!KeepReading()) {
        return 0;
    }
    CWordArray block;
    CString error;
    const int first = driver->ReadBufferedSignal(kNDIR, block, kFirstReadPoints, error);
    DWORD lastReadStart = Now();
    DWORD lastReadEnd = lastReadStart;
    if (first != 0) {
        AppendLastError(Text(2222) + Text(1879) + error + _T("\n"));
        RaiseReadError(kNDIRErrorBit, 2222, 1838, error);
        // The reader ends here without setting its initialised event, so a failed first read
        // appears to the poller as an initialisation time-out.
        return static_cast<DWORD>(-1);
    }
    CSystemErrorHandler::ClearSystemError(kNDIRErrorBit);
    PendingPoints pending(_T("NDIR"));
    pending.Append(block);
    // Set only once points are in hand, so a successful wait means the detector has answered.
    m_eventNDIRThreadInitialized.Set();
    pending.StartSecond(Now());

    do {
        const DWORD now = Now();
        if (now - lastReadStart >= kReadIntervalMs) {
            // Guards against reading again straight after a slow read. If a read starts at 0 and
            // ends at 4,500, the pass at 5,000 is only 500 ms behind it and is skipped; the pass
            // at 6,000 reads. A skip leaves both times alone, so the next pass tries again.
            if (now - lastReadEnd > kReadGapMs) {
                // Taken before the read, so the 5 seconds run from start to start, and a failed
                // read also waits its full turn.
                lastReadStart = now;
                error.Empty();
                const int result = driver->ReadBufferedSignal(kNDIR, block, kReadPoints, error);
                lastReadEnd = Now();
                if (result != 0) {
                    // A later failure does not end the reader. The points still pending go on
                    // being released, and the next good read clears the error bit.
                    RaiseReadError(kNDIRErrorBit, 2222, 1839, error);
                } else {
                    CSystemErrorHandler::ClearSystemError(kNDIRErrorBit);
                    pending.Append(block);
                    LogBufferSize(detail, _T("NDIR"), pending.Size());
                }
            } else {
                CStateMachineController1::WriteToNDIRLog(
                    _T("Skip the NDIR Buffer reading within one second from the last NDIR Buffer read."));
            }
        }
        pending.PublishDue(
            detail, [&](WORD point) { PublishCO2(handler, status, point); },
            [&] {
                // With no point for this second, the status record keeps its last CO2 value and
                // the raw-signal handler gets nothing.
                Debug(_T("NDIR Signal Buffer is EMPTY!!!\n"));
                CString line;
                line.Format(_T("To Disp Buf(for zero value):%d"), static_cast<int>(status->GetCO2DetectorSignal()));
                CStateMachineController1::WriteToNDIRLog(line);
            });
        Nap(m_eventNDIRStop, pending.UntilNextSecond());
    } while (KeepReading());
    return 0;
}

// Works without a pending list: each second's value is published as soon as it is read. A failed
// read leaves that second without a point and is tried again in the next.
DWORD CBufferedSignalHandler::SingleNDIRReader() {
    CSignalDataHandler* driver = CSignalDataHandler::GetInstance();
    CTOCStatusStruct* status = Status();
    CTOCRawSignalDataHandler* handler = CTOCRawSignalDataHandler::GetInstance();
    // Set before the first read and without the device-start wait, so here a successful wait says
    // only that the thread runs, not that the detector answers.
    m_eventNDIRThreadInitialized.Set();
    while (KeepReading()) {
        const DWORD start = Now();
        WORD value = 0;
        CString error;
        if (driver->GetInstantaneousSignal(kNDIR, value, error) != 0) {
            RaiseReadError(kNDIRErrorBit, 2222, 1839, error);
        } else {
            CSystemErrorHandler::ClearSystemError(kNDIRErrorBit);
            PublishCO2(handler, status, value);
        }
        RestOfSecond(m_eventNDIRStop, start);
    }
    return 0;
}

// The thread lives on while the module is switched off and idles in short naps, so the module can
// come into use without a restart of the reader.
DWORD CBufferedSignalHandler::ThreadProcTNbBufferReader() {
    LogThreadStart(_T("ThreadProcTNbBufferReader"));
    CTOCStatusStruct* status = Status();
    const bool buffered = CTOCQ750IniConfig::GetInstance()->UseBufferSignalReading;
    while (KeepReading()) {
        if (!TNbModuleInUse()) {
            // The nap comes before the signal, so with the module off an initialisation wait needs
            // a time-out of more than 2 seconds.
            Nap(m_eventTNbStop, kModuleOffNapMs);
            m_eventTNbThreadInitialized.Set();
            // Keeps the last reading from standing in the status record after the module went out
            // of use.
            status->SetNitrogenDetectorSignal(0);
            continue;
        }
        ReadTNbWhileInUse(buffered);
    }
    return 0;
}

// Returns when the module goes out of use or a stop is asked, and the calling loop tells the two
// apart. Each time the module comes back, this begins afresh with a new first read.
void CBufferedSignalHandler::ReadTNbWhileInUse(bool buffered) {
    CSignalDataHandler* driver = CSignalDataHandler::GetInstance();
    CTOCStatusStruct* status = Status();
    CTOCRawTNbSignalDataHandler* handler = CTOCRawTNbSignalDataHandler::GetInstance();
    const bool detail = CTOCQ750IniConfig::GetInstance()->DisableUsingHW;
    CString error;

    if (!buffered) {
        m_eventTNbThreadInitialized.Set();
        while (KeepReading() && TNbModuleInUse()) {
            const DWORD start = Now();
            WORD value = 0;
            error.Empty();
            if (driver->GetInstantaneousSignal(kTNb, value, error) != 0) {
                RaiseReadError(kTNbErrorBit, 2219, 1843, error);
            } else {
                CSystemErrorHandler::ClearSystemError(kTNbErrorBit);
                // The instantaneous value goes to the status record as read, while the buffered
                // branch passes its words through ConvertRawSignal first.
                status->SetNitrogenDetectorSignal(value);
                HandOnTNb(handler, status, value);
            }
            RestOfSecond(m_eventTNbStop, start);
        }
        return;
    }

    WaitForDeviceStart(m_eventTNbStop);
    if (!KeepReading()) {
        return;
    }
    CWordArray block;
    // The list is local, so points not yet released when the module goes out of use are dropped
    // and cannot appear after it returns.
    PendingPoints pending(_T("TNb"));
    const int first = driver->ReadBufferedSignal(kTNb, block, kFirstReadPoints, error);
    DWORD lastRead = Now();
    pending.StartSecond(lastRead);
    // Signalled before the result is looked at: unlike the NDIR reader, this one stays up after a
    // failed first read and tries again 5 seconds later.
    m_eventTNbThreadInitialized.Set();
    if (first != 0) {
        AppendLastError(Text(2219) + Text(1879) + error + _T("\n"));
        RaiseReadError(kTNbErrorBit, 2219, 1842, error);
    } else {
        CSystemErrorHandler::ClearSystemError(kTNbErrorBit);
        pending.Append(block);
    }
    while (KeepReading() && TNbModuleInUse()) {
        if (Now() - lastRead >= kReadIntervalMs) {
            // Renewed before the read whatever its result, so a failing detector is asked once in
            // 5 seconds and not on every pass.
            lastRead = Now();
            error.Empty();
            if (driver->ReadBufferedSignal(kTNb, block, kReadPoints, error) != 0) {
                RaiseReadError(kTNbErrorBit, 2219, 1842, error);
            } else {
                CSystemErrorHandler::ClearSystemError(kTNbErrorBit);
                pending.Append(block);
                LogBufferSize(detail, _T("TNb"), pending.Size());
            }
        }
        pending.PublishDue(
            detail,
            [&](WORD word) {
                // The status record gets the converted value, the raw-signal handler the
                // unconverted word.
                status->SetNitrogenDetectorSignal(CTOCRawTNbSignalDataHandler::ConvertRawSignal(word));
                HandOnTNb(handler, status, word);
            },
            [&] {
                Debug(_T("TNb Signal Buffer is EMPTY!!!\n"));
                // A missing second shows as 0 here, where the NDIR reader would keep its last
                // value.
                status->SetNitrogenDetectorSignal(0);
            });
        // Sleeping on the stop event lets StopPolling end the reader without waiting out the
        // second.
        Nap(m_eventTNbStop, pending.UntilNextSecond());
    }
}
