/*
 * Prints the result log in a wet and a solids form. Both go through PrintResultLog, which opens
 * the template, repeats the sample block for the samples of the record and prints the result; the
 * caller supplies the function that fills one block. That function fills the sample's own tokens
 * first and then the nested detail block from the sample's detail list. In the wet form the kind
 * of sample decides which figures are printed and which become "--".
 */
#include "analyzer_engine/reports/report_frame.h"
#include "analyzer_engine/reports/report_printers.h"
#include "report_printer/printer_service.h"

namespace {

// The detail block lies inside the sample block. Because "#" comes directly before RESULT_LOOP, a
// search for the sample markers does not hit the detail markers.
constexpr const char16_t* kSampleStart = u"#RESULT_LOOP_START";
constexpr const char16_t* kSampleEnd = u"#RESULT_LOOP_END";
constexpr const char16_t* kDetailStart = u"#RESULT_DETAIL_LOOP_START";
constexpr const char16_t* kDetailEnd = u"#RESULT_DETAIL_LOOP_END";
constexpr UINT kCalibrationVial = 2234;
constexpr UINT kSSTSample = 2429;

enum class SampleKind { CalibrationPassFail, SST, Ordinary };

SampleKind KindOf(const CTOCSmplResultsHeader& sample) {
    // The vial number is tested first, so -1 means a calibration pass/fail entry whatever the
    // sample's name is. Otherwise the name must equal the string table's text exactly to count as
    // SST.
    if (sample.nVialNum == -1) {
        return SampleKind::CalibrationPassFail;
    }
    return sample.strSmplNm == ReportText(kSSTSample) ? SampleKind::SST : SampleKind::Ordinary;
}

CString RunOrder(int runOrder) {
    CString text;
    // A run order of 0 gives an empty text, so the token is removed rather than printed as 0.
    if (runOrder != 0) {
        text.Format(u"%d", runOrder);
    }
    return text;
}

CString AnalysisName(PrimaryAnalysisMode analysis) {
    CString text;
    // Shorter names are padded on the left to 4 columns; longer ones are kept whole.
    text.Format(u"%4s", CPrinterService::GetStringFromPrimaryAnalysisMode(analysis));
    return text;
}

void FillWetDetail(CReportSection& row, const CTOCSmplResultsDetail& detail, SampleKind kind,
                   ConcUnits units) {
    row.ReplaceToken(u"$$pam$$", AnalysisName(detail.pamMode), -1);
    row.ReplaceConcUnitToken(u"#$#", units);
    // Such an entry prints no figures, but its tokens must still be replaced, or their names would
    // appear on the paper.
    if (kind == SampleKind::CalibrationPassFail) {
        for (const char16_t* token : {u"$$strArea$$", u"$$strConc$$", u"$$strSTDDev$$", u"$$strPctRSD$$"}) {
            row.ReplaceToken(token, u"--", -1);
        }
        return;
    }
    // The format does the alignment here, and width -1 only places the finished text. A 9-column
    // text stays on one line if its token starts at column 29 or earlier, since a line holds 38.
    row.ReplaceTokenWithDouble(u"$$strArea$$", detail.dAvgArea, u"%9.0lf");
    // An SST sample shows area and concentration but no spread. Its concentration takes its format
    // from the string table, unlike that of an ordinary sample below.
    if (kind == SampleKind::SST) {
        row.ReplaceTokenWithConcentration(u"$$strConc$$", detail.dAvgConc, units, -1);
        row.ReplaceToken(u"$$strSTDDev$$", u"--", -1);
        row.ReplaceToken(u"$$strPctRSD$$", u"--", -1);
        return;
    }
    // For ppm the stored value is divided by 1000: 2500 prints as 2.500, padded to 9 columns. The
    // other units print it unscaled.
    if (units == CONC_UNIT_PPM) {
        row.ReplaceTokenWithDouble(u"$$strConc$$", detail.dAvgConc * 0.001, u"%9.3lf");
    } else {
        row.ReplaceTokenWithDouble(u"$$strConc$$", detail.dAvgConc, u"%9lf");
    }
    row.ReplaceTokenWithDouble(u"$$strSTDDev$$", detail.dStdDev, u"%6.0lf");
    row.ReplaceTokenWithDouble(u"$$strPctRSD$$", detail.dRelStdDev, u"%6.2lf");
}

void FillSolidsDetail(CReportSection& row, const CTOCSmplResultsDetail& detail) {
    row.ReplaceToken(u"$$pam$$", AnalysisName(detail.pamMode), -1);
    row.ReplaceTokenWithDouble(u"$$strArea$$", detail.dAvgArea, u"%9.0lf");
    row.ReplaceToken(u"$$strCarbon$$", FormatReportPercent(detail.dCarbon, 7), -1);
    // Only a flag of exactly 1 prints the percentage; any other value prints "--".
    row.ReplaceToken(u"$$strPercentSOM$$",
                     detail.bSOMFlag == 1 ? FormatReportPercent(detail.dPercentSOM) : CString(u"--"), -1);
    row.ReplaceTokenWithDouble(u"$$strPctRSD$$", detail.dRelStdDev, u"%5.2lf");
    CString notes;
    notes.Format(u"%5s", CTOCSmplResultsDetail::GetNotesString(detail.snNotes));
    row.ReplaceToken(u"$$strNotes$$", notes, -1);
}

template <class FillSample>
int PrintResultLog(TOCOxidationMode mode, const CTOCResultHeader& data, const CString& templateName,
                   const CString& userId, const CString& instrumentId, CString& error,
                   FillSample fillSample) {
    ReportPrintout printout(mode, userId, instrumentId, error);
    // A non-zero result from Open ends the report before any token is filled and is passed on to
    // the caller unchanged.
    if (const int opened = printout.Open(templateName, kReportMarkers); opened != 0) {
        return opened;
    }
    FillSection(printout.Report(), kSampleStart, kSampleEnd, data.lstSmplResults,
                [&](CReportSection& block, const CTOCSmplResultsHeader& sample) {
                    fillSample(block, sample);
                    return true;
                });
    return printout.Print();
}

} // namespace

