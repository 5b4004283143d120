#pragma once

// The nitrogen (TNb) twin of the CO2 raw-signal handler: it collects the TNb
// detector's range-coded words of a detection, finds and integrates the peak
// on their counts (rational linearisation with the TNb module's four
// coefficients, no CRDS test) and keeps the N2 peak logs. The TNb reader
// feeds it; the TNb capture thread (or the Detect TNb state) waits in
// ProcessPeakData.
#include <atomic>

#include "analyzer_engine/signal/peak_processor.h"

class CStateMachine1;
class CTOCStatusStruct;
class TOCMethodStruct;

class CTOCRawTNbSignalDataHandler : public CTOCPeakProcessor {
public:
    // The singleton, created on the first call.
    static CTOCRawTNbSignalDataHandler* GetInstance();
    // Deletes the singleton (core clean-up, once the readers are stopped).
    static void Release();

    virtual ~CTOCRawTNbSignalDataHandler();

    // The shown nitrogen signal of a word: counts / "TNbGraphicalScalingFactor"
    // (a factor of 0 or less counts as 1), truncated, at most 65535.
    static unsigned short ConvertRawSignal(unsigned short word);

    // Starts a capture: 0.
    int StartCapture(TOCMethodStruct* method, long detectionTime, int kind, CStateMachine1* machine);
    // 0 when captured, 1 when the capture is off.
    int UpdateSignalData(unsigned short word, CTOCStatusStruct* status);
    // Appends the word outside a detection: 0, or -1 when the buffer is full.
    int AddDataPoint(unsigned short word);
    // Waits for the TNb peak end: 1 on time-out, else 0.
    int ProcessPeakData();

    int IsInDetectionState();
    CTOCRawSignalDataBuffer* GetSignalBuffer();
    // Empties the buffer and clears the peak-maximum flag.
    void InitializeSignalBuffer();
    // The peak start, or -1 while none was found.
    int GetPeakStartPoint();
    // The peak end once found, else the index of the last point received.
    int GetPeakEndPoint();
    double GetPeakArea();
    bool IsPeakStopFound();
    // The peak maximum of the current capture was found.
    bool IsPeakMaxFound();
    // The on-the-fly peak processing runs (set by ProcessPeakData).
    int IsProcessingPeak();

    // --- N2 peak logs ---

    // Called once at core start: 1 logs off, 0 done, -2 a folder, -3 read-only.
    int InitializeN2PeakLog();
    // The detail log stays open for a whole capture.
    int OpenN2PeakLogFile();
    int CloseN2PeakLogFile();
    // Writes the text when the detail log is open: 0, else -1.
    int WriteToN2PeakLogFile(const CString& text);

    platform::Event m_eventTNbPeakEnd{false, false};
    platform::Event m_eventPeakStartFound{false, false};

    static std::atomic<CTOCRawTNbSignalDataHandler*> m_pTOCRawTNbSignalDataHandler;

    CTOCRawTNbSignalDataHandler(const CTOCRawTNbSignalDataHandler&) = delete;
    CTOCRawTNbSignalDataHandler& operator=(const CTOCRawTNbSignalDataHandler&) = delete;

private:
    friend class CTOCPeakProcessor;

    CTOCRawTNbSignalDataHandler();

    // 0, or -1 without a peak-settings block (the fallbacks apply).
    int ReadINIFile();
    // The detail-log header of a capture start.
    void WriteN2PeakLogHeader(const TOCMethodStruct* method);
    // Ends the capture's wait: clears the machine's TNb detection marker and
    // the status record's nitrogen detector mode, closes the detail log.
    void EndCapture(CTOCStatusStruct* status);

    std::atomic<int> m_bDetectionState{0};
    std::atomic<int> m_bProcessingPeak{0};
    std::atomic<CStateMachine1*> m_pStateMachine{nullptr};
    std::atomic<long> m_lDetectionTime{0};
};
