#pragma once

// The thermocouple offsets of the heated zones and the heater power
// percentages by sample volume. One template per oxidation mode: the
// combustion one adds the TC furnace; in wet chemistry the furnace offset
// goes back as fetched.
#include "operator_panel/config_dialogs/config_dialog.h"
#include "operator_panel/widgets/edits/edits.h"
#include "shared_types/records/module_settings.h"

class CCnfgAdvHeatedZonesDlg : public CConfigDialog {
public:
    static constexpr UINT kWetChemistryTemplate = 352, kCombustionTemplate = 201;
    static constexpr UINT kChamber1Id = 1374, kChamber2Id = 1375, kFurnaceId = 1119, kPocReactorId = 1216;
    static constexpr UINT kPwmIds[4] = {1093, 1094, 1095, 1096};
    // The page passes the template of the oxidation mode.
    explicit CCnfgAdvHeatedZonesDlg(UINT templateId, CWnd* parent = nullptr);

protected:
    CObject& Record() override { return m_record; }
    void DoDataExchange(CDataExchange* dx) override;
    void SetUpFields() override;
    void ResetRecord() override { CTOCCnfgHeatedZones::Initialize(m_record); }
    UINT NoticeId() const override;
    void CheckFields(CString& reasons) override;

private:
    bool Combustion() const;

    CTOCCnfgHeatedZones m_record;
    CIntegerEdit m_chamber1, m_chamber2, m_furnace, m_pocReactor;
    CIntegerEdit m_pwm[4];
};
