#pragma once

// External I/O and the at-line autosampler: one at-line valve at a time (or
// all off), the four analog outputs in percent and output relays #3 to #6,
// each change followed by a read of what the device now has.
#include <array>

#include "operator_panel/shell/grey_dialog.h"
#include "operator_panel/widgets/edits/edits.h"

class CMaintAtLineDlg : public CGreyDialog {
public:
    static constexpr UINT IDD = 278;
    explicit CMaintAtLineDlg(CWnd* parent = nullptr) : CGreyDialog(IDD, parent) {}

    // The mask to set (0xFFFF: read only) in, the device's mask out (255
    // after a failed exchange; unchanged when nothing was sent). 0, -1, or
    // the activity's refusal code.
    int ExchangeValveMask(int& mask);
    void ShowValveMask(int mask);
    int LoadAnalogOutputs();
    void SetAnalogOutput(int index);
    void SetRelay(int index, bool on);
    int LoadRelayMask(int& mask);
    void ShowRelayMask(int mask, bool failed);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnValve(UINT id);
    void OnSetAnalog(UINT id);
    void OnRelay(UINT id);
    void OnHelp();
    DECLARE_MESSAGE_MAP()

private:
    void AfterRequest();

    std::array<CIntegerEdit, 4> m_analogEdits;
    // What the valve radios show now.
    int m_valveMask = 255;
};
