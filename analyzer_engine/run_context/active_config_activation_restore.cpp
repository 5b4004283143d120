// The start-up restore of the active configuration, falling back to the
// system's "DefaultConfig" when the stored one cannot be activated.
#include "analyzer_engine/run_context/active_config_handler.h"
#include "local_records/settings/active_service.h"
#include "shared_types/settings/toc_q750_ini_config.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

constexpr UINT kBootUpText = 2232;
constexpr UINT kDefaultFailedText = 3089;
constexpr UINT kUsingDefaultText = 3090;
constexpr const TCHAR* kDefaultConfigName = _T("DefaultConfig");
constexpr const TCHAR* kCoreUser = _T("qxctoc-core");

} // namespace

int CActiveConfigHandler::RestoreActiveConfig(CString& error, bool allowSolids) {
    CActiveService* active = CActiveService::GetInstance();
    const CString bootUp = TOCGenUtil::LoadStringW(kBootUpText);
    // Activates "DefaultConfig" and reports it with the stored
    // configuration's name and the reason it was not used.
    const auto fallBack = [&](const CString& storedName, const CString& reason) {
        CString scratch;
        // The default is activated with allowSolids false, so a failed validation is not excused
        // for it. The separate `scratch` keeps this call's text from overwriting `reason`, which
        // is still needed for the message.
        if (SetActiveConfig(kDefaultConfigName, kCoreUser, bootUp, 0, scratch, false) < 0) {
            error = TOCGenUtil::LoadStringW(kDefaultFailedText) + scratch;
        } else {
            error.Format(TOCGenUtil::LoadStringW(kUsingDefaultText), storedName, reason);
        }
    };

    TOCConfigStruct stored;
    CString reason;
    // This has to come before the normal activation, which with allowSolids would accept a solids
    // configuration despite a failed validation. If the stored configuration cannot be read, the
    // check is passed over and the lookup by name below decides.
    if (active != nullptr && active->GetActiveConfiguration(&stored, reason) == 0 &&
        stored.siActvIntroDevice == SI_SOLIDS && !CTOCQ750IniConfig::GetInstance()->SolidsModulePresent) {
        fallBack(
            stored.strName,
            _T("[E.02.0038] Active Config for Solids cannot be loaded because Solids Module is not present"));
        return -1;
    }

    CString name;
    reason.Empty();
    int result = active != nullptr ? active->GetActiveConfigurationName(name, reason) : -1;
    if (result == 0) {
        result = SetActiveConfig(name, kCoreUser, bootUp, 0, reason, allowSolids);
        if (result >= 0) {
            // A successful activation can still leave a text, which is handed on to the caller.
            error = reason;
            return result;
        }
    }
    fallBack(name, reason);
    // The result stays negative even when the default came up, so the caller learns that the
    // stored configuration is not in use. A positive lookup result becomes -1.
    return result < 0 ? result : -1;
}
