// The CO2 raw-signal handler: its life, the start of a detection with its
// settings, and the buffer and result accessors.
#include "analyzer_engine/signal/toc_raw_signal_data_handler.h"

#include <cmath>
#include <mutex>

#include "analyzer_engine/bus/signal_data_handler.h"
#include "analyzer_engine/run_context/unnamed_active_config_handler.h"
#include "analyzer_engine/signal/toc_raw_tnb_signal_data_handler.h"
#include "shared_types/records/detection_settings.h"
#include "shared_types/settings/toc_q750_ini_config.h"
#include "shared_types/util/toc_gen_util.h"

// GetInstance and Release change this pointer under g_instanceLock.
std::atomic<CTOCRawSignalDataHandler*> CTOCRawSignalDataHandler::m_pTOCRawSignalDataHandler{nullptr};
// Limits how long ProcessPeakData waits for the TNb capture thread; 0 for a detection without TNb.
std::atomic<long> CTOCRawSignalDataHandler::m_lTNbDetectionTime{0};
std::atomic<TOCMethodStruct*> CTOCRawSignalDataHandler::m_pMethodStruct{nullptr};
std::atomic<bool> CTOCRawSignalDataHandler::ms_bFirstDataPoint{false};
std::atomic<bool> CTOCRawSignalDataHandler::ms_bFirstDataPointForComb{false};
std::atomic<DWORD> CTOCRawSignalDataHandler::ms_dwLastDataGathered{0};
std::atomic<DWORD> CTOCRawSignalDataHandler::ms_dwLastDataGatheredForComb{0};

namespace {

// Covers the test and the creation together, so two first callers cannot each build a handler.
std::mutex g_instanceLock;

void Trace(const TCHAR* text) {
    TOCGenUtil::WriteToDebugFile(CString(text));
}

// c = mantissa x 10^exponent, 0 for a zero mantissa.
float Coefficient(double mantissa, int exponent) {
    // Worked out in double and narrowed at the end: mantissa 2.5 with exponent -3 gives 0.0025.
    return mantissa == 0.0 ? 0.0F : static_cast<float>(mantissa * std::pow(10.0, exponent));
}

} // namespace

// The TNb handler passes true to the same base class.
CTOCRawSignalDataHandler::CTOCRawSignalDataHandler() : CTOCPeakProcessor(false) {}

CTOCRawSignalDataHandler::~CTOCRawSignalDataHandler() = default;

CTOCRawSignalDataHandler* CTOCRawSignalDataHandler::GetInstance() {
    std::lock_guard lock(g_instanceLock);
    if (m_pTOCRawSignalDataHandler.load() == nullptr) {
        m_pTOCRawSignalDataHandler.store(new CTOCRawSignalDataHandler);
    }
    return m_pTOCRawSignalDataHandler.load();
}

void CTOCRawSignalDataHandler::Release() {
    std::lock_guard lock(g_instanceLock);
    // The exchange empties the pointer before the delete, so a second Release deletes null, which
    // does nothing. Pointers handed out earlier dangle from here on, and a later GetInstance
    // builds a new handler.
    delete m_pTOCRawSignalDataHandler.exchange(nullptr);
}

// Prepares everything under the detection lock and sets the detection state last. AddDataPoint
// takes the same lock, so the reader's thread cannot put a point into a half-reset detection. Call
// it before ProcessPeakData, which waits on the events reset here.
int CTOCRawSignalDataHandler::StartBufferingForDetect(TOCMethodStruct* method, long detectionTime, int kind,
                                                      CStateMachine1* machine, long tnbDetectionTime,
                                                      int withTNb) {
    {
        CSingleLock lock(&m_csDetection, TRUE);
        Trace(_T("CTOCRawSignalDataHandler::StartBufferingForDetect - Initializing the detection\n"));
        m_pStateMachine = machine;
        m_lDetectionTime = detectionTime;
        // Takes the detection lock again on the same thread, so that lock has to be recursive.
        InitializeVariables(method, detectionTime, kind, machine);
        m_pSignalBuffer->Initialize();
        m_bPeakMaxFound = false;
        m_bDetectionState = 1;
        Trace(_T("CTOCRawSignalDataHandler::StartBufferingForDetect - Detection state set\n"));
    }
    // The block above has ended, so the CO2 detection lock is not held while StartCapture does its
    // own locking.
    if (withTNb != 0) {
        m_lTNbDetectionTime = tnbDetectionTime;
        m_pMethodStruct = method;
        Trace(_T("CTOCRawSignalDataHandler::StartBufferingForDetect - Starting the TNb capture\n"));
        return CTOCRawTNbSignalDataHandler::GetInstance()->StartCapture(method, tnbDetectionTime, 1, machine);
    }
    // Clears what an earlier detection with TNb left behind.
    m_lTNbDetectionTime = 0;
    m_pMethodStruct = nullptr;
    return 0;
}

