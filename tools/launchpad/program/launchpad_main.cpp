// Launchpad: started by the device at power-up; reads no arguments.
#include "tools/launchpad/launchpad.h"

int main() {
    return launchpad::Run();
}
