// The shared state of a detection: parameters, reset, point access and the
// pacing of the integration steps.
#include "analyzer_engine/signal/peak_processor.h"

#include <algorithm>

#include "shared_types/records/detection_settings.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

// Multipliers of the TNb word's range bits.
constexpr float kRangeFactors[4] = {1.0F, 8.0F, 64.0F, 512.0F};

} // namespace

// The processor owns the buffer and frees it in its destructor. volts is just a view of the
// buffer's words and must not be used after that or freed on its own.
CTOCPeakProcessor::CTOCPeakProcessor(bool rangeCodedWords)
    : m_pSignalBuffer(new CTOCRawSignalDataBuffer), m_bRangeCodedWords(rangeCodedWords) {
    volts = m_pSignalBuffer->m_wData.data();
}

CTOCPeakProcessor::~CTOCPeakProcessor() {
    delete m_pSignalBuffer;
}

// The low 14 bits are the count and the top two select the factor. The word 0x4064 holds count 100
// and range 1, which gives 100 * 8 = 800.
float CTOCPeakProcessor::RangeCodedCounts(WORD word) {
    return static_cast<float>(word & 0x3FFF) * kRangeFactors[(word >> 14) & 0x3];
}

int CTOCPeakProcessor::StoredPoints() const {
    // The buffer's own counter may run past its capacity; capping it here keeps callers that index
    // by this number inside the array.
    return std::min<int>(m_pSignalBuffer->m_wCount, kBufferPoints);
}

// Also clears pk_width_min and sn_ratio and sets peak_start to 1, all of which ApplyPeakSettings
// writes. The reset therefore has to come first, or it would wipe the applied settings.
void CTOCPeakProcessor::ResetDetectionState() {
    m80_end = ret2base_first = d1v_first = ret2base_count = d1v_count = 0;
    t_peak_maximum = t_start_integration = t_stop_integration = 0;
    peak_minimum = baseline_offset = peak_start_baseline = 0.0F;
    m_bAltWindows = 0;
    num_of_pts = 0;
    num_of_pts_rejected = 0;
    m_nPeakStartPoint = 0;
    m_bPeakStartFound = 0;
    m_bPeakStopFound = 0;
    m_nPeakEndPoint = 0;
    sn_ratio = 0.0F;
    pk_width_min = 0;
    peak_start = 1;
    peak_area = 0.0;

    noise_pp = 0.01F;
    threshlod = 100.0F;
    peak_max = peak_ht = start_int = SGv_start = peak_max_true = offset = 0.0F;
    end_markers.fill(-0.01F);
    SGv = d1_value = d2_value = 0.0F;
    d1_values.fill(0.0F);
}

