#pragma once

// The solids module's settings: the %SOM display and its carbon content,
// the furnace, the three volumes (shown in the panel's volume unit, stored
// in microlitres through a converted copy) and the sample bag. OK stores;
// "Set Now" stores as well, has the device apply the values to the module
// at once, and stays open.
#include "operator_panel/config_dialogs/config_dialog.h"
#include "operator_panel/widgets/edits/edits.h"
#include "shared_types/records/sample_intro_settings.h"

class CCnfgSISolidsDlg : public CConfigDialog {
public:
    static constexpr UINT IDD = 227;
    static constexpr UINT kDisplaySomId = 1113, kSomLabelId = 1304, kSomCarbonId = 1241;
    static constexpr UINT kStandbyId = 1001, kOffsetId = 1203, kCupId = 1232;
    static constexpr UINT kPrimeId = 1168, kReplicatePrimeId = 1169, kChaseId = 1200;
    static constexpr UINT kPrimeLabelId = 1140, kReplicatePrimeLabelId = 1141, kChaseLabelId = 1170;
    static constexpr UINT kFillId = 1165, kPurgeId = 1166, kCyclesId = 1167, kSetNowId = 1276;
    explicit CCnfgSISolidsDlg(CWnd* parent = nullptr);

protected:
    CObject& Record() override { return m_record; }
    CObject* RecordToSend() override;
    void DoDataExchange(CDataExchange* dx) override;
    void SetUpFields() override;
    void ResetRecord() override { CTOCCnfgSolids::Initialize(m_record); }
    void AfterFetch(bool fetched) override;
    void EnableFields() override;
    UINT NoticeId() const override;
    void CheckFields(CString& reasons) override;
    void OnDisplaySomClicked();
    void OnSetNow();
    DECLARE_MESSAGE_MAP()

private:
    CTOCCnfgSolids m_record;
    CTOCCnfgSolids m_sent;
    CIntegerEdit m_standby, m_offset, m_cycles;
    CNumberEdit m_somCarbon, m_prime, m_replicatePrime, m_chase;
    CDurationEdit m_cup, m_fill, m_purge;
};