int PrintResultLogReport(TOCOxidationMode mode, const CTOCResultHeader& data, VolUnits, ConcUnits concUnits,
                         const CString& userId, const CString& instrumentId, CString& error) {
    return PrintResultLog(
        mode, data, u"MonResultLogFormatWC.srt", userId, instrumentId, error,
        [&](CReportSection& block, const CTOCSmplResultsHeader& sample) {
            // The kind is worked out once per sample and shared by all its detail rows, so the
            // heading and the figures follow the same case.
            const SampleKind kind = KindOf(sample);
            const bool calibration = kind == SampleKind::CalibrationPassFail;
            block.ReplaceToken(u"$$strRunOrder$$", calibration ? CString() : RunOrder(sample.nRunOrder), -1);
            CString vial = ReportText(kCalibrationVial);
            // A calibration entry keeps the text loaded above, so its -1 never reaches
            // GetVialNoString. Vial number 0 prints "--".
            if (!calibration) {
                vial = sample.nVialNum != 0 ? CTOCActiveSequence::GetVialNoString(sample.nVialNum)
                                            : CString(u"--");
            }
            block.ReplaceToken(u"$$nVialNum$$", vial, -1);
            // The name is compared raw in KindOf and cleaned only here, so the cleaning cannot
            // change the kind of the sample.
            block.ReplaceToken(u"$$strSmplNm$$", ReportValue(sample.strSmplNm), -1);
            FillSection(block, kDetailStart, kDetailEnd, sample.lstDetails,
                        [&](CReportSection& row, const CTOCSmplResultsDetail& detail) {
                            FillWetDetail(row, detail, kind, concUnits);
                            return true;
                        });
        });
}

// The solids form makes no distinction between kinds of sample: each one prints its run order,
// name and detail figures. The units of the request are not used.
int PrintSolidsResultLogReport(TOCOxidationMode mode, const CTOCResultHeader& data, VolUnits, ConcUnits,
                               const CString& userId, const CString& instrumentId, CString& error) {
    return PrintResultLog(mode, data, u"MonResultLogFormatS.srt", userId, instrumentId, error,
                          [](CReportSection& block, const CTOCSmplResultsHeader& sample) {
                              block.ReplaceToken(u"$$strRunOrder$$", RunOrder(sample.nRunOrder), -1);
                              block.ReplaceToken(u"$$strSmplNm$$", ReportValue(sample.strSmplNm), -1);
                              FillSection(block, kDetailStart, kDetailEnd, sample.lstDetails,
                                          [](CReportSection& row, const CTOCSmplResultsDetail& detail) {
                                              FillSolidsDetail(row, detail);
                                              return true;
                                          });
                          });
}
