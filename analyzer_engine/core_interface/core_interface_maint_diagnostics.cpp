// The diagnostics commands: thin forwards to the self-test, leak-test and
// calibration handlers, which run their steps on their own threads and
// report through the status record.
#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/maintenance/efc_calibration_handler.h"
#include "analyzer_engine/maintenance/epc_calibration_handler.h"
#include "analyzer_engine/maintenance/leak_test_handler.h"
#include "analyzer_engine/maintenance/toc_self_test_handler.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

constexpr UINT kBadDataText = 2228;

// Shared refusal of the two result getters. It returns -1 after setting the text, so it can stand
// as the second arm of their conditional expressions.
int NoResultRecord(CString& error) {
    error = TOCGenUtil::LoadStringW(kBadDataText);
    return -1;
}

} // namespace

int CCoreInterface::PerformSelfTest(CString user, CString& error) {
    return CTOCSelfTestHandler::GetInstance()->PerformSelfTest(user, error);
}

int CCoreInterface::AbortSelfTest(CString user, CString& error) {
    return CTOCSelfTestHandler::GetInstance()->AbortSelfTest(user, error);
}

// The handler takes the record by reference, so a null pointer has to be stopped here. Only the
// chosen arm of the conditional is evaluated, which means a null record is never dereferenced and
// the handler is not called for it.
int CCoreInterface::GetCurSelfTestResults(CString user, CTOCSelfTest* results, CString& error) {
    return results != nullptr
               ? CTOCSelfTestHandler::GetInstance()->GetCurSelfTestResults(user, *results, error)
               : NoResultRecord(error);
}

// Guarded like the current results: a null record ends in -1 with the bad-data text before the
// handler is asked.
int CCoreInterface::GetLastSelfTestResults(CString user, CTOCSelfTest* results, CString& error) {
    return results != nullptr
               ? CTOCSelfTestHandler::GetInstance()->GetLastSelfTestResults(user, *results, error)
               : NoResultRecord(error);
}

int CCoreInterface::PrintSelfTestResults(CString user, CString& error) {
    return CTOCSelfTestHandler::GetInstance()->PrintSelfTestResults(user, error);
}

// The state arrives as a plain number and is cast without a range check here, so the handler
// receives whatever number the caller sent.
int CCoreInterface::PerformLeakTest(CString user, int state, int first, int second, int third,
                                    CString& error) {
    return CLeakTestHandler::GetInstance()->PerformLeakTest(user, static_cast<LEAK_TEST_STATE>(state), first,
                                                            second, third, error);
}

// The step is cast unchecked, as in the leak test. Note the argument order: error stands before
// the value and the two floats, both here and in the handler's call.
int CCoreInterface::ExecuteEPCCalibrationStep(CString user, int step, CString& error, int value, float first,
                                              float second) {
    return CEPCCalibrationHandler::GetInstance()->ExecuteEPCCalibrationStep(
        user, static_cast<EPCCALIB_STEP>(step), error, value, first, second);
}

int CCoreInterface::ResetEPCDefaults(CString user, CString& error) {
    return CEPCCalibrationHandler::GetInstance()->ResetEPCDefaults(user, error);
}

int CCoreInterface::GetEPCCalibCurrentState(int& step, CString& /*error*/) {
    // The handler fills its own enum type, so a local takes the answer and is then copied into the
    // caller's int. It starts as idle, so step reads idle if the handler leaves it untouched. The
    // copy is made whatever the result is.
    EPCCALIB_STEP current = EPCCALIB_IDLE;
    const int result = CEPCCalibrationHandler::GetInstance()->GetEPCCalibCurrentState(current);
    step = current;
    return result;
}

// The text is the whole answer: the return is 0 in every case, so a caller must look at lastError
// and not at the code.
int CCoreInterface::GetEPCCalibLastError(CString& lastError, CString& /*error*/) {
    CEPCCalibrationHandler::GetInstance()->GetEPCCalibLastError(lastError);
    return 0;
}

// Unlike the EPC step, this one also carries the carrier gas mode. Step and mode are both cast
// from plain numbers without a check here.
int CCoreInterface::ExecuteEFCCalibrationStep(CString user, int step, int carrierGasMode, CString& error,
                                              int value, float first, float second) {
    return CEFCCalibrationHandler::GetInstance()->ExecuteEFCCalibrationStep(
        user, static_cast<EFCCALIB_STEP>(step), static_cast<EFC_CARRIER_GAS_MODE>(carrierGasMode), error,
        value, first, second);
}

int CCoreInterface::ResetEFCDefaults(CString user, int carrierGasMode, CString& error) {
    return CEFCCalibrationHandler::GetInstance()->ResetEFCDefaults(
        user, static_cast<EFC_CARRIER_GAS_MODE>(carrierGasMode), error);
}

int CCoreInterface::GetEFCCalibCurrentState(int& step, CString& /*error*/) {
    // Same pattern as the EPC state: idle is the starting value, and step is written even when the
    // result is not 0.
    EFCCALIB_STEP current = EFCCALIB_IDLE;
    const int result = CEFCCalibrationHandler::GetInstance()->GetEFCCalibCurrentState(current);
    step = current;
    return result;
}

// Returns 0 in every case, like its EPC counterpart.
int CCoreInterface::GetEFCCalibLastError(CString& lastError, CString& /*error*/) {
    CEFCCalibrationHandler::GetInstance()->GetEFCCalibLastError(lastError);
    return 0;
}
