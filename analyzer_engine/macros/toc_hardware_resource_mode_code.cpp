// The analysis-mode code of a state machine, derived from its sequence row:
// the row's mode by oxidation mode, the QC Blank rewrite of the row under a
// method used for all modes, and the Reagent Blank codes.
#include <array>

#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/mode_groups.h"
#include "analyzer_engine/run_context/toc_active_run_params_handler.h"
#include "analyzer_engine/state_machine/state_machine1.h"
#include "shared_types/records/active_sequence.h"
#include "shared_types/records/method.h"

namespace {

constexpr int kNone = 0;
constexpr int kRowModes = 34;

// Codes of row modes 0 to 33; kNone where a mode has no code.
constexpr std::array<int, kRowModes> kWetCodes = {3,  2,  6,  1,  kNone, 1,  kNone, 4,  3,  7,  5,  kNone,
                                                  8,  kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone,
                                                  kNone, 25, 26, 27, 28, 38, 39, 42, 43, 46, 47, 48};
constexpr std::array<int, kRowModes> kCombustionCodes = {12, 9,  19, 11, 10, 11, kNone, 20, 12, 21, kNone, kNone,
                                                         24, 37, 34, 30, 36, 17, kNone, 23, kNone, kNone,
                                                         32, 29, 31, 35, 33, 40, 41, 44, 45, kNone, kNone, kNone};
static_assert(kWetCodes[12] == 8 && kWetCodes[23] == 25 && kWetCodes[33] == 48, "wet codes misaligned");
static_assert(kCombustionCodes[19] == 23 && kCombustionCodes[22] == 32 && kCombustionCodes[30] == 45 &&
                  kCombustionCodes[33] == kNone,
              "combustion codes misaligned");

bool IsTNbRow(int oxidationMode, int mode) {
    return oxidationMode == 2 && (mode == 14 || mode == 15 || mode == 16 || mode == 17 || mode == 19);
}

// The row mode a QC Blank takes under the method's calibration mode; the
// row's own mode where no rule names one.
int QCBlankMode(int calibrationMode, bool tnbRow, int mode) {
    switch (calibrationMode) {
    case 1: // TIC
        return tnbRow ? 22 : IsIn(mode, {9, 24, 25}) ? 24 : mode;
    case 2: // TOC
        return tnbRow ? 14 : IsIn(mode, {9, 25, 26}) ? 26 : mode;
    case 4: // TC
        return tnbRow ? 15 : IsIn(mode, {12, 23}) ? 23 : mode;
    case 8: // POC
        return tnbRow ? mode : 2;
    case 16: // TNb
        return 13;
    default:
        return mode;
    }
}

int ReagentBlankCode(int code) {
    if (IsIn(code, {1, 3, 7, 27, 28})) {
        return 28;
    }
    if (IsIn(code, {5, 8, 25})) {
        return 25;
    }
    if (IsIn(code, {10, 11, 12, 21, 24, 29, 33, 35})) {
        return 29;
    }
    if (IsIn(code, {14, 37})) {
        return 37;
    }
    if (IsIn(code, {15, 16, 17, 18, 23, 30, 32, 34, 36})) {
        return 30;
    }
    return code;
}

} // namespace

int CTOCHardwareResource::GetAnalysisModeCode(CStateMachine1* machine) {
    CTOCActiveRunParamsHandler* params = CTOCActiveRunParamsHandler::GetInstance();
    if (machine == nullptr || params == nullptr) {
        return -1;
    }
    const StateMachineID id = machine->GetStateMachineID();
    CTOCActiveSequenceRow* row = params->GetActiveSeqRowForStateMC(id);
    if (row == nullptr) {
        return -1;
    }
    const int oxidationMode = GetOxidationMode();
    const TOCMethodStruct* method = params->GetActiveMethodForStateMC(id);
    if (row->smplType == SMPL_TYPE_QC_BLANK && method != nullptr && method->bUseForAllModes) {
        row->anaMode = static_cast<AnalysisMode>(
            QCBlankMode(method->pamAnaMode, IsTNbRow(oxidationMode, row->anaMode), row->anaMode));
    }

    int result = 0;
    if (oxidationMode == 1 || oxidationMode == 2) {
        const int mode = row->anaMode;
        const auto& codes = oxidationMode == 1 ? kWetCodes : kCombustionCodes;
        const int code = mode >= 0 && mode < kRowModes ? codes[static_cast<std::size_t>(mode)] : kNone;
        if (code == kNone) {
            result = -1;
        } else {
            machine->SetAnalysisMode(code);
        }
    }
    machine->SetCleanUp(row->smplType == SMPL_TYPE_CLEAN_UP);
    if (row->smplType == SMPL_TYPE_REAGENT_BLANK) {
        machine->SetAnalysisMode(ReagentBlankCode(machine->GetAnalysisMode()));
    }
    return result;
}
