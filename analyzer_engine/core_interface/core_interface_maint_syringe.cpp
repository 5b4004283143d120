// The syringe pump's maintenance commands and the manual primes: each move
// first checks the carrier gas pressure, and a successful action is audited
// as maintenance.
#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/core_interface/core_interface_change_texts.h"
#include "analyzer_engine/core_interface/core_interface_maint.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/peripherals/syringe.h"
#include "analyzer_engine/peripherals/syringe_command.h"
#include "platform/os/clock.h"
#include "shared_types/archive/core_datatypes.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

// Commands reach the syringe by two routes: initialization, readings and valve turns use the
// CSyringe object directly, while plunger moves and primes go through the hardware resource's
// macros. Failure texts are loaded by number and, where a value or driver message belongs in them,
// completed by Formatted. PerformManualPrime and PerformManualPrimeAll call each other: the first
// hands over the request for all primes, and the second calls back once for each single prime, so
// those get the same pressure check and audit entry as a prime requested alone.
constexpr UINT kSendFailedText = 2137;
constexpr UINT kInitializeFailedText = 2180;
constexpr UINT kNoSyringeText = 2365;
constexpr UINT kWrongValueText = 1908;
constexpr UINT kRetrieveFailedText = 2751;
constexpr UINT kValveSetText = 300;
constexpr UINT kPumpPositionText = 301;
constexpr UINT kPrimedText = 299;
constexpr UINT kInitializedText = 302;
constexpr UINT kSyringePrimeFailedText = 1883;
constexpr UINT kAcidPrimeFailedText = 1877;
constexpr UINT kPersulfatePrimeFailedText = 1881;

constexpr int kMaxPlungerPosition = 48000;
constexpr DWORD kValveSettleMs = 1000;
constexpr int kWetChemistry = 1;

// The text behind the number is used as a format and must hold one string placeholder; numeric
// values go through Number first.
CString Formatted(UINT id, const CString& value) {
    CString text;
    text.Format(TOCGenUtil::LoadStringW(id), value.GetString());
    return text;
}

CString Number(int value) {
    CString text;
    text.Format(_T("%d"), value);
    return text;
}

} // namespace

// Files the entry under the system maintenance permission. The result is passed along, so
// AuditCommand also learns of failed actions.
int CCoreInterface::AuditMaintenance(int result, const CString& text) {
    return AuditCommand(result, TOCQ750_AUDIT_MAINT_PERFORM_SYS_MAINT, text);
}

int CCoreInterface::InitializeSyringePump(CString& error) {
    CSyringe* syringe = CSyringe::GetInstance();
    if (syringe == nullptr) {
        error = TOCGenUtil::LoadStringW(kSendFailedText);
        return -1;
    }
    if (syringe->InitializeSyringePump() != 0) {
        error = TOCGenUtil::LoadStringW(kInitializeFailedText);
        return -1;
    }
    AuditMaintenance(0, TOCGenUtil::LoadStringW(kInitializedText));
    return 0;
}

int CCoreInterface::GetSyringePumpPosition(int& position, CString& error) {
    CSyringe* syringe = CSyringe::GetInstance();
    if (syringe == nullptr) {
        error = TOCGenUtil::LoadStringW(kNoSyringeText);
        return -1;
    }
    CString driverText;
    position = syringe->GetPlungerPosition(driverText);
    // Both ends are valid: 0 and 48000 are accepted, while 48001 or a negative reading gives -2,
    // which callers can tell from the -1 of a missing pump. The position has already been written
    // to the caller's variable by then.
    if (position < 0 || position > kMaxPlungerPosition) {
        error = Formatted(kWrongValueText, driverText);
        return -2;
    }
    return 0;
}

int CCoreInterface::GetSyringeValvePosition(int& port, CString& error) {
    CSyringe* syringe = CSyringe::GetInstance();
    if (syringe == nullptr) {
        error = TOCGenUtil::LoadStringW(kNoSyringeText);
        return -1;
    }
    CString driverText;
    const int result = syringe->GetSyringeValvePosition(0, port, driverText);
    // The driver's text is handed over on success as well, so callers must judge by the return
    // value and not by whether the error text is empty.
    error = result < 0 ? Formatted(kRetrieveFailedText, driverText) : driverText;
    return result;
}

