#pragma once

// Which machine each of the two buttons of the panel's status screen shows,
// what kind of button it is, and which machine is primary, decided from the
// two machines' states, chambers and threads and the instrument's layout.
namespace controller_gui {

struct Inputs {
    int state1 = 0; // current STATES_ENUM of machine 1
    int state2 = 0;
    int chamber1 = 0; // chamber of machine 1
    int chamber2 = 0;
    bool active1 = false; // machine 1's run thread is active
    bool active2 = false;
    int oxidationMode = 0;
    bool dualChamber = false;
    bool chamber1Enabled = false;
    bool chamber2Enabled = false;
    bool runActive = false;
};

struct Assignment {
    int button1Code = 1;
    int button2Code = 2;
    int button1Machine = 0;
    int button2Machine = 0;
    int primary = 0;
};

Assignment Assign(const Inputs& in);

} // namespace controller_gui
