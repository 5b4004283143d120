// The on-the-fly peak processing: each new point of a detection runs one
// step that locates the peak (first step) or goes on with the end search,
// and integrates the linearised signal above the baseline once the end is
// found or the detection nears its end.
#include <algorithm>
#include <cmath>

#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/signal/peak_processor.h"
#include "analyzer_engine/signal/toc_raw_signal_data_handler.h"
#include "analyzer_engine/signal/toc_raw_tnb_signal_data_handler.h"
#include "platform/os/event.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

// Run-log text of a detection whose linearisation gave no finite area.
constexpr UINT kBadLinearizationText = 9330;

} // namespace

// m_bPeakMaxFound decides between the first step and a later one, so the detection state must be
// reset before each new detection. Later steps keep the maximum, baseline and start of the first
// step and only move the end.
void CTOCPeakProcessor::auto_integrate_Combustion() {
    if (StoredPoints() == 0) {
        return;
    }
    const int stop = peak_stop;
    if (!m_bPeakMaxFound) {
        FirstIntegrationStep(stop);
    } else {
        // With 100 points stored the scan starts at index 94 and stops at 95, the last one whose
        // derivative it evaluates.
        t_stop_integration =
            find_peak_end(num_of_pts - 5, t_peak_maximum, peak_start_baseline, ret2base_pct, d1v_pct, stop);
    }
    // A peak that never ends is integrated up to the end of the detection,
    // again at each step close to it.
    const long long lastStop = t_stop_integration;
    // For a stop of 100, an end index from 89 to 94 triggers integration even though no end was
    // found. The 64-bit constants keep the subtraction from overflowing.
    const bool integrate = m_bPeakStopFound != 0 || (stop - 11LL <= lastStop && lastStop <= stop - 6LL);
    if (integrate) {
        Integrate();
    }
    WriteStepEnd(integrate);
}

// The order matters: the baseline search walks back from the maximum, the start search needs that
// baseline level, and the end search measures heights from the signal at the start.
void CTOCPeakProcessor::FirstIntegrationStep(int stop) {
    m_bBadLinearizationReported = false;
    // The range-coded handler stays on the first set of windows whatever m_bAltWindows says.
    const bool alternate = m_bAltWindows != 0 && !m_bRangeCodedWords;
    const int windowStart = alternate ? tc_max_win_start : max_win_start;
    const int windowEnd = alternate ? tc_max_win_end : max_win_end;
    const int searchLimit = alternate ? tc_base_search_limit : base_search_limit;

    t_peak_maximum = find_peak_maximum(windowStart, windowEnd);
    m_bPeakMaxFound = true;
    peak_minimum = find_zero_derivative(t_peak_maximum, searchLimit, 0.0f);
    t_start_integration = locate_peak_start(t_peak_maximum, peak_minimum, noise_counts);
    if (m_bPeakStartFound == 0) {
        // The event is set before the start values are written, so a thread it wakes must take the
        // detection lock to read them complete.
        PeakStartFoundEvent().Set();
        m_nPeakStartPoint = t_start_integration;
        peak_start_baseline = static_cast<float>(PointValue(t_start_integration));
        m_bPeakStartFound = 1;
    }
    // The area is measured from half the noise above the baseline: a minimum of 1000 with
    // noise_counts 25 gives 1012.5. The end search uses peak_start_baseline instead.
    baseline_offset = static_cast<float>(peak_minimum + 0.5 * noise_counts);
    if (m_bPeakLogEnabled && !m_bRangeCodedWords) {
        CString line;
        line.Format(
            _T("t_peak_maximum = %d, peak_minimum = %f, t_start_integration = %d, peak_start_baseline = %f, ")
            _T("t_stop_integration = %d, baseline_offset = %f \n\n"),
            t_peak_maximum, peak_minimum, t_start_integration, peak_start_baseline, t_stop_integration,
            baseline_offset);
        // Written before the end search, so t_stop_integration here is still the value from before
        // this step.
        WriteToPeakLog(line);
    }
    t_stop_integration =
        find_peak_end(t_peak_maximum, t_peak_maximum, peak_start_baseline, ret2base_pct, d1v_pct, stop);
    if (m_bPeakLogEnabled && m_bRangeCodedWords) {
        CString line;
        line.Format(_T("%d, %d, %d, %f, %d, %f, %d, %f,-\n"), num_of_pts, num_of_pts_rejected, t_peak_maximum,
                    peak_minimum, t_start_integration, peak_start_baseline, t_stop_integration,
                    baseline_offset);
        WriteToPeakLog(line);
    }
}

platform::Event& CTOCPeakProcessor::PeakStartFoundEvent() {
    // Each processor is one of the two handlers, whose events they own.
    if (m_bRangeCodedWords) {
        // The cast is valid only while the flag given to the constructor matches the real handler
        // class; another derived class would need its own branch.
        return static_cast<CTOCRawTNbSignalDataHandler*>(this)->m_eventPeakStartFound;
    }
    return static_cast<CTOCRawSignalDataHandler*>(this)->m_eventPeakStartFound;
}

