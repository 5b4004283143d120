/*
 * Refuses an export by filling its name into a loaded format text, which must take exactly one
 * string.
 */
#include "local_records/export/export_disabled.h"

#include "shared_types/util/toc_gen_util.h"

namespace export_disabled {

namespace {
constexpr UINT kExportNotAvailable = 9361;
} // namespace

int Refuse(LPCTSTR exportName, CString& error) {
    error.Format(TOCGenUtil::LoadStringW(kExportNotAvailable), exportName);
    return -1;
}

} // namespace export_disabled
