#pragma once

// FactorySetup: gives the analyser its instrument identifier. It reconciles
// the identifier file and the device name at its start and asks the
// operator only when neither holds a usable identifier.
class CFactorySetupApp {
public:
    // The whole run; FALSE in every case (the program then ends).
    bool InitInstance();
};