void CTOCPeakProcessor::Integrate() {
    const bool logging = m_bPeakLogEnabled != 0;
    const bool tnb = m_bRangeCodedWords;
    // Each call sums the whole peak again from zero, so the repeated integrations near the end of
    // a detection replace the area and do not add to it.
    peak_area = 0.0;
    if (logging) {
        WriteToPeakLog(
            tnb ? _T("\n Signal(B), Converted_Signal, baseline_offset, Signal(A), Peak_Area_per_point, ")
                  _T("Total_Peak_area\n\n")
                : _T("\n Signal(B), baseline_offset, Signal(A), Peak_Area_per_point, Total_Peak_area\n\n"));
    }
    CString table;
    bool finite = true;
    const int last = StoredPoints() - 1;
    // The end index is included. An end before the start leaves the loop unentered and the area 0.
    const int to = std::min(t_stop_integration, last);
    for (int i = std::max(t_start_integration, 0); i <= to; ++i) {
        const double value = PointValue(i);
        // Heights are cut to whole counts before linearising: 1500 above an offset of 1012.5 gives
        // 487, and 1010 gives -2. Negative heights stay in the sum, so dips below the offset can
        // lower the area.
        const int height = Truncate(static_cast<float>(value) - baseline_offset);
        const double linear = linearize_signal(static_cast<float>(height));
        // Has to be remembered per point, because the comparison with zero further down turns a
        // NaN sum into 0 and the later check of peak_area would not see it.
        finite = finite && std::isfinite(linear);
        peak_area += linear;
        if (logging && tnb) {
            table.AppendFormat(_T(" %d, %f, %f, %d, %lf, %lf\n"), static_cast<int>(volts[i]), value,
                               baseline_offset, height, linear, peak_area);
        } else if (logging) {
            table.AppendFormat(_T(" %d, %f, %d, %lf, %lf\n"), static_cast<int>(volts[i]), baseline_offset,
                               height, linear, peak_area);
        }
    }
    if (logging) {
        CString line;
        line.Format(_T("Peak Area before scaling = %lf \n"), peak_area);
        table += line;
        WriteToPeakLog(table);
    }
    if (m_nLinearizationMode == 1) {
        nominal_scaling_factor = lin_coef[0];
    }
    // A sum that is zero or negative is reported as no area.
    peak_area = peak_area > 0.0 ? nominal_scaling_factor * peak_area : 0.0;
    // A non-finite value (a zero denominator, bad coefficients) would reach
    // the results and the calibration; the detection reports no area instead.
    if (!finite || !std::isfinite(peak_area)) {
        peak_area = 0.0;
        ReportBadLinearization();
    }
    if (logging) {
        CString line;
        line.Format(_T("Peak Area after scaling = %lf, nominal_scaling_factor = %f \n"), peak_area,
                    nominal_scaling_factor);
        WriteToPeakLog(line);
    }
}

void CTOCPeakProcessor::WriteStepEnd(bool integrated) {
    if (!m_bPeakLogEnabled) {
        return;
    }
    CString line;
    if (!m_bRangeCodedWords) {
        line.Format(
            _T("t_peak_maximum = %d, peak_minimum = %f, t_start_integration = %d, peak_start_baseline = %f, ")
            _T("t_stop_integration = %d, baseline_offset = %f, peak_area = %lf \n\n"),
            t_peak_maximum, peak_minimum, t_start_integration, peak_start_baseline, t_stop_integration,
            baseline_offset, peak_area);
    } else {
        // Both formats take the same nine arguments in the same order, so a change to one has to
        // be made in the other and in the argument list. The short form is a row under the column
        // names from WriteN2PeakLogHeader.
        line.Format(
            integrated ? _T("num_of_pts = %d, num_of_pts_rejected = %d, t_peak_maximum = %d, peak_minimum = ")
                         _T("%f, t_start_integration = %d, peak_start_baseline = %f, t_stop_integration = ")
                         _T("%d, baseline_offset = %f, peak_area = %lf \n")
                       : _T("%d, %d, %d, %f, %d, %f, %d, %f, %lf\n"),
            num_of_pts, num_of_pts_rejected, t_peak_maximum, peak_minimum, t_start_integration,
            peak_start_baseline, t_stop_integration, baseline_offset, peak_area);
    }
    WriteToPeakLog(line);
}

void CTOCPeakProcessor::ReportBadLinearization() {
    // Integration can run again at several steps of one detection; the flag, cleared by the first
    // step, keeps the run log to a single entry.
    if (m_bBadLinearizationReported) {
        return;
    }
    m_bBadLinearizationReported = true;
    CCoreInterface::AddLog(TOCGenUtil::LoadStringW(kBadLinearizationText), RUNLOG_ERROR, 0);
    TOCGenUtil::WriteToDebugFile(
        _T("Peak processing: the linearisation gave no finite area; the peak area is reported as 0\n"));
}

int CTOCRawSignalDataHandler::IsProcessingPeak() {
    // Reads one atomic, so a caller can poll it without holding the detection lock.
    return m_bProcessingPeak.load();
}

int CTOCRawTNbSignalDataHandler::IsProcessingPeak() {
    return m_bProcessingPeak.load();
}
