#pragma once

// The maintenance tab of the main window: a picture button with its caption
// for every maintenance screen, each opening its screen modally after the
// maintenance right check. It keeps the heaters, valves and fans dialog for
// its whole life and hands every life-line update, in a fixed order, to the
// maintenance screens open at that moment.
#include <memory>

#include "operator_panel/shell/grey_dialog.h"

// A maintenance screen that follows the life line while it is open.
class CMaintUpdatable {
public:
    virtual ~CMaintUpdatable() = default;
    virtual LRESULT OnLifeLineUpdate() = 0;
};

// Holds a screen in one of the page's slots for the guard's life: however the
// screen ends, its slot is cleared before the screen goes.
class CMaintSlotGuard {
public:
    CMaintSlotGuard(CMaintUpdatable*& slot, CMaintUpdatable* screen) : m_slot(slot) { m_slot = screen; }
    ~CMaintSlotGuard() { m_slot = nullptr; }
    CMaintSlotGuard(const CMaintSlotGuard&) = delete;
    CMaintSlotGuard& operator=(const CMaintSlotGuard&) = delete;

private:
    CMaintUpdatable*& m_slot;
};

class CMaintFVHDlg;

class CMaintPage : public CGreyDialog {
public:
    CMaintPage();
    ~CMaintPage() override;
    // The template of the oxidation mode: 336 wet chemistry, 338 combustion,
    // 337 solids.
    static UINT GetTemplateId();
    // Modeless creation as a child page of the main window.
    BOOL CreatePage(CWnd* parent);
    // Every life-line packet, after the global status record was replaced;
    // the words of the packet are not used.
    LRESULT OnLifeLineUpdate(WPARAM = 0, LPARAM = 0);

    // The screens the page does not hold itself, while they are open (each
    // held there by a CMaintSlotGuard).
    static CMaintUpdatable* ms_pLeakTestDlg;
    static CMaintUpdatable* ms_pEPCCalibDlg;
    static CMaintUpdatable* ms_pEFCCalibDlg;
    static CMaintUpdatable* ms_pSelfTestDlg;
    static CMaintUpdatable* ms_pSysCounterDlg;

    CMaintFVHDlg* GetFVHDlg() const { return m_pFVHDlg.get(); }

protected:
    BOOL OnInitDialog() override;
    // Enter and Escape do not close a page.
    void OnOK() override {}
    void OnCancel() override {}
    void OnButton(UINT id);
    DECLARE_MESSAGE_MAP()

private:
    // Runs a screen modally, in a page slot for the time of its run.
    void RunInSlot(CDialog& screen, CMaintUpdatable* updatable, CMaintUpdatable*& slot);
    void OpenScreen(int screen);

    std::unique_ptr<CMaintFVHDlg> m_pFVHDlg;
    CMaintUpdatable* m_pRotaryASDlg = nullptr;
    CMaintUpdatable* m_pSolidsDlg = nullptr;
    CMaintUpdatable* m_pNDIRDlg = nullptr;
    CMaintUpdatable* m_pSolidsCRDSDlg = nullptr;
};
