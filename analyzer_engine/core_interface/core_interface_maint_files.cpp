// The copy of data files to the storage card and their removal: the
// commands only start the file service's worker, which reports through the
// status record.
#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/core_interface/core_interface_maint.h"
#include "analyzer_engine/core_interface/file_cleanup_handler.h"
#include "analyzer_engine/run_context/life_line_data_handler.h"
#include "shared_types/status/status_struct.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

constexpr UINT kBadDataText = 2228;

// Every category must be one of the service's.
bool AreCategories(const CList<int, int>* categories) {
    // A null list is refused, but an empty one passes: the loop below then never runs and the
    // function returns true.
    if (categories == nullptr) {
        return false;
    }
    // GetNext returns the element and moves the position on, so the loop header has no step of its
    // own. The position becomes null after the last element.
    for (POSITION position = categories->GetHeadPosition(); position != nullptr;) {
        const int category = categories->GetNext(position);
        if (category < CFileCleanupHandler::kFirstCategory || category > CFileCleanupHandler::kLastCategory) {
            return false;
        }
    }
    return true;
}

} // namespace

// Defined here for the other maintenance sources too, which reach it through the shared header.
CString maint::BadDataText() {
    return TOCGenUtil::LoadStringW(kBadDataText);
}

// The service answers nonzero or zero, which is turned round for the caller: nonzero becomes 0 and
// zero becomes 1. A refused list gives -1, so a caller can tell it from a start that the service
// turned down.
int CCoreInterface::CopySelectedFiles(CString /*user*/, CList<int, int>* categories, CString& error) {
    if (!AreCategories(categories)) {
        error = maint::BadDataText();
        return -1;
    }
    return CFileCleanupHandler::GetInstance()->StartCopyFiles(categories, error) != 0 ? 0 : 1;
}

// Same checks and same three return values as the copy.
int CCoreInterface::RemoveSelectedFiles(CString /*user*/, CList<int, int>* categories, CString& error) {
    if (!AreCategories(categories)) {
        error = maint::BadDataText();
        return -1;
    }
    return CFileCleanupHandler::GetInstance()->StartRemoveFiles(categories, error) != 0 ? 0 : 1;
}

int CCoreInterface::ResetCopyRemoveProgressStatus(CString /*user*/, CString& /*error*/) {
    // Without a status record there is nothing to reset, and the command still returns 0.
    if (CTOCStatusStruct* status = CLifeLineDataHandler::GetInstance()->GetStatusStruct()) {
        status->SetNoOfFilesToCopy(0);
        status->SetNoOfFilesCopied(0);
        status->SetNoOfFilesToRemove(0);
        status->SetNoOfFilesRemoved(0);
        status->SetCopyRemoveCompleted(COPY_REMOVE_RESET);
        status->SetCopyRemoveErrorMessage(CString());
    }
    return 0;
}
