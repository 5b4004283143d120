// One syringe command from building to the pump's ready: the builder held
// under its lock, the send, the system errors of a failed send or wait, and
// the wait itself.
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/bus/single_instance.h"
#include "analyzer_engine/peripherals/syringe.h"
#include "analyzer_engine/peripherals/syringe_command.h"
#include "analyzer_engine/state_machine/state_wait_record.h"
#include "platform/os/clock.h"

namespace {

constexpr DWORD kDefaultWaitMs = 300000;
constexpr DWORD kPollMs = 1000;

// Without the instance lock: a command's builder lock is held here, and the
// pump's own start-up takes the builder lock under the instance lock.
CSyringe* PumpIfAny() {
    return SingleInstance<CSyringe>::Peek();
}

} // namespace

int CTOCHardwareResource::WaitTillSyringeReady(DWORD milliseconds, CString /*text*/) {
    const DWORD timeout = milliseconds == 0 ? kDefaultWaitMs : milliseconds;
    if (!CSyringe::HasInstance()) {
        return -1;
    }
    const DWORD start = platform::Clock::GetTickCount();
    if (CSyringe::IsSyringeReady() == 1) {
        return 0;
    }
    for (;;) {
        // The time-out first: a wait that has run out fails even during an abort.
        if (platform::Clock::GetTickCount() - start >= timeout) {
            return -1;
        }
        if (IsSystemAbort()) {
            return 0;
        }
        state_wait_record::Note(
            {platform::Clock::GetTickCount(), kPollMs, 0, 0, state_wait_record::Kind::kDevicePoll});
        platform::Clock::Sleep(kPollMs);
        if (CSyringe::IsSyringeReady() == 1) {
            return 0;
        }
    }
}

int CTOCHardwareResource::GetCurrentValvePort(CString& error) {
    int port = kPortWaste;
    if (CSyringe* pump = PumpIfAny()) {
        pump->GetValvePort(port, error);
    }
    return port;
}

// The lock is taken with the first step, so that a macro may wait (a pause
// point) between creating its command and building it.
CTOCHardwareResource::SyringeCommand::SyringeCommand() : m_lock(&CSyringeCommand::Lock(), FALSE) {}

CTOCHardwareResource::SyringeCommand::~SyringeCommand() {
    if (m_lock.IsLocked()) {
        CSyringeCommand::ClearCommand();
    }
}

void CTOCHardwareResource::SyringeCommand::Hold() {
    if (!m_lock.IsLocked()) {
        m_lock.Lock();
        // Whatever another user left behind is not ours.
        CSyringeCommand::ClearCommand();
    }
}

void CTOCHardwareResource::SyringeCommand::Clear() {
    Hold();
    CSyringeCommand::ClearCommand();
}

CTOCHardwareResource::SyringeCommand& CTOCHardwareResource::SyringeCommand::Valve(int port, int rotation) {
    Hold();
    CSyringeCommand::AppendCommand(CSyringeCommand::kRotate, static_cast<UINT>(port), rotation);
    return *this;
}

CTOCHardwareResource::SyringeCommand& CTOCHardwareResource::SyringeCommand::ValveFrom(int currentPort, int port) {
    return Valve(port, CSyringeCommand::GetRotationDirection(currentPort, port));
}

CTOCHardwareResource::SyringeCommand& CTOCHardwareResource::SyringeCommand::Speed(int percent) {
    Hold();
    CSyringeCommand::AppendCommand(CSyringeCommand::kSpeed, static_cast<UINT>(percent < 0 ? 0 : percent), 0);
    return *this;
}

CTOCHardwareResource::SyringeCommand& CTOCHardwareResource::SyringeCommand::Aspirate(UINT steps) {
    Hold();
    CSyringeCommand::AppendCommand(CSyringeCommand::kAspirate, steps, 0);
    return *this;
}

CTOCHardwareResource::SyringeCommand& CTOCHardwareResource::SyringeCommand::Dispense(UINT steps) {
    Hold();
    CSyringeCommand::AppendCommand(CSyringeCommand::kDispense, steps, 0);
    return *this;
}

CTOCHardwareResource::SyringeCommand& CTOCHardwareResource::SyringeCommand::Empty() {
    Hold();
    CSyringeCommand::AppendCommand(CSyringeCommand::kAbsolute, 0, 0);
    return *this;
}

CTOCHardwareResource::SyringeCommand& CTOCHardwareResource::SyringeCommand::Delay(int ms) {
    Hold();
    CSyringeCommand::AppendCommand(CSyringeCommand::kDelay, static_cast<UINT>(ms < 0 ? 0 : ms), 0);
    return *this;
}

int CTOCHardwareResource::SyringeCommand::Send(DWORD& estimate) {
    Hold();
    const CString text = CSyringeCommand::GetCommand(1);
    CSyringe* pump = PumpIfAny();
    const int result = pump != nullptr ? pump->SendCommand(text) : -1;
    estimate = CSyringeCommand::GetApproximateSyringeExecutionTime();
    CSyringeCommand::ClearCommand();
    m_lock.Unlock();
    return result;
}

int CTOCHardwareResource::CompleteSyringeCommand(int sendResult, DWORD estimate, UINT sendStatusText,
                                                 CString* errorCopy) {
    if (sendResult < 0) {
        RaiseMacroSystemError(Text(kSendFailedLogText), Text(sendStatusText), kSyringeErrorBit);
        if (errorCopy != nullptr) {
            *errorCopy = Text(kSendFailedLogText);
        }
        return sendResult;
    }
    ClearMacroSystemError(kSyringeErrorBit);
    if (WaitTillSyringeReady(estimate, CString()) < 0) {
        RaiseMacroSystemError(Text(kTimedOutLogText), Text(kTimedOutStatusText), kSyringeErrorBit);
        if (errorCopy != nullptr) {
            *errorCopy = Text(kTimedOutLogText);
        }
        return -1;
    }
    return 0;
}

int CTOCHardwareResource::SendAndWait(SyringeCommand& command, UINT sendStatusText, bool testAbortAfterSend,
                                      bool& aborted, CString* errorCopy) {
    DWORD estimate = 0;
    const int sent = command.Send(estimate);
    aborted = testAbortAfterSend && IsSystemAbort();
    if (aborted) {
        return 0;
    }
    return CompleteSyringeCommand(sent, estimate, sendStatusText, errorCopy);
}
