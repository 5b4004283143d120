#pragma once

// The reaction and detection times of the method under edit, as minutes and
// seconds. The dialog sends nothing: OK writes the times into the editor's
// method, which reaches the device when the editor saves it. A calibrated
// method keeps its times.
#include <vector>

#include "operator_panel/shell/grey_dialog.h"
#include "operator_panel/widgets/edits/edits.h"
#include "shared_types/status/time_span_ext.h"

class TOCMethodStruct;

class CEditorMthRDTimesDlg : public CGreyDialog {
public:
    // Template 329 in wet chemistry, 330 in combustion.
    CEditorMthRDTimesDlg(UINT templateId, TOCMethodStruct* method, CWnd* parent = nullptr);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnTimeChanged();
    void OnHelp();
    DECLARE_MESSAGE_MAP()

private:
    struct Field {
        UINT id;
        UINT prompt;
        int minSeconds;
        int maxSeconds;
        CTimeSpanExt TOCMethodStruct::*time;
    };
    // The fields the template holds, in the order they are checked.
    static std::vector<Field> FieldsOf(bool combustion);

    void InitEditControls();
    void UpdateEditStates();
    CDurationEdit& EditOf(UINT id);

    TOCMethodStruct* m_method;
    const std::vector<Field> m_fields;
    std::vector<CDurationEdit> m_edits;
    // The times the edits show and read, by field.
    std::vector<CTimeSpanExt> m_times;
    BOOL m_bReadOnly = FALSE;
    BOOL m_bModified = FALSE;
};
