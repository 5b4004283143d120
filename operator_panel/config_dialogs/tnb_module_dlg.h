#pragma once

// The TNb detector module: four coefficients of its signal conversion
// (mantissa and power of ten), the NOx converter's temperature, and the
// linear breakpoint in a hidden field that is stored as fetched. Every OK
// stores.
#include "operator_panel/config_dialogs/config_dialog.h"
#include "operator_panel/widgets/edits/edits.h"
#include "shared_types/records/detection_settings.h"

class CCnfgAdvTnbModuleDlg : public CConfigDialog {
public:
    static constexpr UINT IDD = 308;
    static constexpr UINT kMantissaIds[4] = {1200, 1187, 1189, 1191};
    static constexpr UINT kExponentIds[4] = {1201, 1188, 1190, 1192};
    static constexpr UINT kBreakpointId = 1199, kNoxTempId = 1123;
    explicit CCnfgAdvTnbModuleDlg(CWnd* parent = nullptr);

protected:
    CObject& Record() override { return m_record; }
    void DoDataExchange(CDataExchange* dx) override;
    void SetUpFields() override;
    void ResetRecord() override { CTOCCnfgTNbModule::Initialize(m_record); }
    void CheckFields(CString& reasons) override;

private:
    CTOCCnfgTNbModule m_record;
    CNumberEdit m_mantissas[4];
    CIntegerEdit m_exponents[4];
    CIntegerEdit m_breakpoint;
    CIntegerEdit m_noxTemp;
};
