#pragma once

// The file toolkit of the maintenance screen's "Files" tab: measures the
// nine data items of the wet-chemistry and combustion database folders and
// the three logs (counters 44 to 52), counts what a copy or removal will
// process, names the storage-card folder of a copy, creates destination
// folders and lists folders.
#include "platform/core/collections.h"
#include "platform/core/cstring.h"
#include "platform/core/object.h"
#include "platform/os/wintypes.h"

class CTOCCounterData;

// One directory entry as GetFileInfoInDir lists it.
class CFileInfoItem : public CObject {
public:
    CFileInfoItem() = default;
    CFileInfoItem(const CString& name, DWORD sizeHigh, DWORD sizeLow, DWORD attributes);

    CString m_strFileName;
    DWORD m_dwFileSizeHigh = 0;
    DWORD m_dwFileSizeLow = 0;
    DWORD m_dwFileAttributes = 0;
};

class CFileCleanupService {
public:
    static CFileCleanupService* GetInstance();
    // Deletes the instance and empties the destination root.
    static void Cleanup();

    // Sets the destination root from the local time: the storage card's
    // recovery folder, then "QXCTOC_y_m_d_h_m_s" and a backslash.
    void SetDestinationRootDir();
    CString GetDiskRootDir() const;

    // Measures the nine items into counters 44 to 52; returns 0.
    virtual int GetCounterDataInfo(CString user, CTOCCounterData* data, CString& error);
    int PopulateCounterDataInfo(CString user, CTOCCounterData* data, CString& error);

    int GetTotalNumberOfFilesToBeProcessed(CList<int, int>* items);
    // A folder (ending in "\"): its files; a file: its size in kilobytes;
    // nothing there: 0.
    int GetFileCount(CString path);
    int GetFileCountInDir(CString folder);
    int GetFileSizeInKB(CString path);
    // Creates the missing folders on the way to a file; nonzero when they all
    // exist afterwards.
    int ConfirmDestDir(CString path);
    // Appends a CFileInfoItem (owned by the list) per entry; nonzero when at
    // least one entry was found.
    int GetFileInfoInDir(CString& folder, CList<CObject*, CObject*>& list, CString& error);

    // The source of a data item (44 to 52); empty for any other code.
    static CString GetItemSource(int item);

    static CString m_strDiskRootDir;

    virtual ~CFileCleanupService() = default;

protected:
    CFileCleanupService();
    virtual int InitMembers();

private:
    static CFileCleanupService* ms_pFileCleanupService;
};
