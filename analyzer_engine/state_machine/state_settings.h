#pragma once

// Settings reads shared by the state base and the state machine.
#include "analyzer_engine/run_context/unnamed_active_config_handler.h"
#include "platform/core/cstring.h"
#include "shared_types/status/status_enums.h"

class CTimeSpanExt;

namespace state_settings {

// Copies the active unnamed block of the type into `block`; false when the
// block is not held or is of another class.
template <class Block> bool ReadUnnamedBlock(UnnamedConfigType type, Block& block) {
    CString error;
    const auto* held =
        dynamic_cast<const Block*>(CUnnamedActiveConfigHandler::GetInstance()->GetUnnamedConfigStruct(type, error));
    if (held == nullptr) {
        return false;
    }
    block = *held;
    return true;
}

// A stored time span in milliseconds. Spans come from stored records, so a
// negative span gives 0 and one too long for an int of milliseconds gives
// the largest value, each with a debug-log line naming the machine and the
// field.
int SpanToMs(const CTimeSpanExt& span, const char* field, StateMachineID machine);

// Whole seconds in milliseconds, clamped the same way.
int SecondsToMs(long long seconds, const char* field, StateMachineID machine);

} // namespace state_settings
