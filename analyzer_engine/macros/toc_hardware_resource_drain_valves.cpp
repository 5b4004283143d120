/*
 * Turns valve steps into driver calls, and each driver result into a system error bit raised or
 * cleared. DrainSteps::Set sends bank A and then bank B through SetOne, which calls SetBank, tests
 * for an abort and then lets CheckBank report with the chamber's texts. An empty optional means
 * carry on; a value ends the drain with that result, so it must be tested after each step.
 * WaitSince spaces the steps by the tick count.
 */
#include "analyzer_engine/macros/toc_hardware_resource_drain_valves.h"

#include <algorithm>

#include "analyzer_engine/bus/hardware.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/run_context/unnamed_active_config_handler.h"
#include "analyzer_engine/state_machine/state_wait_record.h"
#include "platform/os/clock.h"

namespace drain_valves {

namespace {

constexpr int kSolidsDevice = 6;

DWORD BitOf(Bank bank) {
    return bank == Bank::A ? CTOCHardwareResource::kValveBankAErrorBit : CTOCHardwareResource::kValveBankBErrorBit;
}

// Chamber 1, 2 and both; any other chamber has no valve step of its own.
Texts Pick(int chamber, Texts one, Texts two, Texts both) {
    return chamber == 1 ? one : chamber == 2 ? two : both;
}

} // namespace

States With(std::initializer_list<std::pair<int, int>> valves) {
    States states;
    // A std::array starts uninitialised, so the fill must come first. With({{C1_Drain, 1}}) gives
    // 1 at index 0 and -1 at the other seven.
    states.fill(kKeep);
    for (const auto& [valve, state] : valves) {
        states[static_cast<std::size_t>(valve)] = state;
    }
    return states;
}

Texts DrainTexts(Bank bank, int chamber) {
    return bank == Bank::A ? Pick(chamber, {2922, 1810}, {2924, 1812}, {2920, 1808})
                           : Pick(chamber, {2929, 1819}, {2950, 1821}, {2927, 1817});
}

Texts RinseTexts(Bank bank, int chamber) {
    return bank == Bank::A ? Pick(chamber, {2923, 1811}, {2925, 1813}, {2921, 1809})
                           : Pick(chamber, {2930, 1820}, {2951, 1822}, {2928, 1818});
}

int SetBank(Bank bank, const States& s) {
    CString text;
    CHardware* board = CHardware::GetInstance();
    return bank == Bank::A ? board->SetValveAStates(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], text)
                           : board->SetValveBStates(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], text);
}

void RaiseBankError(Bank bank, const Texts& texts) {
    CTOCHardwareResource::RaiseMacroSystemError(CTOCHardwareResource::Text(texts.runLog),
                                                CTOCHardwareResource::Text(texts.status), BitOf(bank));
}

void ClearBankError(Bank bank) {
    CTOCHardwareResource::ClearMacroSystemError(BitOf(bank));
}

int CheckBank(Bank bank, int result, const Texts& texts) {
    // Anything but 0 counts as a failure, a positive result too. A later good set of the same bank
    // clears the bit again.
    if (result != 0) {
        RaiseBankError(bank, texts);
        return -1;
    }
    ClearBankError(bank);
    return 0;
}

int SolidsIntro() {
    return CTOCHardwareResource::GetActiveSampleIntroDevice() == kSolidsDevice ? 1 : 0;
}

CTOCCnfgDrainSettings DrainSettings() {
    CString ignored;
    const auto* settings = dynamic_cast<const CTOCCnfgDrainSettings*>(
        CUnnamedActiveConfigHandler::GetInstance()->GetUnnamedConfigStruct(UCT_CnfgDrainSettings, ignored));
    // The cast gives null for a missing record and for one of another type, and both end in the
    // defaults.
    return settings != nullptr ? *settings : CTOCCnfgDrainSettings();
}

std::uint64_t DrainTimeMs() {
    // Widening comes before the multiplication: 4,294,968 s gives 4,294,968,000 ms, just above
    // what 32 bits hold.
    return static_cast<std::uint64_t>(DrainSettings().DrainPressurizeTimeInSec) * 1000U;
}

void Log(LPCTSTR line) {
    CTOCHardwareResource::WriteDebugLine(CString(line));
}

bool DrainSteps::Aborted() const {
    return m_abortable && CTOCHardwareResource::IsSystemAbort();
}

std::optional<int> DrainSteps::Set(const std::optional<ValveStep>& step, int* bankB) const {
    if (!step) {
        return std::nullopt;
    }
    if (const auto end = SetOne(Bank::A, step->a)) {
        return end;
    }
    if (step->b) {
        if (const auto end = SetOne(Bank::B, *step->b)) {
            return end;
        }
        if (bankB != nullptr) {
            *bankB = 0;
        }
    }
    return std::nullopt;
}

bool DrainSteps::WaitSince(DWORD start, std::uint64_t ms, DWORD step) const {
    // The cap keeps the total below the largest DWORD, so that the elapsed time can still reach it
    // and end the loop.
    const auto total = static_cast<DWORD>(std::min<std::uint64_t>(ms, 0xFFFFFFFEu));
    state_wait_record::Note({start, total, 0, 0});
    // Unsigned subtraction survives the tick counter's wrap: a start of 0xFFFFFFF0 and a reading
    // of 0x10 give 32 ms. If the time has already passed, the result is true without an abort
    // test.
    for (DWORD waited = platform::Clock::GetTickCount() - start; waited < total;
         waited = platform::Clock::GetTickCount() - start) {
        if (Aborted()) {
            return false;
        }
        // The last step ends with the wait, not up to a step later.
        platform::Clock::Sleep(std::min(step, total - waited));
    }
    return true;
}

std::optional<int> DrainSteps::SetOne(Bank bank, const States& states) const {
    const int result = SetBank(bank, states);
    // The abort is tested before the result, so an aborted step returns 0 and leaves the error bit
    // as it was, even if the driver failed.
    if (Aborted()) {
        return 0;
    }
    if (CheckBank(bank, result, DrainTexts(bank, m_chamber)) != 0) {
        return -1;
    }
    return std::nullopt;
}

} // namespace drain_valves
