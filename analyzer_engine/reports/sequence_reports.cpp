/*
 * Prints the sample id list and the sequences, the latter in a wet and a solids layout. Each
 * printout opens its template, repeats a marked row section for the entries of a list and prints
 * the result. The two sequence reports share PrintSequenceRows, which fills the header, numbers
 * the rows and calls back for the fields in which the layouts differ. If the template cannot be
 * opened, that result is returned and nothing is filled or printed.
 */
#include "analyzer_engine/reports/report_frame.h"
#include "analyzer_engine/reports/report_printers.h"

namespace {

constexpr const char16_t* kSequenceRowStart = u"#START-LOOP-SEQUENCE-TABLE";
constexpr const char16_t* kSequenceRowEnd = u"#END-LOOP-SEQUENCE-TABLE";

// An alternate method without its leading blanks; "N/A" when nothing is left.
// The record keeps its own name.
CString AlternateMethod(const CString& name) {
    // Works on a local string, so the trimming does not reach the record. Only the front is
    // trimmed; blanks at the end stay, but a name made up of blanks alone becomes empty and prints
    // as "N/A".
    CString trimmed = ReportValue(name);
    trimmed.TrimLeft();
    return trimmed.IsEmpty() ? ReportText(report_text::kNone) : trimmed;
}

// Replaces tokens in the whole report, so it runs after the row template has been copied out.
void FillSequenceHeader(CReportSection& report, const CTOCSequence& sequence) {
    report.ReplaceToken(u"$$strSeqNm$$", ReportValue(sequence.strSeqNm), -1);
    report.ReplaceToken(u"$$strCreatedBy$$", ReportValue(sequence.strCreatedBy), -1);
    report.ReplaceToken(u"$$oleDtsCreatedDts$$", ReportDate(sequence.oleDtsCreatedDts), -1);
    report.ReplaceToken(u"$$strLastModifiedBy$$", ReportValue(sequence.strLastModifiedBy), -1);
    report.ReplaceToken(u"$$oleDtsLastModifiedDts$$", ReportDate(sequence.oleDtsLastModifiedDts), -1);
}

// The row fields common to both layouts. Only the two alternate methods fall back to "N/A"; the
// primary method is printed as ReportValue gives it.
void FillMethodsAndRest(CReportSection& row, const CTOCSequenceRow& data) {
    row.ReplaceToken(u"$$strPrimaryMthNm$$", ReportValue(data.strPrimaryMthNm), -1);
    row.ReplaceToken(u"$$strAltMthNm1$$", AlternateMethod(data.strAltMthNm1), -1);
    row.ReplaceToken(u"$$strAltMthNm2$$", AlternateMethod(data.strAltMthNm2), -1);
    row.ReplaceToken(u"$$smplType$$", CTOCSequence::GetSampleTypeFromEnum(data.smplType, -1), -1);
    row.ReplaceToken(u"$$strCustID$$", ReportValue(data.strCustID), -1);
    row.ReplaceToken(u"$$strComments$$", ReportValue(data.strComments), -1);
}

// Check standards carry no mass of their own.
bool HasNoSampleMass(SmplType type) {
    // Calibration rows are included. The range test relies on the first ten check standards having
    // consecutive enum values: a type inserted between them would count as a check standard too.
    // Numbers 11 and 12 are tested by themselves and may lie elsewhere in the enum.
    return type == SMPL_TYPE_CALIBRATION || (type >= SMPL_TYPE_CHKSTD1 && type <= SMPL_TYPE_CHKSTD10) ||
           type == SMPL_TYPE_CHKSTD11 || type == SMPL_TYPE_CHKSTD12;
}

} // namespace

