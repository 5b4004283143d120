#pragma once

// Closing a run-time file, a CFile or a CArchive after flushing it.
#include <cstdio>

class CFile;
class CArchive;

class CFileClose {
public:
    // -1 for a null file, else the close result.
    static int CloseFile(FILE* file);
    static void CloseCFile(CFile& file);
    static void CArchiveClose(CArchive& archive);
};
