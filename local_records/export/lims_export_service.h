#pragma once

// The LIMS export of sample results: lines for a laboratory information
// system, handed to the uplink for the RSX PC to write. Outside texts stay as
// they are (a LIMS reads them as data).
#include "local_records/export/result_export_service.h"
#include "local_records/settings/service_singleton.h"
#include "shared_types/records/replicate.h"

// The LIMS settings' names of the output format and the export frequency.
using LIMSOutputFormat = DelimitedFormat;
using LIMSExportFreq = ExportFrequency;

class CTOCLIMSExportService : public ModeGatedSingleton<CTOCLIMSExportService>, public ResultExportService {
public:
    int GetLIMSExportPath(const WCHAR* user, CString& path, CString& error) {
        return GetExportPath(user, path, error);
    }
    int GetLIMSExportFileName(const WCHAR* user, CString& name, int& append, int& plainName,
                              int& includeHeader, int& includeStatistics, CString& error) {
        return GetExportFileName(user, name, append, plainName, includeHeader, includeStatistics, error);
    }
    int GetLIMSExportFormat(const WCHAR* user, LIMSOutputFormat& format, CString& error) {
        return GetExportFormat(user, format, error);
    }
    // The export frequency of the settings; -1 with the reason when there is none.
    int GetLIMSExportFrequency(const WCHAR* user, LIMSExportFreq& frequency, CString& error) {
        return GetExportFrequency(user, frequency, error);
    }
    // 0 when the export is enabled for the user; -1 otherwise.
    int IsLIMSExportEnabled(const WCHAR* user) { return IsExportEnabled(user); }

    int CreateResultHdrForLIMSExport(const WCHAR* user, CTOCResultHeader* result, int keep, CString& error) {
        return CreateResultHdr(user, result, keep, error);
    }
    int CreateSmplReplResultForLIMSExport(const WCHAR* user, CTOCActiveSequenceRow* row,
                                          CTOCSmplReplDetails* details, int send, int statistics,
                                          int flowPath, CString& error) {
        return CreateSmplReplResult(user, row, details, send, statistics, flowPath, error);
    }
    int CreateSmplResultHeaderForLIMSExport(const WCHAR* user, CTOCActiveSequenceRow* row,
                                            CTOCSmplResultsHeader* header, int send, CString& error) {
        return CreateSmplResultHeader(user, row, header, send, error);
    }

    // The LIMS export's own calibrated pass/fail test of the TC minus TIC
    // computations: replicate -1 with concentration and area -1.0.
    static bool IsStandardsPassFailResult(const CTOCSmplReplResults* result) {
        return result->nReplNum == -1 && result->dConc == -1.0 && result->dArea == -1.0;
    }

private:
    friend ModeGatedSingleton;
    CTOCLIMSExportService() : ResultExportService(export_kind::kLIMS) {}

    // Writes the text into a file on the instrument; nothing calls it, the
    // RSX PC writes the export files.
    int CreateFileForLIMSExport(const CString& path, const CString& text, int append) {
        return CreateFileForExport(path, text, append);
    }
};
