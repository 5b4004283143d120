#pragma once

// Heaters, valves and fans: the present zone temperatures and the two valve
// banks as the life line reports them, the heater set points fetched and
// set, single valves switched, and a manual drain or rinse of a reaction
// chamber run by a worker with its progress bar. The maintenance page keeps
// one object and runs it again and again.
#include <array>
#include <atomic>
#include <thread>

#include "operator_panel/shell/grey_dialog.h"
#include "operator_panel/widgets/edits/edits.h"
#include "operator_panel/widgets/indicators/progress_bar.h"
#include "shared_types/records/maintenance.h"

class CMaintFVHDlg : public CGreyDialog {
public:
    static constexpr UINT kWetTemplate = 339, kSolidsTemplate = 340, kCombustionTemplate = 341;

    explicit CMaintFVHDlg(UINT templateId, CWnd* parent = nullptr);
    ~CMaintFVHDlg() override;

    // Every life-line packet; redraws only while the window is shown.
    LRESULT OnLifeLineUpdate();

    // Thread procedures of the workers; the argument is the dialog.
    static DWORD DrainProc(void* dialog);
    static DWORD RinseProc(void* dialog);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    // Escape and Enter close only while no drain or rinse runs, as Close.
    void OnCancel() override;
    void OnOK() override {}
    void OnDestroy();
    void OnSetNow();
    void OnValve(UINT id);
    void OnDrainC1() { StartDrain(1); }
    void OnDrainC2() { StartDrain(2); }
    void OnRinseC1() { StartRinse(1); }
    void OnRinseC2() { StartRinse(2); }
    void OnHelp();
    HBRUSH OnCtlColor(CDC* dc, CWnd* window, UINT kind);
    DECLARE_MESSAGE_MAP()

private:
    bool WetOrCombustion() const;
    void ApplyDefaults();
    void SetUpEdits();
    void LoadSetpoints();
    void SendSetTemperatures();
    void RedrawBanks();
    void ShowTemperature(WORD now, WORD& shown, UINT id);
    // The valve change of a radio: the request's result code (0 when nothing
    // was sent), 1 without the right or when the change failed.
    int SetValve(char bank, int row, bool on);
    void SetRow(char bank, int row, bool on);
    void StartDrain(int chamber);
    void StartRinse(int chamber);
    void ManualDrainWorker();
    void ManualRinseWorker();
    // The start (or stop) request of a drain or rinse: the status it
    // answers (negative when it failed), with the duration in ms.
    int SendManualDrain(int chamber, bool start, int& duration);
    int SendManualRinse(int chamber, int& duration);
    int SendDrainOrRinse(LPCTSTR command, int chamber, LPCTSTR second, UINT busyText, UINT failureText,
                         int& duration);
    void SetRunning(bool drain, bool on, int duration, int chamber);
    void SetBar(bool drain, int position);
    CString ChamberName(int chamber) const;
    static CString ShortChamberName(int chamber);
    void JoinWorkers();

    UINT m_mode = 0;
    CTOCHeaterTemp m_HeaterTemp;
    std::array<CIntegerEdit, 6> m_setpointEdits;
    DWORD m_lastMaskA = 0xFFFFFFFF;
    DWORD m_lastMaskB = 0xFFFFFFFF;
    std::array<WORD, 6> m_lastTemps{};
    int m_nDrainChamber = 1;
    int m_nRinseChamber = 1;
    CBrush m_whiteBrush{RGB(255, 255, 255)};
    CAnimatedProgressCtrl m_drainBar;
    CAnimatedProgressCtrl m_rinseBar;
    std::thread m_drainThread;
    std::thread m_rinseThread;
    // From the start of a worker to its end, whatever way it ends.
    std::atomic<bool> m_drainActive{false};
    std::atomic<bool> m_rinseActive{false};
    // While the running state is shown.
    std::atomic<bool> m_drainRunning{false};
    std::atomic<bool> m_rinseRunning{false};
};
