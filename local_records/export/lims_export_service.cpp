/*
 * Hands out the one LIMS export instance and answers its requests with a refusal: the enabled
 * query gives -1, and the others return what export_disabled::Refuse gives.
 */
#include "local_records/export/lims_export_service.h"

CTOCLIMSExportService* CTOCLIMSExportService::GetInstance() {
    static CTOCLIMSExportService instance;
    return &instance;
}

int CTOCLIMSExportService::IsLIMSExportEnabled(const WCHAR*) {
    return -1;
}

int CTOCLIMSExportService::GetLIMSExportFrequency(const WCHAR*, LIMSExportFreq& frequency, CString& error) {
    // Set despite the refusal, so the caller's variable holds a defined value.
    frequency = EXPORT_ONCE_PER_SAMPLE;
    return export_disabled::Refuse(_T("LIMS"), error);
}

int CTOCLIMSExportService::StoreSampleResult(const WCHAR*, CTOCActiveSequenceRow*, CTOCResultHeader*, int,
                                             int, CString& error) {
    return export_disabled::Refuse(_T("LIMS"), error);
}
