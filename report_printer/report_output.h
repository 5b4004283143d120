#pragma once

// The lines of one report on their way to the printer: holds the report lock
// for the report's length, finds the printer (none while the CRDS analyser
// holds the shared port) and notes a line that did not reach it.
#include "platform/core/cstring.h"
#include "platform/os/critical_section.h"
#include "report_printer/printer_service.h"

#include <initializer_list>

class CSerialPrinter;

class ReportOutput {
public:
    ReportOutput();
    ReportOutput(const ReportOutput&) = delete;
    ReportOutput& operator=(const ReportOutput&) = delete;

    bool HasPrinter() const { return m_printer != nullptr; }
    // A line with its line end (paced and mirrored).
    void Line(const CString& text);
    // A text with or without a line end.
    void Text(const CString& text, int addLineEnd);
    // The printer's blank line (not paced, not mirrored).
    void Blank();
    // A line formatted from a text of the string table.
    template <class... Args> void Formatted(UINT id, const Args&... args) { Line(Format(id, args...)); }
    template <class... Args> static CString Format(UINT id, const Args&... args);

    bool LostLine() const { return m_lost; }
    // -1 with text 503 without a printer, -1 with text 434 after a lost line,
    // else 0 with the error text left as it is.
    int Result(CString& error) const;
    // As Result, but a report's own result (and error text) when every line
    // reached the printer.
    int Finish(int result, CString& error) const;

private:
    CSingleLock m_lock;
    CSerialPrinter* m_printer;
    bool m_lost = false;
};

// A text of the string table.
CString LoadText(UINT id);

// One column of a report line.
struct Cell {
    CString text;
    int width;
    PrintAlignment align;
};

// The columns joined into one line, five at a time through
// CPrinterService::GetFormatedString.
CString Row(std::initializer_list<Cell> cells);

// One number in a printf form.
template <class T> CString Number(const char16_t* format, T value) {
    CString text;
    text.Format(format, value);
    return text;
}

// A value cut toward zero to a whole number, held within the 32-bit range.
long Truncated(double value);

template <class... Args> CString ReportOutput::Format(UINT id, const Args&... args) {
    CString text;
    text.Format(LoadText(id), args...);
    return text;
}
