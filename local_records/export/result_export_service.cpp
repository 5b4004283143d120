/*
 * Formats measurement results as delimited text and hands them to the uplink for transfer as
 * files. The public calls take the lock, let BeginRun close off an earlier run, read the settings
 * and build lines with export_lines. Text collects in two buffers, m_lines for result lines and
 * m_crds for CRDS blocks, until a send passes a buffer to the kind's queue function. m_linesMarker
 * and m_linesSolids describe the lines added last and travel with them. The kind supplies the
 * settings reader, texts and file endings, so the same code serves different exports.
 */
#include "local_records/export/result_export_service.h"

#include "local_records/export/export_lines.h"
#include "local_records/export/inside_folder.h"
#include "local_records/records/method_service.h"
#include "local_records/records/record_name.h"
#include "local_records/records/run_log_service.h"
#include "local_records/settings/device_ini_configs.h"
#include "shared_types/protocol/data_buffers.h"
#include "shared_types/records/active_sequence.h"
#include "shared_types/records/method.h"
#include "shared_types/records/replicate.h"
#include "shared_types/records/result.h"
#include "shared_types/util/toc_gen_util.h"
#include "uplink/dts_write_buffer.h"

#include <cmath>

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

constexpr UINT kDroppedTransferDisabled = 9410;
constexpr UINT kDroppedEarlierRun = 9411;
constexpr UINT kUplinkMissing = 9412;
constexpr UINT kExportFileKind = 9424;
// Widens both limits a little, so that rounding in the scaled value does not fail a result that
// lies exactly on a limit.
constexpr double kVerdictSlack = 1e-9;

// The order in which the replicate lists are walked.
constexpr PrimaryAnalysisMode kModes[] = {PRIMARY_TC, PRIMARY_TIC, PRIMARY_TOC, PRIMARY_POC, PRIMARY_TNB};

CString InstrumentId() {
    CTOCDeviceIniConfigs* configs = CTOCDeviceIniConfigs::GetInstance();
    return configs != nullptr ? configs->GetInstrumentId() : CString();
}

CString SolidsText(bool solids) {
    return solids ? CString(_T("Y")) : CString(_T("N"));
}

// GetPrev returns the element and moves the position one step back, so a null position afterwards
// means that there was just one. A list A, B, C gives C with B as previous; a list with A alone
// gives A and null; an empty list gives null for both.
const CTOCSmplResultsHeader* TailOf(const CTOCResultHeader& result, const CTOCSmplResultsHeader** previous) {
    *previous = nullptr;
    POSITION position = result.lstSmplResults.GetTailPosition();
    if (position == nullptr) {
        return nullptr;
    }
    const CTOCSmplResultsHeader* current = result.lstSmplResults.GetPrev(position);
    if (position != nullptr) {
        *previous = result.lstSmplResults.GetAt(position);
    }
    return current;
}

bool HasCRDSData(const CTOCSmplResultsDetail& detail) {
    return detail.bSniffResults != 0 || detail.bPulseResults != 0 ||
           (detail.pPulseResults != nullptr && !detail.pPulseResults->lstTokens.IsEmpty());
}

} // namespace

// Two buffers are kept because the result lines and the CRDS blocks go to separate files and may
// be sent at different times.
ResultExportService::ResultExportService(const ExportKind& kind)
    : m_kind(kind), m_lines(kind.makeBuffer()), m_crds(kind.makeBuffer()) {}

// Last chance to send what is still held. There is no caller to tell about a failure, so it goes
// to the run log.
ResultExportService::~ResultExportService() {
    CString error;
    if (FlushRun(u"", error) < 0) {
        RunLog(RUNLOG_WARNING, error);
    }
}

// Gate for the calls that need settings. A reading failure keeps its code but gets the kind's own
// text; a disabled export gives -1 with the text the caller chose.
int ResultExportService::ReadEnabled(const WCHAR* user, ExportSettings& settings, UINT disabledText,
                                     CString& error) {
    const int result = m_kind.readSettings(user, settings, error);
    if (result != 0) {
        error = TOCGenUtil::LoadStringW(m_kind.unreadableText);
        return result;
    }
    if (settings.enabled != 1) {
        error = TOCGenUtil::LoadStringW(disabledText);
        return -1;
    }
    return 0;
}

