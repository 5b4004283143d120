#pragma once

// Which of the two machines ends a pass through the sequence. A machine that
// finds the cursor empty steps aside for a partner that is still going to
// take rows or that has already claimed the end, so the two can never both
// step aside, nor both end the pass.
namespace sequence_end {

// The machine's thread is launched for a pass: until it finds the cursor
// empty it counts as going to take rows, whatever it did in the pass
// before.
void Launched(int id);

// The machine found the cursor empty. True when it steps aside; false when
// it claims the end of the pass (RunFlags::sequenceEndClaimed).
bool StepAside(int id);

} // namespace sequence_end
