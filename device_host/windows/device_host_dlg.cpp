/*
 * Shows the instrument's identifier and oxidation mode while the device runs, and turns messages
 * posted to the main thread into dialog actions. Run() installs a thread message handler for as
 * long as DoModal() lasts; OnThreadMessage() closes the dialog, forwards an identifier change to
 * its window, or passes the message on. The texts sit in two members that UpdateData(FALSE) copies
 * to the controls, so the members have to be set first.
 */
#include "device_host/windows/device_host_dlg.h"

#include "analyzer_engine/core_interface/core_interface.h"
#include "device_host/main_dialog.h"
#include "device_host/windows/splash_window.h"
#include "local_records/settings/device_ini_configs.h"
#include "platform/ui/gui_thread.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

constexpr int kInstrumentIdControl = 1000;
constexpr int kOxidationModeControl = 1001;
constexpr UINT kWetText = 1911;
constexpr UINT kCombustionText = 2284;
constexpr UINT kSolidsText = 2433;

void Trace(const TCHAR* text) {
    CCoreInterface::WriteToDebugFile(text);
}

// A mode without a case of its own gives an empty string, which leaves the field blank.
CString ModeText(TOCOxidationMode mode) {
    switch (mode) {
    case OXIDATION_MODE_WET_CHEMISTRY:
        return TOCGenUtil::LoadStringW(kWetText);
    case OXIDATION_MODE_COMBUSTION:
        return TOCGenUtil::LoadStringW(kCombustionText);
    case OXIDATION_MODE_SOLIDS:
        return TOCGenUtil::LoadStringW(kSolidsText);
    default:
        return CString();
    }
}

} // namespace

BEGIN_MESSAGE_MAP(CDeviceHostDlg, CDialog)
ON_MESSAGE(main_dialog::kWriteDebugText, OnWriteDebugText)
ON_MESSAGE(main_dialog::kUpdateInstrumentId, OnUpdateInstrumentID)
END_MESSAGE_MAP()

INT_PTR CDeviceHostDlg::Run(const std::function<void(const platform::Message&)>& others) {
    // The handler refers to this dialog and to the caller's function, so it must not outlive this
    // call: it is cleared as soon as DoModal() returns.
    platform::ui::SetThreadMessageHandler(
        [this, &others](const platform::Message& message) { OnThreadMessage(message, others); });
    const INT_PTR result = DoModal();
    platform::ui::SetThreadMessageHandler(nullptr);
    return result;
}

void CDeviceHostDlg::OnThreadMessage(const platform::Message& message,
                                     const std::function<void(const platform::Message&)>& others) {
    switch (message.message) {
    case main_dialog::kEndDialog:
        // The poster chooses the result: wParam becomes the value that DoModal(), and so Run(),
        // returns.
        EndDialog(static_cast<int>(message.wParam));
        return;
    case main_dialog::kUpdateInstrumentId:
        // Before the window exists the message can be dropped without loss, because OnInitDialog()
        // reads the identifier from the configuration itself.
        if (m_hWnd != nullptr) {
            SendMessage(main_dialog::kUpdateInstrumentId);
        }
        return;
    default:
        if (others) {
            others(message);
        }
        return;
    }
}

BOOL CDeviceHostDlg::OnInitDialog() {
    Trace(_T("DEVICE:: OnInitDialog() - BEGIN.\n"));
    CDialog::OnInitDialog();
    CenterWindow();
    CTOCDeviceIniConfigs* configs = CTOCDeviceIniConfigs::GetInstance();
    if (configs != nullptr) {
        m_strOxidationMode = ModeText(configs->GetOxidationMode());
        m_strInstrumentId = configs->GetInstrumentId();
    }
    Trace(_T("DEVICE:: OnInitDialog() - before UpdateData() call.\n"));
    UpdateData(FALSE);
    Trace(_T("DEVICE:: OnInitDialog() - Hiding Splash Screen........\n"));
    CDeviceSplashWnd::HideSplashScreen();
    Trace(_T("DEVICE:: OnInitDialog() - END.\n"));
    return TRUE;
}

void CDeviceHostDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, kInstrumentIdControl, m_strInstrumentId);
    DDX_Text(dx, kOxidationModeControl, m_strOxidationMode);
}

LRESULT CDeviceHostDlg::OnWriteDebugText(WPARAM, LPARAM lParam) {
    // The sender gave the text up: it is freed here.
    const auto* text = reinterpret_cast<CString*>(lParam);
    if (text != nullptr) {
        CCoreInterface::WriteToDebugFile(*text);
        delete text;
    }
    return 0;
}

LRESULT CDeviceHostDlg::OnUpdateInstrumentID(WPARAM, LPARAM) {
    // Only the identifier is read again; the mode keeps the text it got in OnInitDialog(),
    // although UpdateData() writes both fields.
    if (CTOCDeviceIniConfigs* configs = CTOCDeviceIniConfigs::GetInstance(); configs != nullptr) {
        m_strInstrumentId = configs->GetInstrumentId();
        UpdateData(FALSE);
    }
    return 0;
}
