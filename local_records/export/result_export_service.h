#pragma once

// The one implementation of the result exports (CSV and LIMS): it builds the
// lines of a running sequence, collects them in a line buffer and a CRDS
// buffer, and hands them to the uplink by the export frequency of its
// settings page. The two exports differ only by their ExportKind.
//
// Each public operation holds the service's lock, so the two state machines
// never mix half-built lines. A buffer is emptied only when the uplink has
// queued it (with data transfer disabled its lines are dropped, with one
// run-log warning per run); lines of one run never travel with the next one.
#include "local_records/export/export_kind.h"
#include "platform/core/cstring.h"
#include "shared_types/records/enums.h"
#include "shared_types/records/run_log.h"

#include <map>
#include <memory>
#include <mutex>

class CTOCActiveSequenceRow;
class CTOCResultHeader;
class CTOCSmplResultsHeader;
class CTOCSmplReplDetails;
class CTOCSmplReplResults;
class ExportTextBuffer;

class ResultExportService {
public:
    ResultExportService(const ResultExportService&) = delete;
    ResultExportService& operator=(const ResultExportService&) = delete;

    // Settings. Each reads the page anew; the texts are the export's own.
    int GetExportPath(const WCHAR* user, CString& path, CString& error);
    int GetExportFileName(const WCHAR* user, CString& name, int& append, int& plainName, int& includeHeader,
                          int& includeStatistics, CString& error);
    int GetExportFormat(const WCHAR* user, DelimitedFormat& format, CString& error);
    int GetExportFrequency(const WCHAR* user, ExportFrequency& frequency, CString& error);
    // 0 when the page can be read and the export is enabled; else -1.
    int IsExportEnabled(const WCHAR* user);

    // The result header line, sent at once when `keep` is 0.
    int CreateResultHdr(const WCHAR* user, CTOCResultHeader* result, int keep, CString& error);
    // The lines of the replicate just finished (and the statistics after the
    // last one), sent when `send` is 1.
    int CreateSmplReplResult(const WCHAR* user, CTOCActiveSequenceRow* row, CTOCSmplReplDetails* details,
                             int send, int statistics, int flowPath, CString& error);
    // The sample lines of one sample, sent when `send` is 1.
    int CreateSmplResultHeader(const WCHAR* user, CTOCActiveSequenceRow* row, CTOCSmplResultsHeader* header,
                               int send, CString& error);
    // The end of a sample: its lines by the export frequency, and its CRDS block.
    int StoreSampleResult(const WCHAR* user, CTOCActiveSequenceRow* row, const CTOCResultHeader* result,
                          int lastSample, int flowPath, CString& error);
    // Sends whatever is still held (the end of a run in any way). 0 when
    // nothing was left or all of it was queued.
    int FlushRun(const WCHAR* user, CString& error);

    // What the buffers hold now.
    CString HeldLines() const;
    CString HeldCRDS() const;

protected:
    explicit ResultExportService(const ExportKind& kind);
    virtual ~ResultExportService();

    // The CRDS sequence information of the run (nothing requests it).
    CString WriteCRDSSequenceInformation(const CTOCResultHeader* result, const CString& separator) const;
    // Writes `text` into the file at the device path, appended when `append`
    // is not 0, else from empty: 0, or -1 when it cannot be written.
    static int CreateFileForExport(const CString& path, const CString& text, int append);

private:
    // Pass/fail notes by primary analysis mode, for "CAL" replicate lines.
    using NotesByMode = std::map<int, CString>;

    // The page when the export is enabled; else the code and text.
    int ReadEnabled(const WCHAR* user, ExportSettings& settings, UINT disabledText, CString& error);
    // The same, and the file name checked before any transfer is built.
    int ReadForTransfer(const WCHAR* user, ExportSettings& settings, CString& error);
    int Replicates(const WCHAR* user, const CTOCActiveSequenceRow& row, const CTOCSmplReplDetails& details,
                   int send, int statistics, int flowPath, const NotesByMode* notes, CString& error);
    int SampleLines(const WCHAR* user, const CTOCActiveSequenceRow& row, const CTOCSmplResultsHeader& header,
                    int send, CString& error);
    int StorePerReplicatePassFail(const WCHAR* user, const CTOCActiveSequenceRow& row,
                                  const CTOCSmplResultsHeader& header, int flowPath, CString& error);
    int WriteCRDSSampleResult(const WCHAR* user, const CTOCActiveSequenceRow& row,
                              const CTOCSmplResultsHeader& header, int send, CString& error);
    // The verdict text of one SST replicate against the row's method.
    CString SSTVerdict(const CTOCActiveSequenceRow& row, const CTOCSmplReplResults& result);

    // Sends the line buffer or the CRDS buffer.
    int SendLines(const ExportSettings& settings, CString& error);
    int SendCRDS(const ExportSettings& settings, CString& error);
    int Send(ExportTextBuffer& buffer, const TransferTarget& target, CString& error);
    // Lines of an earlier run go out (or are dropped, with a run-log entry)
    // before the first lines of a new run are collected.
    void BeginRun(const WCHAR* user, const CString& runName);
    void RunLog(RunLogType type, const CString& text);
    void Append(const CString& lines, LPCTSTR marker, const CString& solids);

    const ExportKind& m_kind;
    std::unique_ptr<ExportTextBuffer> m_lines;
    std::unique_ptr<ExportTextBuffer> m_crds;
    CString m_linesMarker;
    CString m_linesSolids;
    CString m_crdsSolids;
    CString m_run;
    bool m_dropLogged = false;
    mutable std::recursive_mutex m_lock;
};
