#pragma once

// The rotary autosampler driven by hand: each button starts one operation
// that the device runs on its own; the device's rotary poller, kept running
// while the page is open, brings the status panel, the vial, the depth and
// any failure back through the life line.
#include <array>

#include "operator_panel/maintenance/maint_page.h"
#include "operator_panel/widgets/blink_label.h"
#include "operator_panel/widgets/edits/edits.h"

class CMaintRotaryASDlg : public CGreyDialog, public CMaintUpdatable {
public:
    static constexpr UINT IDD = 289;
    explicit CMaintRotaryASDlg(CWnd* parent = nullptr) : CGreyDialog(IDD, parent) {}

    LRESULT OnLifeLineUpdate() override;
    // 0 accepted, -1 failed (the error text set), 1 without the maintenance
    // right (nothing sent).
    int SendMaintOperation(const CString& busyText, int code, const CString& parameter, CString& error);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    // Close, Escape and Enter all stop the poller first.
    void OnCancel() override;
    void OnOK() override { OnCancel(); }
    void OnOperation(UINT id);
    void OnHelp();
    DECLARE_MESSAGE_MAP()

private:
    // The sender's result of the version read (the page ends when it is not
    // 0), or -1 for a version this page does not serve.
    int LoadFirmwareVersion();
    void StartStopPoller(bool start);
    void ShowStatus(WORD status);
    void ShowLastError();
    void ShowFailure(UINT format, const CString& error);

    std::array<CIntegerEdit, 3> m_edits;
    std::array<CLedIndicator, 12> m_leds;
    WORD m_status = 0;
    WORD m_vial = 1024;
    BYTE m_depth = 255;
    BYTE m_errorCounter = 0;
    BYTE m_lastMask = 0;
};