// Used wherever text may be written or sent. The plain getters call ReadEnabled instead, so they
// still answer when the file name would be refused.
int ResultExportService::ReadForTransfer(const WCHAR* user, ExportSettings& settings, CString& error) {
    const int result = ReadEnabled(user, settings, m_kind.disabledText, error);
    if (result != 0) {
        return result;
    }
    // The name becomes a file on the RSX PC: it must not reach outside its folder.
    return record_name::CheckRecordName(settings.fileName, TOCGenUtil::LoadStringW(kExportFileKind), error);
}

// A failure empties the path, so that the caller cannot go on with an old one.
int ResultExportService::GetExportPath(const WCHAR* user, CString& path, CString& error) {
    Lock held(m_lock);
    ExportSettings settings;
    const int result = ReadEnabled(user, settings, m_kind.disabledText, error);
    path = result == 0 ? settings.path : CString();
    return result;
}

int ResultExportService::GetExportFileName(const WCHAR* user, CString& name, int& append, int& plainName,
                                           int& includeHeader, int& includeStatistics, CString& error) {
    Lock held(m_lock);
    ExportSettings settings;
    const int result = ReadEnabled(user, settings, m_kind.disabledText, error);
    // The name is emptied on failure, while the four flags keep the values the caller passed in;
    // the return code has to be checked before they are used.
    name.Empty();
    if (result == 0) {
        name = settings.fileName;
        append = settings.append;
        plainName = settings.plainName;
        includeHeader = settings.includeHeader;
        includeStatistics = settings.includeStatistics;
    }
    return result;
}

int ResultExportService::GetExportFormat(const WCHAR* user, DelimitedFormat& format, CString& error) {
    Lock held(m_lock);
    ExportSettings settings;
    const int result = ReadEnabled(user, settings, m_kind.disabledText, error);
    if (result == 0) {
        format = static_cast<DelimitedFormat>(settings.format);
    }
    return result;
}

int ResultExportService::GetExportFrequency(const WCHAR* user, ExportFrequency& frequency, CString& error) {
    Lock held(m_lock);
    ExportSettings settings;
    const int result = ReadEnabled(user, settings, m_kind.disabledText, error);
    if (result == 0) {
        frequency = static_cast<ExportFrequency>(settings.frequency);
    }
    return result;
}

int ResultExportService::IsExportEnabled(const WCHAR* user) {
    Lock held(m_lock);
    ExportSettings settings;
    CString error;
    // Every failure becomes -1 and its text is dropped, so unreadable settings count the same as a
    // disabled export.
    return ReadEnabled(user, settings, m_kind.disabledText, error) == 0 ? 0 : -1;
}

int ResultExportService::CreateResultHdr(const WCHAR* user, CTOCResultHeader* result, int keep,
                                         CString& error) {
    Lock held(m_lock);
    ExportSettings settings;
    const int read = ReadForTransfer(user, settings, error);
    // The settings are read first, so their failure code wins over the -1 for a null result. Both
    // return before BeginRun and leave the held text of an earlier run alone.
    if (read != 0 || result == nullptr) {
        return read != 0 ? read : -1;
    }
    BeginRun(user, result->strResultName);
    // Must come before Append: on a change of run it clears both buffers and would take the new
    // header line with it.
    const CTOCActiveSequenceRow row;
    // A result header belongs to no single sample, so the context gets a default row and the
    // solids flag comes from the result itself.
    const export_lines::Context context{m_kind, export_line::SeparatorOf(settings.format), user,
                                        InstrumentId(), row};
    Append(export_lines::ResultHeaderLine(context, *result), m_kind.headerMarker,
           SolidsText(result->IsSolid()));
    // With keep set, the header stays in m_lines and goes out in front of the lines that later
    // calls add for the same run.
    if (keep != 0) {
        return 0;
    }
    const TransferTarget target{settings.fileName + _T(".txt"),
                                settings.append,
                                settings.plainName,
                                settings.includeHeader,
                                m_kind.headerMarker,
                                export_line::FormatNameOf(settings.format),
                                m_linesSolids};
    return Send(*m_lines, target, error);
}

int ResultExportService::CreateSmplReplResult(const WCHAR* user, CTOCActiveSequenceRow* row,
                                              CTOCSmplReplDetails* details, int send, int statistics,
                                              int flowPath, CString& error) {
    Lock held(m_lock);
    if (row == nullptr || details == nullptr) {
        return -1;
    }
    // The run change is handled here and not in Replicates, because StoreSampleResult reaches
    // Replicates after its own BeginRun.
    BeginRun(user, details->strResultName);
    return Replicates(user, *row, *details, send, statistics, flowPath, nullptr, error);
}

