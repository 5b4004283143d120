#pragma once

// The results of the run in progress, kept so that the panel can fetch them
// at any time: the run's result header with the sample headers collected so
// far, the replicate details of the current sample with its analysis mode,
// and the last CRDS pulse and sniff results. Each record has its own lock,
// held only for a copy.
#include <atomic>
#include <memory>

#include "platform/core/cstring.h"
#include "platform/os/critical_section.h"
#include "shared_types/util/analysis_mode.h"

class CRingdownPulseResultsData;
class CRingdownSniffResultsData;
class CTOCResultHeader;
class CTOCSmplReplDetails;
class CTOCSmplResultsHeader;

class CSampleResultsHandler {
public:
    // The analysis mode before any sample: one past the last mode.
    static constexpr int kNoAnalysisMode = 34;

    // Created on the first call, also when several threads ask at once.
    static CSampleResultsHandler* GetInstance();
    // Deletes the handler with every record it holds; called at clean-up,
    // after the state machines have stopped.
    static void Release();

    // Starts the header of a new run: empties its sample list and stamps
    // instrument, user, start time, description and name. Returns 0.
    int SetResultHeader();
    int GetResultHeader(CTOCResultHeader* header, CString& error);
    // The header takes ownership of the sample header (null is ignored).
    int AddSmplToResult(CTOCSmplResultsHeader* sample);
    int SetSampleRepl(const CTOCSmplReplDetails* details);
    int GetSampleRepl(CTOCSmplReplDetails* details, CString& error);
    void SetSampleAnalysisMode(AnalysisMode mode) { m_eSampleAnalysisMode.store(mode); }
    AnalysisMode GetSampleAnalysisMode() const { return m_eSampleAnalysisMode.load(); }
    int SetPulseResultsData(const CRingdownPulseResultsData* data);
    int GetPulseResultsData(CRingdownPulseResultsData* data, CString& error);
    int SetSniffResultsData(const CRingdownSniffResultsData* data);
    int GetSniffResultsData(CRingdownSniffResultsData* data, CString& error);
    // Empties the sample list and the lists of the other records.
    void CleanUpData();

    CSampleResultsHandler(const CSampleResultsHandler&) = delete;
    CSampleResultsHandler& operator=(const CSampleResultsHandler&) = delete;

private:
    CSampleResultsHandler();
    virtual ~CSampleResultsHandler();

    std::unique_ptr<CTOCResultHeader> m_pResultHeader;
    std::unique_ptr<CTOCSmplReplDetails> m_pSmplReplDetails;
    std::unique_ptr<CRingdownPulseResultsData> m_pPulseResults;
    std::unique_ptr<CRingdownSniffResultsData> m_pSniffResults;
    std::atomic<AnalysisMode> m_eSampleAnalysisMode{static_cast<AnalysisMode>(kNoAnalysisMode)};
    CCriticalSection m_csHeaderLock;
    CCriticalSection m_csDetailsLock;
    CCriticalSection m_csPulseLock;
    CCriticalSection m_csSniffLock;
};
