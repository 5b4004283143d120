// The CO2 and N2 peak logs: the detail log traces each detection (header,
// end tests, integration tables), the summary log gets a block of peak
// details at the end of each CO2 detection. Both exist only while
// "UsePeakDetectionLogs" is on; the detection's own copy of it decides.
#include "analyzer_engine/signal/peak_log_file.h"
#include "analyzer_engine/signal/peak_processor.h"
#include "analyzer_engine/signal/toc_raw_signal_data_handler.h"
#include "analyzer_engine/signal/toc_raw_tnb_signal_data_handler.h"
#include "platform/core/datetime.h"
#include "shared_types/records/method.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

constexpr UINT kMethodNameText = 1876;

CString AnalysisTimeLine() {
    COleDateTime now = COleDateTime::GetCurrentTime();
    CString line;
    line.Format(_T("\n Analysis date/time:   %s,  \n"), TOCGenUtil::FormatDateTime(now));
    return line;
}

CString MethodName(const TOCMethodStruct* method) {
    // A missing method gives an empty name, so the log headers are still written.
    return method == nullptr ? CString() : method->strName;
}

// The whole counts of a value that the summary prints with %d.
int WholeCounts(float value) {
    return static_cast<int>(value);
}

} // namespace

int CTOCPeakProcessor::WriteToPeakLog(const CString& text) {
    if (m_bPeakLogEnabled != 1) {
        return -1;
    }
    // The CO2 detail log is open for one line at a time; the N2 detail log
    // stays open for the whole capture.
    if (m_bRangeCodedWords) {
        return PeakLogFile::N2Details().Write(text);
    }
    // Any failure of the append becomes -1 here, while the N2 branch passes on the result of Write
    // as it is.
    return PeakLogFile::CO2Details().Append(text) == 0 ? 0 : -1;
}

int CTOCRawSignalDataHandler::InitializeCO2PeakLog() {
    return PeakLogFile::InitializePair(PeakLogFile::CO2Details(), PeakLogFile::CO2Summary());
}

int CTOCRawSignalDataHandler::WriteToCO2PeakLogFile1(LPCTSTR text) {
    return m_bPeakLogEnabled == 1 ? PeakLogFile::CO2Details().Write(CString(text)) : -1;
}

int CTOCRawSignalDataHandler::WriteToCO2PeakLogFile(CString text) {
    WriteToPeakLog(text);
    // Returns 0 even when the line was not written, so a caller cannot learn from it whether
    // logging is on.
    return 0;
}

int CTOCRawSignalDataHandler::OpenCO2PeakSummaryLogFile() {
    return PeakLogFile::CO2Summary().Open();
}

int CTOCRawSignalDataHandler::CloseCO2PeakSummaryLogFile() {
    return PeakLogFile::CO2Summary().Close();
}

int CTOCRawSignalDataHandler::WriteToCO2PeakSummaryLogFile(CString text) {
    return m_bPeakLogEnabled == 1 ? PeakLogFile::CO2Summary().Write(text) : -1;
}

// Prints the detection's own copies of the parameters, so the settings, peak_stop and the log flag
// must be in place before it is called.
void CTOCRawSignalDataHandler::WriteCO2PeakLogHeader(const TOCMethodStruct* method) {
    if (m_bPeakLogEnabled != 1) {
        return;
    }
    WriteToCO2PeakLogFile(_T("\n\n///////////////////////////STARTING  -- IN DETECT STATE  ")
                          _T("/////////////////////////////\n \n"));
    WriteToCO2PeakLogFile(AnalysisTimeLine());
    CString line;
    // The loaded text serves as the format string, so it must contain exactly one placeholder, for
    // a string.
    line.Format(TOCGenUtil::LoadStringW(kMethodNameText), MethodName(method));
    WriteToCO2PeakLogFile(line);
    line.Format(
        _T("\n sn_ratio = %.3f; pk_width_min = %d, peak_start = %d, peak_stop = %d, ret2base_val = %.2f \n"),
        sn_ratio, pk_width_min, peak_start, peak_stop, ret2base_val);
    WriteToCO2PeakLogFile(line);
}