int ResultExportService::Replicates(const WCHAR* user, const CTOCActiveSequenceRow& row,
                                    const CTOCSmplReplDetails& details, int send, int statistics,
                                    int flowPath, const NotesByMode* notes, CString& error) {
    const bool difference = row.IsDiffernceMode();
    // In a difference mode the call with flowPath 1 writes nothing. The lines come with flowPath
    // 0, the call in which the TOC can be computed from TC and TIC.
    if (difference && flowPath == 1) {
        return 0;
    }
    ExportSettings settings;
    const int read = ReadForTransfer(user, settings, error);
    if (read != 0) {
        return read;
    }
    const export_lines::Context context{m_kind, export_line::SeparatorOf(settings.format), user,
                                        InstrumentId(), row};
    CString text;
    for (const PrimaryAnalysisMode mode : kModes) {
        // The TOC of a difference mode's second pass is TC minus TIC, its
        // pass/fail verdicts included; without both there is no TOC line.
        const bool computed = mode == PRIMARY_TOC && difference && flowPath == 0;
        CTOCSmplReplResults toc;
        const CTOCSmplReplResults* tail = nullptr;
        if (computed) {
            tail = export_lines::TCMinusTIC(m_kind, details, toc) ? &toc : nullptr;
        } else if (const OwnedList<CTOCSmplReplResults>* list = details.GetSampleReplicateResultList(mode);
                   list != nullptr && !list->IsEmpty()) {
            // Only the newest replicate of a mode becomes a line; the earlier ones appear again in
            // the statistics alone.
            tail = list->GetTail();
        }
        if (tail == nullptr) {
            continue;
        }
        const CTOCSmplReplResults& last = *tail;
        CString verdict;
        // Three cases: a pass/fail result that is not calibrated is judged here by SSTVerdict, a
        // calibrated one takes its notes text, and an ordinary result leaves the verdict empty.
        if (last.IsPassFailResult() && !details.IsCalibratedPassFailResult()) {
            verdict = SSTVerdict(row, last);
        } else if (last.IsPassFailResult()) {
            // Each "CAL" line carries the notes of its own analysis.
            verdict = details.strSmplNm;
            if (notes != nullptr) {
                if (const auto own = notes->find(mode); own != notes->end()) {
                    verdict = own->second;
                }
            }
        }
        text += export_lines::ReplicateLine(context, details, last, computed, verdict);
    }
    // Both the caller and the settings must ask for statistics.
    if (statistics != 0 && settings.includeStatistics == 1) {
        for (const PrimaryAnalysisMode mode : kModes) {
            const bool computed = mode == PRIMARY_TOC && difference;
            std::vector<CTOCSmplReplResults> pairs;
            std::vector<const CTOCSmplReplResults*> results;
            if (computed) {
                // results holds pointers into pairs, so pairs has to be complete before the first
                // pointer is taken, and must live until StatisticsLines has returned. Adding to it
                // later could move its elements.
                pairs = export_lines::TCMinusTICPairs(m_kind, details);
                for (const CTOCSmplReplResults& pair : pairs) {
                    results.push_back(&pair);
                }
            } else if (const OwnedList<CTOCSmplReplResults>* list =
                           details.GetSampleReplicateResultList(mode)) {
                for (POSITION p = list->GetHeadPosition(); p != nullptr;) {
                    results.push_back(list->GetNext(p));
                }
            }
            if (!results.empty()) {
                text += export_lines::StatisticsLines(context, details, results, mode, computed);
            }
        }
    }
    Append(text, _T("Repl"), SolidsText(context.SolidsRow()));
    // Sends everything held in m_lines, including lines that earlier calls of this run left there.
    return send == 1 ? SendLines(settings, error) : 0;
}

int ResultExportService::CreateSmplResultHeader(const WCHAR* user, CTOCActiveSequenceRow* row,
                                                CTOCSmplResultsHeader* header, int send, CString& error) {
    Lock held(m_lock);
    if (row == nullptr || header == nullptr) {
        return -1;
    }
    BeginRun(user, header->strResultName);
    return SampleLines(user, *row, *header, send, error);
}

