#pragma once

// The end-of-sequence signal on the output relays, shared by End Seq and
// Wait Seq: the relays of purpose "End of Sequence" switch, stay set for the
// configured delay and are reset with the alarms of the sequence end.
class CAnalysisState;

namespace end_of_sequence_relays {

// `logPrefix` names the state in the debug lines; `held` sets the machine's
// held mark during the delay. -1 without an active configuration or on an
// abort after the reset; else the result of switching the relays.
int Signal(CAnalysisState& state, const char* logPrefix, bool held);

} // namespace end_of_sequence_relays
