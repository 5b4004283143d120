#pragma once

// The panel's main window (template 102, the whole 480x640 screen): seven
// picture buttons select the Monitor, Editor, Config, Maint and Security and
// audit pages or start Switch User or Exit; the status bar shows the user,
// the operational mode, the status message, the sample introduction, the
// active configuration, the system-error LED and the data-transfer link.
// Each life-line packet refreshes the status bar (only what changed) and is
// passed on to the pages; a new system error is shown by a thread of its own.
#include <map>
#include <memory>
#include <vector>

#include "operator_panel/widgets/blink_label.h"
#include "operator_panel/widgets/tabs/page_tab_ctrl.h"
#include "platform/os/thread.h"
#include "platform/ui/dialog.h"
#include "platform/ui/draw/gdi_object.h"

class CMonitorDlg;
class CMaintPage;
class CSecurityAuditPage;
class CEditorMethodDlg;
class CEditorSequencePage;
class CEditorSampleIDPage;
class CConfigGeneralPage;
class CConfigSampleIntroPage;
class CConfigAdvancedPage;
class CConfigSystemPage;
class CTOCStatusStruct;

class COperatorPanelDlg : public CDialog {
public:
    static constexpr UINT IDD = 102;
    // The pages of the picture buttons, in their index order.
    enum Page { kMonitor = 0, kEditor = 1, kConfig = 2, kMaint = 3, kSecurity = 4 };
    // The status bar's parts, as bits of GetStatusBarChanges.
    enum StatusPart : unsigned {
        kUsersPart = 1u << 0,
        kModePart = 1u << 1,
        kConfigPart = 1u << 2,
        kMessagePart = 1u << 3,
        kSampleIntroBlinkPart = 1u << 4,
        kSampleIntroPart = 1u << 5,
        kLedPart = 1u << 6,
        kTransferPart = 1u << 7,
    };

    explicit COperatorPanelDlg(CWnd* parent = nullptr);
    ~COperatorPanelDlg() override;

    BOOL IsMethodEditorModified() const;
    void UpdateUserLabel();
    static DWORD SystemErrorHandlerThreadProc(HWND owner, CString text);

    int GetSelectedPage() const { return m_selectedPage; }
    CMonitorDlg* GetMonitorPage() const { return m_monitor.get(); }
    CEditorMethodDlg* GetMethodPage() const { return m_method.get(); }
    CPageTabCtrl& GetEditorTabs() { return m_editorTabs; }
    CPageTabCtrl& GetConfigTabs() { return m_configTabs; }
    // The parts of the status bar that the last packet changed.
    unsigned GetStatusBarChanges() const { return m_changes; }
    CString GetDetailedMessage() const { return m_detailedMessage; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* window, UINT kind);
    void OnPageButton(UINT id);
    void OnExit();
    void OnSwitchUser();
    void OnDetailedMessage();
    void OnTabChange(NMHDR* header, LRESULT* result);
    LRESULT OnLifeLinePacket(WPARAM wParam, LPARAM lParam);
    LRESULT OnLifeLineClosed(WPARAM wParam, LPARAM lParam);
    LRESULT OnShowHelp(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void CreatePages();
    void SelectPage(int index);
    void ClearKeypadTarget();
    // The status bar from one packet; the parts it changed.
    unsigned RefreshStatusBar(const CTOCStatusStruct& status);
    unsigned RefreshStatusMessage(const CTOCStatusStruct& status);
    void ShowMessageType(int type);
    void ShowPicture(UINT controlId, UINT bitmapId);
    void StartSystemErrorThread(const CString& text);

    std::unique_ptr<CMonitorDlg> m_monitor;
    std::unique_ptr<CMaintPage> m_maint;
    std::unique_ptr<CSecurityAuditPage> m_security;
    std::unique_ptr<CEditorMethodDlg> m_method;
    std::unique_ptr<CEditorSequencePage> m_sequence;
    std::unique_ptr<CEditorSampleIDPage> m_sampleIds;
    std::unique_ptr<CConfigGeneralPage> m_general;
    std::unique_ptr<CConfigSampleIntroPage> m_sampleIntroPage;
    std::unique_ptr<CConfigAdvancedPage> m_advanced;
    std::unique_ptr<CConfigSystemPage> m_system;
    CPageTabCtrl m_editorTabs;
    CPageTabCtrl m_configTabs;
    // The tab controls' pages, kept for them.
    std::vector<TabPageInfo> m_editorPages;
    std::vector<TabPageInfo> m_configPages;
    std::vector<TabPageInfo*> m_editorList;
    std::vector<TabPageInfo*> m_configList;
    CBlinkLabel m_statusLabel;
    CBlinkLabel m_sampleIntroLabel;
    CLedIndicator m_errorLed;
    CStatic m_usersIcon;
    CStatic m_modeIcon;
    CStatic m_transferIcon;
    std::map<UINT, std::unique_ptr<CBitmap>> m_bitmaps;
    CBrush m_plainBrush;
    CBrush m_highlightBrush;
    int m_selectedPage = -1;

    // The status bar as last shown.
    int m_userCount = -1;
    int m_operationalMode = -1;
    CString m_configName;
    CString m_shownMessage;
    int m_messageType = 0;
    CString m_detailedMessage;
    bool m_flashShown = false;
    BOOL m_sampleIntroBlinking = FALSE;
    int m_sampleIntro = 0;
    CString m_sampleIntroDetails;
    int m_sysErrStamp = 0;
    BOOL m_systemError = FALSE;
    int m_transferEnabled = -1;
    int m_transferConnected = -1;
    bool m_connectionLost = false;
    unsigned m_changes = 0;
    std::vector<platform::Thread> m_errorThreads;
};