void CTOCPeakProcessor::ApplyPeakSettings(const CTOCCnfgPeakSettings* settings) {
    // Without a settings record the detection runs on fixed values, with the return-to-baseline,
    // D1V and return-to-noise criteria switched off.
    if (settings == nullptr) {
        use_ret2base = 0;
        use_d1v = 0;
        pk_width_min = 90;
        ts_pts = 9;
        zero_deriv_max = 1;
        d1v_pct = 80.0F;
        base_search_limit = 15;
        max_win_start = 30;
        max_win_end = 90;
        noise_counts = 25.0F;
        noise_mult = 4;
        width_mult = 3.0F;
        ret2base_pts = d1v_pts = d1v_margin = 4;
        use_ret2noise = 0;
        sn_ratio = 0.0F;
        UseTCWindowFallbacks();
        peak_start = 1;
        noise_start = 1;
        noise_stop = 15;
        return;
    }
    const CTOCCnfgPeakSettings& s = *settings;
    use_ret2base = s.bUseReturnToBaseline;
    use_d1v = s.bUseD1V;
    pk_width_min = s.nMinPeakWidth;
    ts_pts = s.nFixedPeakParam2;
    zero_deriv_max = s.nPeakStartD1VThreshold;
    d1v_pct = static_cast<float>(s.nMinReturnToBaseline);
    base_search_limit = s.nPeakStartMinimum;
    max_win_start = s.nPeakMaxWindowStart;
    max_win_end = s.nPeakMaxWindowEnd;
    noise_counts = static_cast<float>(s.nNoisePeakToPeak);
    noise_mult = s.nReturnToNoiseMultiplier;
    width_mult = static_cast<float>(s.nScalePeakWidthAt80PctReturn);
    // One setting feeds all three counts, so they cannot be tuned separately through the record.
    ret2base_pts = d1v_pts = d1v_margin = s.nCutoffCounterEndOfPeak;
    use_ret2noise = s.bUseReturnToNoise;
    sn_ratio = s.fSignalToNoiseRatio;
    ret2base_pct = static_cast<float>(s.sReturnToBaselinePct);
    // The same percentage as a fraction: 5 becomes 0.05.
    ret2base_val = static_cast<float>(s.sReturnToBaselinePct * 0.01);
    // A block that never carried the TC windows (a record no image filled,
    // or one stored before they existed) holds an empty window there: the TC
    // peak would be integrated at its third point. Such a window is treated
    // as no setting.
    if (s.nTCPeakMaxWindowEnd > s.nTCPeakMaxWindowStart) {
        tc_base_search_limit = s.nTCPeakStartMinimum;
        tc_max_win_start = s.nTCPeakMaxWindowStart;
        tc_max_win_end = s.nTCPeakMaxWindowEnd;
    } else {
        // An empty window of 0 to 0 fails the strict comparison and gets 30 to 90 instead. The
        // start minimum is replaced along with it, so stored and fallback values are never mixed.
        UseTCWindowFallbacks();
    }
    peak_start = 0;
}

void CTOCPeakProcessor::UseTCWindowFallbacks() {
    tc_base_search_limit = 15;
    tc_max_win_start = 30;
    tc_max_win_end = 90;
}

void CTOCPeakProcessor::SetPeakStop(long detectionTime) {
    if (detectionTime > kBufferPoints) {
        TOCGenUtil::WriteToDebugFile(
            CString(_T("Detection time exceeds the signal buffer; the peak is analysed up to the buffer's end.\n")));
    }
    // Clamped while still a long, so the narrowing to int cannot overflow. A negative time gives
    // 0, and one beyond the buffer stops at its last point.
    peak_stop = static_cast<int>(std::clamp<long>(detectionTime, 0, kBufferPoints));
}

DWORD CTOCPeakProcessor::DetectionWaitMs(long seconds) {
    // Multiplied in 64 bits: 3000000 seconds would be 3000000000 ms and is cut to 0x7FFFFFFF. A
    // negative time gives 0. The cap also keeps the result clear of 0xFFFFFFFF, which Windows
    // waits take as infinite.
    return static_cast<DWORD>(std::clamp<long long>(static_cast<long long>(seconds) * 1000, 0, 0x7FFFFFFF));
}

bool CTOCPeakProcessor::IntegrationDue(int windowEnd) const {
    // Wide arithmetic: the window comes from a settings file.
    const long long n = num_of_pts;
    // Widened so that adding 3 to a very large window end cannot overflow.
    const long long end = windowEnd;
    const long long stop = peak_stop;
    // The step must wait until the points it refers to are really in the buffer.
    if (n > StoredPoints()) {
        return false;
    }
    // Normally due three points past the window: with an end of 90, from point 93 on. If the
    // detection stops within the window, say at 80, that point might never come, so points 70 to
    // 80 are accepted as well.
    return n >= end + 3 || (stop <= end && stop - 10 <= n && n <= stop);
}

void CTOCPeakProcessor::SetPeakForTesting(int start, int end, double area) {
    // All five values are set under the detection lock, so code holding the same lock never sees a
    // start without its end or area.
    CSingleLock lock(&m_csDetection, TRUE);
    m_nPeakStartPoint = start;
    m_bPeakStartFound = 1;
    m_nPeakEndPoint = end;
    m_bPeakStopFound = 1;
    peak_area = area;
}
