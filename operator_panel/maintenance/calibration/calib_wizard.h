#pragma once

// What the EFC and EPC calibration wizards share: the device runs the
// calibration step by step and publishes its progress in the status record;
// the wizard sends the operator's decisions and entries as steps, draws each
// page from the record when its step, busy state or change counter moves,
// and fetches the device's error text when a step failed there.
#include <optional>

#include "operator_panel/maintenance/maint_page.h"
#include "operator_panel/widgets/edits/edits.h"
#include "operator_panel/widgets/indicators/progress_bar.h"
#include "shared_types/status/module_status.h"

// The commands, texts and ids of one wizard.
struct CalibWizardKind {
    LPCTSTR executeCommand;
    LPCTSTR errorCommand;
    int activity;
    UINT cannotStart;    // the activity refused: "%s" the reason
    UINT busyStep;       // busy text of a step and of the reset
    UINT continueFailed; // the device's error text fetched
    UINT errorUnknown;   // the error text could not be fetched
    UINT nextButton;
    UINT progress;
    int validationStep; // Back goes back from it
    int completedStep;  // closing from it ends the calibration
    int lastQuietStep;  // up to it closing leaves without a question
    int cancelStep;     // the cancel that restores the defaults
    UINT askEnd;        // the question before it
};

class CMaintCalibWizard : public CGreyDialog, public CMaintUpdatable {
public:
    // The controls and texts both wizards have.
    static constexpr UINT kInstruction = 1198, kDetail1 = 1328, kDetail2 = 1329, kCounter = 1204,
                          kEntry = 1200, kReset = 1175, kBack = 1208;
    static constexpr UINT kStart = 57391, kCancel = 57392, kNextText = 2556, kBackText = 2572, kExit = 2554,
                          kClickExit = 2553, kResetFailed = 57660;
    LRESULT OnLifeLineUpdate() override;
    // One step: the request's result code, -1 for an invalid entry (after
    // the failure message in both cases).
    int ExecuteStep(int step, int back, CString value = CString());

protected:
    CMaintCalibWizard(UINT templateId, const CalibWizardKind& kind, CMaintUpdatable*& slot)
        : CGreyDialog(templateId), m_kind(kind), m_slot(slot) {}

    void DoDataExchange(CDataExchange* dx) override;
    // The activity check and the first step; FALSE (the dialog ended) when
    // the activity is refused.
    BOOL OpenWizard();
    void Register() { m_registration.emplace(m_slot, this); }
    // Unregisters and ends the dialog.
    void Close();
    void OnDestroy();
    // Enter and Escape cancel as the cancel button does.
    void OnOK() override { CancelWizard(); }
    void OnCancel() override { CancelWizard(); }
    // Back: a step back from the validation, else the cancel.
    void OnBack();
    // Exit from the completed page, leave from the start page, else the
    // question and the cancel.
    void CancelWizard();
    // What the operator is told before the cancel is sent.
    virtual void BeforeCancel() {}
    virtual void UpdateStepDisplay() = 0;
    virtual bool StepTakesEntry(int step) const = 0;
    // Whether updates are no longer drawn.
    virtual bool Finished() const { return false; }
    // The step request's payload and its type code (none by default).
    virtual CObject* StepPayload(int& type) {
        type = 0;
        return nullptr;
    }
    // A Yes/No question, on top.
    static bool Ask(UINT textId);
    // A text of the table with one value put in.
    template <class T> static CString Formatted(UINT textId, T value) {
        CString text;
        text.Format(TextOf(textId), value);
        return text;
    }
    static CString TextOf(UINT textId);
    // Sends the closing step and ends the wizard, whatever the step gave.
    void EndWith(int step) {
        ExecuteStep(step, 0);
        Close();
    }

    DECLARE_MESSAGE_MAP()

    // Page helpers: a line shown with its text, a control hidden, a button
    // shown with a caption (0 hides it).
    void ShowLine(UINT id, const CString& text);
    void Hide(UINT id);
    void SetButton(UINT id, UINT caption);
    void EnableButtons(BOOL enable, std::initializer_list<UINT> ids);
    CString StepCounter(int offset, int count) const;

    const CalibWizardKind m_kind;
    EpcEfcCalibStatusData m_mirror{};
    CNumberEdit m_entry;
    CAnimatedProgressCtrl m_progressBar;
    // The failure the device reported, shown again on the last page.
    CString m_failure;

private:
    void ShowDeviceError();

    CMaintUpdatable*& m_slot;
    std::optional<CMaintSlotGuard> m_registration;
    bool m_updating = false;
};
