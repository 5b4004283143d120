/*
 * Gives the configuration pages typed access to their record files through pairs of get and update
 * methods. A caller sets the oxidation mode on the service class, takes the instance from
 * GetInstance and passes a record, which the page frame fills from the file or writes to it. The
 * result code and the error text of the frame go back to the caller unchanged. The services keep
 * paths but no copy of a record, so a get goes to the frame again. Paths are fixed when an
 * instance is built, which is why the mode must come first.
 */
#pragma once

// The services of the configuration pages kept in "\UnNamedConfig" of the
// database folder of the oxidation mode: the unnamed, current configuration.
// Each loads its page's record from its file and stores it there with the
// frame's first form, under its own lock. The user argument names the acting
// user of the request; these services do not use it.
#include "local_records/settings/lims_settings_service.h"
#include "local_records/settings/page_service.h"
#include "local_records/settings/service_singleton.h"
#include "shared_types/records/detection_settings.h"
#include "shared_types/records/module_settings.h"
#include "shared_types/records/sample_intro_settings.h"
#include "shared_types/records/system_settings.h"

// The mode is a static member of the singleton template and so exists once per service class.
// Setting it on this service leaves the others without one, and their GetInstance still answers
// null.
class CCnfgAutoStartupService : public ModeGatedSingleton<CCnfgAutoStartupService>, public PageService {
public:
    int GetCnfgAutoStartup(LPCTSTR, CTOCCnfgAutoStartup* record, CString& error) {
        // The pointer is dereferenced before the frame is entered, so the caller must pass a real
        // record; null gets no error code here.
        return Load(*record, error);
    }
    // The flag is not used: the caller reprograms the start-up scheduler itself.
    int UpdateCnfgAutoStartup(LPCTSTR, CTOCCnfgAutoStartup* record, bool, CString& error) {
        return Store(*record, error);
    }

private:
    // The short name means the singleton base of this very class. Without the friendship
    // GetInstance could not call the private constructor, and a public one would allow a second
    // instance with a second lock.
    friend ModeGatedSingleton;
    // The path continues the mode's database folder, so it starts with a backslash. Renaming the
    // file would leave settings already stored under the present name unread.
    CCnfgAutoStartupService() : PageService(_T("\\UnNamedConfig\\CnfgAutoStartup.cnf")) {}
};

// Two pages, EPC and EFC, in two files under one lock.
class CCnfgEpcEfcService : public ModeGatedSingleton<CCnfgEpcEfcService>, public PageService {
public:
    int GetCnfgEpcSettings(CString, CTOCCnfgEpcModules* record, CString& error) {
        // The inherited Load takes no path and serves the file given to the base constructor,
        // which here is the EPC page.
        return Load(*record, error);
    }
    int UpdateCnfgEpcSettings(CString, CTOCCnfgEpcModules* record, CString& error) {
        return Store(*record, error);
    }
    int GetCnfgEfcSettings(CString, CTOCCnfgEfcModules* record, CString& error) {
        // The EFC page has to name its path, since the inherited short form would address the EPC
        // file.
        return record_file::Load(m_strEfcFilePath, Lock(), *record, error);
    }
    int UpdateCnfgEfcSettings(CString, CTOCCnfgEfcModules* record, CString& error) {
        // Storing EFC leaves the EPC file alone. Saving both pages takes two calls, so when the
        // second fails the first is already on disk.
        return record_file::Store(m_strEfcFilePath, Lock(), *record, error);
    }

    // The reference points into the instance and ends with it; copy the string if it must outlast
    // Release.
    const CString& GetEfcFilePath() const { return m_strEfcFilePath; }

private:
    friend ModeGatedSingleton;
    // The base is built first with the EPC path, then the EFC path is put together from the same
    // mode folder. Both therefore belong to the mode that was set when the instance was made.
    CCnfgEpcEfcService()
        : PageService(_T("\\UnNamedConfig\\CnfgEpcSettings.cnf")),
          m_strEfcFilePath(FolderPath(Folder::OxidationMode) + _T("\\UnNamedConfig\\CnfgEfcSettings.cnf")) {}

    CString m_strEfcFilePath;
};

// To move to another mode, call Release, then SetOxidationMode, then GetInstance. While an
// instance exists SetOxidationMode returns 0 and the old folder stays in use.
class CCnfgCO2DetectorService : public ModeGatedSingleton<CCnfgCO2DetectorService>, public PageService {
public:
    int GetCnfgCO2Detector(LPCTSTR, CTOCCnfgCO2Detector* record, CString& error) {
        return Load(*record, error);
    }
    int UpdateCnfgCO2Detector(LPCTSTR, CTOCCnfgCO2Detector* record, CString& error) {
        return Store(*record, error);
    }

private:
    friend ModeGatedSingleton;
    CCnfgCO2DetectorService() : PageService(_T("\\UnNamedConfig\\CnfgCO2Detector.cnf")) {}
};

