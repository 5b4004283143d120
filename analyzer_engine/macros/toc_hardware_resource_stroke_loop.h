#pragma once

// The loop of the priming and flushing macros: a total volume moved in
// strokes no bigger than the syringe can take, at least one stroke (also of
// 0 uL), the loop test after each stroke.
#include <functional>

#include "analyzer_engine/macros/toc_hardware_resource.h"

namespace stroke_loop {

// What a hook tells the loop.
enum Step { kGoOn = 0, kAborted = 1, kFailed = -1 };

struct Strokes {
    int total = 0; // uL
    // The macro's copy of the settings, for the strokes' steps.
    CTOCHardwareResource::SyringeSettings settings;
    // The first command begins by emptying the syringe, so its stroke may be
    // sized on a full syringe.
    bool emptiesFirst = false;
    // The abort flag is tested before each send (else not at all).
    bool testAbort = true;
    bool testAbortAfterSend = false;
    // A failed send ends the loop (else it is reported and the loop goes on).
    bool stopOnFailedSend = false;
    UINT sendStatusText = CTOCHardwareResource::kSendFailedStatusText;
    // Receives the run-log text of a failed send or wait when not null.
    CString* errorCopy = nullptr;
    // Before the stroke is sized (e.g. the air bubble).
    std::function<Step()> beforeStroke;
    // Appends the stroke's steps; may send a part of the stroke itself.
    std::function<Step(CTOCHardwareResource::SyringeCommand& command, int volume, UINT steps, bool first)> build;
};

enum End { kDone, kStoppedByAbort, kEndedByFailure };

// Runs the strokes; `result` is the last stroke's send-and-wait result, or -1
// when the loop ended by a failure.
End Run(const Strokes& strokes, int& result);

} // namespace stroke_loop
