/*
 * Translates a sample type into a one-bit valve mask and passes it to CExtIOModule.
 * SelectValveForSampleType finds the bit and hands it to SetAtLineValveStatus, which writes the
 * mask as a whole. Without a module instance the methods report -1 or false.
 */
#include "analyzer_engine/bus/at_line_valve_handler.h"

#include "analyzer_engine/bus/ext_io_module.h"
#include "analyzer_engine/bus/single_instance.h"

namespace {

constexpr int kStandard = 17;
constexpr int kFirstStandardPosition = 2000;
constexpr int kStandardPositions = 4;

// The stream valve of a sample type, 0 for none.
WORD ValveForSampleType(int sampleType, int vialPosition) {
    // The types fill one byte: 20 is bit 0x01, 6 to 8 are 0x02 to 0x08, and 2 to 5 are 0x10 to
    // 0x80. Type 7, for example, gives 0x02 << 1 = 0x04.
    switch (sampleType) {
    case 20: // "Clean Up"
        return 0x01;
    case 6: // "ChkStd #1" to "ChkStd #3"
    case 7:
    case 8:
        return static_cast<WORD>(0x02 << (sampleType - 6));
    case 2: // "QC #1" to "QC #4"
    case 3:
    case 4:
    case 5:
        return static_cast<WORD>(0x10 << (sampleType - 2));
    case kStandard:
        if (vialPosition >= kFirstStandardPosition &&
            vialPosition < kFirstStandardPosition + kStandardPositions) {
            // Standards reuse the four low bits: position 2002 gives 0x04, the same valve as type
            // 7.
            return static_cast<WORD>(0x01 << (vialPosition - kFirstStandardPosition));
        }
        return 0;
    default:
        return 0;
    }
}

} // namespace

CAtLineValveHandler* CAtLineValveHandler::GetInstance() {
    return SingleInstance<CAtLineValveHandler>::Get();
}

void CAtLineValveHandler::Release() {
    SingleInstance<CAtLineValveHandler>::Release();
}

int CAtLineValveHandler::SelectValveForSampleType(int sampleType, CString& text, int vialPosition) {
    const WORD valve = ValveForSampleType(sampleType, vialPosition);
    // Mask 0 must not go on to the write, where it would close all valves.
    if (valve == 0) {
        return -1;
    }
    return SetAtLineValveStatus(valve, text);
}

int CAtLineValveHandler::SetAtLineValveStatus(WORD mask, CString& /*text*/) {
    CExtIOModule* module = CExtIOModule::GetInstance();
    return module != nullptr ? module->SetAtLineValves(mask) : -1;
}

int CAtLineValveHandler::GetAtLineValveStatus(WORD& mask, CString& /*text*/) {
    CExtIOModule* module = CExtIOModule::GetInstance();
    return module != nullptr ? module->GetAtLineValves(mask) : -1;
}

bool CAtLineValveHandler::IsAtLineSamplerConnected() {
    CExtIOModule* module = CExtIOModule::GetInstance();
    CString text;
    return module != nullptr && module->GetAtLineSamplerStatus(text) == 1;
}
