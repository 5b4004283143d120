#pragma once

// The valve-bank steps that the chamber drain, its stop, the idle states and
// the rinses share: one bank set with the driver's result, the bank's system
// error raised with a pair of texts or cleared, the valve positions by name
// and the solids rule; and the self-closing of a drain left open.
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <utility>

#include "platform/core/cstring.h"
#include "shared_types/records/module_settings.h"
#include "platform/os/wintypes.h"

namespace drain_valves {

enum class Bank { A, B };

// One value per valve in bank order: 1 on, 0 off, -1 unchanged.
using States = std::array<int, 8>;
inline constexpr int kKeep = -1;

// Positions in bank A and bank B.
enum BankAValve : int { C1_Drain = 0, C1_Flow = 1, C1_Select = 2, C2_Drain = 3, C2_Flow = 4, C2_Select = 5 };
enum BankBValve : int { Smpl_Sprg = 0, C1_Carrier = 1, C2_Carrier = 2, Fan = 7 };

// Every valve unchanged but the ones named.
States With(std::initializer_list<std::pair<int, int>> valves);

// The run-log and status texts of a bank failure.
struct Texts {
    UINT runLog = 0;
    UINT status = 0;
};
// The texts of a drain (chamber 1, 2 or 3 = both) and of a rinse.
Texts DrainTexts(Bank bank, int chamber);
Texts RinseTexts(Bank bank, int chamber);

// Sets the bank: 0, or the driver's negative result.
int SetBank(Bank bank, const States& states);
// The bank's bit (bank A 0x1, bank B 0x800000) raised with the texts, or
// cleared.
void RaiseBankError(Bank bank, const Texts& texts);
void ClearBankError(Bank bank);
// The bank's result handled: 0 with the bit cleared, or -1 with it raised.
int CheckBank(Bank bank, int result, const Texts& texts);

// 1 when the active sample-introduction device is the solids module, else 0
// (the value a "solids" select valve takes).
int SolidsIntro();

// The drain settings as the snapshot holds them now (defaults without a
// record), and their drain time in ms, worked out without wrapping.
CTOCCnfgDrainSettings DrainSettings();
std::uint64_t DrainTimeMs();

void Log(LPCTSTR line);

// The two banks of one valve step; a step without bank B leaves it alone.
struct ValveStep {
    States a;
    std::optional<States> b;
};

// The valve steps and waits of one drain or drain stop of a chamber, with
// the drain's texts for the chamber's bank failures.
class DrainSteps {
public:
    DrainSteps(int chamber, bool abortable) : m_chamber(chamber), m_abortable(abortable) {}

    // The system abort flag ends the drain (when abortable).
    bool Aborted() const;
    // Sets bank A then bank B of the step (nothing for no step), each
    // followed by the abort test and then its error check: a value when the
    // drain ends here (0 aborted, -1 failed). `bankB` becomes 0 when bank B
    // was set.
    std::optional<int> Set(const std::optional<ValveStep>& step, int* bankB = nullptr) const;
    // Waits until `ms` have passed since `start`, an abort test before each
    // sleep of `step`: false when aborted.
    bool WaitSince(DWORD start, std::uint64_t ms, DWORD step) const;

private:
    std::optional<int> SetOne(Bank bank, const States& states) const;

    const int m_chamber;
    const bool m_abortable;
};

// The valves of StopChamberDrain without disarming the self-closing.
int StopDrainValves(int chamber);

// A drain left open (noWait) is closed by StopChamberDrain after `afterMs`
// unless disarmed first. Disarming a chamber also disarms the drains that
// share a chamber with it (1 and 2 each share with 3).
// Opens the drain with `open` (a value when the drain ends there) and, when
// it opened, arms its closing. A stop (StopAndDisarm) comes wholly before or
// wholly after the two, so that it never misses the drain it was meant for.
std::optional<int> OpenAndArmAutoClose(int chamber, DWORD afterMs, const std::function<std::optional<int>()>& open);
void DisarmAutoClose(int chamber);
// Disarms the chamber's self-closing and sets its idle states.
int StopAndDisarm(int chamber);

} // namespace drain_valves
