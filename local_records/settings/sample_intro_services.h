#pragma once

// The services of the sample-introduction pages in "\UnNamedConfig" of the
// database folder of the oxidation mode. They use the frame's second form: a
// missing page is reported as a missing record, and there is no timing trace.
// The syringe pumps are one list in one file.
#include "local_records/settings/page_service.h"
#include "local_records/settings/service_singleton.h"
#include "shared_types/records/sample_intro_settings.h"

class CCnfgAtLineASService : public ModeGatedSingleton<CCnfgAtLineASService>, public PageService {
public:
    int GetCnfgAtLineAS(LPCTSTR, CTOCCnfgAtLineAS* record, CString& error) {
        return LoadChecked(*record, error, record_file::CheckLock::Separate);
    }
    int UpdateCnfgAtLineAS(LPCTSTR, CTOCCnfgAtLineAS* record, CString& error) {
        return StoreChecked(*record, error);
    }

private:
    friend ModeGatedSingleton;
    CCnfgAtLineASService() : PageService(_T("\\UnNamedConfig\\CnfgAtLineAS.cnf")) {}
};

class CCnfgRotaryASService : public ModeGatedSingleton<CCnfgRotaryASService>, public PageService {
public:
    int GetCnfgRotaryAS(LPCTSTR, CTOCCnfgRotaryAS* record, CString& error) {
        return LoadChecked(*record, error, record_file::CheckLock::Whole);
    }
    int UpdateCnfgRotaryAS(LPCTSTR, CTOCCnfgRotaryAS* record, CString& error) {
        return StoreChecked(*record, error);
    }

private:
    friend ModeGatedSingleton;
    CCnfgRotaryASService() : PageService(_T("\\UnNamedConfig\\CnfgRotaryAS.cnf")) {}
};

class CCnfgSipperService : public ModeGatedSingleton<CCnfgSipperService>, public PageService {
public:
    int GetCnfgSipper(LPCTSTR, CTOCCnfgSipper* record, CString& error) {
        return LoadChecked(*record, error, record_file::CheckLock::Separate);
    }
    int UpdateCnfgSipper(LPCTSTR, CTOCCnfgSipper* record, CString& error) {
        return StoreChecked(*record, error);
    }

private:
    friend ModeGatedSingleton;
    CCnfgSipperService() : PageService(_T("\\UnNamedConfig\\CnfgSipper.cnf")) {}
};

class CCnfgSolidsRingdownService : public ModeGatedSingleton<CCnfgSolidsRingdownService>, public PageService {
public:
    int GetCnfgSolidsRingdown(LPCTSTR, CTOCCnfgSolidsRingdown* record, CString& error) {
        return LoadChecked(*record, error, record_file::CheckLock::Separate);
    }
    int UpdateCnfgSolidsRingdown(LPCTSTR, CTOCCnfgSolidsRingdown* record, CString& error) {
        return StoreChecked(*record, error);
    }

private:
    friend ModeGatedSingleton;
    CCnfgSolidsRingdownService() : PageService(_T("\\UnNamedConfig\\CnfgSolidsRingdown.cnf")) {}
};

class CCnfgSolidsService : public ModeGatedSingleton<CCnfgSolidsService>, public PageService {
public:
    int GetCnfgSolids(LPCTSTR, CTOCCnfgSolids* record, CString& error) {
        return LoadChecked(*record, error, record_file::CheckLock::Whole);
    }
    int UpdateCnfgSolids(LPCTSTR, CTOCCnfgSolids* record, CString& error) {
        return StoreChecked(*record, error);
    }

private:
    friend ModeGatedSingleton;
    CCnfgSolidsService() : PageService(_T("\\UnNamedConfig\\CnfgSolids.cnf")) {}
};

class CCnfgXyzASService : public ModeGatedSingleton<CCnfgXyzASService>, public PageService {
public:
    int GetCnfgXyzAS(LPCTSTR, CTOCCnfgXyzAS* record, CString& error) {
        return LoadChecked(*record, error, record_file::CheckLock::Separate);
    }
    int UpdateCnfgXyzAS(LPCTSTR, CTOCCnfgXyzAS* record, CString& error) {
        return StoreChecked(*record, error);
    }

private:
    friend ModeGatedSingleton;
    CCnfgXyzASService() : PageService(_T("\\UnNamedConfig\\CnfgXyzAS.cnf")) {}
};

// The list of syringe pumps in "\UnNamedConfig\CnfgSyringePump.cnf". Every
// operation first checks that the folder exists (-19 otherwise).
class CCnfgSyringePumpService : public ModeGatedSingleton<CCnfgSyringePumpService>, public PageService {
public:
    int UpdateCnfgSyringePumps(CString& user, CTOCCnfgSyringePumpHeader* header, CString& error);
    int FindAllSyringePumps(CString& user, CTOCCnfgSyringePumpHeader* header, CString& error);
    // 0 with the first stored pump of that size copied into *pump; -15 when
    // none has it; -2 for a null pump.
    int FindSyringePumpBySize(CString& user, SyringeSize size, CTOCCnfgSyringePump* pump, CString& error);
    // 0 when a pump of that size is stored, -15 when none is.
    int DoesSyringePumpsExist(CString& user, SyringeSize size, CString& error);

private:
    friend ModeGatedSingleton;
    CCnfgSyringePumpService();

    // 0, or -19 with its text when the folder is missing.
    int CheckFolder(CString& error) const;

    CString m_strFolderPath;
};