// Callers must have called BeginRun for the header's run and must hold the lock. Each detail in
// the header's list gives one line.
int ResultExportService::SampleLines(const WCHAR* user, const CTOCActiveSequenceRow& row,
                                     const CTOCSmplResultsHeader& header, int send, CString& error) {
    ExportSettings settings;
    const int read = ReadForTransfer(user, settings, error);
    if (read != 0) {
        return read;
    }
    const export_lines::Context context{m_kind, export_line::SeparatorOf(settings.format), user,
                                        InstrumentId(), row};
    CString text;
    for (POSITION p = header.lstDetails.GetHeadPosition(); p != nullptr;) {
        text += export_lines::SampleLine(context, header, *header.lstDetails.GetNext(p));
    }
    Append(text, _T("SampleWise"), SolidsText(context.SolidsRow()));
    return send == 1 ? SendLines(settings, error) : 0;
}

// Exports the newest sample of a result. What is written depends on the frequency setting and on
// whether that sample is a pass/fail summary; in the latter case the sample before it is written
// as well.
int ResultExportService::StoreSampleResult(const WCHAR* user, CTOCActiveSequenceRow* row,
                                           const CTOCResultHeader* result, int lastSample, int flowPath,
                                           CString& error) {
    Lock held(m_lock);
    if (row == nullptr || result == nullptr) {
        return -1;
    }
    BeginRun(user, result->strResultName);
    ExportSettings settings;
    const int read = ReadForTransfer(user, settings, error);
    if (read != 0) {
        return read;
    }
    const CTOCSmplResultsHeader* previous = nullptr;
    const CTOCSmplResultsHeader* current = TailOf(*result, &previous);
    if (current == nullptr) {
        return 0;
    }
    // Holds the text back in one case: once per sequence with lastSample 0. With lastSample 1, or
    // with another frequency, sendNow is 1.
    const int sendNow = settings.frequency == EXPORT_ONCE_PER_SEQUENCE && lastSample == 0 ? 0 : 1;
    int outcome = 0;
    if (current->IsPassFailResult()) {
        // A pass/fail summary has no CRDS block of its own, so the block of the sample before it
        // is written. Send 0 keeps it in m_crds until a later SendCRDS or the flush at the change
        // of run.
        outcome = previous != nullptr ? WriteCRDSSampleResult(user, *row, *previous, 0, error) : 0;
    } else {
        outcome = WriteCRDSSampleResult(user, *row, *current, sendNow, error);
    }
    // Per replicate, no sample lines are written: a pass/fail summary goes out in the form of
    // replicate lines, and an ordinary sample ends with the outcome of its CRDS block.
    if (settings.frequency == EXPORT_ONCE_PER_REPLICATE) {
        return current->IsPassFailResult() ? StorePerReplicatePassFail(user, *row, *current, flowPath, error)
                                           : outcome;
    }
    if (current->IsPassFailResult() && previous != nullptr) {
        // Only added to the buffer here, so that the lines of both samples leave in one transfer,
        // the earlier sample first.
        SampleLines(user, *row, *previous, 0, error);
    }
    return SampleLines(user, *row, *current, sendNow, error);
}

// Rebuilds a pass/fail summary as replicate details, one made-up replicate per analysis, so that
// Replicates can format it like measured data. It is sent at once and without statistics.
int ResultExportService::StorePerReplicatePassFail(const WCHAR* user, const CTOCActiveSequenceRow& row,
                                                   const CTOCSmplResultsHeader& header, int flowPath,
                                                   CString& error) {
    CTOCSmplReplDetails details;
    details.nVialNum = header.nVialNum;
    details.strResultName = header.strResultName;
    NotesByMode notes;
    for (POSITION p = header.lstDetails.GetHeadPosition(); p != nullptr;) {
        const CTOCSmplResultsDetail* detail = header.lstDetails.GetNext(p);
        OwnedList<CTOCSmplReplResults>* list = details.GetSampleReplicateResultList(detail->pamMode);
        // An analysis mode without a replicate list has no place in the details and is skipped.
        if (list == nullptr) {
            continue;
        }
        details.strSmplNm = CTOCSmplResultsDetail::GetNotesString(detail->snNotes);
        // strSmplNm has room for one text and ends up with that of the last analysis. If TC passed
        // and TIC failed, it holds the TIC text, while the map still gives each line its own.
        notes[detail->pamMode] = details.strSmplNm;
        auto replicate = std::make_unique<CTOCSmplReplResults>();
        // Members that are not taken from the summary are set to -1. The concentration is a real
        // value for an SST summary only, where SSTVerdict may need it.
        replicate->nReplNum = -1;
        replicate->pamMode = detail->pamMode;
        replicate->oleDtsRepl = header.oleDtsSmpl;
        replicate->dArea = replicate->dMass = replicate->dCarbon = replicate->dPercentSOM = -1.0;
        replicate->dConc = header.IsSSTPassFailResult() ? detail->dAvgConc : -1.0;
        // The list takes ownership of the replicate, so the unique_ptr has to let go of it.
        list->AddTail(replicate.release());
    }
    return Replicates(user, row, details, 1, 0, flowPath, &notes, error);
}

