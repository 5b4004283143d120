// CORE commands of the configuration pages without a name.
#include "device_host/page_rows.h"
#include "device_host/texts.h"
#include "shared_types/records/detection_settings.h"
#include "shared_types/records/device_config.h"
#include "shared_types/records/module_settings.h"
#include "shared_types/records/sample_intro_settings.h"
#include "shared_types/records/system_settings.h"

namespace catalogue {
namespace {

// Activity numbers carried by the five rows that change the syringe pumps, the CO2 detector, the
// reminders, the solids page and the solids ringdown page. The solids number is 31 here, while
// core_sample_intro_rows.cpp gives the same name the value 46. The unnamed namespaces keep the two
// apart, so neither constant can move to a shared header under this name.
constexpr int kSyringePumpActivity = 13;
constexpr int kCO2DetectorActivity = 14;
constexpr int kRemindersActivity = 20;
constexpr int kSolidsActivity = 31;
constexpr int kSolidsCrdsActivity = 59;

// A failed read answers without the record.
void FindAllSyringePumps(Call& call) {
    // The unique_ptr holds the header until the read has succeeded, so the early return below
    // frees it and leaves the answer without a payload.
    auto pumps = std::make_unique<CTOCCnfgSyringePumpHeader>();
    const int result =
        CCoreInterface::GetStoredUnnamedConfigStruct(pumps.get(), UCT_CnfgSyringePump, call.Error());
    // Any negative code is flattened to -1, so -5 reaches the caller as -1. Zero and positive
    // values pass unchanged, so a result of 3 stays 3.
    if (result < 0) {
        call.Result() = -1;
        return;
    }
    call.Result() = result;
    // release() ends the unique_ptr's hold on the header. With get() in its place, the header
    // would be deleted at the end of the function while the answer still pointed at it.
    call.Answer(TOC_DT_SYRINGE_PUMPS, pumps.release());
}

// One plain failure text in place of the detailed one.
void SyringePumpsFailure(Call& call) {
    // A result of -7 becomes -1 and its text is replaced. With 0 or 4 both the result and the
    // error text stay as SetPage left them.
    if (call.Result() < 0) {
        call.Result() = -1;
        call.Error() = Text(device_text::kSyringePumpsNotUpdated);
    }
}

// Stands in for the general SetPage handler on the DTS row. The core function gets the whole
// request and response rather than a record and an error text, so call.Error() is not handed over
// here as it is in the other handlers.
void SetDtsConfiguration(Call& call) {
    call.Result() = CCoreInterface::UpdateDTSConfiguration(call.request, call.response);
}

// With flag(Key1) a stored page also goes to the solids module's registers.
void SetSolidsPage(Call& call) {
    SetPage<UCT_CnfgSolids>(call);
    // The order matters: the registers are written only after the page has been stored with a
    // result of exactly 0. A negative or positive result from SetPage ends the command there,
    // whatever the flag says.
    if (call.Result() == 0 && ToFlag(call.request.m_strArg1)) {
        // This result replaces the 0 from storing. A failure reported from here therefore means
        // that the registers were not updated although the page is already stored, and nothing
        // here takes the stored page back.
        call.Result() = CCoreInterface::UpdateHardwareRegister(call.request.GetData(), call.Error());
    }
}

using namespace catalogue;

// The Get and Set rows of a page must name the same record type and the same UCT value, or one
// would write what the other cannot read. Only Get rows name a TOC_DT type, because they answer
// with a record. The two syringe pump rows are written out field by field, as one has its own
// reading handler and the other a failure function in the last field. Word order varies between
// names, as in GetCnfgAtLineAS and GetMnlSyringeCnfg, so a name cannot be derived from its record
// type.
const Row kRows[] = {
    GetPageRow<CTOCCnfgAtLineAS, UCT_CnfgAtLineAS, TOC_DT_CNFG_ATLINE_AS>(_T("GetCnfgAtLineAS")),
    SetPageRow<CTOCCnfgAtLineAS, UCT_CnfgAtLineAS>(_T("SetCnfgAtLineAS")),
    GetPageRow<CTOCCnfgMnlSyringe, UCT_CnfgMnlSyringe, TOC_DT_CNFG_MNL_SYRINGE>(_T("GetMnlSyringeCnfg")),
    SetPageRow<CTOCCnfgMnlSyringe, UCT_CnfgMnlSyringe>(_T("SetMnlSyringeCnfg")),
    {_T("FindAllSyringePumps"), -1, 0, nullptr, kNoFlags, FindAllSyringePumps, nullptr},
    {_T("UpdateSyringePumps"), kSyringePumpActivity, page_audit::BitOf(UCT_CnfgSyringePump),
     Is<CTOCCnfgSyringePumpHeader>, kNoFlags, SetPage<UCT_CnfgSyringePump>, SyringePumpsFailure},
    GetPageRow<CTOCCnfgCO2Detector, UCT_CnfgCO2Detector, TOC_DT_CNFG_CO2_DETECTOR>(_T("GetCO2Detector")),
    SetPageRow<CTOCCnfgCO2Detector, UCT_CnfgCO2Detector>(_T("SetCO2Detector"), kCO2DetectorActivity),
    GetPageRow<CTOCCnfgPOCModule, UCT_CnfgPOCModule, TOC_DT_CNFG_POC_MODULE>(_T("GetPOCModule")),
    SetPageRow<CTOCCnfgPOCModule, UCT_CnfgPOCModule>(_T("SetPOCModule")),
    GetPageRow<CTOCCnfgAutoStartup, UCT_CnfgAutoStartup, TOC_DT_CNFG_AUTO_STARTUP>(_T("GetAutoStartupCnfg")),
    SetPageRow<CTOCCnfgAutoStartup, UCT_CnfgAutoStartup>(_T("SetAutoStartupCnfg")),
    GetPageRow<CTOCCnfgPreferences, UCT_CnfgPreferences, TOC_DT_CNFG_PREFERENCES>(_T("GetPreferencesCnfg")),
    SetPageRow<CTOCCnfgPreferences, UCT_CnfgPreferences>(_T("SetPreferencesCnfg")),
    GetPageRow<CTOCCnfgReminders, UCT_CnfgReminders, TOC_DT_CNFG_REMINDERS>(_T("GetRemindersCnfg")),
    SetPageRow<CTOCCnfgReminders, UCT_CnfgReminders>(_T("SetRemindersCnfg"), kRemindersActivity),
    GetPageRow<CTOCCnfgLIMSSettings, UCT_CnfgLIMSSettings, TOC_DT_CNFG_LIMS_SETTINGS>(
        _T("GetLIMSSettingsCnfg")),
    SetPageRow<CTOCCnfgLIMSSettings, UCT_CnfgLIMSSettings>(_T("SetLIMSSettingsCnfg")),
    GetPageRow<CTOCCnfgSipper, UCT_CnfgSipper, TOC_DT_CNFG_SIPPER>(_T("GetSipperCnfg")),
    SetPageRow<CTOCCnfgSipper, UCT_CnfgSipper>(_T("SetSipperCnfg")),
    GetPageRow<CTOCCnfgXyzAS, UCT_CnfgXyzAS, TOC_DT_CNFG_XYZ_AS>(_T("GetCnfgXyzAS")),
    SetPageRow<CTOCCnfgXyzAS, UCT_CnfgXyzAS>(_T("SetCnfgXyzAS")),
    GetPageRow<CTOCCnfgRotaryAS, UCT_CnfgRotaryAS, TOC_DT_CNFG_ROTARY_AS>(_T("GetCnfgRotaryAS")),
    SetPageRow<CTOCCnfgRotaryAS, UCT_CnfgRotaryAS>(_T("SetCnfgRotaryAS")),
    GetPageRow<CTOCCnfgEpcModules, UCT_CnfgEpcModules, TOC_DT_CNFG_EPC_MODULES>(_T("GetEPCSettings")),
    SetPageRow<CTOCCnfgEpcModules, UCT_CnfgEpcModules>(_T("SetEPCSettings")),
    GetPageRow<CTOCCnfgEfcModules, UCT_CnfgEfcModules, TOC_DT_CNFG_EFC_MODULES>(_T("GetEFCSettings")),
    SetPageRow<CTOCCnfgEfcModules, UCT_CnfgEfcModules>(_T("SetEFCSettings")),
    GetPageRow<CTOCCnfgGeneralOption, UCT_CnfgGeneralOption, TOC_DT_CNFG_GENERAL_OPTION>(
        _T("GetGeneralOptionCnfg")),
    SetPageRow<CTOCCnfgGeneralOption, UCT_CnfgGeneralOption>(_T("SetGeneralOptionCnfg")),
    GetPageRow<CTOCCnfgDTSSettings, UCT_CnfgDTSSettings, TOC_DT_CNFG_DTS_SETTINGS>(_T("GetDTSConfiguration")),
    SetPageRow<CTOCCnfgDTSSettings, UCT_CnfgDTSSettings>(_T("SetDTSConfiguration"), -1, SetDtsConfiguration),
    GetPageRow<CTOCCnfgSolids, UCT_CnfgSolids, TOC_DT_CNFG_SOLIDS>(_T("GetSolidsCnfg")),
    SetPageRow<CTOCCnfgSolids, UCT_CnfgSolids>(_T("SetSolidsCnfg"), kSolidsActivity, SetSolidsPage),
    GetPageRow<CTOCCnfgCSVSettings, UCT_CnfgCSVSettings, TOC_DT_CNFG_CSV_SETTINGS>(_T("GetCSVSettingsCnfg")),
    SetPageRow<CTOCCnfgCSVSettings, UCT_CnfgCSVSettings>(_T("SetCSVSettingsCnfg")),
    GetPageRow<CTOCCnfgSolidsRingdown, UCT_CnfgSolidsRingdown, TOC_DT_CNFG_SOLIDS_RINGDOWN>(
        _T("GetSolidsRingdownCnfg")),
    SetPageRow<CTOCCnfgSolidsRingdown, UCT_CnfgSolidsRingdown>(_T("SetSolidsRingdownCnfg"),
                                                               kSolidsCrdsActivity),
};

} // namespace

// The span takes its length from the array, so a new row needs no count to be changed. The array
// has static storage, which keeps the span valid after the return.
std::span<const Row> PageRows() {
    return kRows;
}

} // namespace catalogue