int PrintSampleIDReport(TOCOxidationMode mode, const CTOCSampleID& data, VolUnits, ConcUnits,
                        const CString& userId, const CString& instrumentId, CString& error) {
    ReportPrintout printout(mode, userId, instrumentId, error);
    if (const int opened = printout.Open(u"EditorSampleIDFormatWC.srt", kReportMarkers); opened != 0) {
        return opened;
    }
    // Here the row section is found by its markers; the sequence reports below pass a row template
    // they have already taken out.
    FillSection(printout.Report(), u"#START-LOOP-SAMPLEID-TABLE", u"#END-LOOP-SAMPLEID-TABLE", data.lstRows,
                [](CReportSection& row, const CTOCSampleIDRow& sample) {
                    row.ReplaceToken(u"$$strSmplID$$", ReportValue(sample.strSmplID), -1);
                    row.ReplaceToken(u"$$strSmplDescription$$", ReportValue(sample.strDescription), -1);
                    return true;
                });
    return printout.Print();
}

namespace {

// The two sequence printouts differ in their template and in the row fields
// between the sample id and the methods.
template <class FillRowFields>
int PrintSequenceRows(TOCOxidationMode mode, const CTOCSequence& data, const char16_t* templateName,
                      const CString& userId, const CString& instrumentId, CString& error,
                      FillRowFields fillRowFields) {
    ReportPrintout printout(mode, userId, instrumentId, error);
    if (const int opened = printout.Open(templateName, kReportMarkers); opened != 0) {
        return opened;
    }
    CReportSection& report = printout.Report();
    // Copied before the header is filled, so the rows start from the untouched template text.
    const CReportSection rowTemplate = report.GetSection(kSequenceRowStart, kSequenceRowEnd);
    FillSequenceHeader(report, data);
    // Captured by reference and raised before use, so the first row prints 1 and the count runs on
    // through the list.
    int number = 0;
    FillSection(report, rowTemplate, data.lstRows,
                [&](CReportSection& row, const CTOCSequenceRow& sequenceRow) {
                    row.ReplaceTokenWithNumber(u"$$nRowCount$$", ++number);
                    row.ReplaceToken(u"$$strSmplID$$", ReportValue(sequenceRow.strSmplID), -1);
                    // The callback has to fill each token that only its own layout has, as the
                    // shared code around it does not know them.
                    fillRowFields(row, sequenceRow);
                    FillMethodsAndRest(row, sequenceRow);
                    return true;
                });
    return printout.Print();
}

} // namespace

// The wet layout adds only the repeat count to the shared fields; it has no mass column to fill.
int PrintSequenceReport(TOCOxidationMode mode, const CTOCSequence& data, VolUnits, ConcUnits,
                        const CString& userId, const CString& instrumentId, CString& error) {
    return PrintSequenceRows(mode, data, u"EditorSeqFormatWC.srt", userId, instrumentId, error,
                             [](CReportSection& row, const CTOCSequenceRow& sequenceRow) {
                                 row.ReplaceTokenWithNumber(u"$$usReps$$",
                                                            static_cast<short>(sequenceRow.usReps));
                             });
}

int PrintSolidsSequenceReport(TOCOxidationMode mode, const CTOCSequence& data, VolUnits, ConcUnits,
                              const CString& userId, const CString& instrumentId, CString& error) {
    return PrintSequenceRows(
        mode, data, u"EditorSeqFormatSWC.srt", userId, instrumentId, error,
        [](CReportSection& row, const CTOCSequenceRow& sequenceRow) {
            // Together with the next test this gives three cases: a calibration row shows "-" for
            // both mass and repeats, a check standard "-" for the mass but its own repeat count,
            // and other rows show both numbers.
            if (HasNoSampleMass(sequenceRow.smplType)) {
                row.ReplaceToken(u"$$dSampleMass$$", u"-", -1);
            } else {
                row.ReplaceTokenWithDouble(u"$$dSampleMass$$", sequenceRow.dSampleMass, u"%.3lf");
            }
            // Narrower than the mass test on purpose of the layout: check standards pass it and
            // keep their repeat count.
            if (sequenceRow.smplType == SMPL_TYPE_CALIBRATION) {
                row.ReplaceToken(u"$$usReps$$", u"-", -1);
            } else {
                row.ReplaceTokenWithNumber(u"$$usReps$$", static_cast<short>(sequenceRow.usReps));
            }
        });
}