int CCoreInterface::SetSyringeValvePosition(int port, bool clockwise, CString& error) {
    // Relies on the port constants being ordered from sparge to rinse loop fill. A port outside
    // them is refused before the gas pressure is checked.
    if (port < CCoreDatatypes::POS_SPARGE || port > CCoreDatatypes::POS_RINSE_LOOPFILL) {
        error = maint::BadDataText();
        return -1;
    }
    if (CheckGasPressureForMaintSyringePump(error) != 0) {
        return -1;
    }
    CSyringe* syringe = CSyringe::GetInstance();
    // Starts as a failure, so a missing syringe ends in the same send error as a command that was
    // not accepted.
    int sent = -1;
    {
        // One command at a time: the builder is shared with the macros.
        CSingleLock lock(&CSyringeCommand::Lock(), TRUE);
        // Clearing, appending, reading and sending have to stay inside this lock in this order.
        // Without the clear, a command left in the shared builder could be sent along with the
        // rotation.
        CSyringeCommand::ClearCommand();
        CSyringeCommand::AppendCommand(CSyringeCommand::kRotate, static_cast<UINT>(port),
                                       clockwise ? CSyringeCommand::kClockwise
                                                 : CSyringeCommand::kCounterclockwise);
        const CString command = CSyringeCommand::GetCommand(1);
        if (syringe != nullptr) {
            sent = syringe->SendCommand(command);
        }
    }
    if (sent != 0) {
        error = TOCGenUtil::LoadStringW(kSendFailedText);
        return -1;
    }
    // The wait comes after the lock is released, so other users of the builder are not held up,
    // and before the return, so the caller gets its answer only after the settling time.
    platform::Clock::Sleep(kValveSettleMs);
    AuditMaintenance(0, Formatted(kValveSetText, Number(port)));
    return 0;
}

int CCoreInterface::SetMaintSyringePumpPosition(int position, CString& error) {
    // The code of the pressure check is returned as it is, and nothing is moved or audited when it
    // is not 0.
    const int checked = CheckGasPressureForMaintSyringePump(error);
    if (checked != 0) {
        return checked;
    }
    const int result = CTOCHardwareResource::SetMaintenanceSyringePumpPos(position, error);
    AuditMaintenance(result, Formatted(kPumpPositionText, Number(position)));
    return result;
}

int CCoreInterface::PerformManualPrime(int kind, CString& error) {
    const int checked = CheckGasPressureForMaintSyringePump(error);
    if (checked != 0) {
        return checked;
    }
    // The combined request branches off before any macro is called. The kinds it passes back are
    // single ones, so the mutual calls end after one level.
    if (kind == CCoreDatatypes::PRIME_ALL) {
        return PerformManualPrimeAll(error);
    }
    CString primeText;
    // The macro's text goes into a local string and reaches the caller only on failure.
    if (CTOCHardwareResource::PerformManualPrime(kind, primeText) < 0) {
        // The macros have no prime of this kind and say nothing of it.
        if (primeText.IsEmpty()) {
            primeText.Format(_T("Priming '%s' is not supported"), change_texts::GetPrimeText(kind).GetString());
        }
        error = primeText;
        return -1;
    }
    AuditMaintenance(0, Formatted(kPrimedText, change_texts::GetPrimeText(kind)));
    return 0;
}

int CCoreInterface::PerformManualPrimeAll(CString& error) {
    struct Prime {
        int kind;
        UINT failedText;
    };
    // The order matters: the shorter run is made by cutting the list at its end, so persulfate
    // must remain the last entry.
    const Prime wet[] = {{CCoreDatatypes::PRIME_SYRINGE, kSyringePrimeFailedText},
                         {CCoreDatatypes::PRIME_ACID, kAcidPrimeFailedText},
                         {CCoreDatatypes::PRIME_PERSULFATE, kPersulfatePrimeFailedText}};
    // Persulfate is a reagent of wet chemistry only.
    const std::size_t count = CTOCHardwareResource::GetOxidationMode() == kWetChemistry ? 3 : 2;
    int result = 0;
    for (std::size_t n = 0; n < count; ++n) {
        CString primeText;
        if (PerformManualPrime(wet[n].kind, primeText) != 0) {
            // A failed prime does not stop the ones after it. If the syringe prime fails and the
            // acid prime succeeds, the result is -1 and the syringe's failure text and reason are
            // added to the error; if both fail, both texts follow one another.
            error += TOCGenUtil::LoadStringW(wet[n].failedText) + primeText;
            result = -1;
        }
    }
    return result;
}
