/*
 * Prints the block for one sample: its header, the column titles, a row per replicate, and the
 * average, deviation and RSD lines. Each printing method sends its part as a separate
 * ReportOutput, so the caller sets the order and calls the row method once per replicate. The
 * parts share nothing but their column widths, which must be changed together. The two methods
 * ending in "To" only add lines, which lets several headers reuse them.
 */
#include "report_printer/printer_service.h"

#include "report_printer/printer_text_ids.h"
#include "report_printer/report_output.h"

using namespace printer_text;

namespace {

constexpr int kLineWidth = 37; // two cells and the blank between them

// Both cells are cut or padded to fit, so a long sample ID loses its tail and does not push the
// line wider. With a left width of 18 the right cell gets 37 - 18 = 19, and the joining blank
// brings the line to 38.
CString TwoCells(CString left, int leftWidth, CString right) {
    CPrinterService::GetString(left, leftWidth);
    CPrinterService::GetString(right, kLineWidth - leftWidth);
    return left + u" " + right;
}

} // namespace

// The caller picks the width of the left cell: 18 for samples, 17 for standards, whose right cells
// thus gain one character.
void CPrinterService::PrintSampleHeaderTo(ReportOutput& out, int seqNo, const CString& sampleId, int vialNo,
                                          const CString& methodName, const CString& typeText,
                                          AnalysisMode mode, double volume, VolUnits volUnits,
                                          const CString& dilution, int leftWidth) {
    out.Blank();
    out.Line(TwoCells(ReportOutput::Format(1546, seqNo), leftWidth, ReportOutput::Format(1547, sampleId)));
    out.Line(TwoCells(ReportOutput::Format(1548, vialNo), leftWidth, ReportOutput::Format(1549, methodName)));
    out.Line(TwoCells(ReportOutput::Format(1550, typeText), leftWidth,
                      ReportOutput::Format(1551, GetStringFromAnalysisMode(mode))));
    out.Line(TwoCells(ReportOutput::Format(1552, volume, GetStringFromVol(volUnits)), leftWidth,
                      ReportOutput::Format(1553, dilution)));
}

void CPrinterService::PrintSampleReplHeaderTo(ReportOutput& out) {
    // The widths 8, 10, 10 and 10 add up to 38. The first two end at 18, which the data and
    // summary rows have to match for the numbers to stand under their titles.
    out.Line(Row({{LoadText(kRepNo), 8, PRINT_ALIGN_LEFT},
                  {LoadText(kArea), 10, PRINT_ALIGN_RIGHT},
                  {LoadText(kMass), 10, PRINT_ALIGN_RIGHT},
                  {LoadText(1558), 10, PRINT_ALIGN_RIGHT}}));
}

int CPrinterService::PrintTheSampleHeader(int seqNo, CString sampleId, int vialNo, CString methodName,
                                          CString typeText, AnalysisMode mode, double volume,
                                          VolUnits volUnits, CString dilution, CString& error) {
    ReportOutput out;
    PrintSampleHeaderTo(out, seqNo, sampleId, vialNo, methodName, typeText, mode, volume, volUnits, dilution,
                        18);
    error.Empty();
    return out.Result(error);
}

int CPrinterService::PrintTheStandardHeader(int seqNo, CString sampleId, int vialNo, CString methodName,
                                            CString typeText, AnalysisMode mode, double volume,
                                            VolUnits volUnits, CString dilution, double concentration,
                                            ConcUnits concUnits, CString& error) {
    ReportOutput out;
    PrintSampleHeaderTo(out, seqNo, sampleId, vialNo, methodName, typeText, mode, volume, volUnits, dilution,
                        17);
    // The empty left cell is padded to 17 blanks, which places the concentration under the
    // right-hand cells of the header. It must use the same left width as the header above it.
    out.Line(
        TwoCells(CString(), 17, ReportOutput::Format(1554, concentration, GetStringFromConc(concUnits))));
    error.Empty();
    return out.Result(error);
}

int CPrinterService::PrintTheSampleReplHeader(CString& error) {
    ReportOutput out;
    PrintSampleReplHeaderTo(out);
    error.Empty();
    return out.Result(error);
}

// Puts both headers into one output, so they share a single status, unlike calling the two
// separate methods in turn.
int CPrinterService::PrintTheSampleAndReplHeader(int seqNo, CString sampleId, int vialNo, CString methodName,
                                                 CString typeText, AnalysisMode mode, double volume,
                                                 VolUnits volUnits, CString dilution, CString& error) {
    ReportOutput out;
    PrintSampleHeaderTo(out, seqNo, sampleId, vialNo, methodName, typeText, mode, volume, volUnits, dilution,
                        18);
    out.Blank();
    PrintSampleReplHeaderTo(out);
    error.Empty();
    return out.Result(error);
}

int CPrinterService::PrintTheSampleReplDataRow(int replicate, int area, double mass, double concentration,
                                               CString& error) {
    ReportOutput out;
    // The split of 5 and 13 differs from the title row's 8 and 10, but both end at 18. The
    // replicate number is right-aligned within 5, so 1 and 10 line up on their last digit.
    out.Line(Row({{Number(u"%d", replicate), 5, PRINT_ALIGN_RIGHT},
                  {Number(u"%d", area), 13, PRINT_ALIGN_RIGHT},
                  {Number(u"%.03lf", mass), 10, PRINT_ALIGN_RIGHT},
                  {Number(u"%.03lf", concentration), 10, PRINT_ALIGN_RIGHT}}));
    error.Empty();
    return out.Result(error);
}

int CPrinterService::PrintTheSampleReplAvgLine(int area, double mass, double concentration, CString& error) {
    ReportOutput out;
    // The label takes 6 and the area 12, again 18 together, so the averages fall under the
    // replicate values.
    out.Line(Row({{LoadText(kAvg), 6, PRINT_ALIGN_LEFT},
                  {Number(u"%d", area), 12, PRINT_ALIGN_RIGHT},
                  {Number(u"%.03lf", mass), 10, PRINT_ALIGN_RIGHT},
                  {Number(u"%.03lf", concentration), 10, PRINT_ALIGN_RIGHT}}));
    error.Empty();
    return out.Result(error);
}

int CPrinterService::PrintTheSampleReplStDevLine(double stdDev, CString& error) {
    ReportOutput out;
    // The deviation goes in the area column and prints without decimals, as the areas do; the row
    // stops there because no mass or concentration is passed in.
    out.Line(Row({{LoadText(kStDev), 6, PRINT_ALIGN_LEFT},
                  {Number(u"%ld", Truncated(stdDev)), 12, PRINT_ALIGN_RIGHT}}));
    error.Empty();
    return out.Result(error);
}

int CPrinterService::PrintTheSampleReplRSDLine(double rsd, CString& error) {
    ReportOutput out;
    // Unlike the deviation above it, this value keeps two decimals: 1.234 prints as 1.23,
    // right-aligned to the end of the area column.
    out.Line(Row({{LoadText(kRsd), 6, PRINT_ALIGN_LEFT}, {Number(u"%.02lf", rsd), 12, PRINT_ALIGN_RIGHT}}));
    error.Empty();
    return out.Result(error);
}

int CPrinterService::PrintTheSampleDetails(CTOCSmplReplDetails /*details*/, int /*first*/, int /*second*/,
                                           CString /*text1*/, CString /*text2*/, CString /*text3*/,
                                           CString /*text4*/, CString /*text5*/, int /*last*/,
                                           CString& /*error*/) {
    return 0;
}