// The record type and the file name belong together: the get and update methods must use the same
// type, or a stored page could not be read back as written.
class CCnfgCO2TrapService : public ModeGatedSingleton<CCnfgCO2TrapService>, public PageService {
public:
    int GetCnfgCO2Trap(LPCTSTR, CTOCCnfgCO2Trap* record, CString& error) { return Load(*record, error); }
    int UpdateCnfgCO2Trap(LPCTSTR, CTOCCnfgCO2Trap* record, CString& error) { return Store(*record, error); }

private:
    friend ModeGatedSingleton;
    CCnfgCO2TrapService() : PageService(_T("\\UnNamedConfig\\CnfgCO2Trap.cnf")) {}
};

// An update hands over the whole record, not single fields. To change one setting, get the page,
// alter the field and store it all.
class CCnfgCSVSettingsService : public ModeGatedSingleton<CCnfgCSVSettingsService>, public PageService {
public:
    int GetCnfgCSVSettings(LPCTSTR, CTOCCnfgCSVSettings* record, CString& error) {
        return Load(*record, error);
    }
    int UpdateCnfgCSVSettings(LPCTSTR, CTOCCnfgCSVSettings* record, CString& error) {
        return Store(*record, error);
    }

private:
    friend ModeGatedSingleton;
    CCnfgCSVSettingsService() : PageService(_T("\\UnNamedConfig\\CnfgCSVSettings.cnf")) {}
};

// The user comes as a CString by value here, where other pages take a plain string pointer. The
// difference has no effect on the file, as the argument is unnamed and unused.
class CCnfgDrainSettingService : public ModeGatedSingleton<CCnfgDrainSettingService>, public PageService {
public:
    int GetCnfgDrainSettings(CString, CTOCCnfgDrainSettings* record, CString& error) {
        return Load(*record, error);
    }
    int UpdateCnfgDrainSettings(CString, CTOCCnfgDrainSettings* record, CString& error) {
        return Store(*record, error);
    }

private:
    friend ModeGatedSingleton;
    CCnfgDrainSettingService() : PageService(_T("\\UnNamedConfig\\CnfgDrainSettings.cnf")) {}
};

// A get and a later update are separate calls with no lock held between them. If two callers both
// read the page and then store it, the later store replaces the earlier one.
class CCnfgDTSSettingService : public ModeGatedSingleton<CCnfgDTSSettingService>, public PageService {
public:
    int GetCnfgDTSSettings(CString, CTOCCnfgDTSSettings* record, CString& error) {
        return Load(*record, error);
    }
    int UpdateCnfgDTSSettings(CString, CTOCCnfgDTSSettings* record, CString& error) {
        return Store(*record, error);
    }

private:
    friend ModeGatedSingleton;
    CCnfgDTSSettingService() : PageService(_T("\\UnNamedConfig\\CnfgDTSSettings.cnf")) {}
};

// Not the same page as in CCnfgEpcEfcService: this record has its own file and lock, and storing
// it changes neither the EPC nor the EFC module file.
class CCnfgEPCEFCSettingService : public ModeGatedSingleton<CCnfgEPCEFCSettingService>, public PageService {
public:
    int GetCnfgEPCEFCSettings(CString, CTOCCnfgEPCEFCSettings* record, CString& error) {
        return Load(*record, error);
    }
    int UpdateCnfgEPCEFCSettings(CString, CTOCCnfgEPCEFCSettings* record, CString& error) {
        return Store(*record, error);
    }

private:
    friend ModeGatedSingleton;
    CCnfgEPCEFCSettingService() : PageService(_T("\\UnNamedConfig\\CnfgEPCEFCSettings.cnf")) {}
};

// The accepted modes are 1 to 3. With mode 4 SetOxidationMode returns 0, the mode stays at 0 and
// GetInstance gives null.
class CCnfgHeatedZonesService : public ModeGatedSingleton<CCnfgHeatedZonesService>, public PageService {
public:
    int GetCnfgHeatedZones(LPCTSTR, CTOCCnfgHeatedZones* record, CString& error) {
        return Load(*record, error);
    }
    int UpdateCnfgHeatedZones(LPCTSTR, CTOCCnfgHeatedZones* record, CString& error) {
        return Store(*record, error);
    }

private:
    friend ModeGatedSingleton;
    CCnfgHeatedZonesService() : PageService(_T("\\UnNamedConfig\\CnfgHeatedZones.cnf")) {}
};

// This page is a single record, separate from the syringe pump list, which has its own file and
// service.
class CCnfgMnlSyringeService : public ModeGatedSingleton<CCnfgMnlSyringeService>, public PageService {
public:
    int GetCnfgMnlSyringe(LPCTSTR, CTOCCnfgMnlSyringe* record, CString& error) {
        return Load(*record, error);
    }
    int UpdateCnfgMnlSyringe(LPCTSTR, CTOCCnfgMnlSyringe* record, CString& error) {
        return Store(*record, error);
    }

private:
    friend ModeGatedSingleton;
    CCnfgMnlSyringeService() : PageService(_T("\\UnNamedConfig\\CnfgMnlSyringe.cnf")) {}
};

