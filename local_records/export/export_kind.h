#pragma once

// What tells the CSV export and the LIMS export apart: their settings page,
// texts, target names and markers, the few fields the LIMS lines quote
// differently, the formula guard, and the uplink call and buffer class that
// carry their transfers. One implementation serves both.
#include "platform/core/cstring.h"
#include "platform/os/wintypes.h"

#include <memory>

class CTOCDTSWriteBuffer;
class CTOCSmplReplResults;
class ExportTextBuffer;

// The settings of one export page, in the CSV page's terms.
struct ExportSettings {
    int format = 1;
    int enabled = 0;
    CString path;
    CString fileName;
    int frequency = 1;
    int append = 1;
    int plainName = 1;
    int includeHeader = 0;
    int includeStatistics = 0;
};

// The texts a transfer sends besides its lines.
struct TransferTarget {
    CString fileName;
    int append;
    int plainName;
    int includeHeader;
    CString marker;
    CString formatName;
    CString solids;
};

struct ExportKind {
    LPCTSTR name; // "CSV", "LIMS"
    // The settings service's code; the page's values in `settings`.
    int (*readSettings)(LPCTSTR user, ExportSettings& settings, CString& error);
    UINT unreadableText;
    UINT disabledText;
    LPCTSTR resultExtension; // sample and replicate transfers
    LPCTSTR headerMarker;
    LPCTSTR crdsSuffix;
    bool guardFormulas;
    bool quoteSolidsReplicate; // replicate line, fields 10 to 13
    bool quoteAllSolidsSample; // sample line, fields 11 and 13 as well
    bool quoteSolidsPassFail;  // pass/fail replicate part, fields 12 and 13
    bool quoteStatisticsTag;   // statistics lines, field 5
    bool zeroSOMSpread;        // solids StDev and %RSD lines, field 13
    bool crdsSequenceRecord;   // CRDS sequence information as one "RLH" line, no labels
    // Whether a result is a calibrated pass/fail result, as the TC minus TIC
    // computations ask it.
    bool (*calibratedPassFail)(const CTOCSmplReplResults& result);
    std::unique_ptr<ExportTextBuffer> (*makeBuffer)();
    int (*queue)(CTOCDTSWriteBuffer& uplink, ExportTextBuffer& buffer, const TransferTarget& target,
                 CString& error);
};

namespace export_kind {
extern const ExportKind kCSV;
extern const ExportKind kLIMS;
} // namespace export_kind
