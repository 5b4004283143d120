#pragma once

// The change of the syringe: six device steps on a worker, with a pause in
// which the operator replaces the syringe, each step's progress on its
// label. The device holds the change activity for the whole wizard.
#include <array>
#include <atomic>
#include <thread>

#include "operator_panel/shell/grey_dialog.h"
#include "operator_panel/widgets/blink_label.h"

// The prompt to replace the syringe: Next or Abort.
class CMaintSyringeReplacePrompt : public CGreyDialog {
public:
    static constexpr UINT IDD = 347;
    CMaintSyringeReplacePrompt() : CGreyDialog(IDD) {}
};

class CMaintSyringePumpChangeDlg : public CGreyDialog {
public:
    static constexpr UINT IDD = 234;
    explicit CMaintSyringePumpChangeDlg(CWnd* parent = nullptr) : CGreyDialog(IDD, parent) {}
    ~CMaintSyringePumpChangeDlg() override;

    static DWORD ThreadProcChangeSyringe(void* dialog);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnStart();
    void OnHelp();
    // Close waits for a worker that is still finishing its step.
    void OnCancel() override;
    void OnOK() override {}
    DECLARE_MESSAGE_MAP()

private:
    enum class StepState { idle, processing, completed, failed, aborted };
    void RunChangeSequence();
    // Ends a run at a label: failed or aborted.
    void EndAt(int label, StepState state);
    void SetStepStatus(int label, StepState state);
    void UpdateButtons();
    void SetProgress(int progress);
    // One step's request: 0, or -1 after its failure message.
    int SendStep(LPCTSTR command, LPCTSTR argument, UINT failure);
    bool ShowReplacePrompt();
    void JoinWorker();

    std::array<CBlinkLabel, 6> m_labels;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_workerActive{false};
    std::atomic<int> m_progress{0};
    std::thread m_worker;
};