// GetInstance can also give null after the mode was accepted, because the instance is made with a
// non-throwing new. Check the pointer before the first call.
class CCnfgPeakSettingService : public ModeGatedSingleton<CCnfgPeakSettingService>, public PageService {
public:
    int GetCnfgPeakSettings(CString, CTOCCnfgPeakSettings* record, CString& error) {
        return Load(*record, error);
    }
    int UpdateCnfgPeakSettings(CString, CTOCCnfgPeakSettings* record, CString& error) {
        return Store(*record, error);
    }

private:
    friend ModeGatedSingleton;
    CCnfgPeakSettingService() : PageService(_T("\\UnNamedConfig\\CnfgPeakSettings.cnf")) {}
};

// Do not keep the instance pointer across Release, which deletes the object; ask GetInstance
// again.
class CCnfgPOCModuleService : public ModeGatedSingleton<CCnfgPOCModuleService>, public PageService {
public:
    int GetCnfgPOCModule(LPCTSTR, CTOCCnfgPOCModule* record, CString& error) { return Load(*record, error); }
    int UpdateCnfgPOCModule(LPCTSTR, CTOCCnfgPOCModule* record, CString& error) {
        return Store(*record, error);
    }

private:
    friend ModeGatedSingleton;
    CCnfgPOCModuleService() : PageService(_T("\\UnNamedConfig\\CnfgPOCModule.cnf")) {}
};

// The mode selects the folder, so preferences stored under mode 1 are not the ones read under mode
// 3.
class CCnfgPreferencesService : public ModeGatedSingleton<CCnfgPreferencesService>, public PageService {
public:
    int GetCnfgPreferences(LPCTSTR, CTOCCnfgPreferences* record, CString& error) {
        return Load(*record, error);
    }
    int UpdateCnfgPreferences(LPCTSTR, CTOCCnfgPreferences* record, CString& error) {
        return Store(*record, error);
    }

private:
    friend ModeGatedSingleton;
    CCnfgPreferencesService() : PageService(_T("\\UnNamedConfig\\CnfgPreferences.cnf")) {}
};

// Release drops only the service object; the stored page stays on disk and the next instance for
// the same mode finds it.
class CCnfgPrinterSettingService : public ModeGatedSingleton<CCnfgPrinterSettingService>, public PageService {
public:
    int GetCnfgPrinterSettings(CString, CTOCCnfgPrinterSettings* record, CString& error) {
        return Load(*record, error);
    }
    int UpdateCnfgPrinterSettings(CString, CTOCCnfgPrinterSettings* record, CString& error) {
        return Store(*record, error);
    }

private:
    friend ModeGatedSingleton;
    CCnfgPrinterSettingService() : PageService(_T("\\UnNamedConfig\\CnfgPrinterSettings.cnf")) {}
};

// Besides the page pair, this service has operations that take no record from the caller, so they
// need only the instance, a user and a string for the text.
class CCnfgRemindersService : public ModeGatedSingleton<CCnfgRemindersService>, public PageService {
public:
    int GetCnfgReminders(LPCTSTR, CTOCCnfgReminders* record, CString& error) { return Load(*record, error); }
    int UpdateCnfgReminders(LPCTSTR, CTOCCnfgReminders* record, CString& error) {
        return Store(*record, error);
    }

    // The reminder checks and the reagent renewal: reminders_service.cpp.
    int CheckIfCalibOutdated(LPCTSTR user, CString& messages);
    int CheckIfRgntOutdated(LPCTSTR user, CString& messages);
    int UpdateRgnt(LPCTSTR user, CString& error);
    int UpdateLastRgntDate(COleDateTime date, LPCTSTR user, CString& error);

private:
    friend ModeGatedSingleton;
    CCnfgRemindersService() : PageService(_T("\\UnNamedConfig\\CnfgReminders.cnf")) {}
};

// A new page follows this pattern and needs a file name of its own. Two services on one file would
// guard it with two different locks, and their loads and stores could overlap.
class CCnfgRWRBSettingsService : public ModeGatedSingleton<CCnfgRWRBSettingsService>, public PageService {
public:
    int GetCnfgRWRBSettings(LPCTSTR, CTOCCnfgRWRBSettings* record, CString& error) {
        return Load(*record, error);
    }
    int UpdateCnfgRWRBSettings(LPCTSTR, CTOCCnfgRWRBSettings* record, CString& error) {
        return Store(*record, error);
    }

private:
    friend ModeGatedSingleton;
    CCnfgRWRBSettingsService() : PageService(_T("\\UnNamedConfig\\CnfgRWRBSettings.cnf")) {}
};

// Both bases are needed: the singleton gives the one shared instance and its mode, the page base
// gives the path, the lock and the load and store calls.
class CCnfgTNbModuleService : public ModeGatedSingleton<CCnfgTNbModuleService>, public PageService {
public:
    int GetCnfgTNbModule(LPCTSTR, CTOCCnfgTNbModule* record, CString& error) { return Load(*record, error); }
    int UpdateCnfgTNbModule(LPCTSTR, CTOCCnfgTNbModule* record, CString& error) {
        return Store(*record, error);
    }

private:
    friend ModeGatedSingleton;
    CCnfgTNbModuleService() : PageService(_T("\\UnNamedConfig\\CnfgTNbModule.cnf")) {}
};