// Runs in the order open, write, close. If the file does not open, nothing is written, and each
// return after the open closes it again.
void CTOCRawSignalDataHandler::WriteSummaryToLog() {
    if (m_bPeakLogEnabled != 1 || OpenCO2PeakSummaryLogFile() != 0) {
        return;
    }
    const auto write = [this](const CString& text) { WriteToCO2PeakSummaryLogFile(text); };
    CString line;
    write(_T("//////////////////////////////////////////////////////\n"));
    write(_T("                   Peak Details                \n\n"));
    // Without a start point the width test below would have nothing to measure from, so the block
    // ends here with a short note.
    if (m_bPeakStartFound == 0) {
        write(_T("**********     Peak start not found.  ********** \n"));
        write(_T("//////////////////////////////////////////////////////\n"));
        CloseCO2PeakSummaryLogFile();
        return;
    }
    // The height must exceed, not just equal, the noise times the required ratio: 0.01 with a
    // ratio of 3 asks for more than 0.03.
    const float required = noise_pp * sn_ratio;
    const bool legitimate = peak_ht > required;
    write(legitimate ? _T("****** Legitimate peak present. \n")
                     : _T("****** NO legitimate peak present. \n"));
    line.Format(_T("\n noise peak-to-peak of  %.2f times SNR of %.2f yields min required\n"), noise_pp,
                sn_ratio);
    write(line);
    line.Format(_T("relative signal of  %.2f  versus peak max of  %.2f \n\n"), peak_ht, required);
    write(line);
    // Added in 64 bits so that a huge pk_width_min cannot overflow. With a start at 40 and a
    // minimum width of 60 the tests reach point 100, so a detection of 90 points gets the message.
    const long long widthEnd = static_cast<long long>(m_nPeakStartPoint) + pk_width_min;
    if (legitimate && num_of_pts < widthEnd) {
        line.Format(
            _T("\n ****** WE MISSED THE PEAK, peak width input param of %d pushed the tests for peak end \n"),
            pk_width_min);
        write(line);
        line.Format(_T(" out to point  %d  and the data ended at point  %d \n\n"), widthEnd, num_of_pts);
        write(line);
    }
    // The end markers: D1V end point and area, return-to-baseline end point
    // and area.
    const auto writeEnd = [&](LPCTSTR method, int endPoint, float area) {
        // The lambda captures by reference and reuses the line buffer of the function, so each
        // text must be written before the next one is formatted. The final Y-value is the same SGv
        // in every block.
        line.Format(_T("Peak Found via %s  %d   endpoint,  final Y-value %d   (counts), \n"), method,
                    endPoint, WholeCounts(SGv));
        write(line);
        line.Format(_T("  % .2f            area  count-sec \n\n"), area);
        write(line);
    };
    // More than 2 counted points are enough for this block, while the end search needs d1v_pts of
    // them (4 by default). The block can therefore appear for a peak that another method ended.
    if (use_d1v != 0 && d1v_count > 2) {
        writeEnd(_T("1st-derivative:"), WholeCounts(end_markers[0]), end_markers[1]);
    }
    if (use_ret2base != 0 && ret2base_count > 2) {
        writeEnd(_T("ret-to-baseline:"), WholeCounts(end_markers[2]), end_markers[3]);
    }
    // Written whenever a start was found, whether or not one of the blocks above was.
    writeEnd(_T("integration to end:"), num_of_pts, offset);
    write(_T("////////////////////////////////////////////////////// \n\n"));
    CloseCO2PeakSummaryLogFile();
}

int CTOCRawTNbSignalDataHandler::InitializeN2PeakLog() {
    return PeakLogFile::InitializePair(PeakLogFile::N2Details(), PeakLogFile::N2Summary());
}

int CTOCRawTNbSignalDataHandler::OpenN2PeakLogFile() {
    // With logging off the file stays closed and -1 comes back, which also makes
    // WriteN2PeakLogHeader do nothing.
    return m_bPeakLogEnabled == 1 ? PeakLogFile::N2Details().Open() : -1;
}

int CTOCRawTNbSignalDataHandler::CloseN2PeakLogFile() {
    // Does not look at the log flag, so a file opened earlier is closed even if the flag has
    // changed since.
    return PeakLogFile::N2Details().Close();
}

int CTOCRawTNbSignalDataHandler::WriteToN2PeakLogFile(const CString& text) {
    // Unlike WriteToPeakLog, this does not test the log flag; WriteN2PeakLogHeader checks that the
    // file is open before using it.
    return PeakLogFile::N2Details().Write(text);
}

void CTOCRawTNbSignalDataHandler::WriteN2PeakLogHeader(const TOCMethodStruct* method) {
    // Tests the open file and not the flag, so a log that was enabled but could not be opened is
    // skipped too.
    if (!PeakLogFile::N2Details().IsOpen()) {
        return;
    }
    WriteToN2PeakLogFile(_T("\n\n///////////////////////////STARTING  -- IN DETECT STATE  ")
                         _T("/////////////////////////////\n \n"));
    WriteToN2PeakLogFile(AnalysisTimeLine());
    CString line;
    line.Format(_T("\n Name of the Method = %s,  \n"), MethodName(method));
    WriteToN2PeakLogFile(line);
    line.Format(_T("\n noise_start = %d; noise_stop = %d, ret2base = %d, csv_log = %d \n"), noise_start,
                noise_stop, use_ret2base, m_bPeakLogEnabled);
    WriteToN2PeakLogFile(line);
    line.Format(
        _T("\n sn_ratio = %.3f; pk_width_min = %d, peak_start = %d, peak_stop = %d, ret2base_val = %.2f \n"),
        sn_ratio, pk_width_min, peak_start, peak_stop, ret2base_val);
    WriteToN2PeakLogFile(line);
    // These nine names must keep the order of the rows that FirstIntegrationStep and WriteStepEnd
    // write. The row of the first step has a dash in place of peak_area, since nothing has been
    // integrated when it is written.
    WriteToN2PeakLogFile(
        _T("\nnum_of_pts,num_of_pts_rejected,t_peak_maximum,peak_minimum,t_start_integration,")
        _T("peak_start_baseline,t_stop_integration,baseline_offset,peak_area\n"));
}
