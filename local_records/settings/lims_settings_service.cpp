/*
 * Loads and stores the LIMS settings page so that its password reaches the file only in sealed
 * form. Both readers go through LoadSealed, which also converts a password still in clear; one
 * then blanks the password and the other opens it. The update seals a new password or carries the
 * stored one over. Each entry point holds the page lock for its whole read-and-write sequence.
 */
#include "local_records/settings/lims_settings_service.h"

#include "local_records/settings/device_secret.h"

#include "shared_types/util/toc_gen_util.h"

namespace {
constexpr UINT kNoDeviceKey = 9413;
} // namespace

// Takes no lock itself, so the caller must hold it: the rewrite below has to follow the load
// without another store in between.
int CCnfgLIMSSettingsService::LoadSealed(CTOCCnfgLIMSSettings& record, CString& error) {
    const int result = Load(record, error);
    if (result != 0 || record.strLIMSPassword.IsEmpty() || device_secret::IsSealed(record.strLIMSPassword)) {
        return result;
    }
    CString sealed;
    if (device_secret::Seal(record.strLIMSPassword, sealed)) {
        CTOCCnfgLIMSSettings stored(record);
        stored.strLIMSPassword = sealed;
        // A failed rewrite does not fail the load and leaves its error text alone. The file still
        // has the clear password then, and the next load tries again.
        CString storeError;
        Store(stored, storeError);
        record.strLIMSPassword = sealed;
    }
    return result;
}

int CCnfgLIMSSettingsService::GetCnfgLIMSSettings(LPCTSTR, CTOCCnfgLIMSSettings* record, CString& error) {
    CSingleLock held(Lock(), TRUE);
    const int result = LoadSealed(*record, error);
    // Blanked even after a failed load, which may have filled part of the record.
    record->strLIMSPassword.Empty();
    return result;
}

int CCnfgLIMSSettingsService::GetWithSharePassword(CTOCCnfgLIMSSettings* record, CString& error) {
    CSingleLock held(Lock(), TRUE);
    const int result = LoadSealed(*record, error);
    if (device_secret::IsSealed(record->strLIMSPassword)) {
        // A secret sealed under a lost key is no password at all.
        CString clear;
        // The result is not needed: on failure the text stays empty, and so does the password
        // handed out.
        device_secret::Open(record->strLIMSPassword, clear);
        record->strLIMSPassword = clear;
    }
    return result;
}

int CCnfgLIMSSettingsService::UpdateCnfgLIMSSettings(LPCTSTR, CTOCCnfgLIMSSettings* record, CString& error) {
    CSingleLock held(Lock(), TRUE);
    // The changes go into a copy, so the caller's record never receives the sealed text.
    CTOCCnfgLIMSSettings stored(*record);
    if (record->strLIMSPassword.IsEmpty()) {
        // The stored secret stays; read without the timing trace of a page load.
        CTOCCnfgLIMSSettings old;
        CString loadError;
        // An already sealed password is carried over as it stands, without being opened. Only a
        // clear one that cannot be sealed refuses the store.
        if (LoadChecked(old, loadError, record_file::CheckLock::Whole) == 0 &&
            !old.strLIMSPassword.IsEmpty() &&
            !(device_secret::IsSealed(old.strLIMSPassword) ||
              device_secret::Seal(old.strLIMSPassword, old.strLIMSPassword))) {
            error = TOCGenUtil::LoadStringW(kNoDeviceKey);
            return -1;
        }
        stored.strLIMSPassword = old.strLIMSPassword;
    } else if (!device_secret::Seal(record->strLIMSPassword, stored.strLIMSPassword)) {
        // Never write the secret in clear: refuse the store.
        error = TOCGenUtil::LoadStringW(kNoDeviceKey);
        return -1;
    }
    return Store(stored, error);
}
