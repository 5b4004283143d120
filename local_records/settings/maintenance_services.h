#pragma once

// The records behind the maintenance screens: system information, the
// leak-test settings and last result, and the last self test, in record files
// of the database folder of the oxidation mode. They read and write with the
// frame's first form and take no lock.
#include "local_records/settings/page_service.h"
#include "local_records/settings/service_singleton.h"
#include "shared_types/records/maintenance.h"

class CSystemInfoService : public ModeGatedSingleton<CSystemInfoService>, public PageService {
public:
    int UpdateSystemInfo(LPCTSTR, CTOCSystemInfo* record, CString& error) { return Store(*record, error); }
    // 1 with "File not found!" when no record was stored yet.
    int GetSystemInfo(LPCTSTR user, CTOCSystemInfo* record, CString& error);

private:
    friend ModeGatedSingleton;
    CSystemInfoService()
        : PageService(_T("\\Maint\\SystemInfo.cnf"), Folder::OxidationMode, Locking::Unlocked) {}
};

class CTOCLeakTestService : public ModeStoringSingleton<CTOCLeakTestService>, public PageService {
public:
    // -1 while the stored mode is 0; a failure carries the service's own text.
    int UpdateLeakTestSettings(LPCTSTR user, CTOCLeakTestSettings& settings, CString& error);
    int GetLeakTestSettings(LPCTSTR user, CTOCLeakTestSettings& settings, CString& error);

    int UpdateLastTestResult(LPCTSTR, CTOCLeakTestStruct& result, CString& error) {
        return Store(result, error);
    }
    int GetLastTestResult(LPCTSTR, CTOCLeakTestStruct& result, CString& error) { return Load(result, error); }
    // The worst section result of the last test: 2 when a section failed, else
    // 1 when one warned; otherwise `result` keeps the caller's value.
    int GetLastTestFinalResult(LPCTSTR user, TestResult& result, CString& error);

    const CString& GetSettingsFilePath() const { return m_strSettingsFilePath; }

private:
    friend ModeStoringSingleton;
    CTOCLeakTestService();

    CString m_strSettingsFilePath;
};

class CTOCSelfTestService : public ModeStoringSingleton<CTOCSelfTestService>, public PageService {
public:
    int UpdateTestResult(LPCTSTR, CTOCSelfTest& result, CString& error) { return Store(result, error); }
    int GetLastTestResult(LPCTSTR, CTOCSelfTest& result, CString& error) { return Load(result, error); }
    // The final status of the last self test: -2 when a step failed, else -3
    // when a step never ran; otherwise `status` keeps the caller's value.
    int GetLastTestFinalResult(LPCTSTR user, SelfTestStatus& status, CString& error);

private:
    friend ModeStoringSingleton;
    CTOCSelfTestService()
        : PageService(_T("\\TestResults\\SelfTestResults.str"), Folder::OxidationMode, Locking::Unlocked) {}
};
