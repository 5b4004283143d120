/*
 * Switches the six output relays according to the active configuration and resets them in groups.
 * HandlePurpose collects the enabled relays assigned to a purpose, derives the strongest action
 * and writes all six positions in one SetRelay call. The resets use the same call with fixed
 * patterns, in which 0 resets a relay and -1 marks one that the call does not address.
 * ResetOutcome then settles the text that the caller sees. No relay state is kept here; the
 * configuration is fetched anew for each event.
 */
#include "analyzer_engine/bus/output_relays_handler.h"

#include <algorithm>

#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/bus/ext_io_module.h"
#include "analyzer_engine/bus/single_instance.h"
#include "analyzer_engine/run_context/active_config_handler.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

constexpr UINT kRelaysFailedText = 263;
constexpr int kSystemError = 3;

// One relay's settings copied out of the separately named configuration fields, so that
// HandlePurpose can treat relays 3 to 6 in a loop.
struct ExpansionRelay {
    BOOL enabled;
    int purpose;
    double low;
    double high;
    int action;
};

ExpansionRelay Expansion(const TOCConfigStruct& c, int relay) {
    switch (relay) {
    case 3:
        return {c.bExpansionOutputExternalRelay3, c.ExpansionOutputExternalRelay3Purpose,
                c.dExpansionOutputExternalRelay3Low, c.dExpansionOutputExternalRelay3High,
                c.ExpansionOutputExternalRelay3Action};
    case 4:
        return {c.bExpansionOutputExternalRelay4, c.ExpansionOutputExternalRelay4Purpose,
                c.dExpansionOutputExternalRelay4Low, c.dExpansionOutputExternalRelay4High,
                c.ExpansionOutputExternalRelay4Action};
    case 5:
        return {c.bExpansionOutputExternalRelay5, c.ExpansionOutputExternalRelay5Purpose,
                c.dExpansionOutputExternalRelay5Low, c.dExpansionOutputExternalRelay5High,
                c.ExpansionOutputExternalRelay5Action};
    // Relay 6 doubles as the default, so any number outside 3 to 5 yields its settings. The one
    // caller passes 3 to 6.
    default:
        return {c.bExpansionOutputExternalRelay6, c.ExpansionOutputExternalRelay6Purpose,
                c.dExpansionOutputExternalRelay6Low, c.dExpansionOutputExternalRelay6High,
                c.ExpansionOutputExternalRelay6Action};
    }
}

// A reset's outcome: text 263 on failure, empty on success.
int ResetOutcome(int result, CString& text, bool toRunLog) {
    if (result == 0) {
        text.Empty();
        return 0;
    }
    // This replaces whatever text the relay call left behind, so a caller gets the general message
    // and not the module's own.
    text = TOCGenUtil::LoadStringW(kRelaysFailedText);
    if (toRunLog) {
        CCoreInterface::AddLog(text, RUNLOG_ERROR, 0);
    }
    return result;
}

} // namespace

COutputRelaysHandler* COutputRelaysHandler::GetInstance() {
    return SingleInstance<COutputRelaysHandler>::Get();
}

void COutputRelaysHandler::Release() {
    SingleInstance<COutputRelaysHandler>::Release();
}

int COutputRelaysHandler::CheckLowHigh(float value, float low, float high) {
    // Both limits belong to the range. With limits 1 and 5, a value of 5 gives 1 (inside) and 5.1
    // gives 0 (outside).
    return low <= value && value <= high ? 1 : 0;
}

int COutputRelaysHandler::SetRelay(int relay1, int relay2, int relay3, int relay4, int relay5, int relay6,
                                   CString& text) {
    return CExtIOModule::GetInstance()->SetOutputRelays(relay1, relay2, relay3, relay4, relay5, relay6, 1,
                                                        text);
}

int COutputRelaysHandler::HandlePurpose(int purpose, float value, int& action, CString& text) {
    // action is cleared first, so it is 0 when no configuration is active or no relay matches.
    action = 0;
    TOCConfigStruct config;
    int result = -1;
    // Without a configuration no relay is known to be meant: none is switched.
    if (CActiveConfigHandler::GetInstance()->GetActiveConfig(config)) {
        // Every relay starts as not addressed, and a match below sets its entry to 1. Relays of
        // other purposes therefore stay at -1 and are not reset by this event.
        int relays[6] = {-1, -1, -1, -1, -1, -1};
        const BOOL builtInEnabled[2] = {config.bBuiltInOutputInternalRelay1,
                                        config.bBuiltInOutputInternalRelay2};
        const int builtInPurpose[2] = {config.BuiltInOutputInternalRelay1Purpose,
                                       config.BuiltInOutputInternalRelay2Purpose};
        const int builtInAction[2] = {config.BuiltInOutputInternalRelay1Action,
                                      config.BuiltInOutputInternalRelay2Action};
        int builtIn = 0;
        for (int i = 0; i < 2; ++i) {
            if (builtInEnabled[i] != FALSE && builtInPurpose[i] == purpose) {
                relays[i] = 1;
                // For other purposes a built-in relay still fires but contributes 0 to the action.
                builtIn = std::max(builtIn, purpose == kSystemError ? builtInAction[i] : 0);
            }
        }
        int expansion = 0;
        for (int relay = 3; relay <= 6; ++relay) {
            const ExpansionRelay r = Expansion(config, relay);
            // Expansion relays fire when the value is outside their limits. The double limits are
            // narrowed to float to match the value's precision: 0.1F is slightly above the double
            // 0.1 and would otherwise count as beyond a high limit of 0.1.
            if (r.enabled != FALSE && r.purpose == purpose &&
                CheckLowHigh(value, static_cast<float>(r.low), static_cast<float>(r.high)) == 0) {
                // Relay numbers start at 1 and the array at 0, so relays 3 to 6 fill entries 2 to
                // 5.
                relays[relay - 1] = 1;
                expansion = std::max(expansion, r.action);
            }
        }
        // Built-in action 1 and expansion actions 0 and 2 give 2. The action is set before the
        // relays are written and stands even if that write fails.
        action = std::max(builtIn, expansion);
        CString relayText;
        // The call is made even when no relay matched, with -1 in all six places. relayText is
        // dropped, because ResetOutcome supplies the caller's text.
        result = SetRelay(relays[0], relays[1], relays[2], relays[3], relays[4], relays[5], relayText);
    }
    return ResetOutcome(result, text, true);
}

int COutputRelaysHandler::ResetBuiltInOutputRelay(CString& text) {
    // A failure here also goes to the run log, whereas the expansion and full resets report theirs
    // through the text and the result alone.
    return ResetOutcome(SetRelay(0, 0, -1, -1, -1, -1, text), text, true);
}

int COutputRelaysHandler::ResetExpansionOutputRelay(CString& text) {
    return ResetOutcome(SetRelay(-1, -1, 0, 0, 0, 0, text), text, false);
}

int COutputRelaysHandler::ResetAllOutputRelay(CString /*unused*/, CString& text) {
    return ResetOutcome(SetRelay(0, 0, 0, 0, 0, 0, text), text, false);
}

int COutputRelaysHandler::ResetBuiltInInputRelay(int relay, CString& text) {
    const int result =
        CExtIOModule::GetInstance()->SetBuiltInInputRelays(relay == 2 ? -1 : 0, relay == 1 ? -1 : 0, text);
    return ResetOutcome(result, text, true);
}
