#pragma once

// The common part of the configuration-page services: the path of the page's
// record file, built once from the database folder of the oxidation mode (or
// the database root, for files that every mode shares), and the lock held
// across each load and store of the page.
#include "local_records/settings/record_file_frame.h"
#include "platform/core/cstring.h"
#include "platform/os/critical_section.h"

class PageService {
public:
    enum class Folder { OxidationMode, DatabaseRoot };
    enum class Locking { Locked, Unlocked };

    virtual ~PageService();
    PageService(const PageService&) = delete;
    PageService& operator=(const PageService&) = delete;

    const CString& GetRecordFilePath() const { return m_strFilePath; }

    // The folder the paths of a service are built in.
    static CString FolderPath(Folder folder);

protected:
    // relativePath begins with a backslash ("\UnNamedConfig\CnfgCO2Detector.cnf").
    explicit PageService(LPCTSTR relativePath, Folder folder = Folder::OxidationMode,
                         Locking locking = Locking::Locked);

    // First form.
    int Load(CObject& record, CString& error) {
        return record_file::Load(m_strFilePath, Lock(), record, error);
    }
    int Store(CObject& record, CString& error) {
        return record_file::Store(m_strFilePath, Lock(), record, error);
    }
    // Second form.
    int LoadChecked(CObject& record, CString& error, record_file::CheckLock holding) {
        return record_file::LoadChecked(m_strFilePath, m_lock, holding, record, error);
    }
    int StoreChecked(CObject& record, CString& error) {
        return record_file::StoreChecked(m_strFilePath, &m_lock, record, error);
    }

    CCriticalSection* Lock() { return m_locking == Locking::Locked ? &m_lock : nullptr; }

private:
    CString m_strFilePath;
    Locking m_locking;
    CCriticalSection m_lock;
};
