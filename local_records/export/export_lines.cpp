/*
 * Lays out the result header, sample and replicate lines from the stored records and the call's
 * Context, which supplies separator, guard, user and sequence row. Columns are told apart by
 * position alone, so a value that does not apply is written as a dash text and not left out.
 * SampleLine and ReplicateLine hand pass/fail results to layouts of their own with the same number
 * of fields. A replicate line has its date and time written before that choice, and the begun line
 * is passed on.
 */
#include "local_records/export/export_lines.h"

#include "local_records/export/export_render.h"
#include "shared_types/records/active_sequence.h"
#include "shared_types/records/replicate.h"
#include "shared_types/records/result.h"
#include "shared_types/util/toc_gen_util.h"

namespace export_lines {

namespace {

using export_line::Line;
using namespace export_render;

constexpr UINT kRecordTagRLH = 2517;

CString Analysis(PrimaryAnalysisMode mode) {
    return TOCGenUtil::GetPrimaryAnalysisModeName(mode);
}

// The four fields every replicate-like line ends with.
CString EndOfLine(const Context& context, Line& line) {
    // Adds to the caller's line and closes it with LF, so this must be the last step on a line.
    return line.Outside(context.row.strPrimaryMthNm)
        .Outside(context.instrumentId)
        .Outside(context.user)
        .Outside(context.row.strComments)
        .End();
}

// Keeps the field count of an ordinary sample line: 18 fields, or 20 for a solids row, which has
// four fields where the others have two. A field added here has to be added in SampleLine too.
CString PassFailSampleLine(const Context& context, const CTOCSmplResultsHeader& header,
                           const CTOCSmplResultsDetail& detail) {
    const bool calibration = header.IsCalibrationPassFailResult();
    const CString kind = calibration ? _T("CAL") : _T("SST");
    const bool solids = context.SolidsRow();
    Line line = context.NewLine();
    line.Quoted(DateText(header.oleDtsSmpl)).Quoted(TimeText(header.oleDtsSmpl)).Bare(kind);
    line.Bare(_T("--"))
        .Bare(_T("--"))
        .Bare(_T("--"))
        .Quoted(kind)
        .Quoted(Analysis(detail.pamMode))
        .Bare(_T("--"));
    if (solids) {
        // A solids row gets no measured value here; only the last of the four texts varies, with
        // the SOM flag.
        line.Quoted(_T("-")).Quoted(_T("--")).Quoted(_T("--")).Quoted(detail.bSOMFlag == 1 ? _T("--")
                                                                                           : _T("-"));
    } else {
        line.Bare(_T("--"));
        // A calibration has no concentration to show; otherwise the stored value is written as a
        // thousandth, so 500.0 gives "0.500".
        line.Bare(calibration ? CString(_T("--")) : Fixed(_T("%.3lf"), detail.dAvgConc * 0.001));
    }
    line.Bare(_T("--")).Bare(_T("--")).Quoted(CTOCSmplResultsDetail::GetNotesString(detail.snNotes));
    // A calibration line names the sample here, the other kind the row's primary method.
    line.Outside(calibration ? header.strSmplNm : context.row.strPrimaryMthNm);
    return line.Outside(context.instrumentId).Outside(context.user).Outside(context.row.strComments).End();
}

// Expects a line that already holds date and time and adds the rest, to 15 fields in all or 17 for
// solids, as on an ordinary replicate line. The verdict takes the place of the sample name.
CString PassFailReplicatePart(const Context& context, const CTOCSmplReplDetails& details,
                              const CTOCSmplReplResults& result, const CString& verdict, Line& line) {
    const bool calibration = details.IsCalibratedPassFailResult();
    const CString kind = calibration ? _T("CAL") : _T("SST");
    const bool solids = context.SolidsRow();
    line.Bare(_T("-")).Bare(kind).Bare(_T("n/a")).Quoted(verdict).Quoted(kind).Quoted(
        Analysis(result.pamMode));
    line.Bare(_T("-"));
    if (solids) {
        // Only the carbon and SOM fields follow the kind's quoting; the two dashes before them are
        // quoted in both kinds.
        const bool quote = context.kind.quoteSolidsPassFail;
        line.Quoted(_T("-")).Quoted(_T("-"));
        line.Quoted(calibration ? CString(_T("-")) : result.GetPercentCarbonText(), quote);
        const CString som = result.bSOMFlag == 1 ? result.GetPercentSOMText() : CString(_T("-"));
        line.Quoted(calibration ? CString(_T("-")) : som, quote);
    } else {
        line.Bare(_T("-"));
        line.Bare(calibration ? CString(_T("-")) : Fixed(_T("%.3lf"), result.dConc * 0.001));
    }
    return EndOfLine(context, line);
}

} // namespace

bool Context::SolidsRow() const {
    // The sequence row's mode decides, not the result; SampleLine goes by its header's solid flag
    // instead.
    return TOCGenUtil::IsSolidsAnalysisMode(row.anaMode);
}

// Instrument, user and comments come from the stored result, not from the context, so the line
// keeps what was recorded with the run.
CString ResultHeaderLine(const Context& context, const CTOCResultHeader& result) {
    Line line = context.NewLine();
    line.Bare(TOCGenUtil::LoadStringW(kRecordTagRLH))
        .Outside(result.strInstrumentID)
        .Outside(result.strUserID)
        .Outside(result.strResultName)
        .Quoted(DateTimeText(result.oleDtsStart));
    return line.Outside(result.strComments).End();
}

CString SampleLine(const Context& context, const CTOCSmplResultsHeader& header,
                   const CTOCSmplResultsDetail& detail) {
    if (header.IsPassFailResult()) {
        return PassFailSampleLine(context, header, detail);
    }
    Line line = context.NewLine();
    // The vial text goes in bare because standard, rinse and QC positions bring their own quotes;
    // Quoted would double them.
    line.Quoted(DateText(header.oleDtsSmpl))
        .Quoted(TimeText(header.oleDtsSmpl))
        .Bare(VialText(header.nVialNum));
    line.Number(_T("%d"), context.row.nSeqRowID).Number(_T("%d"), header.nNoOfRepl).Outside(header.strSmplNm);
    line.Quoted(SampleTypeText(context.row)).Quoted(Analysis(detail.pamMode));
    line.Number(_T("%.3lf"), detail.dAvgArea);
    if (header.bSolid) {
        // Mass and carbon texts are quoted for both kinds; the average mass and the SOM text only
        // where the kind asks for it.
        const bool all = context.kind.quoteAllSolidsSample;
        line.Quoted(SolidsMassText(context.row));
        line.Quoted(Fixed(_T("%.3f"), detail.dAvgMass), all);
        line.Quoted(detail.GetPercentCarbonText());
        line.Quoted(detail.bSOMFlag == 1 ? detail.GetPercentSOMText() : CString(_T("-")), all);
    } else {
        line.Number(_T("%.3lf"), detail.dAvgMass).Number(_T("%.3lf"), detail.dAvgConc * 0.001);
    }
    line.Number(_T("%.0lf"), detail.dStdDev).Number(_T("%.2lf"), detail.dRelStdDev);
    line.Quoted(CTOCSmplResultsDetail::GetNotesString(detail.snNotes)).Outside(header.strMethodName);
    return line.Outside(header.strInstrumentID).Outside(context.user).Outside(context.row.strComments).End();
}

CString ReplicateLine(const Context& context, const CTOCSmplReplDetails& details,
                      const CTOCSmplReplResults& result, bool computed, const CString& verdict) {
    Line line = context.NewLine();
    line.Quoted(DateText(result.oleDtsRepl)).Quoted(TimeText(result.oleDtsRepl));
    // Both layouts open with the replicate's date and time, so the branch comes after them.
    if (result.IsPassFailResult()) {
        return PassFailReplicatePart(context, details, result, verdict, line);
    }
    line.Bare(VialText(details.nVialNum))
        .Number(_T("%d"), context.row.nSeqRowID)
        .Number(_T("%d"), result.nReplNum);
    line.Outside(details.strSmplNm).Quoted(SampleTypeText(context.row)).Quoted(Analysis(result.pamMode));
    // A computed TOC is a copy of the TIC replicate and still holds that replicate's area, which
    // must not appear as the TOC's own.
    line.Bare(computed ? CString(_T("-")) : Fixed(_T("%.3lf"), result.dArea));
    if (context.SolidsRow()) {
        const bool quote = context.kind.quoteSolidsReplicate;
        line.Quoted(SolidsMassText(context.row), quote);
        line.Quoted(Fixed(_T("%.3f"), result.dMass), quote);
        line.Quoted(result.GetPercentCarbonText(), quote);
        line.Quoted(result.bSOMFlag == 1 ? result.GetPercentSOMText() : CString(_T("-")), quote);
    } else {
        line.Number(_T("%.3lf"), result.dMass).Number(_T("%.3lf"), result.dConc * 0.001);
    }
    return EndOfLine(context, line);
}

} // namespace export_lines
