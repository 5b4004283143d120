#pragma once

// The named configuration's Basic page: active syringe and rinse, the
// sample-introduction device, chambers and modules, auto-repeat, notices
// and the standby settings. Picking a device tells the External I/O page,
// whose choices follow it.
#include "operator_panel/config_system/named/named_page.h"
#include "operator_panel/widgets/combo/data_combo.h"
#include "operator_panel/widgets/edits/edits.h"

class CCnfgNamedAnalogOutPage;

class CCnfgNamedChamberPage : public CNamedConfigPage {
public:
    static constexpr UINT kWetTemplate = 300, kCombustionTemplate = 302;
    static constexpr UINT kSyringeId = 1160, kPrimingId = 1135, kRinseId = 1207, kRinseVolumeId = 1052;
    static constexpr UINT kVolumeLabelId = 1137, kSampleIntroId = 1003, kSolidsCrdsId = 1185;
    static constexpr UINT kChamber1Id = 1183, kChamber2Id = 1184, kPocId = 1008, kTnbId = 1010;
    static constexpr UINT kPrinterId = 1005, kAutoRepeatId = 1009, kDelayId = 1000, kSyringePrimeId = 1220;
    static constexpr UINT kTicTempId = 1186, kTcTempId = 1187, kFlowId = 1198, kPressureId = 1188;
    static constexpr UINT kPocTempId = 1219, kNoticesId = 1007, kCsvId = 1379, kCsvPathId = 1206;
    static constexpr UINT kKeyboardId = 1006, kCo2TrapId = 1004, kSimpleId = 1193, kMultiplexingId = 1192;

    CCnfgNamedChamberPage(TOCConfigStruct* config, CWnd* parent);
    // The template of the device's oxidation mode.
    static UINT TemplateOfMode(int mode);
    // 0, or -1 with the reasons appended under the page's heading.
    int ValidatePage(CString& reasons);
    void UpdateControlStates();

    CCnfgNamedAnalogOutPage* m_pExtIOPage = nullptr;
    BOOL m_bSampleIntroChanged = FALSE;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnUseChamber1();
    void OnUseChamber2();
    void OnSimple();
    void OnMultiplexing();
    void OnEnableAutoRepeat();
    void OnEnableUserNotices();
    void OnSampleIntroChanged();
    void OnStandbyTempKillFocus();
    DECLARE_MESSAGE_MAP()

private:
    void FillSyringeList();
    void SetupEdits();
    void EnableAutoRepeatFields();
    int SelectedIntro() const;
    bool Editable(UINT id) const;

    int m_nMode;
    BOOL m_bDefaultConfig = FALSE;
    int m_nLastTICTemp = 0;
    int m_nLastTOCTCTemp = 0;
    CDataComboBox m_cbSyringe;
    CDataComboBox m_cbSampleIntro;
    CNumberEdit m_edtRinseVolume;
    CDurationEdit m_edtDelay;
    CIntegerEdit m_edtTicTemp{-3};
    CIntegerEdit m_edtTcTemp{-3};
    CIntegerEdit m_edtFlow{-4};
    CNumberEdit m_edtPressure{-2, 2};
    CIntegerEdit m_edtPocTemp{-3};
    CTextEdit m_edtCsvPath;
};
