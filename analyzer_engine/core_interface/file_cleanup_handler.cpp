#include "analyzer_engine/core_interface/file_cleanup_handler.h"

#include "local_records/records/file_cleanup_service.h"
#include "platform/os/directory.h"

int CFileCleanupHandler::CopyFileToDestination(CString source, CString destination, int /*countProgress*/) {
    if (CFileCleanupService::GetInstance()->ConfirmDestDir(destination) == 0) {
        return 0;
    }
    return platform::CopyFile(source.ToUtf8(), destination.ToUtf8(), false) ? 1 : 0;
}

int CFileCleanupHandler::RemoveOneFile(CString file, int /*countProgress*/, int /*reserved*/) {
    const std::string path = file.ToUtf8();
    if (platform::GetFileAttributes(path) == platform::INVALID_FILE_ATTRIBUTES) {
        return 1;
    }
    return platform::DeleteFile(path) ? 1 : 0;
}
