/*
 * Gives the template reports their common frame: the header report, the locked printout that
 * opens, fills and prints a template, and small text helpers. Open has to succeed before Print,
 * because Open is what sets the printer and the section. Failures come back as -1 with a
 * string-table text in the caller's error string.
 */
#include "analyzer_engine/reports/report_frame.h"

#include "report_printer/printer_service.h"
#include "report_printer/serial_printer.h"
#include "shared_types/util/toc_gen_util.h"

#include <algorithm>

namespace {

// Ends with a backslash, since ReportTemplatePath joins the file name straight onto it.
constexpr const char16_t* kTemplateFolder = u"\\NAND_FLASH\\qxctoc\\SerialPrintFormat\\";
constexpr const char16_t* kHeaderTemplate = u"ReportHeaderFormatWC.srt";

bool Printable(const COleDateTime& date) {
    return date.GetStatus() == COleDateTime::valid && date.GetYear() != AFX_OLE_DATETIME_ERROR;
}

// The printer, unless the service or the printer cannot be had.
CSerialPrinter* OpenPrinter() {
    return CPrinterService::GetInstance() != nullptr ? CSerialPrinter::GetInstance() : nullptr;
}

} // namespace

CString ReportTemplatePath(const CString& name) {
    return CString(kTemplateFolder) + name;
}

CString ReportText(UINT id) {
    return TOCGenUtil::LoadStringW(id);
}

int PrintReportHeader(TOCOxidationMode mode, const CString& userId, const CString& instrumentId,
                      CString& error) {
    // A ReportPrintout already holds this lock when its Open calls here, so the lock has to be one
    // that the same thread can take twice.
    CSingleLock lock(&CPrinterService::ReportLock(), TRUE);
    CSerialPrinter* printer = OpenPrinter();
    if (printer == nullptr) {
        error = ReportText(report_text::kNoPrinter);
        return -1;
    }
    CString text;
    if (ReadReportTemplate(ReportTemplatePath(kHeaderTemplate), text) != 0) {
        error = ReportText(report_text::kTemplateError);
        return -1;
    }
    // The header template uses the markers with the final #, whatever markers the report after it
    // uses.
    CReportSection report(text, kReportMarkers.start, kReportMarkers.end);
    report.ReplaceToken(u"$$oxMode$$", CPrinterService::GetStringFromOxidationMode(mode), -1);
    report.ReplaceToken(u"$$InstID$$", ReportValue(instrumentId), -1);
    report.ReplaceToken(u"$$strUserID$$", ReportValue(userId), -1);
    report.PrintReport(*printer);
    return 0;
}

// The error string is kept by reference, so the caller's string has to outlive the printout. The
// lock is the first member: it is taken first and released last.
ReportPrintout::ReportPrintout(TOCOxidationMode mode, const CString& userId, const CString& instrumentId,
                               CString& error)
    : m_lock(&CPrinterService::ReportLock(), TRUE), m_mode(mode), m_userId(userId),
      m_instrumentId(instrumentId), m_error(error) {}

int ReportPrintout::Open(const CString& templateName, ReportMarkers markers, Header header,
                         UINT readErrorId) {
    if (header == Header::Print) {
        // The header is printed at once, so a failure further down leaves it on paper without a
        // report.
        const int result = PrintReportHeader(m_mode, m_userId, m_instrumentId, m_error);
        if (result != 0) {
            return result;
        }
    }
    m_printer = OpenPrinter();
    if (m_printer == nullptr) {
        m_error = ReportText(report_text::kNoPrinter);
        return -1;
    }
    CString text;
    if (ReadReportTemplate(ReportTemplatePath(templateName), text) != 0) {
        m_error = ReportText(readErrorId);
        return -1;
    }
    m_report = CReportSection(text, markers.start, markers.end);
    return 0;
}

int ReportPrintout::Print() {
    // The printer pointer is null until Open succeeds, and nothing checks it here.
    m_report.PrintReport(*m_printer);
    return 0;
}

CString ReportDate(const COleDateTime& date) {
    return Printable(date) ? CPrinterService::FormatDateForPrinting(date) : CString();
}

CString ReportTime(const COleDateTime& date) {
    return Printable(date) ? CPrinterService::FormatTimeForPrinting(date) : CString();
}

CString FormatReportPercent(double value) {
    return FormatReportPercent(value, 5);
}

CString FormatReportPercent(double value, int width) {
    // The N/A text is returned without padding to the width.
    if (value < 0) {
        return ReportText(report_text::kNotApplicable);
    }
    CString text;
    // The width is a minimum: in 5 columns 7.5 gives one blank and 7.50, while 100 gives 100.00,
    // six characters.
    text.Format(u"%*.2lf", width, value);
    return text;
}

CString FirstChars(const CString& text, int count) {
    return text.Left(count);
}

CString LeftJustified(const CString& text, int width) {
    CString out;
    CPrinterService::FormatStringToLeftJustified(out, text, width);
    return out;
}

CString RightAligned(const CString& text, int width) {
    // Text of 5 characters in width 8 gets 3 blanks; max keeps the count from going negative for
    // longer text.
    return CString(u' ', std::max(0, width - text.GetLength())) + text;
}
