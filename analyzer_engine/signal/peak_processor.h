#pragma once

// The peak processing that the CO2 and the TNb raw-signal handlers share:
// the peak parameters of the peak-detection settings, the end-search state,
// the results of the last integration step and the routines that find and
// integrate the peak point by point. The CO2 handler works on the raw points;
// the TNb handler's points are range-coded words, read as counts.
//
// The routines run on the detector reader's thread while a detection is
// processed; the handlers hold their detection lock around each step and
// around every read of the results from another thread. Flags that a waiting
// thread tests are atomics.
#include <array>
#include <atomic>

#include "platform/core/cstring.h"
#include "platform/os/critical_section.h"
#include "platform/os/event.h"
#include "platform/os/wintypes.h"
#include "shared_types/protocol/data_buffers.h"

class CTOCCnfgPeakSettings;

class CTOCPeakProcessor {
public:
    // The points one detection can hold.
    static constexpr int kBufferPoints = CTOCRawSignalDataBuffer::kMaxSamples;
    // Entries of the first-derivative array that only the summary log prints.
    static constexpr int kDerivativeEntries = 2000;

    // A TNb word in counts: bits 0-13 the reading, bits 14-15 the range
    // (x1, x8, x64, x512).
    static float RangeCodedCounts(WORD word);

    // For tests of the result calculation: a known peak (start, end, area)
    // as a detection would leave it, without running one.
    void SetPeakForTesting(int start, int end, double area);

    CTOCPeakProcessor(const CTOCPeakProcessor&) = delete;
    CTOCPeakProcessor& operator=(const CTOCPeakProcessor&) = delete;

protected:
    // `rangeCodedWords`: the points are TNb words (counts through
    // RangeCodedCounts, the rational linearisation only, no CRDS test).
    explicit CTOCPeakProcessor(bool rangeCodedWords);
    ~CTOCPeakProcessor();

    // Point i of the detection as the routines read it: the raw point, or
    // the counts of a TNb word. i must lie inside the points stored.
    double PointValue(int i) const;
    // The points stored in the buffer, at most kBufferPoints.
    int StoredPoints() const;

    // Resets the detection state, the results and the summary-only members
    // to their initial values (peak_start 1, every index and count 0); the
    // parameters stay until ApplyPeakSettings.
    void ResetDetectionState();
    // Fills the peak parameters from the settings block; null: the fallback
    // values (ret2base_pct and ret2base_val then keep their values).
    void ApplyPeakSettings(const CTOCCnfgPeakSettings* settings);
    // The detection time as the analysis sees it: at most the buffer's
    // points (a longer detection is analysed up to the buffer).
    void SetPeakStop(long detectionTime);
    // A detection time in seconds as a wait in ms, never negative or beyond
    // what a wait takes.
    static DWORD DetectionWaitMs(long seconds);
    // Whether an integration step is due at the current point count, with
    // `windowEnd` the end of the maximum's search window; never past the
    // points stored.
    bool IntegrationDue(int windowEnd) const;

    // --- Peak detection ---

    // 7-point Savitzky-Golay first derivative of the points at i.
    float compute_derivative(int i);
    // Index of the first largest point of i = from - 1 .. to - 1.
    int find_peak_maximum(int from, int to);
    // The baseline level before the maximum (the third argument is unused).
    float find_zero_derivative(int imax, int limit, float unused);
    // The first index before imax whose point is below level + margin.
    int locate_peak_start(int imax, float level, float margin);
    // Scans for the peak end; sets m_bPeakStopFound and m_nPeakEndPoint.
    int find_peak_end(int from, int imax, float base, float ret2basePct, float d1vPct, int count);

    // --- Integration ---

    // One on-the-fly step: maximum, baseline and start on the first step,
    // the end search on every step, the integration when due.
    void auto_integrate_Combustion();
    // A signal height in counts made linear with lin_coef.
    double linearize_signal(float x);

    // One line of the detail peak log of this handler (nothing while the
    // logs are off or the file cannot be opened): -1 when not written.
    int WriteToPeakLog(const CString& text);

