#pragma once

// The CO2 (NDIR) signal of one detection: a detection state starts it
// (StartBufferingForDetect) and waits in a thread of its own (ProcessPeakData)
// while the NDIR reader hands each published point to AddDataPoint, which
// finds and integrates the peak point by point. Outside a detection the
// reader captures points with AddSignalData when the status record asks for
// it. A detection with TNb also runs the TNb handler's wait in a capture
// thread of its own.
//
// One detection at a time: both state machines share the one handler. The
// reader's thread and the waiting threads meet under the detection lock; the
// hand-over itself goes through the events.
#include <atomic>

#include "analyzer_engine/signal/peak_processor.h"
#include "platform/os/thread.h"

class CStateMachine1;
class CTOCStatusStruct;
class TOCMethodStruct;

class CTOCRawSignalDataHandler : public CTOCPeakProcessor {
public:
    // The singleton, created on the first call.
    static CTOCRawSignalDataHandler* GetInstance();
    // Deletes the singleton (core clean-up, once the readers are stopped).
    static void Release();

    virtual ~CTOCRawSignalDataHandler();

    // --- Detection ---

    // Starts a detection; with `withTNb` also the TNb capture (its result is
    // returned), else 0.
    int StartBufferingForDetect(TOCMethodStruct* method, long detectionTime, int kind, CStateMachine1* machine,
                                long tnbDetectionTime, int withTNb);
    void InitializeVariables(TOCMethodStruct* method, long detectionTime, int kind, CStateMachine1* machine);
    // 0 when the point was taken, 1 outside the detection state.
    int AddDataPoint(unsigned short signal, CTOCStatusStruct* status);
    // Waits for the peak end: 1 when the detection time ran out, else 0.
    int ProcessPeakData(int withTNb);
    // 0 signalled, -1 time-out, -2 any other wait result.
    int WaitForCRDSPeakEndReturnToBaseline(unsigned long timeoutMs);

    // --- Signal buffer ---

    // 0, or -1 when the buffer is full.
    int AddSignalData(unsigned short point);
    void InitializeSignalBuffer();
    CTOCRawSignalDataBuffer* GetSignalBuffer();
    int GetSignalDataCount();
    // The point at the index; 0 for an index outside the points held.
    unsigned short GetSignalBufferData(int index);
    // Always text 1802.
    CString GetSignalBufferDataDTS(int index);
    void DumpSignal();

    // --- State and results ---

    void SetDetectionState(int state);
    int IsInDetectionState();
    bool IsPeakMaxFound();
    bool IsPeakStopFound();
    double GetPeakArea();
    // The peak start, or -1 while none was found.
    int GetPeakStartPoint();
    int GetPeakEndPoint();
    // The on-the-fly peak processing runs (set by ProcessPeakData).
    int IsProcessingPeak();

    // --- CO2 peak logs ---

    // Called once at core start: 1 logs off, 0 done, -2 a folder, -3 read-only.
    int InitializeCO2PeakLog();
    int WriteToCO2PeakLogFile1(LPCTSTR text);
    int WriteToCO2PeakLogFile(CString text);
    int OpenCO2PeakSummaryLogFile();
    int CloseCO2PeakSummaryLogFile();
    int WriteToCO2PeakSummaryLogFile(CString text);
    void WriteSummaryToLog();

    // --- TNb capture thread procedures (run the TNb handler's wait) ---

    // Runs the TNb handler's ProcessPeakData under an exception guard that
    // writes the thread's exception file; 0.
    static DWORD RawTNbDataCaptureProc(void* machine);
    // The same without the guard; nothing starts it as a thread.
    static DWORD RawTNbDataCaptureProc1(void* machine);

    // --- Events ---

    platform::Event m_eventCRDSPeakEnd{false, false};
    platform::Event m_eventCO2PeakFound{false, false};
    platform::Event m_eventPeakStartFound{false, false};

    // --- Static members ---

    static std::atomic<CTOCRawSignalDataHandler*> m_pTOCRawSignalDataHandler;
    static std::atomic<long> m_lTNbDetectionTime;
    static std::atomic<TOCMethodStruct*> m_pMethodStruct;
    static std::atomic<bool> ms_bFirstDataPoint;
    static std::atomic<bool> ms_bFirstDataPointForComb;
    static std::atomic<DWORD> ms_dwLastDataGathered;
    static std::atomic<DWORD> ms_dwLastDataGatheredForComb;

    CTOCRawSignalDataHandler(const CTOCRawSignalDataHandler&) = delete;
    CTOCRawSignalDataHandler& operator=(const CTOCRawSignalDataHandler&) = delete;

private:
    friend class CTOCPeakProcessor;

    CTOCRawSignalDataHandler();

    // 0, or -1 without a peak-settings block (the fallbacks apply).
    int ReadINIFile();
    // Combustion mode with machine 1 or 2 in Detect TC or Detect TNb.
    static int AlternateWindowsApply();
    // Ends the detection's wait: clears the machine's detection marker and
    // the status record's CO2 detector mode.
    void ClearDetectionMarkers(CTOCStatusStruct* status);

    // The detail-log header of a detection start.
    void WriteCO2PeakLogHeader(const TOCMethodStruct* method);

    std::atomic<CStateMachine1*> m_pStateMachine{nullptr};
    std::atomic<int> m_bDetectionState{0};
    std::atomic<int> m_bProcessingPeak{0};
    platform::Thread m_pTNbCaptureThread;
    std::atomic<long> m_lDetectionTime{0};
};
