#pragma once

// Fires the output relays whose configured purpose matches an event (a
// system error, an end of run step, a result outside its limits) and resets
// them. Relays 1 and 2 are the main board's, 3 to 6 the external I/O
// module's.
#include "platform/core/cstring.h"

template <class T> class SingleInstance;

class COutputRelaysHandler {
public:
    static COutputRelaysHandler* GetInstance();
    static void Release();

    // Switches on the enabled relays of the purpose (expansion relays only
    // when the value lies outside their limits); `action` is the strongest
    // action of the relays that fired (built-in actions count for "System
    // Error" only). 0, or -1 with text 263 (also in the run log) when the
    // relays cannot be written or no configuration is active.
    static int HandlePurpose(int purpose, float value, int& action, CString& text);

    int ResetBuiltInOutputRelay(CString& text);
    int ResetExpansionOutputRelay(CString& text);
    int ResetAllOutputRelay(CString unused, CString& text);
    // Input relay 1, 2, or both for any other value.
    int ResetBuiltInInputRelay(int relay, CString& text);

    COutputRelaysHandler(const COutputRelaysHandler&) = delete;
    COutputRelaysHandler& operator=(const COutputRelaysHandler&) = delete;

private:
    COutputRelaysHandler() = default;
    friend class SingleInstance<COutputRelaysHandler>;
    virtual ~COutputRelaysHandler() = default;

    static int CheckLowHigh(float value, float low, float high);
    static int SetRelay(int relay1, int relay2, int relay3, int relay4, int relay5, int relay6,
                        CString& text);
};
