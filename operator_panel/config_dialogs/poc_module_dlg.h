#pragma once

// The POC module's temperatures: the reactor's standby and reaction
// temperatures and its TC offset, and the POC trap's three temperatures in
// fields that stay hidden but are stored as fetched. Storing is allowed only
// while no sequence runs at the opening.
#include "operator_panel/config_dialogs/config_dialog.h"
#include "operator_panel/widgets/edits/edits.h"
#include "shared_types/records/module_settings.h"

class CCnfgAdvPOCModuleDlg : public CConfigDialog {
public:
    static constexpr UINT IDD = 310;
    static constexpr UINT kTrapStandbyId = 1185, kTrapDesorbId = 1187, kTrapBakeId = 1189;
    static constexpr UINT kReactorStandbyId = 1191, kReactorTempId = 1193, kTcOffsetId = 1195;
    explicit CCnfgAdvPOCModuleDlg(CWnd* parent = nullptr);

protected:
    CObject& Record() override { return m_record; }
    void DoDataExchange(CDataExchange* dx) override;
    void SetUpFields() override;
    void ResetRecord() override { CTOCCnfgPOCModule::Initialize(m_record); }
    UINT NoticeId() const override;
    void CheckFields(CString& reasons) override;

private:
    CTOCCnfgPOCModule m_record;
    // In record order: trap standby, desorb, bake; reactor standby, reaction, TC offset.
    CIntegerEdit m_fields[6];
};
