#pragma once

// The Sample Intro, Advanced and System pages of the Config tab: boards of
// picture buttons that open the settings dialogs once the user holds the
// page's right. The oxidation mode chooses the Advanced page's template and
// the templates of the dialogs that have one per mode.
#include "operator_panel/config_system/pages/config_board_page.h"

class CConfigSampleIntroPage : public CConfigBoardPage {
public:
    static constexpr UINT IDD = 157;
    explicit CConfigSampleIntroPage(CWnd* parent = nullptr);

protected:
    BOOL OnInitDialog() override;
    void OnRotaryAS();
    void OnXYZAS();
    void OnSipper();
    void OnManualSyringe();
    void OnAtLineAS();
    void OnSolids();
    void OnSolidsCRDS();
};

class CConfigAdvancedPage : public CConfigBoardPage {
public:
    // The template of the oxidation mode: 305 or 307.
    CConfigAdvancedPage();

protected:
    void OnSyringePump();
    void OnCO2Detector();
    void OnTNbModule();
    void OnHeatedZones();
    void OnPeakSettings();
    void OnDrainSettings();
    void OnRWRBSettings();
    void OnCO2Trap();
    void OnPOCModule();
    void OnEPCEFCModule();
};

class CConfigSystemPage : public CConfigBoardPage {
public:
    static constexpr UINT IDD = 267;
    explicit CConfigSystemPage(CWnd* parent = nullptr);

protected:
    void OnAutoStartupShutdown();
    void OnReminders();
    void OnLIMSSettings();
    void OnPreferences();
    void OnNextBootOption();
    void OnNetworkSettings();
    void OnPowerSaveOption();
    void OnSetDateTime();
    void OnStylus();
    void OnDTSSettings();
    void OnQXAdministrativeSettings();
    void OnPrinterSettings();
    void OnEPCEFCSettings();
    void OnCSVSettings();
};
