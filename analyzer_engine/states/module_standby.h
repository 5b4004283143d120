#pragma once

// The peripheral steps the sequence-end and abort states share: the solids
// module into standby (with the wait for its purge bag and macro 1) and the
// autosampler homed.
class CAnalysisState;
class TOCConfigStruct;

namespace module_standby {

// Runs the solids standby steps with the door watched; a module that does
// not become ready within the bag flush time raises extended bit 4. The
// result of the standby macro.
int SolidsToStandby(CAnalysisState& state);
// Homes the XYZ or rotary autosampler with the autosampler-in-use flag set;
// nothing for other devices. Results are not used.
void HomeAutosampler(CAnalysisState& state, const TOCConfigStruct& config);

} // namespace module_standby
