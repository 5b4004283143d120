#pragma once

// The CSV export of sample results. This instrument has no CSV export
// yet: it is never enabled and writes nothing.
#include "local_records/export/export_disabled.h"
#include "platform/core/cstring.h"
#include "platform/os/wintypes.h"

class CTOCActiveSequenceRow;
class CTOCResultHeader;

class CTOCCSVExportService {
public:
    static CTOCCSVExportService* GetInstance();

    // 0 when the export is enabled for the user; -1 otherwise.
    int IsCSVExportEnabled(const WCHAR* user);
    // The export frequency of the settings; -1 with the reason when there is none.
    int GetCSVExportFrequency(const WCHAR* user, ExportFrequency& frequency, CString& error);
    // Writes the sample's lines by the export frequency; 0, or -1 with the
    // reason when nothing was written.
    int StoreSampleResult(const WCHAR* user, CTOCActiveSequenceRow* row, CTOCResultHeader* result,
                          int lastSample, int flowPath, CString& error);

    CTOCCSVExportService(const CTOCCSVExportService&) = delete;
    CTOCCSVExportService& operator=(const CTOCCSVExportService&) = delete;

private:
    CTOCCSVExportService() = default;
};
