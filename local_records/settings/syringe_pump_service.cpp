/*
 * Keeps the syringe pump list as one record file and answers questions about it by pump size. Each
 * operation begins with the folder check, so a missing folder is told apart from a missing or
 * unreadable list. The size searches hold no list between calls: they load the stored one afresh,
 * so they see the latest update. Updates and loads use the same path and the same lock.
 */
#include "local_records/settings/resource_validator.h"
#include "local_records/settings/sample_intro_services.h"

CCnfgSyringePumpService::CCnfgSyringePumpService()
    : PageService(_T("\\UnNamedConfig\\CnfgSyringePump.cnf")),
      m_strFolderPath(FolderPath(Folder::OxidationMode) + _T("\\UnNamedConfig")) {}

int CCnfgSyringePumpService::CheckFolder(CString& error) const {
    // The text is written to error only on failure; on success the caller's string keeps what it
    // held.
    if (CResourceValidator::ValidateFolderExistence(m_strFolderPath) != 0) {
        error = record_text::Format(record_text::kInvalidPath, record_text::Load(record_text::kSyringePump));
        return record_result::kInvalidFolder;
    }
    return record_result::kSuccess;
}

int CCnfgSyringePumpService::UpdateCnfgSyringePumps(CString&, CTOCCnfgSyringePumpHeader* header,
                                                    CString& error) {
    const int folder = CheckFolder(error);
    if (folder != record_result::kSuccess) {
        return folder;
    }
    return record_file::StoreChecked(GetRecordFilePath(), Lock(), *header, error);
}

int CCnfgSyringePumpService::FindAllSyringePumps(CString&, CTOCCnfgSyringePumpHeader* header,
                                                 CString& error) {
    const int folder = CheckFolder(error);
    if (folder != record_result::kSuccess) {
        return folder;
    }
    return record_file::LoadList(GetRecordFilePath(), *Lock(), *header, error);
}

int CCnfgSyringePumpService::FindSyringePumpBySize(CString& user, SyringeSize size, CTOCCnfgSyringePump* pump,
                                                   CString& error) {
    // The folder check comes before the null check, so a null pump with a missing folder gives
    // -19, not -2.
    const int folder = CheckFolder(error);
    if (folder != record_result::kSuccess) {
        return folder;
    }
    if (pump == nullptr) {
        error =
            record_text::Format(record_text::kEmptyStructure, record_text::Load(record_text::kSyringePump));
        return record_result::kNoRecord;
    }
    CTOCCnfgSyringePumpHeader stored;
    // A failed load passes its own code on, which keeps it distinct from -15 for a list without
    // that size.
    const int loaded = FindAllSyringePumps(user, &stored, error);
    if (loaded != record_result::kSuccess) {
        return loaded;
    }
    for (POSITION position = stored.lstSyringePumps.GetHeadPosition(); position != nullptr;) {
        const CTOCCnfgSyringePump* candidate = stored.lstSyringePumps.GetNext(position);
        if (candidate != nullptr && candidate->syringesizePump == size) {
            *pump = *candidate;
            return record_result::kSuccess;
        }
    }
    error = record_text::Load(record_text::kRecordNotFound);
    return record_result::kNotFound;
}

int CCnfgSyringePumpService::DoesSyringePumpsExist(CString& user, SyringeSize size, CString& error) {
    CTOCCnfgSyringePump pump;
    // The local pump only receives the copy, so -2 cannot occur here. Compare the result with 0:
    // -15 would count as true in a plain condition.
    return FindSyringePumpBySize(user, size, &pump, error);
}
