// The CRDS maintenance screen's commands: requests to the analyser on the
// secondary port, the sniff and pulse macros, and the Solids-EFC module's
// split, flow, valves and VSO control.
#include <string>

#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/core_interface/core_interface_maint.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/peripherals/ringdown_crd.h"
#include "analyzer_engine/peripherals/ringdown_device.h"

namespace {

constexpr LPCTSTR kNoModuleText = _T("Could not initiate the Ringdown Module Handler");
constexpr LPCTSTR kInvalidMacroText = _T("Invalid Macro Command");
constexpr LPCTSTR kInvalidRequestText = _T("Invalid Ringdown Command");
constexpr int kUnchanged = -1;

// A decimal integer text, whole; false for anything else.
bool ReadInteger(const CString& text, int& value) {
    CString trimmed(text);
    trimmed.Trim();
    const std::string digits = trimmed.ToUtf8();
    if (digits.empty() || digits.size() > 9) {
        return false;
    }
    std::size_t first = digits[0] == '-' ? 1 : 0;
    if (first == digits.size()) {
        return false;
    }
    for (std::size_t n = first; n < digits.size(); ++n) {
        if (digits[n] < '0' || digits[n] > '9') {
            return false;
        }
    }
    value = std::stoi(digits);
    return true;
}

// A valve or control state: 0 off, 1 on.
bool ReadState(const CString& text, int& state) {
    return ReadInteger(text, state) && (state == 0 || state == 1);
}

} // namespace

int CCoreInterface::RingdownCRDCommandResponse(RINGDOWN_COMMAND_REQUEST request,
                                               const CList<CString, const CString&>& /*arguments*/,
                                               CString& response, CString& error) {
    if (request < 0 || request >= RINGDOWN_COMMAND_COUNT) {
        error = kInvalidRequestText;
        return -1;
    }
    // The analyser's command words take no arguments: the list the screen sends with each
    // command (one "1") is not used, so none of its texts reaches the line.
    RingdownErrorCode code = RINGDOWN_ERR_UNKNOWN;
    return CRingdownCRD::GetInstance()->GetCommandResponse(request, CList<CString, const CString&>(),
                                                           response, error, code);
}

int CCoreInterface::SetRingdownCRDSMacros(int macro, CString& error) {
    switch (macro) {
    case RINGDOWN_SNIFF_MACRO: {
        float split = 0.0F;
        float lastC12 = 0.0F;
        return CTOCHardwareResource::TOCRingdownCRDSSniff(split, lastC12, error);
    }
    case RINGDOWN_PULSE_MACRO:
        return CTOCHardwareResource::TOCRingdownCRDSPulse(error);
    default:
        error = kInvalidMacroText;
        return -1;
    }
}

int CCoreInterface::SetRingdownEFCSplitNFlowrate(float split, float flowRate, CString& error) {
    CRingdownDevice* module = CRingdownDevice::GetInstance();
    if (module == nullptr) {
        error = kNoModuleText;
        return -1;
    }
    return module->SetEFCSplitNFlowrate(split, flowRate, error);
}

int CCoreInterface::SetRingdownValve(CString valveText, CString stateText, CString& error) {
    CRingdownDevice* module = CRingdownDevice::GetInstance();
    if (module == nullptr) {
        error = kNoModuleText;
        return -1;
    }
    int valve = 0;
    int state = 0;
    if (!ReadInteger(valveText, valve) || (valve != 0 && valve != 1)) {
        return -1;
    }
    if (!ReadState(stateText, state)) {
        error = maint::BadDataText();
        return -1;
    }
    return valve == 0 ? module->SetIOCommandMask(error, state, kUnchanged, kUnchanged)
                      : module->SetIOCommandMask(error, kUnchanged, state, kUnchanged);
}

int CCoreInterface::SetRingdownEFCVSOCtrl(CString /*unused*/, CString stateText, CString& error) {
    CRingdownDevice* module = CRingdownDevice::GetInstance();
    if (module == nullptr) {
        error = kNoModuleText;
        return -1;
    }
    int state = 0;
    if (!ReadState(stateText, state)) {
        error = maint::BadDataText();
        return -1;
    }
    return module->SetIOCommandMask(error, kUnchanged, kUnchanged, state);
}
