/*
 * Turns a snapshot of both machines into the two buttons' codes, the machine each button shows and
 * the primary machine. Assign first sets the codes from the oxidation mode and the chamber layout,
 * then takes the machine pair from the first case that fits: states 48 to 50, no active run, wet,
 * combustion. The helpers return the pair as first button, second button, with 0 for no machine.
 * The result depends on the inputs alone, so no lock is needed and nothing is kept between calls.
 */
#include "analyzer_engine/state_machine/controller_gui.h"

#include <utility>

#include "analyzer_engine/state_machine/state_machine_controller.h"

namespace controller_gui {

namespace {

using Pair = std::pair<int, int>;

bool IsSamplePrep(int state) {
    return CStateMachineController1::IsSamplePrepState(state);
}

bool IsWaitSpl(int state) {
    return state == 2 || state == 3;
}

// Both machines active on one reaction path: the machine preparing a
// sample goes to the first button.
Pair BothActive(int state1, int state2) {
    const bool prep1 = IsSamplePrep(state1);
    const bool prep2 = IsSamplePrep(state2);
    // Just one machine is preparing: states 14 and 5 give {1, 2}, states 5 and 14 give {2, 1}.
    if (prep1 != prep2) {
        return prep1 ? Pair{1, 2} : Pair{2, 1};
    }
    if (!prep1) {
        return {0, 0};
    }
    // Both are preparing, so states 2 and 3 break the tie and yield the first button: 2 with 14
    // gives {2, 1}, 14 with 3 gives {1, 2}. Two such states give {1, 2}, and 14 with 15 gives {0,
    // 0}.
    if (IsWaitSpl(state1)) {
        return IsWaitSpl(state2) ? Pair{1, 2} : Pair{2, 1};
    }
    return IsWaitSpl(state2) ? Pair{1, 2} : Pair{0, 0};
}

Pair WetSingleChamber(const Inputs& in) {
    if (in.active1 && in.active2) {
        return BothActive(in.state1, in.state2);
    }
    // The idle machine still gets the button that the active one leaves.
    if (in.active1) {
        return IsSamplePrep(in.state1) ? Pair{1, 2} : Pair{2, 1};
    }
    if (in.active2) {
        return IsSamplePrep(in.state2) ? Pair{2, 1} : Pair{1, 2};
    }
    return {0, 0};
}

Pair WetDualChamber(const Inputs& in) {
    Pair machines{1, 0};
    if (in.active1 && in.chamber1 == 2) {
        machines = {0, 1};
    }
    if (in.active2 && in.chamber2 == 1) {
        machines.first = 2;
    } else {
        machines.second = 2;
    }
    return machines;
}

Pair Combustion(const Inputs& in, Assignment& out) {
    if (in.active1 && in.active2) {
        // Sharing a chamber replaces the codes 1 and 3 set by Assign: chamber 1 gives 0 and 1,
        // chamber 2 gives 0 and 3.
        if (in.chamber1 == in.chamber2 && (in.chamber1 == 1 || in.chamber1 == 2)) {
            out.button1Code = 0;
            out.button2Code = in.chamber1 == 1 ? 1 : 3;
            return BothActive(in.state1, in.state2);
        }
        return in.chamber1 == 2 && in.chamber2 == 1 ? Pair{2, 1} : Pair{1, 2};
    }
    if (in.active1) {
        return in.chamber1 == 1 ? Pair{1, 2} : (in.chamber1 == 2 ? Pair{2, 1} : Pair{0, 0});
    }
    if (in.active2) {
        return in.chamber2 == 1 ? Pair{2, 1} : (in.chamber2 == 2 ? Pair{1, 2} : Pair{0, 0});
    }
    return {0, 0};
}

} // namespace

Assignment Assign(const Inputs& in) {
    Assignment out;
    const bool wet = in.oxidationMode == 1;
    const bool combustion = in.oxidationMode == 2;
    if (wet) {
        if (in.dualChamber) {
            out.button1Code = 1;
            out.button2Code = 2;
        } else if (in.chamber1Enabled) {
            out.button1Code = 0;
            out.button2Code = 1;
        } else if (in.chamber2Enabled) {
            out.button1Code = 0;
            out.button2Code = 2;
        }
    } else if (combustion) {
        out.button1Code = 1;
        out.button2Code = 3;
    }

    Pair machines{0, 0};
    // State 48 counts even without an active thread, while 49 and 50 need one.
    if ((in.active1 && (in.state1 == 49 || in.state1 == 50)) || in.state1 == 48) {
        machines = {1, 1};
        out.primary = 1;
    } else if (in.state2 == 48) {
        machines = {2, 2};
        out.primary = 2;
    } else if ((wet || combustion) && !in.runActive) {
        machines = {1, 1};
        out.primary = 1;
    } else if (wet) {
        machines = in.dualChamber ? WetDualChamber(in) : WetSingleChamber(in);
    } else if (combustion) {
        machines = Combustion(in, out);
    }
    out.button1Machine = machines.first;
    out.button2Machine = machines.second;

    // An active thread overrides the primary chosen above. With both active the higher state
    // number wins and a tie goes to machine 2.
    if (in.active1 && in.active2) {
        out.primary = in.state1 > in.state2 ? 1 : 2;
    } else if (in.active1) {
        out.primary = 1;
    } else if (in.active2) {
        out.primary = 2;
    }
    return out;
}

} // namespace controller_gui
