#pragma once

// What the drivers of the small boards share: one register read or write
// with the string-table text of a failure, and the Begins/Ends trace lines
// around an operation.
#include "analyzer_engine/bus/modbus.h"
#include "platform/core/cstring.h"

class CLocalModbus;

namespace small_board {

// 0, or -1 with the text of the bus error (text 4075 without a bus); the
// bus code goes to `code` when given.
int ReadRegister(CLocalModbus* bus, int slave, int reg, WORD& value, CString& error,
                 ModbusErrorCode* code = nullptr);
int WriteRegister(CLocalModbus* bus, int slave, int reg, WORD value, CString& error);

// Traces "[<class>::<function>] - Begins ...\n" now and "... - Ends ...\n"
// when it goes out of scope.
class TraceBracket {
public:
    TraceBracket(const char* className, const char* function);
    ~TraceBracket();
    TraceBracket(const TraceBracket&) = delete;
    TraceBracket& operator=(const TraceBracket&) = delete;

private:
    CString m_lead;
};

void Trace(const CString& text);

} // namespace small_board
