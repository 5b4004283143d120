/*
 * Sends report text to the serial printer, builds column lines for it and settles the report's
 * result. Line goes through Text, and a failed Text or Blank sets m_lost, which nothing here
 * clears, so one lost line decides what Result and Finish return at the end.
 */
#include "report_printer/report_output.h"

#include "report_printer/printer_service.h"
#include "report_printer/printer_text_ids.h"
#include "report_printer/serial_printer.h"
#include "shared_types/util/toc_gen_util.h"

CString LoadText(UINT id) {
    return TOCGenUtil::LoadStringW(id);
}

CString Row(std::initializer_list<Cell> cells) {
    CString line;
    const Cell none{CString(), 0, PRINT_ALIGN_LEFT};
    // A short last group is filled up with empty cells of width 0. Seven cells make two calls, the
    // second with two real cells and three fillers; an empty list gives an empty line.
    for (auto cell = cells.begin(); cell != cells.end();) {
        const Cell* group[5];
        for (const Cell*& slot : group) {
            slot = cell != cells.end() ? &*cell++ : &none;
        }
        line += CPrinterService::GetFormatedString(
            group[0]->text, group[0]->width, group[0]->align, group[1]->text, group[1]->width,
            group[1]->align, group[2]->text, group[2]->width, group[2]->align, group[3]->text,
            group[3]->width, group[3]->align, group[4]->text, group[4]->width, group[4]->align);
    }
    return line;
}

long Truncated(double value) {
    // The negated test also catches NaN, which becomes 0 here. Values at or beyond either limit
    // must not reach the cast, whose result is undefined when it does not fit.
    if (!(value > -2147483648.0)) {
        return value != value ? 0 : -2147483647L - 1;
    }
    if (value >= 2147483647.0) {
        return 2147483647L;
    }
    return static_cast<long>(value);
}

// m_lock is declared before m_printer, so the report lock is already held when the shared port is
// checked and the printer looked up.
ReportOutput::ReportOutput()
    : m_lock(&CPrinterService::ReportLock(), TRUE),
      m_printer(CPrinterService::GetSecondaryPort() == SECONDARY_PORT_CRDS ? nullptr
                                                                           : CSerialPrinter::GetInstance()) {}

void ReportOutput::Line(const CString& text) {
    Text(text, 1);
}

void ReportOutput::Text(const CString& text, int addLineEnd) {
    if (m_printer != nullptr && m_printer->Print(text, addLineEnd) != 0) {
        m_lost = true;
    }
}

void ReportOutput::Blank() {
    if (m_printer != nullptr && m_printer->PrintOneBlankLine() != 0) {
        m_lost = true;
    }
}

int ReportOutput::Finish(int result, CString& error) const {
    return (m_printer == nullptr || m_lost) ? Result(error) : result;
}

int ReportOutput::Result(CString& error) const {
    if (m_printer == nullptr) {
        error = LoadText(printer_text::kNoPrinter);
        return -1;
    }
    if (m_lost) {
        error = LoadText(printer_text::kPrintError);
        return -1;
    }
    return 0;
}
