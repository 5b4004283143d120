/*
 * Prints the active sequence from a report template, in a wet and a solids form. Both entry points
 * call PrintActiveSequence with their own template name and RowLayout, and ignore the units they
 * are given. It opens the template, fetches the row section, fills in the sequence name and its
 * date and time, has FillRow fill the section for the sequence rows, and prints. If opening fails,
 * its code is returned and nothing is printed.
 */
#include "analyzer_engine/reports/report_frame.h"
#include "analyzer_engine/reports/report_printers.h"

namespace {

constexpr UINT kStandardVial = 2417;
constexpr UINT kShortStandardVial = 2428;
constexpr int kSequenceNameChars = 23;

// How the wet and the solids table lay out a row.
struct RowLayout {
    // True for the solids table, which shows a sample mass and has a dash in place of the vial.
    bool solids;
    int sampleIdColumns;
    // Longest method name in characters; the closing bold mark of a marked row comes on top.
    int methodChars;
};

// The row of a high-priority sample is bracketed in bold, from its number
// to its method.
bool Marked(const CTOCActiveSequenceRow& row) {
    return row.nSmplPriority == 0;
}

CString RowNumber(const CTOCActiveSequenceRow& row) {
    CString text = u"  -";
    if (row.nSeqRowID >= 0) {
        text.Format(u"%3d", row.nSeqRowID);
    }
    // The ~ opens the bold that the ^ in MethodText closes; both depend on Marked, so they have to
    // be changed together.
    return Marked(row) ? CString(u"~") + text : text;
}

// Only a text that begins like the standard's long name is shortened; the empty check keeps
// Replace from being called with nothing to look for.
CString VialText(int vial) {
    CString text = CTOCActiveSequence::GetVialNoString(vial);
    const CString standard = ReportText(kStandardVial);
    if (!standard.IsEmpty() && text.Left(4) == standard.Left(4)) {
        text.Replace(standard, ReportText(kShortStandardVial));
    }
    return LeftJustified(text, 4);
}

bool IsStandardOrCheck(SmplType type) {
    // The range test needs check standards 1 to 10 to be consecutive in the enum; 11 and 12 are
    // named one by one and may lie anywhere.
    return (type >= SMPL_TYPE_CHKSTD1 && type <= SMPL_TYPE_CHKSTD10) || type == SMPL_TYPE_STANDARD ||
           type == SMPL_TYPE_CHKSTD11 || type == SMPL_TYPE_CHKSTD12;
}

CString SampleMass(const CTOCActiveSequenceRow& row) {
    if (IsStandardOrCheck(row.smplType)) {
        return u"  -  ";
    }
    CString text;
    // A mass of 0.0015 prints as 1.500, five characters like the dash text above.
    text.Format(u"%.3lf", row.dSampleMass * 1000.0);
    return LeftJustified(text, 5);
}

CString MethodText(const CTOCActiveSequenceRow& row, int chars) {
    const CString method = FirstChars(ReportValue(row.strPrimaryMthNm), chars);
    // The mark gets a column of its own: with chars at 10 the width is 11, so ten remain for the
    // name.
    return Marked(row) ? RightAligned(method + u"^", chars + 1) : RightAligned(method, chars);
}

void FillRow(CReportSection& row, const CTOCActiveSequenceRow& data, const RowLayout& layout) {
    row.ReplaceToken(u"$$nSeqRowID$$", RowNumber(data), -1);
    row.ReplaceToken(u"$$nVialNum$$", layout.solids ? CString(u" -") : VialText(data.nVialNum), -1);
    row.ReplaceToken(u"$$strSmplID$$",
                     LeftJustified(FirstChars(ReportValue(data.strSmplID), 10), layout.sampleIdColumns), -1);
    if (layout.solids) {
        row.ReplaceToken(u"$$dSampleMass$$", SampleMass(data), -1);
    }
    CString reps;
    reps.Format(u"%2d", data.usReps);
    row.ReplaceToken(u"$$usReps$$", reps, -1);
    row.ReplaceToken(u"$$smplType$$",
                     LeftJustified(CTOCSequence::GetSampleTypeFromEnum(data.smplType, data.nStdNo), 4), -1);
    row.ReplaceToken(u"$$strPrimaryMthNm$$", MethodText(data, layout.methodChars), -1);
}

int PrintActiveSequence(TOCOxidationMode mode, const CTOCActiveSequence& data, const CString& templateName,
                        const RowLayout& layout, const CString& userId, const CString& instrumentId,
                        CString& error) {
    ReportPrintout printout(mode, userId, instrumentId, error);
    if (const int opened = printout.Open(templateName, kReportMarkers); opened != 0) {
        return opened;
    }
    CReportSection& report = printout.Report();
    const CReportSection rowTemplate =
        report.GetSection(u"#START-LOOP-SEQUENCE-TABLE", u"#END-LOOP-SEQUENCE-TABLE");
    // The name is placed as it is, without wrapping: the template leaves room for it.
    const CString name = FirstChars(ReportValue(data.strSeqNm), kSequenceNameChars);
    // An empty name passes -1, like the other tokens, instead of a length of 0.
    report.ReplaceToken(u"$$strSeqNm$$", name, name.IsEmpty() ? -1 : name.GetLength());
    report.ReplaceToken(u"$$oleDtsLastModifiedDts$$", ReportDate(data.oleDtsLastModifiedDts), -1);
    report.ReplaceToken(u"$$oleDtsLastModifiedTms$$", ReportTime(data.oleDtsLastModifiedDts), -1);
    FillSection(report, rowTemplate, data.lstRows,
                [&](CReportSection& row, const CTOCActiveSequenceRow& sequenceRow) {
                    FillRow(row, sequenceRow, layout);
                    return true;
                });
    return printout.Print();
}

} // namespace

int PrintActiveSequenceReport(TOCOxidationMode mode, const CTOCActiveSequence& data, VolUnits, ConcUnits,
                              const CString& userId, const CString& instrumentId, CString& error) {
    return PrintActiveSequence(mode, data, u"MonSeqFormatWC.srt", {false, 10, 10}, userId, instrumentId,
                               error);
}

int PrintSolidsActiveSequenceReport(TOCOxidationMode mode, const CTOCActiveSequence& data, VolUnits,
                                    ConcUnits, const CString& userId, const CString& instrumentId,
                                    CString& error) {
    return PrintActiveSequence(mode, data, u"MonSeqFormatSWC.srt", {true, 8, 8}, userId, instrumentId, error);
}