void CTOCRawSignalDataHandler::InitializeVariables(TOCMethodStruct* method, long detectionTime, int,
                                                   CStateMachine1* machine) {
    CSingleLock lock(&m_csDetection, TRUE);
    Trace(_T("CTOCRawSignalDataHandler::InitializeVariables - Resetting the events\n"));
    // A signal left over from the previous detection would end the new wait at once.
    m_eventCO2PeakFound.Reset();
    m_eventCRDSPeakEnd.Reset();
    m_bProcessingPeak = 0;
    // An empty thread object takes the place of the previous one; ProcessPeakData fills it again
    // when TNb is captured too.
    m_pTNbCaptureThread = platform::Thread();
    m_pStateMachine = machine;
    // Borrows the buffer's storage rather than copying it, so it holds good only while that
    // storage stays in place. GetSignalBufferData checks its index against StoredPoints before
    // reading through it.
    volts = m_pSignalBuffer->m_wData.data();
    // Lends the event to the peak processor; the TNb handler sets this pointer to null.
    m_pCRDSPeakEndEvent = &m_eventCRDSPeakEnd;
    m_eventPeakStartFound.Reset();

    Trace(_T("CTOCRawSignalDataHandler::InitializeVariables - Resetting the detection state\n"));
    ResetDetectionState();
    // Missing settings do not stop the detection: ReadINIFile has then applied the defaults, and
    // the result only decides this trace line.
    if (ReadINIFile() != 0) {
        Trace(_T("CTOCRawSignalDataHandler::InitializeVariables - No peak settings; default values apply\n"));
    }
    SetPeakStop(detectionTime);

    CTOCQ750IniConfig* ini = CTOCQ750IniConfig::GetInstance();
    m_bPeakLogEnabled = ini->UsePeakDetectionLogs ? 1 : 0;
    if (m_bPeakLogEnabled != 0) {
        WriteCO2PeakLogHeader(method);
    }
    ms_bFirstDataPoint = false;
    ms_dwLastDataGathered = 0;
    ms_bFirstDataPointForComb = false;
    ms_dwLastDataGatheredForComb = 0;
    nominal_scaling_factor = ini->CO2NominalScalingFactor;

    Trace(_T("CTOCRawSignalDataHandler::InitializeVariables - Reading the linearization coefficients\n"));
    // Zeroed first, so without a CO2 detector block the coefficients are 0 and not those of the
    // last detection.
    lin_coef.fill(0.0F);
    CString error;
    if (const auto* detector = dynamic_cast<const CTOCCnfgCO2Detector*>(
            CUnnamedActiveConfigHandler::GetInstance()->GetUnnamedConfigStruct(UCT_CnfgCO2Detector, error))) {
        const CTOCCnfgCO2Detector& d = *detector;
        lin_coef = {Coefficient(d.GetActiveMantissaCoeff0(), d.GetActiveExponentCoeff0()),
                    Coefficient(d.GetActiveMantissaCoeff1(), d.GetActiveExponentCoeff1()),
                    Coefficient(d.GetActiveMantissaCoeff2(), d.GetActiveExponentCoeff2()),
                    Coefficient(d.GetActiveMantissaCoeff3(), d.GetActiveExponentCoeff3()),
                    Coefficient(d.GetActiveMantissaCoeff4(), d.GetActiveExponentCoeff4()),
                    Coefficient(d.GetActiveMantissaCoeff5(), d.GetActiveExponentCoeff5())};
    }

    // The newer detector model brings the break-point form and the c0
    // scaling; the detection keeps its own copies of what it sets.
    const int newerModel = CSignalDataHandler::GetInstance()->IsSkateOrOkapiConnected() == 1 ? 1 : 0;
    ini->LinearizationModeSelected = newerModel;
    ini->BreakPointOptionSelected = newerModel;
    m_nLinearizationMode = newerModel;
    m_nBreakPointOption = newerModel;
    m_nCRDSPeakEndReturnPct = ini->CRDSPeakEndReturnToBaseline;
    // GetPeakArea returns 0 from here until the integration changes it.
    peak_area = 0.0;
    Trace(_T("CTOCRawSignalDataHandler::InitializeVariables - Done\n"));
}

