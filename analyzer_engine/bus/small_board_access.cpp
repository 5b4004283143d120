/*
 * Wraps single Modbus register transfers so that drivers get 0 or -1 plus a displayable text, and
 * sends trace lines to the debug file through CCoreInterface.
 */
#include "analyzer_engine/bus/small_board_access.h"

#include "analyzer_engine/bus/local_modbus.h"
#include "analyzer_engine/core_interface/core_interface.h"
#include "shared_types/util/toc_gen_util.h"

namespace small_board {

namespace {

constexpr UINT kNoBusText = 4075;

// Leaves the error text untouched on success, so an earlier text survives and only the return
// value tells the outcome.
int Outcome(ModbusErrorCode code, CString& error) {
    if (code != ModbusError::Success) {
        error = CModbus::GetErrorText(code);
        return -1;
    }
    return 0;
}

} // namespace

int ReadRegister(CLocalModbus* bus, int slave, int reg, WORD& value, CString& error, ModbusErrorCode* code) {
    if (bus == nullptr) {
        error = TOCGenUtil::LoadStringW(kNoBusText);
        return -1;
    }
    const ModbusErrorCode result = bus->ReadSingleRegister(slave, reg, value);
    // Set after every attempted transfer, but a null bus returns earlier and leaves the caller's
    // old value.
    if (code != nullptr) {
        *code = result;
    }
    return Outcome(result, error);
}

int WriteRegister(CLocalModbus* bus, int slave, int reg, WORD value, CString& error) {
    if (bus == nullptr) {
        error = TOCGenUtil::LoadStringW(kNoBusText);
        return -1;
    }
    return Outcome(bus->WriteSingleRegister(slave, reg, value), error);
}

// The prefix is kept in m_lead because the destructor needs it again.
TraceBracket::TraceBracket(const char* className, const char* function)
    : m_lead(CString(_T("[")) + CString(className) + _T("::") + CString(function) + _T("] - ")) {
    Trace(m_lead + _T("Begins ...\n"));
}

TraceBracket::~TraceBracket() {
    Trace(m_lead + _T("Ends ...\n"));
}

void Trace(const CString& text) {
    CCoreInterface::WriteToDebugFile(text);
}

} // namespace small_board
