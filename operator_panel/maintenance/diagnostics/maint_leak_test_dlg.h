#pragma once

// The leak test: the device runs it section by section; the dialog sends the
// next step the device names and draws every page from the leak test record
// of the life line.
#include <optional>

#include "operator_panel/maintenance/maint_page.h"
#include "operator_panel/widgets/blink_label.h"
#include "operator_panel/widgets/indicators/progress_bar.h"
#include "shared_types/status/module_status.h"

class CMaintLeakTestDlg : public CGreyDialog, public CMaintUpdatable {
public:
    static constexpr UINT IDD = 225;
    explicit CMaintLeakTestDlg(CWnd* parent = nullptr) : CGreyDialog(IDD, parent) {}

    LRESULT OnLifeLineUpdate() override;
    // One step request: 0, or -1 after its failure message.
    int SendStep(int parameter, int value2, int state, int firstOpen);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override { OnStep(); }
    void OnCancel() override { Close(); }
    void OnDestroy();
    void OnStep();
    void OnLeave() { Close(); }
    void OnHelp();
    DECLARE_MESSAGE_MAP()

private:
    void Close();
    void ShowSections(bool shown);
    void ApplyButton(UINT id, int type, bool disabled);

    CBlinkLabel m_message;
    CBlinkLabel m_subMessage;
    CBlinkLabel m_pressure;
    CAnimatedProgressCtrl m_progress;
    // The last record drawn; unset until the first update draws it all.
    std::optional<LeakTestStatusStruct> m_shown;
    float m_lastPressure = -1.0F;
    std::optional<CMaintSlotGuard> m_registration;
};
