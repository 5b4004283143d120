/*
 * Refuses the CSV export: the enabled query gives -1, and the frequency and store requests return
 * -1 with the reason that export_disabled::Refuse puts in error.
 */
#include "local_records/export/csv_export_service.h"

CTOCCSVExportService* CTOCCSVExportService::GetInstance() {
    static CTOCCSVExportService instance;
    return &instance;
}

int CTOCCSVExportService::IsCSVExportEnabled(const WCHAR*) {
    return -1;
}

int CTOCCSVExportService::GetCSVExportFrequency(const WCHAR*, ExportFrequency& frequency, CString& error) {
    // Set although the call is refused, so the caller's variable holds a defined value.
    frequency = EXPORT_ONCE_PER_SAMPLE;
    return export_disabled::Refuse(_T("CSV"), error);
}

int CTOCCSVExportService::StoreSampleResult(const WCHAR*, CTOCActiveSequenceRow*, CTOCResultHeader*, int, int,
                                            CString& error) {
    return export_disabled::Refuse(_T("CSV"), error);
}
