#pragma once

// The LIMS export of sample results. This instrument has no LIMS export
// yet: it is never enabled and writes nothing.
#include "local_records/export/export_disabled.h"
#include "platform/core/cstring.h"
#include "platform/os/wintypes.h"

class CTOCActiveSequenceRow;
class CTOCResultHeader;

class CTOCLIMSExportService {
public:
    static CTOCLIMSExportService* GetInstance();

    // 0 when the export is enabled for the user; -1 otherwise.
    int IsLIMSExportEnabled(const WCHAR* user);
    // The export frequency of the settings; -1 with the reason when there is none.
    int GetLIMSExportFrequency(const WCHAR* user, LIMSExportFreq& frequency, CString& error);
    // Writes the sample's lines by the export frequency; 0, or -1 with the
    // reason when nothing was written.
    int StoreSampleResult(const WCHAR* user, CTOCActiveSequenceRow* row, CTOCResultHeader* result,
                          int lastSample, int flowPath, CString& error);

    CTOCLIMSExportService(const CTOCLIMSExportService&) = delete;
    CTOCLIMSExportService& operator=(const CTOCLIMSExportService&) = delete;

private:
    CTOCLIMSExportService() = default;
};
