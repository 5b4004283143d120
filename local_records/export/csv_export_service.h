#pragma once

// The CSV export of sample results: lines for a spreadsheet, handed to the
// uplink for the RSX PC to write. Texts from outside the instrument that a
// spreadsheet would take for a formula are guarded.
#include "local_records/export/result_export_service.h"
#include "local_records/settings/service_singleton.h"

// The CSV settings' names of the output format and the export frequency.
using CSVOutputFormat = DelimitedFormat;
using CSVExportFreq = ExportFrequency;

class CTOCCSVExportService : public ModeGatedSingleton<CTOCCSVExportService>, public ResultExportService {
public:
    int GetCSVExportPath(const WCHAR* user, CString& path, CString& error) {
        return GetExportPath(user, path, error);
    }
    int GetCSVExportFileName(const WCHAR* user, CString& name, int& append, int& plainName,
                             int& includeHeader, int& includeStatistics, CString& error) {
        return GetExportFileName(user, name, append, plainName, includeHeader, includeStatistics, error);
    }
    int GetCSVExportFormat(const WCHAR* user, CSVOutputFormat& format, CString& error) {
        return GetExportFormat(user, format, error);
    }
    // The export frequency of the settings; -1 with the reason when there is none.
    int GetCSVExportFrequency(const WCHAR* user, ExportFrequency& frequency, CString& error) {
        return GetExportFrequency(user, frequency, error);
    }
    // 0 when the export is enabled for the user; -1 otherwise.
    int IsCSVExportEnabled(const WCHAR* user) { return IsExportEnabled(user); }

    int CreateResultHdrForCSVExport(const WCHAR* user, CTOCResultHeader* result, int keep, CString& error) {
        return CreateResultHdr(user, result, keep, error);
    }
    int CreateSmplReplResultForCSVExport(const WCHAR* user, CTOCActiveSequenceRow* row,
                                         CTOCSmplReplDetails* details, int send, int statistics, int flowPath,
                                         CString& error) {
        return CreateSmplReplResult(user, row, details, send, statistics, flowPath, error);
    }
    int CreateSmplResultHeaderForCSVExport(const WCHAR* user, CTOCActiveSequenceRow* row,
                                           CTOCSmplResultsHeader* header, int send, CString& error) {
        return CreateSmplResultHeader(user, row, header, send, error);
    }

private:
    friend ModeGatedSingleton;
    CTOCCSVExportService() : ResultExportService(export_kind::kCSV) {}

    // Writes the text into a file on the instrument; nothing calls it, the
    // RSX PC writes the export files.
    int CreateFileForCSVExport(const CString& path, const CString& text, int append) {
        return CreateFileForExport(path, text, append);
    }
};
