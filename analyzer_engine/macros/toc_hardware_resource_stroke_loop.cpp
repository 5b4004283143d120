/*
 * Moves a total volume through the syringe pump in strokes. Each pass runs the optional hook,
 * sizes the stroke from the plunger's free volume, lets the caller's `build` fill one command,
 * sends it and waits for the pump. The return value tells why the loop ended, while `result` is
 * the number for the macro to hand back, 0 after an abort. `build` is called without a test, so
 * the caller must set it.
 */
#include "analyzer_engine/macros/toc_hardware_resource_stroke_loop.h"

namespace stroke_loop {

End Run(const Strokes& strokes, int& result) {
    using HR = CTOCHardwareResource;
    // Settings volumes are 0 or more; a negative one moves nothing.
    const int total = strokes.total < 0 ? 0 : strokes.total;
    result = 0;
    int done = 0;
    bool first = true;
    do {
        if (strokes.beforeStroke) {
            const Step step = strokes.beforeStroke();
            if (step != kGoOn) {
                result = step == kAborted ? 0 : -1;
                return step == kAborted ? kStoppedByAbort : kEndedByFailure;
            }
        }
        int volume = 0;
        UINT steps = 0;
        if (HR::NextStrokeVolume(total, done, first && strokes.emptiesFirst, volume) != 0 ||
            HR::MicrolitresToSteps(volume, strokes.settings, steps) != 0) {
            result = -1;
            return kEndedByFailure;
        }
        // Counted before the send, so a stroke that fails without ending the loop is not repeated.
        // With 6000 uL to move and 2500 uL free each time, the strokes are 2500, 2500 and 1000.
        done += volume;
        HR::SyringeCommand command;
        const Step built = strokes.build(command, volume, steps, first);
        if (built != kGoOn) {
            result = built == kAborted ? 0 : -1;
            return built == kAborted ? kStoppedByAbort : kEndedByFailure;
        }
        if (strokes.testAbort && HR::IsSystemAbort()) {
            result = 0;
            return kStoppedByAbort;
        }
        DWORD estimate = 0;
        const int sent = command.Send(estimate);
        if (strokes.testAbortAfterSend && HR::IsSystemAbort()) {
            result = 0;
            return kStoppedByAbort;
        }
        result = HR::CompleteSyringeCommand(sent, estimate, strokes.sendStatusText, strokes.errorCopy);
        if (sent < 0 && strokes.stopOnFailedSend) {
            result = -1;
            return kEndedByFailure;
        }
        first = false;
    } while (done < total);
    return kDone;
}

} // namespace stroke_loop
