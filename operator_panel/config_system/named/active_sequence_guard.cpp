/*
 * Clears the way when a sequence is active on the device: it asks what is loaded and, with the
 * user's consent, has it unloaded. ConfirmUnloadActiveSequence returns 1 to go on and 0 to stop;
 * it relies on UnloadActiveSequence, which returns 0 for success and -1 for failure.
 */
#include "operator_panel/config_system/named/active_sequence_guard.h"

#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/shell/ui_communication.h"
#include "platform/ui/message_box.h"
#include "shared_types/protocol/data_type.h"
#include "shared_types/records/active_sequence.h"

namespace named_config {
namespace {

constexpr DWORD kActiveSequenceRight = 0x10;
constexpr UINT kLoadActiveSequenceVerb = 2102;
constexpr UINT kUnableToRetrieve = 1588;
constexpr UINT kActiveSequence = 1603;
constexpr UINT kUnloadQuestion = 57657;
constexpr UINT kUnloading = 57588;
constexpr UINT kUnloadFailed = 57498;

} // namespace

int ConfirmUnloadActiveSequence() {
    CTOCActiveSequence sequence;
    DeviceAnswer answer;
    answer.sent = CUICommunication::SendRequest(
                      _T("CORE"), _T("GetActiveSequence"), TOC_DT_ACTIVE_SEQUENCE, CString(), CString(),
                      CString(), CString(), CString(), nullptr, &sequence, answer.result, answer.error,
                      answer.out[0], answer.out[1], answer.out[2], answer.out[3], answer.out[4]) == 0;
    if (Failed(answer)) {
        // Without the sequence the device's state is unknown: nothing is activated over it.
        AfxMessageBox(
            FormatText(kUnableToRetrieve, panel_text::Text(kActiveSequence), ReasonLine(answer.error)),
            MB_ICONQUESTION | MB_TOPMOST);
        return 0;
    }
    // Rows or a name are enough to count as loaded, so a named sequence without rows still does.
    // This is worked out before CleanUp runs on the record.
    const bool loaded = !sequence.lstRows.IsEmpty() || !sequence.strSeqNm.IsEmpty();
    sequence.CleanUp();
    if (!loaded)
        return 1;
    // The run check comes before the question, so the user is not asked when it fails.
    if (!CheckNotRunning(0, TRUE))
        return 0;
    if (AfxMessageBox(panel_text::Text(kUnloadQuestion), MB_YESNO | MB_ICONQUESTION | MB_TOPMOST) != IDYES)
        return 0;
    // Turns the 0 of a successful unload into the 1 that means go on; a missing right and a failed
    // request both arrive as -1 and give 0.
    return UnloadActiveSequence() == 0 ? 1 : 0;
}

int UnloadActiveSequence() {
    if (!CheckUserRight(kActiveSequenceRight, TRUE, kLoadActiveSequenceVerb))
        return -1;
    DeviceRequest request;
    request.command = _T("UnloadActiveSequence");
    request.args[0] = GetCurrentUserId();
    const DeviceAnswer answer = SendBehindBusy(kUnloading, request);
    if (Failed(answer)) {
        ShowStop(FormatText(kUnloadFailed, panel_text::Text(kActiveSequence), ReasonLine(answer.error)));
        return -1;
    }
    return 0;
}

} // namespace named_config
