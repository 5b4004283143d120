#pragma once

// The export lines of one sample: result header, sample, pass/fail,
// replicate, statistics and CRDS lines, laid out for one export kind.
#include "local_records/export/export_kind.h"
#include "local_records/export/export_line.h"
#include "shared_types/records/owned_list.h"
#include "shared_types/util/analysis_mode.h"

#include <vector>

class CTOCActiveSequenceRow;
class CTOCResultHeader;
class CTOCSmplResultsHeader;
class CTOCSmplResultsDetail;
class CTOCSmplReplDetails;
class CTOCSmplReplResults;

namespace export_lines {

// What every line of one call shares.
struct Context {
    const ExportKind& kind;
    CString separator;
    CString user;
    CString instrumentId;
    const CTOCActiveSequenceRow& row;

    export_line::Line NewLine() const { return export_line::Line(separator, kind.guardFormulas); }
    bool SolidsRow() const;
};

CString ResultHeaderLine(const Context& context, const CTOCResultHeader& result);
// The sample line of one analysis, or its pass/fail line for a pass/fail header.
CString SampleLine(const Context& context, const CTOCSmplResultsHeader& header,
                   const CTOCSmplResultsDetail& detail);

// A replicate line. `computed`: a TOC made of TC minus TIC, whose area is
// not a measurement. `verdict`: the text of a pass/fail-only result.
CString ReplicateLine(const Context& context, const CTOCSmplReplDetails& details,
                      const CTOCSmplReplResults& result, bool computed, const CString& verdict);

// The Avg, StDev and %RSD lines over the results that are not excluded.
CString StatisticsLines(const Context& context, const CTOCSmplReplDetails& details,
                        const std::vector<const CTOCSmplReplResults*>& results, PrimaryAnalysisMode mode,
                        bool computed);

// The TOC of a difference-mode sample from the last TC and TIC replicates: a
// copy of the TIC replicate with TC minus TIC as concentration and TOC as
// mode; false when either is missing.
bool TCMinusTIC(const ExportKind& kind, const CTOCSmplReplDetails& details, CTOCSmplReplResults& out);
// The same pairwise over both lists, as far as the shorter one reaches; the
// pairs keep the TIC replicates' mode.
std::vector<CTOCSmplReplResults> TCMinusTICPairs(const ExportKind& kind, const CTOCSmplReplDetails& details);

// The CRDS block of one analysis: sample information, sniff and pulse parts.
// `hasPulse` tells whether the pulse results held a token row.
CString CRDSBlock(const Context& context, const CTOCSmplResultsHeader& header,
                  const CTOCSmplResultsDetail& detail, bool& hasPulse);

// The CRDS sequence information of a run: a label line and a value line, or
// for a kind that writes it as a record one "RLH" line.
CString CRDSSequenceInformation(const ExportKind& kind, const CTOCResultHeader& result,
                                const CString& separator);

} // namespace export_lines