CString ResultExportService::SSTVerdict(const CTOCActiveSequenceRow& row, const CTOCSmplReplResults& result) {
    TOCMethodStruct method;
    CString error;
    CMethodService* methods = CMethodService::GetInstance();
    // Without a verdict to give, the text for NOTES_NONE is returned: when the method cannot be
    // found, or when the result belongs to another analysis mode than the method's own.
    if (methods == nullptr ||
        methods->FindMethodByName(row.strPrimaryMthNm.GetString(), &method, error) != 0 ||
        result.pamMode != method.pamAnaMode) {
        return CTOCSmplResultsDetail::GetNotesString(NOTES_NONE);
    }
    // The scaled value is compared with 100 plus or minus the method's threshold. With a threshold
    // of 5, a dConc of 104000 becomes 104 and passes, while 106000 becomes 106 and fails.
    const double value = result.dConc * 0.001;
    const double tolerance = method.calibPassFail.dSSTThreshold;
    const bool fails = value < 100.0 - tolerance - kVerdictSlack || value > 100.0 + tolerance + kVerdictSlack;
    return CTOCSmplResultsDetail::GetNotesString(fails ? NOTES_FAIL : NOTES_PASS);
}

int ResultExportService::WriteCRDSSampleResult(const WCHAR* user, const CTOCActiveSequenceRow& row,
                                               const CTOCSmplResultsHeader& header, int send,
                                               CString& error) {
    ExportSettings settings;
    const int read = ReadForTransfer(user, settings, error);
    if (read != 0) {
        return read;
    }
    // Pass/fail summaries add nothing to the CRDS file, and this counts as success.
    if (header.IsPassFailResult()) {
        return 0;
    }
    const export_lines::Context context{m_kind, export_line::SeparatorOf(settings.format), user,
                                        InstrumentId(), row};
    CString text;
    bool built = false;
    bool hasPulse = false;
    for (POSITION p = header.lstDetails.GetHeadPosition(); p != nullptr;) {
        const CTOCSmplResultsDetail* detail = header.lstDetails.GetNext(p);
        if (HasCRDSData(*detail)) {
            text += export_lines::CRDSBlock(context, header, *detail, hasPulse);
            built = true;
        }
    }
    // A sample without CRDS data leaves m_crds and m_crdsSolids untouched, so text already held
    // keeps its own solids flag.
    if (!built) {
        return 0;
    }
    m_crds->AddData(text);
    m_crdsSolids = SolidsText(context.SolidsRow());
    TOCGenUtil::LongTrace(text);
    // The text is already in the buffer at this point, so -1 stops the sending but does not
    // discard it; the next SendCRDS or flush takes it along.
    if (!hasPulse) {
        return -1;
    }
    return send == 1 ? SendCRDS(settings, error) : 0;
}

// Formats only: neither the buffers nor the settings are touched, and a null result gives an empty
// text.
CString ResultExportService::WriteCRDSSequenceInformation(const CTOCResultHeader* result,
                                                          const CString& separator) const {
    return result != nullptr ? export_lines::CRDSSequenceInformation(m_kind, *result, separator) : CString();
}

int ResultExportService::CreateFileForExport(const CString& path, const CString& text, int append) {
    return inside_folder::WriteText(path.ToUtf8(), text.ToUtf8(), append != 0);
}

// The name, append flag and format come from the settings as read by the current call, whereas the
// marker and solids flag come from the last Append. If lines of different markers are held, the
// last one stands for the whole buffer.
int ResultExportService::SendLines(const ExportSettings& settings, CString& error) {
    const TransferTarget target{settings.fileName + m_kind.resultExtension,
                                settings.append,
                                settings.plainName,
                                settings.includeHeader,
                                m_linesMarker,
                                export_line::FormatNameOf(settings.format),
                                m_linesSolids};
    return Send(*m_lines, target, error);
}

