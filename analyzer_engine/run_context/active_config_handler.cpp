/*
 * Holds the active configuration as a series of immutable copies and lets readers reach the newest
 * through an atomic pointer. Installing one appends a copy under a lock, then switches the
 * pointer, then sets the flag that tells a real configuration from the defaults. The status update
 * reads the held copy and adds a device detail taken from the separate unnamed-configuration
 * snapshot. The singleton's creation and deletion share one mutex.
 */
#include "analyzer_engine/run_context/active_config_handler.h"

#include "analyzer_engine/run_context/life_line_data_handler.h"
#include "analyzer_engine/run_context/unnamed_active_config_handler.h"
#include "shared_types/records/sample_intro_settings.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

std::mutex& InstanceLock() {
    // A function-local static is initialised once, even under concurrent first calls, so the lock
    // is ready whenever the first caller arrives.
    static std::mutex lock;
    return lock;
}

CActiveConfigHandler*& Instance() {
    static CActiveConfigHandler* instance = nullptr;
    return instance;
}

constexpr UINT kClosedVialText = 3095;
constexpr UINT kOpenVialText = 3096;
constexpr UINT kPromptText = 3097;

// The detail the status screen shows beside the sample-introduction device;
// false when the device's page is not in the snapshot.
bool SampleIntroDetail(SampleIntro device, CString& detail) {
    CUnnamedActiveConfigHandler* snapshot = CUnnamedActiveConfigHandler::GetInstance();
    CString error;
    auto vialDetail = [](VialType type) {
        // Every vial type other than VIAL_CLOSED gets the open-vial text.
        return TOCGenUtil::LoadStringW(type == VIAL_CLOSED ? kClosedVialText : kOpenVialText);
    };
    switch (device) {
    case SI_ROTARY_AS:
        // The cast yields null both for a missing page and for one of another type, so both end in
        // false.
        if (auto* rotary = dynamic_cast<const CTOCCnfgRotaryAS*>(
                snapshot->GetUnnamedConfigStruct(UCT_CnfgRotaryAS, error))) {
            detail = vialDetail(rotary->vtVialType);
            return true;
        }
        return false;
    case SI_XYZ_AS:
        if (auto* xyz =
                dynamic_cast<const CTOCCnfgXyzAS*>(snapshot->GetUnnamedConfigStruct(UCT_CnfgXyzAS, error))) {
            detail = vialDetail(xyz->vtVialType);
            return true;
        }
        return false;
    case SI_SIPPER:
        if (auto* sipper =
                dynamic_cast<const CTOCCnfgSipper*>(snapshot->GetUnnamedConfigStruct(UCT_CnfgSipper, error))) {
            detail = sipper->bPromptStartOfSmpl == 1 ? TOCGenUtil::LoadStringW(kPromptText) : CString();
            return true;
        }
        return false;
    default:
        detail.Empty();
        return true;
    }
}

} // namespace

CActiveConfigHandler::CActiveConfigHandler() {
    // A default configuration is installed at once so that the pointer is valid before the first
    // activation.
    m_versions.push_back(std::make_unique<const TOCConfigStruct>());
    m_pCurrent.store(m_versions.back().get());
}

CActiveConfigHandler* CActiveConfigHandler::GetInstance() {
    std::lock_guard lock(InstanceLock());
    if (Instance() == nullptr) {
        Instance() = new CActiveConfigHandler;
    }
    return Instance();
}

// All held versions go with the handler, so pointers obtained from GetActiveConfig must no longer
// be in use.
void CActiveConfigHandler::Release() {
    std::lock_guard lock(InstanceLock());
    delete Instance();
    Instance() = nullptr;
}

const TOCConfigStruct* CActiveConfigHandler::GetActiveConfig() const {
    return m_pCurrent.load();
}

bool CActiveConfigHandler::GetActiveConfig(TOCConfigStruct& config) const {
    if (!m_bActive.load()) {
        return false;
    }
    config = *m_pCurrent.load();
    return true;
}

void CActiveConfigHandler::SetActiveConfig(const TOCConfigStruct* config) {
    std::lock_guard lock(m_versionsLock);
    // Growing the vector moves only the owning pointers, not the configurations, so addresses
    // already given to readers stay valid.
    m_versions.push_back(config != nullptr ? std::make_unique<const TOCConfigStruct>(*config)
                                           : std::make_unique<const TOCConfigStruct>());
    m_pCurrent.store(m_versions.back().get());
    // The flag follows the pointer, so on a first activation a reader that sees it set also finds
    // the new configuration and not the defaults.
    m_bActive.store(config != nullptr);
}

void CActiveConfigHandler::UpdateStatusPacket() {
    // The pointer is fetched once, so all the fields below come from the same version even if
    // another is installed meanwhile.
    const TOCConfigStruct& config = *GetActiveConfig();
    CTOCStatusStruct* status = CLifeLineDataHandler::GetInstance()->GetStatusStruct();
    status->SetActvCnfgNm(config.strName);
    status->SetSampleIntroInUse(config.siActvIntroDevice);
    status->SetKeyboardInUse(config.bUseAttachedKeyboard);
    status->SetUseCO2Trap(config.bUseCO2Trap);
    status->SetUsePOCModule(config.bUsePOCModule);
    status->SetUseTNbModule(config.bUseTNbModule);
    status->SetUserNoticeEnabled(config.bEnableUserNotice);
    status->SetWithCRDSModule(config.bWithSolidsCRDS);
    CString detail;
    // When the page is missing, the detail already in the status record is left as it was.
    if (SampleIntroDetail(config.siActvIntroDevice, detail)) {
        status->SetSampleIntroAddlDetails(detail);
    }
}