    // --- Peak parameters (peak-detection settings, or their fallbacks) ---
    int use_ret2base = 0;
    int use_d1v = 0;
    int pk_width_min = 0;
    int ts_pts = 9;
    int zero_deriv_max = 1;
    float d1v_pct = 80.0F;
    int base_search_limit = 15;
    int max_win_start = 30;
    int max_win_end = 90;
    float noise_counts = 25.0F;
    int noise_mult = 4;
    float width_mult = 3.0F;
    int ret2base_pts = 4;
    int d1v_pts = 4;
    int d1v_margin = 4;
    int use_ret2noise = 0;
    float sn_ratio = 0.0F;
    float ret2base_pct = 99.0F;
    float ret2base_val = 0.99F;
    int tc_base_search_limit = 15;
    int tc_max_win_start = 30;
    int tc_max_win_end = 90;
    int peak_start = 1;
    int noise_start = 1;
    int noise_stop = 15;

    // --- End-search state (carried from step to step within a detection) ---
    int m80_end = 0;
    int ret2base_first = 0;
    int d1v_first = 0;
    int ret2base_count = 0;
    int d1v_count = 0;

    // --- Results ---
    int t_peak_maximum = 0;
    int t_start_integration = 0;
    int t_stop_integration = 0;
    float peak_minimum = 0.0F;
    float baseline_offset = 0.0F;
    float peak_start_baseline = 0.0F;
    // Detection time in seconds: the points the detection is expected to
    // last, never more than the buffer holds.
    int peak_stop = 0;
    // The second set of search windows applies (combustion, Detect TC/TNb).
    int m_bAltWindows = 0;
    // Linearisation coefficients c0..c5 (the TNb handler uses c0..c3).
    std::array<float, 6> lin_coef{};
    std::atomic<bool> m_bPeakMaxFound{false};
    CTOCRawSignalDataBuffer* m_pSignalBuffer = nullptr;
    // The buffer's points, index = point number from 0.
    WORD* volts = nullptr;
    // Points received in this detection (counts on past the buffer).
    int num_of_pts = 0;
    int num_of_pts_rejected = 0;
    int m_nPeakStartPoint = 0;
    std::atomic<int> m_bPeakStartFound{0};
    std::atomic<int> m_bPeakStopFound{0};
    int m_nPeakEndPoint = 0;
    float nominal_scaling_factor = 1.0F;
    double peak_area = 0.0;

    // --- Copies this detection took at its start ---
    // Peak logs on ("UsePeakDetectionLogs").
    int m_bPeakLogEnabled = 0;
    // "LinearizationModeSelected" (1: c0 scales the area) and
    // "BreakPointOptionSelected" (non-zero: the break-point form); 0 for TNb.
    int m_nLinearizationMode = 0;
    int m_nBreakPointOption = 0;
    // "CRDSPeakEndReturnToBaseline", percent.
    int m_nCRDSPeakEndReturnPct = 0;
    // Set when the signal returns to the CRDS baseline level; null: no CRDS
    // test (TNb).
    platform::Event* m_pCRDSPeakEndEvent = nullptr;

    // --- Members only the summary log prints (initial values throughout) ---
    float noise_pp = 0.01F;
    float threshlod = 100.0F;
    float peak_max = 0.0F;
    float peak_ht = 0.0F;
    float start_int = 0.0F;
    float SGv_start = 0.0F;
    float peak_max_true = 0.0F;
    float offset = 0.0F;
    std::array<float, 5> end_markers{};
    float SGv = 0.0F;
    float d1_value = 0.0F;
    float d2_value = 0.0F;
    std::array<float, kDerivativeEntries> d1_values{};

    // Held while a step runs and while another thread reads the results.
    CCriticalSection m_csDetection;

private:
    const bool m_bRangeCodedWords;

    // --- Steps of the peak processing and its logs ---
    // The integer part toward zero, kept inside the int range (0 for NaN), so
    // that values from bad settings files cannot overflow a conversion.
    static int Truncate(double value);
    // The TC and TNb windows of a detection without usable TC settings.
    void UseTCWindowFallbacks();
    void FirstIntegrationStep(int stop);
    // The handler's peak-start event.
    platform::Event& PeakStartFoundEvent();
    void Integrate();
    void WriteStepEnd(bool integrated);
    // One run-log error entry per detection whose area was not finite.
    void ReportBadLinearization();
    bool m_bBadLinearizationReported = false;
};
