// The plunger moved to a position chosen on the maintenance screen, the
// valve left where it stands. Before liquid is pushed out at a chamber or the
// sparger, the gas valves that carry it away must be open; nothing is ever
// drawn from the waste port. The valve banks, the port and the plunger are
// read afresh, so that a stale or failed reading never lets a move through.
#include "analyzer_engine/bus/hardware.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/peripherals/syringe.h"
#include "analyzer_engine/peripherals/syringe_command.h"

namespace {

using HR = CTOCHardwareResource;

constexpr UINT kRangeText = 9640;
constexpr UINT kReadFailedText = 4158;
constexpr UINT kSpargeClosedText = 4159;
constexpr UINT kChamber1ClosedText = 4160;
constexpr UINT kChamber2ClosedText = 4161;
constexpr UINT kFromWasteText = 4162;

// Bank B: sample sparge, chamber-1 and chamber-2 carrier gas; bank A: the
// chambers' flow valves.
constexpr WORD kSampleSpargeValve = 0x1;
constexpr WORD kChamber1CarrierValve = 0x2;
constexpr WORD kChamber2CarrierValve = 0x4;
constexpr WORD kChamber1FlowValve = 0x2;
constexpr WORD kChamber2FlowValve = 0x10;

constexpr LPCTSTR kLogPrefix = _T("[CTOCHardwareResource::SetMaintenanceSyringePumpPos] - ");

int Refuse(int result, const CString& text, CString& error) {
    error = text;
    CString line;
    line.Format(_T("%sError. Details = %s \n"), CString(kLogPrefix), error);
    HR::WriteDebugLine(line);
    return result;
}

// The text of the valves a dispense at `port` lacks; 0 when it may go.
UINT ClosedValvesText(int port, WORD bankA, WORD bankB) {
    auto open = [](WORD bank, WORD valves) { return (bank & valves) == valves; };
    switch (port) {
    case HR::kPortSparge:
        return open(bankB, kSampleSpargeValve) ? 0 : kSpargeClosedText;
    case HR::kPortChamber1:
        return open(bankB, kChamber1CarrierValve) && open(bankA, kChamber1FlowValve) ? 0
                                                                                     : kChamber1ClosedText;
    case HR::kPortChamber2:
        return open(bankB, kChamber2CarrierValve) && open(bankA, kChamber2FlowValve) ? 0
                                                                                     : kChamber2ClosedText;
    default:
        return 0;
    }
}

int MoveSpeed(int port, bool dispensing, const HR::SyringeSettings& settings) {
    switch (port) {
    case HR::kPortSparge:
    case HR::kPortChamber1:
    case HR::kPortChamber2:
        return dispensing ? settings.nSampleDispenseSpeedPct : settings.nSampleAspirateSpeedPct;
    case HR::kPortPersulfate:
    case HR::kPortAcid:
    case HR::kPortSample:
    case HR::kPortRinse:
        return dispensing ? settings.nSampleDispenseSpeedPct : settings.nReagentRinseAspirateSpeedPct;
    case HR::kPortWaste:
        return settings.nWasteDispenseSpeedPct;
    default:
        return 0;
    }
}

} // namespace

int CTOCHardwareResource::SetMaintenanceSyringePumpPos(int position, CString& error) {
    CString line;
    line.Format(_T("%sBegins. Syringe Pos = %d \n"), CString(kLogPrefix), position);
    WriteDebugLine(line);
    if (static_cast<unsigned>(position) > static_cast<unsigned>(kFullStrokeSteps)) {
        CString text;
        text.Format(Text(kRangeText), 0, kFullStrokeSteps);
        return Refuse(-1, text, error);
    }
    if (!CSyringe::HasInstance()) {
        return Refuse(-2, Text(kReadFailedText), error);
    }
    CSyringe* pump = CSyringe::GetInstance();
    CString readText;
    int port = kPortWaste;
    if (pump->GetValvePort(port, readText) < 0) {
        return Refuse(-2, Text(kReadFailedText), error);
    }
    const int plunger = pump->GetPlungerPosition(readText);
    if (plunger < 0) {
        return Refuse(-2, Text(kReadFailedText), error);
    }
    if (plunger == position) {
        return 0;
    }
    WORD bankA = 0;
    WORD bankB = 0;
    if (CHardware::GetInstance()->ReadValveAStates(bankA) < 0 ||
        CHardware::GetInstance()->ReadValveBStates(bankB) < 0) {
        return Refuse(-2, Text(kReadFailedText), error);
    }
    const bool dispensing = plunger > position;
    if (dispensing) {
        if (const UINT closed = ClosedValvesText(port, bankA, bankB); closed != 0) {
            return Refuse(-3, Text(closed), error);
        }
    } else if (port == kPortWaste) {
        return Refuse(-5, Text(kFromWasteText), error);
    }

    line.Format(_T("%sGenerating Command... \n"), CString(kLogPrefix));
    WriteDebugLine(line);
    SyringeCommand command;
    command.Speed(MoveSpeed(port, dispensing, GetSyringeSettings()));
    // The builder's lock is held by `command` since its first step.
    CSyringeCommand::AppendCommand(CSyringeCommand::kAbsolute, static_cast<UINT>(position), 0);
    if (IsSystemAbort()) {
        return 0;
    }
    bool aborted = false;
    CString failure;
    const int result = SendAndWait(command, kTimedOutStatusText, false, aborted, &failure);
    if (result < 0) {
        Refuse(result, failure, error);
    }
    line.Format(_T("%sEnds \n"), CString(kLogPrefix));
    WriteDebugLine(line);
    return result;
}
