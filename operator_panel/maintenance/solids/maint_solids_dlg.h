#pragma once

// The solids module by hand: the sample loader's commands, the six outputs,
// and the module's macros, which run on the device while a worker of the
// page waits for their end; the module's state comes from the life line.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "operator_panel/maintenance/maint_page.h"
#include "operator_panel/widgets/combo/data_combo.h"

class CMaintSolidsDlg : public CGreyDialog, public CMaintUpdatable {
public:
    static constexpr UINT IDD = 229;
    explicit CMaintSolidsDlg(CWnd* parent = nullptr) : CGreyDialog(IDD, parent) {}
    ~CMaintSolidsDlg() override;

    LRESULT OnLifeLineUpdate() override;
    // Whether a macro worker is running.
    bool MacroRunning() const { return m_workerActive; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnLoaderButton(UINT id);
    void OnOutput(UINT id);
    void OnGo();
    void OnHelp();
    DECLARE_MESSAGE_MAP()

private:
    static DWORD ThreadProcSolidsRunMacro(void* page);
    void RunMacro(int macro);
    // Waits while the device runs activity 46: false when the page closes
    // meanwhile.
    bool WaitForMacroEnd();
    // False when the page closed during the wait.
    bool Pause(DWORD ms);
    // Ends the worker's wait and joins it, the worker's window work served.
    void StopWorker();
    void EnableGo();
    void ShowOutputStates(WORD status);
    void SetOutputPair(int output, bool on);

    CDataComboBox m_cbMacro;
    WORD m_status = 0xFFFF;
    WORD m_error = 0xFFFF;
    WORD m_furnace = 0xFFFF;
    WORD m_aux = 0xFFFF;
    CString m_firmware;

    int m_macro = 0;
    std::thread m_worker;
    std::atomic<bool> m_workerActive{false};
    std::mutex m_stopLock;
    std::condition_variable m_stopSignal;
    bool m_stopping = false;
};
