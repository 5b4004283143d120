// The CRDS block of one analysis: a small table of sample information, the
// sniff and the pulse results, with row labels of its own; and the CRDS
// sequence information of a run.
#include "local_records/export/export_lines.h"
#include "local_records/export/export_render.h"
#include "shared_types/records/result.h"
#include "shared_types/util/toc_gen_util.h"

namespace export_lines {

namespace {

// SampleInformation adds 0 to 4 to this id, so the labels 4253 to 4257 must stay together and in
// column order.
constexpr UINT kFirstInfoLabel = 4253; // "Date" .. "Sample ID", with their own quotes
constexpr UINT kInfoLabelCount = 5;
constexpr UINT kRecordTagRLH = 2517;

using export_render::Fixed;

CString Q(const CString& text) {
    return CString(_T("\"")) + export_line::QuotedBody(text) + _T("\"");
}

// Replaces the row's last character (its last separator) by a blank.
void Close(CString& row) {
    // An empty row has no last character to replace. Only one character is changed, so a
    // comma-separated row "a","b", ends in a blank instead of its last comma, while a longer
    // separator would lose just its end.
    if (!row.IsEmpty()) {
        row.SetAt(row.GetLength() - 1, _T(' '));
    }
}

// A text from outside, quoted (and guarded where the export asks so).
CString Outside(const ExportKind& kind, const CString& text) {
    // The guard has to see the bare text: after Q the first character would be the quote.
    return Q(kind.guardFormulas ? export_line::GuardFormula(text) : text);
}

// A row of labels and a row of values with six columns each: date, time, run order, vial, sample
// name and instrument. Five labels are loaded and the sixth is added here, so a new column needs a
// change in both rows.
CString SampleInformation(const Context& context, const CTOCSmplResultsHeader& header) {
    const CString& s = context.separator;
    const auto outside = [&context](const CString& text) { return Outside(context.kind, text); };
    CString text;
    for (UINT i = 0; i < kInfoLabelCount; ++i) {
        // Not passed through Q, as the loaded labels bring their own quotes.
        text += TOCGenUtil::LoadStringW(kFirstInfoLabel + i) + s;
    }
    text += Q(_T("Instrument ID")) + _T("\n");
    text +=
        Q(export_render::DateText(header.oleDtsSmpl)) + s + Q(export_render::TimeText(header.oleDtsSmpl)) + s;
    CString row;
    row.Format(_T("%d"), header.nRunOrder);
    text += row + s + export_render::VialText(header.nVialNum) + s + outside(header.strSmplNm) + s;
    return text + outside(header.strInstrumentID) + _T("\n");
}

// Needs both the sniff and the pulse results of the detail, as the two pointers are followed
// without a test.
CString SniffPart(const Context& context, const CTOCSmplResultsDetail& detail) {
    const CString& s = context.separator;
    const CRingdownSniffResultsData& sniff = *detail.pSniffResults;
    const CRingdownPulseResultsData& pulse = *detail.pPulseResults;
    CString text = _T("\n");
    text += Q(_T("Date/Time of Sniff")) + s + Q(sniff.strTimeStamp) + _T("\n");
    text += Q(_T("Target 12CO2 Concentration (ppmV)")) + s + Fixed(_T("%.f"), sniff.dTargetConc) + _T("\n");
    text += Q(_T("Initial Sample Split Fraction (%%)")) + s + Fixed(_T("%.f"), sniff.dInitialSplitFraction) +
            _T("\n");
    text +=
        Q(_T("Calculated Sample Split Fraction (%%)")) + s + Fixed(_T("%.f"), sniff.dCalculatedSplitFraction);
    // Names and values grow side by side, so a column means the same in both rows: first the
    // labelled values of the pulse, then the concentrations of the sniff. Two of the former and
    // one of the latter make three columns.
    CString names = _T("\n");
    CString values = _T("\n");
    for (POSITION p = pulse.lstLabelledValues.GetHeadPosition(); p != nullptr;) {
        const TokenValueWithLabelNumberStruct* token = pulse.lstLabelledValues.GetNext(p);
        names += Q(token->strLabel) + s;
        values += Fixed(_T("%.5lf"), token->dValue) + s;
    }
    for (POSITION p = sniff.lstConcentrations.GetHeadPosition(); p != nullptr;) {
        const TokenValueWithLabelNumberStruct* token = sniff.lstConcentrations.GetNext(p);
        names += Q(token->strLabel) + s;
        values += Fixed(_T("%.5lf"), token->dValue) + s;
    }
    Close(names);
    Close(values);
    // The newline here ends the split fraction line; the one that starts the names then leaves an
    // empty line above the table.
    return text + _T("\n") + names + values + _T("\n");
}

// One row for each token: its name, then as many values as the token holds, so rows can differ in
// length.
CString PulsePart(const Context& context, const CTOCSmplResultsDetail& detail) {
    const CString& s = context.separator;
    const CRingdownPulseResultsData& pulse = *detail.pPulseResults;
    CString text = _T("\n");
    text += Q(_T("Date/Time of Pulse")) + s + Fixed(_T("%f"), pulse.dPulseTime) + _T("\n");
    text += Q(_T("Token Name")) + s;
    if (pulse.astrTexts.GetSize() > 0) {
        for (INT_PTR i = 0; i < pulse.astrTexts.GetSize(); ++i) {
            text += Q(pulse.astrTexts[i]) + s;
        }
        // Gets the whole text but changes only its last character, here the separator after the
        // last heading.
        Close(text);
        text += _T("\n");
    }
    for (POSITION p = pulse.lstTokens.GetHeadPosition(); p != nullptr;) {
        const CRingdownPulseToken* token = pulse.lstTokens.GetNext(p);
        CString row = Q(token->strTokenName) + s;
        for (POSITION v = token->lstValues.GetHeadPosition(); v != nullptr;) {
            row += Fixed(_T("%.5f"), token->lstValues.GetNext(v)) + s;
        }
        Close(row);
        text += row + _T("\n");
    }
    return text;
}

} // namespace

CString CRDSBlock(const Context& context, const CTOCSmplResultsHeader& header,
                  const CTOCSmplResultsDetail& detail, bool& hasPulse) {
    // Tells the caller whether the block has token rows; the block itself is built in either case.
    // The pulse results must exist, as they are read before anything else.
    hasPulse = !detail.pPulseResults->lstTokens.IsEmpty();
    return SampleInformation(context, header) + SniffPart(context, detail) + PulsePart(context, detail) +
           _T("\n");
}

CString CRDSSequenceInformation(const ExportKind& kind, const CTOCResultHeader& result,
                                const CString& separator) {
    // Built once for both layouts below, in the order of the labels.
    const CString values[] = {Outside(kind, result.strInstrumentID), Outside(kind, result.strUserID),
                              Outside(kind, result.strResultName),
                              Q(export_render::DateTimeText(result.oleDtsReset)),
                              Outside(kind, result.strComments)};
    const auto line = [&separator](const auto& fields) {
        CString text;
        for (const CString& field : fields) {
            // Each field carries its quotes even when its content is empty, so the text is empty
            // only before the first field and no separator gets lost.
            text += (text.IsEmpty() ? CString() : separator) + field;
        }
        return text + _T("\n");
    };
    // This layout is a single line with the record tag in front of the values; the other puts a
    // line of labels above them and has no tag.
    if (kind.crdsSequenceRecord) {
        return TOCGenUtil::LoadStringW(kRecordTagRLH) + separator + line(values);
    }
    const CString labels[] = {Q(_T("InstrumentID")), Q(_T("UserID")), Q(_T("ResultNm")), Q(_T("Date")),
                              Q(_T("Comments"))};
    return line(labels) + line(values);
}

} // namespace export_lines
