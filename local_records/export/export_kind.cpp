/*
 * Describes the CSV and the LIMS export as two constant tables of texts, numbers, flags and
 * functions, so that one export service can work with either. The functions of a table read the
 * settings page of that export into a common form, make its text buffer and queue the buffer at
 * the uplink. They belong together: a buffer made by one table must be queued by the same table.
 */
#include "local_records/export/export_kind.h"

#include "local_records/export/lims_export_service.h"
#include "local_records/settings/lims_settings_service.h"
#include "local_records/settings/unnamed_config_services.h"
#include "shared_types/protocol/data_buffers.h"
#include "shared_types/records/replicate.h"
#include "uplink/dts_write_buffer.h"

namespace export_kind {

namespace {

int ReadCSV(LPCTSTR user, ExportSettings& settings, CString& error) {
    CCnfgCSVSettingsService* service = CCnfgCSVSettingsService::GetInstance();
    if (service == nullptr) {
        return -1;
    }
    CTOCCnfgCSVSettings page;
    const int result = service->GetCnfgCSVSettings(user, &page, error);
    if (result == 0) {
        // Filled by position, so the nine values must follow the member order of ExportSettings;
        // two swapped flags could compile unnoticed. On a failed read the caller's settings stay
        // as they were.
        settings = {page.nCSVOutputFormat,      page.bEnableCSVOutput,    page.strCSVExportPath,
                    page.strCSVFileName,        page.nCSVOutputFrequency, page.bAppend,
                    page.bWithoutDateTimeStamp, page.bIncludeHeader,      page.bIncludeStatistics};
    }
    return result;
}

int ReadLIMS(LPCTSTR user, ExportSettings& settings, CString& error) {
    CCnfgLIMSSettingsService* service = CCnfgLIMSSettingsService::GetInstance();
    if (service == nullptr) {
        return -1;
    }
    CTOCCnfgLIMSSettings page;
    const int result = service->GetCnfgLIMSSettings(user, &page, error);
    if (result == 0) {
        // The same nine places as in ReadCSV, though the page names its first five fields
        // differently.
        settings = {page.nLIMSOutputFormat,     page.bEnableLIMSExport,    page.strLIMSExportDir,
                    page.strLIMSFileName,       page.nLIMSExportFrequency, page.bAppend,
                    page.bWithoutDateTimeStamp, page.bIncludeHeader,       page.bIncludeStatistics};
    }
    return result;
}

// Gives each buffer type a plain function of the same signature, which a table can point to.
template <class Buffer> std::unique_ptr<ExportTextBuffer> Make() {
    return std::make_unique<Buffer>();
}

int QueueCSV(CTOCDTSWriteBuffer& uplink, ExportTextBuffer& buffer, const TransferTarget& t, CString& error) {
    // The cast is not checked at run time: the buffer must come from Make<CTOCCSVDataBuffer>.
    return uplink.WriteCSVDataFile(static_cast<CTOCCSVDataBuffer*>(&buffer), t.fileName, t.append,
                                   t.plainName, t.includeHeader, t.marker, t.formatName, t.solids, error);
}

int QueueLIMS(CTOCDTSWriteBuffer& uplink, ExportTextBuffer& buffer, const TransferTarget& t, CString& error) {
    // Likewise only for a buffer from Make<CTOCLIMSDataBuffer>.
    return uplink.WriteLIMSDataFile(static_cast<CTOCLIMSDataBuffer*>(&buffer), t.fileName, t.append,
                                    t.plainName, t.includeHeader, t.marker, t.formatName, t.solids, error);
}

// Wraps the member function so that it has the same form as LIMSStandardsPassFail: CSV asks the
// record, LIMS its own service.
bool RecordCalibratedPassFail(const CTOCSmplReplResults& result) {
    return result.IsCalibratedPassFailResult();
}

bool LIMSStandardsPassFail(const CTOCSmplReplResults& result) {
    return CTOCLIMSExportService::IsStandardsPassFailResult(&result);
}

} // namespace

// Filled by position: a member added to ExportKind in the middle shifts the values after it, and
// neighbouring flags would not show it.
const ExportKind kCSV{_T("CSV"),
                      &ReadCSV,
                      4039,
                      4040,
                      _T(".csv"),
                      _T("header"),
                      _T("_CRDS.csv"),
                      true,
                      false,
                      false,
                      false,
                      true,
                      false,
                      false,
                      &RecordCalibratedPassFail,
                      &Make<CTOCCSVDataBuffer>,
                      &QueueCSV};

// Each of the seven flags is the opposite of the one in kCSV, so compare both tables place by
// place when changing one.
const ExportKind kLIMS{_T("LIMS"),
                       &ReadLIMS,
                       2172,
                       2719,
                       _T(".txt"),
                       _T("RsltHeader"),
                       _T("_CRDS.txt"),
                       false,
                       true,
                       true,
                       true,
                       false,
                       true,
                       true,
                       &LIMSStandardsPassFail,
                       &Make<CTOCLIMSDataBuffer>,
                       &QueueLIMS};

} // namespace export_kind
