/*
 * Flushes the LIMS export and then the CSV export, the second even when the first fails, so one
 * failure does not hold back the other's lines. A service without an instance counts as success.
 */
#include "local_records/export/export_flush.h"

#include "local_records/export/csv_export_service.h"
#include "local_records/export/lims_export_service.h"

namespace result_export {

int FlushAtRunEnd(const WCHAR* user, CString& error) {
    CTOCLIMSExportService* lims = CTOCLIMSExportService::GetInstance();
    CTOCCSVExportService* csv = CTOCCSVExportService::GetInstance();
    CString limsError;
    const int limsResult = lims != nullptr ? lims->FlushRun(user, limsError) : 0;
    const int csvResult = csv != nullptr ? csv->FlushRun(user, error) : 0;
    // If both fail, the LIMS result and reason win over those of CSV.
    if (limsResult < 0) {
        error = limsError;
        return limsResult;
    }
    return csvResult;
}

} // namespace result_export
