#pragma once

// The XYZ autosampler driven by hand: initialise, move to a sample,
// standard or wash vial, lower the needle and switch the wash pump, each
// one request that the device answers when the move is done.
#include <array>

#include "operator_panel/shell/grey_dialog.h"
#include "operator_panel/widgets/edits/edits.h"

class CMaintXYZASDlg : public CGreyDialog {
public:
    static constexpr UINT IDD = 290;
    explicit CMaintXYZASDlg(CWnd* parent = nullptr) : CGreyDialog(IDD, parent) {}

    // 1 without the maintenance right (nothing sent), -1 when the request
    // or the device failed, else 0.
    int SendXYZCommand(const CString& busyText, LPCTSTR command, const CString& parameter, CString& error);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnMoveToSampleVial() { MoveWithValue(0); }
    void OnMoveToStdVial() { MoveWithValue(1); }
    void OnMoveToNeedleDepth() { MoveWithValue(2); }
    void OnWashPumpOn();
    void OnWashPumpOff();
    void OnMoveToWashVial();
    void OnInitialize();
    void OnHelp();
    DECLARE_MESSAGE_MAP()

private:
    void MoveWithValue(int index);
    void PlainOperation(UINT busyText, LPCTSTR command, LPCTSTR parameter, UINT failureText);
    void ShowFailure(UINT failureText, const CString& error);
    void LoadFirmwareVersion();

    std::array<CIntegerEdit, 3> m_edits;
};
