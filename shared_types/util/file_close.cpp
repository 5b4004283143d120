#include "shared_types/util/file_close.h"

#include "platform/core/archive.h"
#include "platform/core/file.h"

int CFileClose::CloseFile(FILE* file) {
    if (file == nullptr) {
        return -1;
    }
    std::fflush(file);
    return std::fclose(file);
}

// Failures of either step are the file's or archive's exceptions, as from a
// direct call: the caller decides what a lost write means.
void CFileClose::CloseCFile(CFile& file) {
    file.Flush();
    file.Close();
}

void CFileClose::CArchiveClose(CArchive& archive) {
    archive.Flush();
    archive.Close();
}
