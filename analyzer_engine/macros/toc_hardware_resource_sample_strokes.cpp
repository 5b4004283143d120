// Strokes: the steps of a volume drawn in one stroke, and the loop of the
// macros that move more than the syringe holds, where every stroke draws its
// own air bubble first, then as much as the free volume takes.
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"

void CTOCHardwareResource::KeepFirstFailure(int& result, int step) {
    result = result < 0 ? result : step;
}

bool CTOCHardwareResource::RunBubbleStrokes(const BubbleStrokes& strokes, CString& error, int& result) {
    result = 0;
    int done = 0;
    while (done < strokes.total) {
        AspirateBubble(1, error);
        if (IsSystemAbort()) {
            result = 0;
            return false;
        }
        if (strokes.pauseAfterBubble) {
            CStateMachineController1::WaitWhilePaused(strokes.machine);
        }
        int volume = 0;
        UINT steps = 0;
        if (NextStrokeVolume(strokes.total, done, false, volume) < 0 || MicrolitresToSteps(volume, steps) < 0) {
            result = -1;
            return false;
        }
        done += volume;
        if (strokes.pauseBeforeSend) {
            // Before the command is built, so that a long pause never holds
            // the command builder.
            CStateMachineController1::WaitWhilePaused(strokes.machine);
        }
        SyringeCommand command;
        strokes.build(command, steps);
        if (IsSystemAbort()) {
            result = 0;
            return false;
        }
        DWORD estimate = 0;
        const int sent = command.Send(estimate);
        if (IsSystemAbort()) {
            result = 0;
            return false;
        }
        KeepFirstFailure(result, CompleteSyringeCommand(sent, estimate, kSendFailedStatusText, nullptr));
        if (sent < 0 && strokes.stopOnSendFailure) {
            result = -1;
            return false;
        }
    }
    return true;
}

int CTOCHardwareResource::GetStrokeSteps(LPCTSTR macro, double microlitres, const SyringeSettings& settings,
                                         UINT& steps) {
    steps = 0;
    if (microlitres < 1.0 || MicrolitresToSteps(microlitres, settings, steps) == 0) {
        return 0;
    }
    CString line;
    line.Format(_T("[WARNING] %s refused a volume of %.0f uL that does not fit the syringe.\n"), CString(macro),
                microlitres);
    WriteDebugLine(line);
    return -1;
}
