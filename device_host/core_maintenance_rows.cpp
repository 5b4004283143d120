// CORE commands of the maintenance screens: valves, heaters, relays, analog
// outputs, the syringe pump, chamber drain and rinse, self and leak tests,
// EPC and EFC calibration.
#include "analyzer_engine/core_interface/core_interface.h"
#include "device_host/catalogue.h"
#include "device_host/connection_holds.h"
#include "device_host/texts.h"
#include "platform/os/clock.h"
#include "shared_types/records/device_config.h"
#include "shared_types/records/maintenance.h"
#include "shared_types/records/users.h"

namespace catalogue {
namespace {

// The activity numbers here go to SetActivityToController before an operation; a failure there
// means the operation is not started.
constexpr int kAtLineActivity = 34;
// ConnectionHolds::ReleaseAll resets the same number when the connection ends, so the constant
// there has to stay equal to this one.
constexpr int kChangeSyringeActivity = 36;
constexpr int kDrainActivity = 40;
constexpr int kRinseActivity = 45;
// Tied to the four relay values passed to SetRelay; a higher count alone would accept an index
// that never reaches the core.
constexpr int kRelayCount = 4;
constexpr int kAnalogOutputs = 4;
// On the device clock, so that a sped-up run waits as the device would.
constexpr DWORD kAtLineSettleMs = 2000;

void SetValve(Call& call) {
    // Only "B" or "b" picks bank B; anything else, an empty argument included, means bank A.
    const TCHAR bank = call.request.m_strArg1.CompareNoCase(_T("B")) == 0 ? _T('B') : _T('A');
    const int valve = ToInt(call.request.m_strArg2);
    // Checked before the cast to unsigned long, which would turn -1 into a huge valve number.
    if (valve < 0) {
        RefuseBadData(call);
        return;
    }
    call.Result() =
        CCoreInterface::SetValve(bank, static_cast<unsigned long>(valve), ToFlag(call.request.m_strArg3));
    // Only a negative result counts as a failure here and gets the text; zero or a positive one
    // leaves the error empty.
    call.Error() = call.Result() < 0 ? Text(device_text::kOperationFailed) : CString();
}

void SetOutputRelay(Call& call) {
    call.response.m_nPayloadType = kValuesAnswer;
    const int index = ToInt(call.request.m_strArg1);
    // Indexes run from 0 to 3; any other would write outside the array below.
    if (index < 0 || index >= kRelayCount) {
        call.Result() = -1;
        call.Error() = Text(device_text::kBadRelayIndex);
        return;
    }
    // Only the chosen relay carries the client's value: index 2 with value 1 passes -1, -1, 1, -1.
    int relays[kRelayCount] = {-1, -1, -1, -1};
    relays[index] = ToInt(call.request.m_strArg2);
    CString local;
    call.Result() =
        CCoreInterface::SetRelay(-1, -1, relays[0], relays[1], relays[2], relays[3], false, local);
    // The core's own text is set between the general message and the hint on the module's
    // connection.
    if (call.Result() != 0) {
        call.Error() =
            Text(device_text::kRelayNotSet) + _T(" ") + local + Text(device_text::kModuleConnection);
    }
}

void GetOutputRelayMask(Call& call) {
    call.response.m_nPayloadType = kValuesAnswer;
    // Starts at 0, so Result1 holds a defined number even if the core leaves the mask alone.
    unsigned short mask = 0;
    call.Result() = CCoreInterface::GetExternalIORelayMask(mask, call.Error());
    call.response.m_strResult1 = Number(mask);
}

void GetAnalogOutputValues(Call& call) {
    call.response.m_nPayloadType = kValuesAnswer;
    // Must start out empty, because the text left after the loop decides the result.
    call.Error().Empty();
    CString* outs[kAnalogOutputs] = {&call.response.m_strResult1, &call.response.m_strResult2,
                                     &call.response.m_strResult3, &call.response.m_strResult4};
    for (int line = 1; line <= kAnalogOutputs; ++line) {
        int percent = 0;
        CCoreInterface::GetAnalogOutPcnt(line, percent, call.Error());
        *outs[line - 1] = Number(percent);
    }
    // The four calls share one error text: if it is still empty the answer is 0, otherwise -1, and
    // the values go out either way.
    call.Result() = call.Error().IsEmpty() ? 0 : -1;
}

// Sets the at-line valve mask when one is given, then reads it back: 1 the
// setting failed, 2 the reading failed, negative both.
void ExchangeAtLineValveMask(Call& call) {
    call.Result() = 0;
    CString local;
    int status = 0;
    CString key = call.request.m_strArg1;
    key.Trim();
    // A blank argument, also one of spaces only, skips the setting and the wait and just reads the
    // mask.
    if (!key.IsEmpty()) {
        const int mask = ToInt(key);
        // The mask has to fit an unsigned short: 65535 passes, while 65536 would become 0 in the
        // cast below.
        if (mask < 0 || mask > 0xFFFF) {
            RefuseBadData(call);
            return;
        }
        status = CCoreInterface::SetActivityToController(kAtLineActivity, local);
        // The activity is reset only if it was obtained, and then whether or not the setting
        // worked; the reset is told the setting's status.
        if (status == 0) {
            status = CCoreInterface::SetAtLineValveStatus(static_cast<unsigned short>(mask), local);
            CCoreInterface::ResetActivityToController(kAtLineActivity, local, status);
        }
        // A failed setting does not end the request: 1 is noted and the reading below still runs,
        // so the client learns the mask in force.
        if (status != 0) {
            call.Error() = local;
            call.Result() = 1;
        } else {
            // Waits 2000 ms before reading back, and only after a successful setting, as otherwise
            // there is no change to wait for.
            platform::Clock::Sleep(kAtLineSettleMs);
        }
    }
    unsigned short mask = 0;
    // Keeps text from the setting out of the reading's error.
    local.Empty();
    const int read = CCoreInterface::GetAtLineValveStatus(mask, local);
    if (read == 0) {
        call.response.m_strResult1 = Number(mask);
    } else if (call.Result() == 1) {
        call.Error() += _T("\n\r") + local;
        // With both failed the result has to be negative to differ from 1 and 2: a reading of -3
        // stays -3, one of 5 becomes -1.
        call.Result() = read < 0 ? read : -1;
    } else {
        call.Error() = local;
        call.Result() = 2;
    }
}

// Starting checks the gas pressure first and takes the activity only if that passes. The activity
// outlives the request: it stays until a call with the flag off or until the connection ends.
void ChangeSyringe(Call& call) {
    if (ToFlag(call.request.m_strArg1)) {
        call.Result() = CCoreInterface::CheckGasPressureForMaintSyringePump(call.Error());
        if (call.Result() == 0) {
            call.Result() = CCoreInterface::SetActivityToController(kChangeSyringeActivity, call.Error());
        }
    } else {
        call.Result() = CCoreInterface::ResetActivityToController(kChangeSyringeActivity, call.Error());
    }
    // Only a change that worked is recorded. After a failed reset the record stays, so ReleaseAll
    // tries again when the connection ends. Without holds there is nowhere to record it.
    if (call.Result() == 0 && call.holds != nullptr) {
        call.holds->SyringeChange(ToFlag(call.request.m_strArg1));
    }
}

void GetSyringeValveState(Call& call) {
    int position = 0;
    CString local;
    call.Result() = CCoreInterface::GetSyringeValvePosition(position, local);
    // The position is sent only when it was read. The error text is then not empty but says the
    // call was successful, so clients must go by the result code.
    if (call.Result() == 0) {
        call.response.m_strResult1 = Number(position);
        local = Text(device_text::kSuccessful);
    }
    call.Error() = local;
}

void GetSyringePumpCurPosition(Call& call) {
    int position = 0;
    CString local;
    call.Result() = CCoreInterface::GetSyringePumpPosition(position, local);
    if (call.Result() == 0) {
        call.response.m_strResult1 = Number(position);
    }
    // Unlike GetSyringeValveState, this passes on the core's text as it is, also on success.
    call.Error() = local;
}

// The second argument starts or stops the drain. A successful start keeps the activity beyond this
// request, as the drain goes on running; the later stop request resets it.
void ManualDrain(Call& call) {
    const int chamber = ToInt(call.request.m_strArg1);
    call.response.m_strResult1 = _T("0");
    CString local;
    int result = 0;
    if (ToFlag(call.request.m_strArg2)) {
        result = CCoreInterface::SetActivityToController(kDrainActivity, local);
        if (result == 0) {
            int estimate = 0;
            result = CCoreInterface::ManualDrain(chamber, call.user, estimate, local);
            // The estimate is sent even when the drain did not start; it is 0 unless the core
            // changed it.
            call.response.m_strResult2 = Number(estimate);
            if (result != 0) {
                // No drain runs that would release it.
                CString ignored;
                // Uses a text of its own, so that the drain's error in local still reaches the
                // client.
                CCoreInterface::ResetActivityToController(kDrainActivity, ignored);
            }
        }
    } else {
        result = CCoreInterface::StopDrain(chamber, call.user, local);
        // Done whatever StopDrain returned; the client gets StopDrain's result, not that of the
        // reset.
        CCoreInterface::ResetActivityToController(kDrainActivity, local, result);
    }
    call.Result() = result;
    call.Error() = local;
}

void ManualRinse(Call& call) {
    CString local;
    int result = CCoreInterface::SetActivityToController(kRinseActivity, local);
    // If the activity is refused no rinse is started, Result2 is left alone and the refusal's text
    // and code go to the client.
    if (result == 0) {
        int estimate = 0;
        result = CCoreInterface::ManualRinse(ToInt(call.request.m_strArg1), call.user, estimate, local);
        call.response.m_strResult2 = Number(estimate);
    }
    call.Result() = result;
    call.Error() = local;
}

// Serves both the current and the last results, which differ only in the function passed as read.
// The object is attached to the answer first, so it goes along even when reading fails.
void GetSelfTestResults(Call& call, int (*read)(CString, CTOCSelfTest*, CString&)) {
    auto* results = new CTOCSelfTest;
    call.Answer(TOC_DT_SELF_TEST, results);
    call.Result() = read(call.user, results, call.Error());
}

// The step and the one measured value of a calibration step; false (Bad
// Data answered) when the value is no number.
bool CalibrationStep(Call& call, int& step, float& value) {
    step = ToInt(call.request.m_strArg1);
    // Comes before the step is put in the answer, so bad data is refused without a step and the
    // callers do not touch the calibration.
    if (!ToReal(call.request.m_strArg3, value)) {
        RefuseBadData(call);
        return false;
    }
    call.response.m_strResult1 = Number(step);
    return true;
}

void ExecuteEpcStep(Call& call) {
    int step = 0;
    float value = 0;
    if (CalibrationStep(call, step, value)) {
        // The core takes two values here, but the request carries one measured value, which fills
        // both.
        call.Result() = CCoreInterface::ExecuteEPCCalibrationStep(
            call.user, step, call.Error(), ToInt(call.request.m_strArg2), value, value);
    }
}

void ExecuteEfcStep(Call& call) {
    int step = 0;
    float value = 0;
    if (CalibrationStep(call, step, value)) {
        // Works as ExecuteEpcStep does, with the carrier gas mode added from the payload; the
        // row's Is check has to match that type.
        call.Result() = CCoreInterface::ExecuteEFCCalibrationStep(
            call.user, step, PayloadOf<CEFCCarrierGasMode>(call).carrierGasMode, call.Error(),
            ToInt(call.request.m_strArg2), value, value);
    }
}

void GetCalibrationStep(Call& call, int (*read)(int&, CString&)) {
    // Step 1 is what the client sees if the read function does not set another.
    int step = 1;
    call.Result() = read(step, call.Error());
    call.response.m_strResult1 = Number(step);
}

// Asked of the rows that act on the instrument; those that read, and PrintSelfTestResults, have 0
// instead.
constexpr DWORD kMaint = TOCQ750_AUDIT_MAINT_PERFORM_SYS_MAINT;
// The rows with this flag have handlers that set no activity themselves.
constexpr unsigned kKey4 = kActivityFromKey4;

// The activity column is -1 throughout: the valve mask, syringe change, drain and rinse handlers
// take their activities themselves, because they tie them to the outcome or keep them beyond the
// request.
const Row kRows[] = {
    // Valves, heaters, relays and analog outputs.
    {_T("SetValve"), -1, kMaint, nullptr, kNoFlags, SetValve, nullptr},
    {_T("GetSetPoints"), -1, 0, nullptr, kNoFlags,
     [](Call& call) {
         auto* temps = new CTOCHeaterTemp;
         call.Answer(TOC_DT_HEATER_TEMP, temps);
         call.Result() = CCoreInterface::GetSetPointsForTemperatures(*temps, call.Error());
     },
     nullptr},
    {_T("SetTemperatures"), -1, kMaint, Is<CTOCHeaterTemp>, kNoFlags,
     [](Call& call) {
         call.Result() = CCoreInterface::SetTemperatures(PayloadOf<CTOCHeaterTemp>(call), call.Error());
     },
     nullptr},
    {_T("SetOutputRelay"), -1, kMaint, nullptr, kNoFlags, SetOutputRelay, nullptr},
    {_T("GetOutputRelayMask"), -1, 0, nullptr, kNoFlags, GetOutputRelayMask, nullptr},
    {_T("GetAnalogOutputValues"), -1, 0, nullptr, kNoFlags, GetAnalogOutputValues, nullptr},
    {_T("SetAnalogOutputValues"), -1, kMaint, nullptr, kNoFlags,
     [](Call& call) {
         // Marks an answer whose values travel in the result texts rather than in a payload
         // object, as for the other relay and analog output commands.
         call.response.m_nPayloadType = kValuesAnswer;
         call.Result() = CCoreInterface::SetAnalogOutPcnt(ToInt(call.request.m_strArg1),
                                                          ToInt(call.request.m_strArg2), call.Error());
     },
     nullptr},
    {_T("ExchangeAtLineValveMask"), -1, kMaint, nullptr, kNoFlags, ExchangeAtLineValveMask, nullptr},
    // Syringe pump.
    {_T("ChangeSyringe"), -1, kMaint, nullptr, kNoFlags, ChangeSyringe, nullptr},
    {_T("GetSyringeValveState"), -1, 0, nullptr, kNoFlags, GetSyringeValveState, nullptr},
    {_T("SetSyringeValveState"), -1, kMaint, nullptr, kKey4,
     [](Call& call) {
         // The second argument is turned round: 0 passes true, any other number false.
         call.Result() = CCoreInterface::SetSyringeValvePosition(
             ToInt(call.request.m_strArg1), ToInt(call.request.m_strArg2) == 0, call.Error());
     },
     nullptr},
    {_T("ManualPrime"), -1, kMaint, nullptr, kKey4,
     [](Call& call) {
         call.Result() = CCoreInterface::PerformManualPrime(ToInt(call.request.m_strArg1), call.Error());
     },
     nullptr},
    {_T("SetSyringePumpPosition"), -1, kMaint, nullptr, kKey4,
     [](Call& call) {
         call.Result() =
             CCoreInterface::SetMaintSyringePumpPosition(ToInt(call.request.m_strArg1), call.Error());
     },
     nullptr},
    {_T("GetSyringePumpCurPosition"), -1, 0, nullptr, kNoFlags, GetSyringePumpCurPosition, nullptr},
    {_T("InitializeSyringePump"), -1, kMaint, nullptr, kKey4,
     [](Call& call) { call.Result() = CCoreInterface::InitializeSyringePump(call.Error()); }, nullptr},
    // Chamber drain and rinse.
    {_T("ManualDrain"), -1, kMaint, nullptr, kNoFlags, ManualDrain, nullptr},
    {_T("ManualRinse"), -1, kMaint, nullptr, kNoFlags, ManualRinse, nullptr},
    // Self test, leak test, EPC and EFC calibration.
    {_T("PerformSelfTest"), -1, kMaint, nullptr, kNoFlags,
     [](Call& call) { call.Result() = CCoreInterface::PerformSelfTest(call.user, call.Error()); }, nullptr},
    {_T("AbortSelfTest"), -1, kMaint, nullptr, kNoFlags,
     [](Call& call) { call.Result() = CCoreInterface::AbortSelfTest(call.user, call.Error()); }, nullptr},
    {_T("GetCurSelfTestResults"), -1, 0, nullptr, kNoFlags,
     [](Call& call) { GetSelfTestResults(call, CCoreInterface::GetCurSelfTestResults); }, nullptr},
    {_T("GetLastSelfTestResults"), -1, 0, nullptr, kNoFlags,
     [](Call& call) { GetSelfTestResults(call, CCoreInterface::GetLastSelfTestResults); }, nullptr},
    {_T("PrintSelfTestResults"), -1, 0, nullptr, kNoFlags,
     [](Call& call) { call.Result() = CCoreInterface::PrintSelfTestResults(call.user, call.Error()); },
     nullptr},
    {_T("EXECUITE_LEAK_TEST_STEP_STEP"), -1, kMaint, nullptr, kNoFlags,
     [](Call& call) {
         // The numbers are not passed in the request's order: argument 3 goes first, then 1, 4 and
         // 5; argument 2 is not used.
         call.Result() = CCoreInterface::PerformLeakTest(
             call.user, ToInt(call.request.m_strArg3), ToInt(call.request.m_strArg1),
             ToInt(call.request.m_strArg4), ToInt(call.request.m_strArg5), call.Error());
     },
     nullptr},
    {_T("EPC_CALIBRATION_EXECUTE_STEP"), -1, kMaint, nullptr, kNoFlags, ExecuteEpcStep, nullptr},
    {_T("EPC_CALIBRATION_RESET_DEFAULT"), -1, kMaint, nullptr, kNoFlags,
     [](Call& call) { call.Result() = CCoreInterface::ResetEPCDefaults(call.user, call.Error()); }, nullptr},
    {_T("EPC_CALIBRATION_GET_ERR"), -1, 0, nullptr, kNoFlags,
     [](Call& call) {
         // The calibration's last error is the value asked for and goes to Result1, apart from the
         // error text of this call itself.
         call.Result() = CCoreInterface::GetEPCCalibLastError(call.response.m_strResult1, call.Error());
     },
     nullptr},
    {_T("EPC_CALIBRATION_GET_CUR_STEP"), -1, 0, nullptr, kNoFlags,
     [](Call& call) { GetCalibrationStep(call, CCoreInterface::GetEPCCalibCurrentState); }, nullptr},
    {_T("EFC_CALIBRATION_EXECUTE_STEP"), -1, kMaint, Is<CEFCCarrierGasMode>, kNoFlags, ExecuteEfcStep,
     nullptr},
    {_T("EFC_CALIBRATION_RESET_DEFAULT"), -1, kMaint, Is<CEFCCarrierGasMode>, kNoFlags,
     [](Call& call) {
         // The reset applies to the carrier gas mode in the payload, whereas the EPC reset needs
         // no payload.
         call.Result() = CCoreInterface::ResetEFCDefaults(
             call.user, PayloadOf<CEFCCarrierGasMode>(call).carrierGasMode, call.Error());
     },
     nullptr},
    {_T("EFC_CALIBRATION_GET_ERR"), -1, 0, nullptr, kNoFlags,
     [](Call& call) {
         call.Result() = CCoreInterface::GetEFCCalibLastError(call.response.m_strResult1, call.Error());
     },
     nullptr},
    {_T("EFC_CALIBRATION_GET_CUR_STEP"), -1, 0, nullptr, kNoFlags,
     [](Call& call) { GetCalibrationStep(call, CCoreInterface::GetEFCCalibCurrentState); }, nullptr},
};

} // namespace

// Hands out a view of the constant table without copying it; the rows last as long as the program.
std::span<const Row> MaintenanceRows() {
    return kRows;
}

} // namespace catalogue
