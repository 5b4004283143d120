#pragma once

// The progress of a copy or removal of data files, which the device does in
// a worker of its own and publishes in the status record: the total, the
// files done, and each distinct error once. OK closes the dialog when the
// work is done or failed and resets the published progress; the device's
// work is not stopped by it.
#include "operator_panel/shell/grey_dialog.h"

class CTOCStatusStruct;

class CFilesProgressDlg : public CGreyDialog {
public:
    void UpdateProgress();

protected:
    struct Controls {
        UINT total;
        UINT done;
        UINT bar;
    };
    using Getter = int (CTOCStatusStruct::*)() const;
    CFilesProgressDlg(UINT templateId, Controls controls, Getter total, Getter done)
        : CGreyDialog(templateId), m_controls(controls), m_getTotal(total), m_getDone(done) {}
    BOOL OnInitDialog() override;
    void OnOK() override;
    // No Cancel: the dialog ends with OK.
    void OnCancel() override {}

private:
    Controls m_controls;
    Getter m_getTotal;
    Getter m_getDone;
    int m_lastTotal = 0;
    CString m_lastError;
    bool m_finished = false;
};

class CCopyFilesProgressDlg : public CFilesProgressDlg {
public:
    static constexpr UINT IDD = 224;
    CCopyFilesProgressDlg();
};

class CRemoveFilesProgressDlg : public CFilesProgressDlg {
public:
    static constexpr UINT IDD = 226;
    CRemoveFilesProgressDlg();
};