int CTOCRawSignalDataHandler::ReadINIFile() {
    CString error;
    const auto* settings = dynamic_cast<const CTOCCnfgPeakSettings*>(
        CUnnamedActiveConfigHandler::GetInstance()->GetUnnamedConfigStruct(UCT_CnfgPeakSettings, error));
    // Called with null as well, which selects the fallback values; the return value tells the
    // caller which case applied.
    ApplyPeakSettings(settings);
    return settings != nullptr ? 0 : -1;
}

// Stores the point and nothing more. Unlike AddDataPoint it does not ask for the detection state,
// count the point in num_of_pts or integrate.
int CTOCRawSignalDataHandler::AddSignalData(unsigned short point) {
    CSingleLock lock(&m_csDetection, TRUE);
    return m_pSignalBuffer->AddData(point);
}

void CTOCRawSignalDataHandler::InitializeSignalBuffer() {
    CSingleLock lock(&m_csDetection, TRUE);
    m_pSignalBuffer->Initialize();
    // The flag belongs to the points just dropped. num_of_pts and the other peak results are not
    // reset here.
    m_bPeakMaxFound = false;
}

CTOCRawSignalDataBuffer* CTOCRawSignalDataHandler::GetSignalBuffer() {
    // This is the live buffer, and the detection lock is not held once the pointer has been
    // returned.
    return m_pSignalBuffer;
}

int CTOCRawSignalDataHandler::GetSignalDataCount() {
    CSingleLock lock(&m_csDetection, TRUE);
    return StoredPoints();
}

unsigned short CTOCRawSignalDataHandler::GetSignalBufferData(int index) {
    CSingleLock lock(&m_csDetection, TRUE);
    // With 3 stored points the indexes 0 to 2 are read and any other gives 0. A stored point can
    // be 0 too, so the value alone does not show a bad index.
    return index >= 0 && index < StoredPoints() ? volts[index] : 0;
}

CString CTOCRawSignalDataHandler::GetSignalBufferDataDTS(int) {
    return TOCGenUtil::LoadStringW(1802);
}

void CTOCRawSignalDataHandler::DumpSignal() {}

void CTOCRawSignalDataHandler::SetDetectionState(int state) {
    // Changes the flag alone. With 0, AddDataPoint refuses further points, but no event is set, so
    // a running ProcessPeakData is not woken.
    m_bDetectionState = state;
}

int CTOCRawSignalDataHandler::IsInDetectionState() {
    return m_bDetectionState.load();
}

bool CTOCRawSignalDataHandler::IsPeakMaxFound() {
    return m_bPeakMaxFound.load();
}

bool CTOCRawSignalDataHandler::IsPeakStopFound() {
    return m_bPeakStopFound.load() == 1;
}

double CTOCRawSignalDataHandler::GetPeakArea() {
    // The reader's thread integrates under this lock, so the area is not read in the middle of an
    // update.
    CSingleLock lock(&m_csDetection, TRUE);
    return peak_area;
}

int CTOCRawSignalDataHandler::GetPeakStartPoint() {
    CSingleLock lock(&m_csDetection, TRUE);
    // The lock keeps the flag and the index together, so a start is not reported with an index
    // from before it was found.
    return m_bPeakStartFound.load() != 0 ? m_nPeakStartPoint : -1;
}

int CTOCRawSignalDataHandler::GetPeakEndPoint() {
    CSingleLock lock(&m_csDetection, TRUE);
    // Returned whether or not an end was found; IsPeakStopFound tells which.
    return m_nPeakEndPoint;
}
