#pragma once

// The frame that every template report shares: the header report, the
// printout that holds the report lock from the header to its last line, the
// template folder and error texts, the shared value forms and the statistics
// of the result reports.
#include "analyzer_engine/reports/report_section.h"
#include "platform/core/cstring.h"
#include "platform/core/datetime.h"
#include "platform/os/critical_section.h"
#include "report_printer/report_output.h"
#include "shared_types/records/enums.h"
#include "shared_types/records/owned_list.h"

#include <algorithm>
#include <climits>
#include <optional>

class CSerialPrinter;

struct ReportMarkers {
    const char16_t* start;
    const char16_t* end;
};
inline constexpr ReportMarkers kReportMarkers{u"#StartReport#", u"#EndReport#"};
// The markers of the reports whose templates name them without the final "#".
inline constexpr ReportMarkers kShortReportMarkers{u"#StartReport", u"#EndReport"};

namespace report_text {
inline constexpr UINT kInternal = 494;
inline constexpr UINT kExternal = 495;
inline constexpr UINT kEnabled = 496;
inline constexpr UINT kDisabled = 497;
inline constexpr UINT kAutomatic = 498;
inline constexpr UINT kManual = 499;
inline constexpr UINT kNotApplicable = 500;
inline constexpr UINT kNo = 501;
inline constexpr UINT kYes = 502;
inline constexpr UINT kNoPrinter = 503;
inline constexpr UINT kTemplateError = 504;
inline constexpr UINT kReadError = 2534;
inline constexpr UINT kUnsupported = 2662;
inline constexpr UINT kNone = 2678;
inline constexpr UINT kMassCarbon = 4141;
inline constexpr UINT kMassNitrogen = 4142;
inline constexpr UINT kRFCarbon = 4140;
inline constexpr UINT kRFNitrogen = 4139;
} // namespace report_text

// "\NAND_FLASH\qxctoc\SerialPrintFormat\" and the file name.
CString ReportTemplatePath(const CString& name);

// The header report of every printout: 0, or -1 with text 503 (no printer)
// or 504 (no header template).
int PrintReportHeader(TOCOxidationMode mode, const CString& userId, const CString& instrumentId,
                      CString& error);

// One printout on the serial printer. The report lock is held for the
// object's life, so a printout never interleaves with other printing.
class ReportPrintout {
public:
    enum class Header { Print, Skip };

    ReportPrintout(TOCOxidationMode mode, const CString& userId, const CString& instrumentId, CString& error);
    ReportPrintout(const ReportPrintout&) = delete;
    ReportPrintout& operator=(const ReportPrintout&) = delete;

    // The header (unless skipped), the printer and the report's template:
    // 0, or the failing result with the error text set (503, or
    // `readErrorId` when the template cannot be read).
    int Open(const CString& templateName, ReportMarkers markers, Header header = Header::Print,
             UINT readErrorId = report_text::kTemplateError);
    CReportSection& Report() { return m_report; }
    // Prints the filled report; 0.
    int Print();

private:
    CSingleLock m_lock;
    TOCOxidationMode m_mode;
    CString m_userId;
    CString m_instrumentId;
    CString& m_error;
    CSerialPrinter* m_printer = nullptr;
    CReportSection m_report;
};

// A text of the string table.
CString ReportText(UINT id);
// The printed date of a record ("Mon Jan 05, 2026"); empty when the date is
// not a valid one.
CString ReportDate(const COleDateTime& date);
// "02:30:00 PM"; empty when the date is not a valid one.
CString ReportTime(const COleDateTime& date);
// Text 500 "N/A" below 0, else "%5.2lf" (or "%*.2lf" in `width` columns).
CString FormatReportPercent(double value);
CString FormatReportPercent(double value, int width);
// The text cut to its first `count` characters.
CString FirstChars(const CString& text, int count);
// Exactly `width` characters: the text followed by blanks, or cut.
CString LeftJustified(const CString& text, int width);
// The text preceded by blanks up to `width` columns (a longer text whole).
CString RightAligned(const CString& text, int width);

// Fills a section once per element of the list that `fill(row, element)`
// keeps (it returns false to leave one out), each row a copy of the section
// template, skipping empty elements; then puts the rows in place of the
// section in `holder`. A list without rows removes the section with its markers.
template <class T, class Fill>
void FillSection(CReportSection& holder, const CReportSection& rowTemplate, const OwnedList<T>& list,
                 Fill fill) {
    // The rows' text is given room for the whole list when the first row is
    // in, half as much again as that row's length a row: a text regrown row
    // by row is copied into new memory at each growth, and the new pages of
    // a large text are faulted in from the system, a cost that grows with
    // the list. Room never written costs no page.
    std::optional<CReportSection> rows;
    for (POSITION position = list.GetHeadPosition(); position != nullptr;) {
        const T* element = list.GetNext(position);
        if (element == nullptr) {
            continue;
        }
        CReportSection row = rowTemplate;
        if (!fill(row, *element)) {
            continue;
        }
        if (!rows) {
            CString text;
            const INT_PTR room = row.GetText().GetLength() * list.GetCount() * 3 / 2;
            text.Preallocate(static_cast<int>(std::min<INT_PTR>(INT_MAX, room)));
            rows.emplace(std::move(text), rowTemplate.GetStartMarker(), rowTemplate.GetEndMarker());
        }
        rows->AppendSection(row);
    }
    holder.ReplaceSection(
        rows ? *rows : CReportSection(CString(), rowTemplate.GetStartMarker(), rowTemplate.GetEndMarker()));
}

// The same with the section template cut from `holder` as it is now.
template <class T, class Fill>
void FillSection(CReportSection& holder, const CString& startMarker, const CString& endMarker,
                 const OwnedList<T>& list, Fill fill) {
    FillSection(holder, holder.GetSection(startMarker, endMarker), list, fill);
}
