/*
 * Keeps the uplink's sender going from a message window. Creating the window hands its handle to
 * the sender; from then on timer messages check the connection, try to restore it and call the
 * sender again, while the sender's own messages become log entries or file errors. The timer path
 * also writes the connection's state into the status record that life-line clients receive.
 */
#include "device_host/dts_controller_wnd.h"

#include <any>

#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/run_context/life_line_data_handler.h"
#include "device_host/analyzer_engine_starter.h"
#include "device_host/texts.h"
#include "shared_types/status/status_struct.h"
#include "shared_types/util/toc_gen_util.h"
#include "uplink/dts_configuration.h"
#include "uplink/dts_sender.h"

const TCHAR* const CDTSControllerWnd::kBadFileText =
    _T("Unable to transfer file to RSX PC.  File has been placed in the Bad Files folder.  Data loss may ")
    _T("occur.  ")
    _T("Go to the Maint->System Counters->Files page to address this issue...or contact QX Service ")
    _T("department");

int CDTSControllerWnd::CreateControllerWindow() {
    // The flag is never cleared, so a second call cannot start the sending twice.
    if (m_bCreated) {
        return 1;
    }
    m_bCreated = true;
    CCoreInterface::WriteToDebugFile(_T("Controller window created successfully.\n"));
    CCoreInterface::WriteToDebugFile(_T("Starting to send DTS data.....\n"));
    CTOCDTSSender::GetInstance();
    CTOCDTSSender::SendData(Handle());
    CCoreInterface::WriteToDebugFile(_T("Started sending DTS data.\n"));
    return 0;
}

void CDTSControllerWnd::OnMessage(const platform::Message& message) {
    if (message.message == WM_TIMER) {
        OnTimer(static_cast<UINT>(message.wParam));
    } else if (message.message == kDTSMessage) {
        // The pointer form of any_cast gives null for a missing payload or one of another type,
        // which becomes an empty text instead of an exception.
        const CString* text = std::any_cast<CString>(&message.payload);
        OnDTSMessage(message.wParam, text != nullptr ? *text : CString());
    }
}

void CDTSControllerWnd::OnTimer(UINT timerId) {
    if (timerId != kDTSTimerId) {
        return;
    }
    // Makes the timer one-shot; otherwise it would go on firing every period.
    platform::KillTimer(Handle(), kDTSTimerId);
    if (!CTOCDTSSender::IsConnected()) {
        // The failure text is dropped because the connection is asked again below, and that answer
        // decides.
        CString ignored;
        CAnalyzerEngineStarter::GetInstance()->StartDTSInitialization(ignored);
    }
    const BOOL connected = CTOCDTSSender::IsConnected();
    CTOCStatusStruct* status = CLifeLineDataHandler::GetInstance()->GetStatusStruct();
    status->SetRSXConnectStatus(connected ? 1 : 0);
    if (connected) {
        CTOCDTSConfiguration* configuration = CTOCDTSConfiguration::GetInstance();
        CString warning;
        // The warning is built again from the current address and port to recognise it by its
        // words, so other status messages stay. One that names a different address or port is not
        // found and stays too.
        warning.Format(TOCGenUtil::LoadStringW(device_text::kDtsConnectFailed).GetString(),
                       configuration->GetRSXIPAddress(), configuration->GetRSXLPort());
        if (status->GetDtldStatusMsg().Find(warning.GetString()) >= 0) {
            status->SetDtldStatusMsg(CString());
            status->SetStatusMsg(CString(), MSG_TYPE_TEXT);
            status->SetFlashWarning(0);
        }
    }
    // Called whether or not the connection came back.
    CTOCDTSSender::SendData(Handle());
}

int CDTSControllerWnd::OnDTSMessage(WPARAM type, const CString& text) {
    switch (type) {
    case DTS_MESSAGE_BAD_FILE:
        CCoreInterface::HandleDTSMoveToBadFolderErrors(text, kBadFileText, RUNLOG_ERROR);
        break;
    case DTS_MESSAGE_FILE_SENT:
        CCoreInterface::ResetDTSMoveToBadFolderErrors();
        break;
    // Any other type is taken as a failure whose text goes to the run log.
    default:
        CCoreInterface::AddLog(text, RUNLOG_ERROR, 0);
        break;
    }
    return 0;
}
