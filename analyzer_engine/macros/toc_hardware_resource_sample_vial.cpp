// Closed autosampler vials: the sample macros put carrier gas on the vial
// through the sample sparge valve before they draw, for a time that grows
// with the volume drawn and shrinks with the gas pressure.
#include <cmath>

#include "analyzer_engine/bus/hardware.h"
#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/state_machine/run_flags.h"
#include "shared_types/records/sample_intro_settings.h"
#include "shared_types/settings/toc_q750_ini_config.h"

namespace {

constexpr UINT kPressureLogText = 2221;
constexpr UINT kPressureStatusText = 1840;
constexpr UINT kValveBankBLogText = 2953;
// The pressure the vial times are scaled to.
constexpr double kReferencePsi = 20.0;

} // namespace

int CTOCHardwareResource::IsClosedVial() {
    CObject* settings = GetSampleIntroDeviceConfig();
    VialType type = VIAL_OPEN;
    switch (GetActiveSampleIntroDevice()) {
    case 1:
        if (const auto* rotary = dynamic_cast<const CTOCCnfgRotaryAS*>(settings)) {
            type = rotary->vtVialType;
        }
        break;
    case 2:
        if (const auto* xyz = dynamic_cast<const CTOCCnfgXyzAS*>(settings)) {
            type = xyz->vtVialType;
        }
        break;
    default:
        break;
    }
    return type == VIAL_CLOSED ? 1 : 0;
}

int CTOCHardwareResource::ReadClosedVialPressure(float& psi, CString& error) {
    float flow = 0.0f;
    psi = 0.0f;
    // No pressure means no wait can be worked out: that is a failed read.
    if (CCoreInterface::GetEPCAndEFCCurrentValue(psi, flow) < 0 || !(psi > 0.0f) || !std::isfinite(psi)) {
        CString status;
        status.Format(Text(kPressureStatusText), error);
        RaiseMacroSystemError(Text(kPressureLogText) + error, status, kPressureReadErrorBit);
        return -1;
    }
    ClearMacroSystemError(kPressureReadErrorBit);
    return 0;
}

int CTOCHardwareResource::GetClosedVialWaitMs(int microlitres, float psi, DWORD& ms) {
    ms = 0;
    const CTOCQ750IniConfig* ini = CTOCQ750IniConfig::GetInstance();
    const double threshold = static_cast<double>(ini->ClosedVialMinVolume) * 1000.0;
    if (!(static_cast<double>(microlitres) > threshold)) {
        return 0;
    }
    const double wait = (static_cast<double>(microlitres) - threshold) * 0.001 *
                        (kReferencePsi / static_cast<double>(psi)) *
                        static_cast<double>(ini->ClosedVialTimeScalar) * 1000.0;
    // Only a positive time is waited; a scalar from the INI file may be
    // anything.
    if (wait > 0.0) {
        ms = wait < 4294967295.0 ? static_cast<DWORD>(wait) : 0xFFFFFFFFu;
    }
    return 1;
}

int CTOCHardwareResource::SetClosedVialSparge(int on, CString& error) {
    if (CHardware::GetInstance()->SetValveBStates(on != 0 ? 1 : 0, -1, -1, -1, -1, -1, -1, -1, error) < 0) {
        RaiseMacroSystemError(Text(kValveBankBLogText), Text(kSendFailedStatusText), kValveBankBErrorBit);
        return -1;
    }
    ClearMacroSystemError(kValveBankBErrorBit);
    return 0;
}

CTOCHardwareResource::PausableWait::PausableWait(StateMachineID machine) : m_machine(machine) {
    if (m_machine == SM_FIRST || m_machine == SM_SECOND) {
        RunFlags::waitingSection[m_machine].store(true);
    }
}

CTOCHardwareResource::PausableWait::~PausableWait() {
    if (m_machine == SM_FIRST || m_machine == SM_SECOND) {
        RunFlags::waitingSection[m_machine].store(false);
    }
}
