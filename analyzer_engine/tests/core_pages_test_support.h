#pragma once

// The page commands of the core facade on a fresh flash-store root: every
// page service and the audit trail in one oxidation mode, the audit policy
// set by the test, and the audit entries and records read back as stored.
#include <memory>
#include <string>
#include <vector>

#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/run_context/active_audit_log_handler.h"
#include "analyzer_engine/tests/run_context_test_support.h"
#include "local_records/records/audit_log_service.h"
#include "local_records/settings/auto_startup_scheduler.h"
#include "local_records/settings/device_host_config_general_service.h"
#include "local_records/settings/device_wide_services.h"
#include "platform/core/archive.h"
#include "platform/core/mem_file.h"
#include "shared_types/records/detection_settings.h"
#include "shared_types/records/device_config.h"
#include "shared_types/records/module_settings.h"
#include "shared_types/records/sample_intro_settings.h"
#include "shared_types/records/system_settings.h"

namespace engine_test {

// A fresh record of the class of the page type; null for a type that holds
// no page.
inline std::unique_ptr<CObject> MakePage(int type) {
    switch (type) {
    case 0: return std::make_unique<CTOCCnfgAtLineAS>();
    case 1: return std::make_unique<CTOCCnfgMnlSyringe>();
    case 2:
    case 21: return std::make_unique<CTOCCnfgSyringePumpHeader>();
    case 3: return std::make_unique<CTOCCnfgCO2Detector>();
    case 4: return std::make_unique<CTOCCnfgTNbModule>();
    case 5: return std::make_unique<CTOCCnfgPOCModule>();
    case 6: return std::make_unique<CTOCCnfgCO2Trap>();
    case 7: return std::make_unique<CTOCCnfgHeatedZones>();
    case 8: return std::make_unique<CTOCCnfgAutoStartup>();
    case 9: return std::make_unique<CTOCCnfgPreferences>();
    case 10: return std::make_unique<CTOCCnfgReminders>();
    case 11: return std::make_unique<CTOCCnfgLIMSSettings>();
    case 12: return std::make_unique<CTOCCnfgSipper>();
    case 13: return std::make_unique<CTOCCnfgXyzAS>();
    case 14: return std::make_unique<CTOCCnfgRotaryAS>();
    case 19: return std::make_unique<CTOCCnfgEpcModules>();
    case 20: return std::make_unique<CTOCCnfgEfcModules>();
    case 22: return std::make_unique<CTOCCnfgGeneralOption>();
    case 23: return std::make_unique<CTOCCnfgDTSSettings>();
    case 24: return std::make_unique<CDeviceConfigGeneralSettings>();
    case 25: return std::make_unique<CTOCCnfgSolids>();
    case 26: return std::make_unique<CTOCCnfgDrainSettings>();
    case 27: return std::make_unique<CTOCCnfgEPCEFCSettings>();
    case 28: return std::make_unique<CTOCCnfgPeakSettings>();
    case 29: return std::make_unique<CTOCCnfgPrinterSettings>();
    case 30: return std::make_unique<CTOCCnfgRWRBSettings>();
    case 31: return std::make_unique<CDeviceConfigOtherSettings>();
    case 32: return std::make_unique<CTOCCnfgCSVSettings>();
    case 33: return std::make_unique<CEFCCarrierGasMode>();
    case 34: return std::make_unique<CTOCCnfgSolidsRingdown>();
    default: return nullptr;
    }
}

// The stored image of a record, to compare two records whole.
inline std::vector<BYTE> Image(const CObject& record) {
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    const_cast<CObject&>(record).Serialize(ar);
    ar.Close();
    std::vector<BYTE> bytes(static_cast<std::size_t>(file.GetLength()));
    file.Seek(0, CFile::begin);
    file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

class CorePagesTest : public RunContextTest {
protected:
    void SetUp() override {
        RunContextTest::SetUp();
        UsePageMode(OXIDATION_MODE_WET_CHEMISTRY);
        CCoreInterface::SetActiveUserID(_T("alice"));
        // No policy restored: nothing audited until a test sets one.
        SetPolicy(0, 0);
    }

    void TearDown() override {
        // An automatic start-up page re-plans the scheduler's threads.
        CTOCAutoStartupScheduler::Release();
        CTOCAuditLogService::Release();
        CEFCCarrierGasModeService::Release();
        CDeviceHostConfigGeneralService::Release();
        CTOCCnfgGeneralOptionService::Release();
        CCoreInterface::SetActiveUserID(CString());
        RunContextTest::TearDown();
    }

    // The run context's services and the ones beside them in the mode.
    void UsePageMode(TOCOxidationMode mode) {
        UseMode(mode);
        CTOCAuditLogService::Release();
        CEFCCarrierGasModeService::Release();
        CTOCAuditLogService::SetOxidationMode(mode);
        CEFCCarrierGasModeService::SetOxidationMode(mode);
        std::filesystem::create_directories(Host(ModeFolder(mode) + "/Maint"));
    }

    static void SetPolicy(unsigned mask, unsigned level) {
        CActiveAuditLogHandler::ms_nBitmask.store(mask);
        CActiveAuditLogHandler::ms_nAuditLevel.store(level);
    }

    // The descriptions of the audit trail, oldest first.
    static std::vector<std::string> AuditTexts() {
        std::vector<std::string> texts;
        CTOCAuditLogService* service = CTOCAuditLogService::GetInstance();
        if (service == nullptr) {
            return texts;
        }
        CTOCAuditLogService::AuditLogList list;
        CString error;
        service->GetLogDetails(_T("t"), 0, list, error);
        POSITION at = list.GetHeadPosition();
        while (at != nullptr) {
            texts.push_back(list.GetNext(at)->m_strDescription.ToUtf8());
        }
        CTOCAuditLogService::DeleteContent(list);
        return texts;
    }

    static std::string LastAuditText() {
        const std::vector<std::string> texts = AuditTexts();
        return texts.empty() ? std::string() : texts.back();
    }

    static int Update(CObject& record, int type, CString& error) {
        return CCoreInterface::UpdateUnnamedConfigStruct(&record, static_cast<UnnamedConfigType>(type),
                                                         CString(), error);
    }
};

} // namespace engine_test