// The include-header flag is fixed at 0 and the marker at SampleWise, whatever the settings say
// about headers for the result lines.
int ResultExportService::SendCRDS(const ExportSettings& settings, CString& error) {
    const TransferTarget target{
        settings.fileName + m_kind.crdsSuffix,      settings.append, settings.plainName, 0, _T("SampleWise"),
        export_line::FormatNameOf(settings.format), m_crdsSolids};
    return Send(*m_crds, target, error);
}

// Common end of every transfer. The buffer is emptied once its text is queued or deliberately
// dropped; after a failure it keeps the text, so a later send in the same run tries again.
int ResultExportService::Send(ExportTextBuffer& buffer, const TransferTarget& target, CString& error) {
    CTOCDTSWriteBuffer* uplink = CTOCDTSWriteBuffer::GetInstance();
    if (uplink == nullptr) {
        error = TOCGenUtil::LoadStringW(kUplinkMissing);
        return -1;
    }
    // With transfer switched off the text is dropped and 0 returned, so that a run does not fail
    // over it and the buffer does not keep growing. m_dropLogged limits the warning to one per
    // run.
    if (uplink->IsEnabled() != 1) {
        buffer.Initialize();
        if (!m_dropLogged) {
            m_dropLogged = true;
            CString text;
            text.Format(TOCGenUtil::LoadStringW(kDroppedTransferDisabled), m_kind.name);
            RunLog(RUNLOG_WARNING, text);
        }
        return 0;
    }
    const int result = m_kind.queue(*uplink, buffer, target, error);
    if (result < 0) {
        return result;
    }
    buffer.Initialize();
    return 0;
}

// Sends what both buffers hold, whatever the frequency setting. It takes the lock itself because
// the destructor calls it directly; from BeginRun the lock is already held, which the recursive
// mutex allows.
int ResultExportService::FlushRun(const WCHAR* user, CString& error) {
    Lock held(m_lock);
    // Checked before the settings are read: with nothing held, a disabled export would otherwise
    // produce a warning at each change of run.
    if (m_lines->m_strData.IsEmpty() && m_crds->m_strData.IsEmpty()) {
        return 0;
    }
    ExportSettings settings;
    const int read = ReadForTransfer(user, settings, error);
    if (read != 0) {
        return read;
    }
    // The CRDS text is tried even if the lines failed, and a failure of the lines takes precedence
    // in the return value.
    const int lines = m_lines->m_strData.IsEmpty() ? 0 : SendLines(settings, error);
    const int crds = m_crds->m_strData.IsEmpty() ? 0 : SendCRDS(settings, error);
    return lines < 0 ? lines : crds;
}

// Separates the runs: calls with the same name go on filling the buffers, and a new name first
// flushes the old run. Expects the caller to hold the lock.
void ResultExportService::BeginRun(const WCHAR* user, const CString& runName) {
    if (runName == m_run) {
        return;
    }
    CString error;
    if (FlushRun(user, error) < 0) {
        CString text;
        text.Format(TOCGenUtil::LoadStringW(kDroppedEarlierRun), m_kind.name, error.GetString());
        RunLog(RUNLOG_WARNING, text);
    }
    // Cleared even if the flush failed, since lines left over would otherwise go out among those
    // of the new run.
    m_lines->Initialize();
    m_crds->Initialize();
    m_run = runName;
    m_dropLogged = false;
}

// The marker and solids flag replace the earlier ones even when lines is empty.
void ResultExportService::Append(const CString& lines, LPCTSTR marker, const CString& solids) {
    m_lines->AddData(lines);
    m_linesMarker = marker;
    m_linesSolids = solids;
}

void ResultExportService::RunLog(RunLogType type, const CString& text) {
    CTOCRunLogService* log = CTOCRunLogService::GetInstance();
    // Logging is optional: without a log service the text is dropped, and a failure of AddLog is
    // ignored, so the export itself does not depend on it.
    if (log == nullptr) {
        return;
    }
    CTOCRunLogStruct entry;
    entry.CreateLog(0, type, COleDateTime::GetCurrentTime(), u"", text.GetString());
    CString error;
    log->AddLog(type, u"", entry, error);
}

CString ResultExportService::HeldLines() const {
    // The text is copied while the lock is held, so the caller gets a stable snapshot even if
    // another thread adds lines right after.
    Lock held(m_lock);
    return m_lines->m_strData;
}

CString ResultExportService::HeldCRDS() const {
    Lock held(m_lock);
    return m_crds->m_strData;
}
