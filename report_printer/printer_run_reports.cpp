/*
 * Writes the title block, the run header, and the leak test and self-test reports. A report is
 * built top to bottom in a local ReportOutput, and its Result becomes the return value. Helpers
 * that take the output by reference add their lines to the caller's report without finishing it,
 * so the leak test title is shared by four methods. The results heading is always added after that
 * title.
 */
#include "report_printer/printer_service.h"

#include "platform/os/clock.h"
#include "report_printer/printer_text_ids.h"
#include "report_printer/report_output.h"
#include "shared_types/util/toc_gen_util.h"

using printer_text::kDashRule;

namespace {

constexpr int kHeaderWidth = 38;
// Leaves room for the prefixes added in PrintDetailedSelfTestResults: the first line gets 6
// characters in front, which makes 34.
constexpr int kDetailWidth = 28;

// Works on its own copy, and the status from GetString is dropped: a header line that is too long
// is cut silently.
CString Fitted(CString line) {
    CPrinterService::GetString(line, kHeaderWidth);
    return line;
}

CString FormatDateTime(const COleDateTime& date) {
    return TOCGenUtil::FormatDateTime(date.GetYear(), date.GetMonth(), date.GetDay(), date.GetHour(),
                                      date.GetMinute());
}

// What the results report adds to the title block.
void LeakResultsHeading(ReportOutput& out, const CTOCLeakTestStruct& results) {
    out.Line(CString(u"\n"));
    out.Line(LoadText(548));
    out.Line(LoadText(printer_text::kResultsRule));
    // This is when the test ran; the title above it carries the time of printing.
    out.Formatted(552, FormatDateTime(results.dtTestDate));
    out.Formatted(551, results.strStatus);
    out.Line(LoadText(printer_text::kResultsRule));
}

// A missing user ID prints as an empty field, because a CString is always what reaches the format.
CString UserText(const WCHAR* userId) {
    return userId == nullptr ? CString() : CString(userId);
}

} // namespace

int CPrinterService::PrintTheTitle(CString& error) {
    WriteToDebugFile(u"PrintTheTitle() - Start");
    ReportOutput out;
    out.Line(LoadText(kDashRule));
    out.Line(LoadText(kDashRule));
    out.Blank();
    out.Line(LoadText(printer_text::kBanner));
    out.Blank();
    out.Line(LoadText(kDashRule));
    out.Line(LoadText(kDashRule));
    WriteToDebugFile(u"PrintTheTitle() - End");
    // Cleared before Result, which receives the same string; clearing it afterwards would wipe
    // anything written there.
    error.Empty();
    return out.Result(error);
}

int CPrinterService::PrintTheHeader(COleDateTime start, TOCOxidationMode mode, int syringeSize,
                                    VolUnits volume, SampleIntro intro, const WCHAR* userId, CString& error) {
    WriteToDebugFile(u"PrintTheHeader() - Start\n");
    ReportOutput out;
    out.Blank();
    out.Line(Fitted(ReportOutput::Format(3065, FormatDateTimeForPrinting(start))));
    out.Line(Fitted(ReportOutput::Format(3066, FormatTimeForPrinting(start))));
    out.Line(Fitted(ReportOutput::Format(1539, GetStringFromOxidationMode(mode))));
    // The size is held in thousandths of a millilitre: 2500 prints as 2.5 here, but as 2500 with
    // the unit's own text in the other branch.
    if (volume == VOL_UNIT_ML) {
        const float millilitres = static_cast<float>(syringeSize) * 0.001f;
        out.Line(Fitted(ReportOutput::Format(1540, millilitres, GetStringFromVol(VOL_UNIT_ML))));
    } else {
        out.Line(
            Fitted(ReportOutput::Format(1594, static_cast<float>(syringeSize), GetStringFromVol(volume))));
    }
    out.Line(Fitted(ReportOutput::Format(1541, GetStringFromSampleIntro(intro))));
    CString user;
    user.Format(u"User ID      : %s", UserText(userId));
    out.Line(Fitted(user));
    out.Line(Fitted(CString(u"Initials     : ____________")));
    out.Blank();
    out.Line(LoadText(kDashRule));
    error.Empty();
    WriteToDebugFile(u"PrintTheHeader() - End");
    return out.Result(error);
}

// Adds the title to a report that the caller has begun and will finish, so it neither checks for a
// printer nor returns a status.
void CPrinterService::PrintLeakTestTitleTo(ReportOutput& out, TOCOxidationMode mode,
                                           const CString& instrumentId, const WCHAR* userId) {
    out.Line(LoadText(printer_text::kEqualsRule));
    out.Line(LoadText(printer_text::kBanner));
    if (mode == OXIDATION_MODE_WET_CHEMISTRY) {
        out.Line(LoadText(1625));
    } else if (mode == OXIDATION_MODE_COMBUSTION) {
        out.Line(LoadText(1624));
    } else {
        // Modes without a heading text of their own build it from the mode name: Solids gives
        // "[Solids Mode]", and an unknown mode gives "[UnKnown Mode]".
        CString line;
        line.Format(u"[%s Mode]", GetStringFromOxidationMode(mode));
        out.Line(line);
    }
    out.Formatted(1626, instrumentId);
    out.Formatted(1627, UserText(userId));
    out.Formatted(1633, FormatDateTime(COleDateTime(platform::Clock::GetLocalTime())));
    out.Line(LoadText(printer_text::kEqualsRule));
}

// Prints the title and results heading without the zone lines or a closing form feed. The message
// from Result is dropped, so the caller learns of a failure only through the return value.
int CPrinterService::PrintLeakTestTitle(TOCOxidationMode mode, const CTOCLeakTestStruct& results,
                                        CString instrumentId, const WCHAR* userId) {
    ReportOutput out;
    PrintLeakTestTitleTo(out, mode, instrumentId, userId);
    LeakResultsHeading(out, results);
    CString ignored;
    return out.Result(ignored);
}

int CPrinterService::PrintLeakTestPassFailTitle(TOCOxidationMode mode, CString instrumentId,
                                                const WCHAR* userId) {
    ReportOutput out;
    PrintLeakTestTitleTo(out, mode, instrumentId, userId);
    CString ignored;
    return out.Result(ignored);
}

int CPrinterService::PrintLeakTestResults(const CTOCLeakTestStruct& results, TOCOxidationMode mode,
                                          CString instrumentId, const WCHAR* userId, CString& error) {
    ReportOutput out;
    // Without a printer there is no point in loading and formatting the texts, so Result is asked
    // at once for the status and message.
    if (!out.HasPrinter()) {
        return out.Result(error);
    }
    PrintLeakTestTitleTo(out, mode, instrumentId, userId);
    LeakResultsHeading(out, results);
    out.Line(CString(u"\n"));
    out.Line(LoadText(1619));
    out.Line(LoadText(1620));
    for (int zone = 0; zone < CTOCLeakTestStruct::kZoneCount; ++zone) {
        // Zone texts are numbered in a row from 523, so zone 0 uses 523 and zone 1 uses 524. The
        // text numbers must follow the order of the zones.
        out.Formatted(523 + zone, results.astrZoneStatus[zone]);
    }
    // The form feed ends the page, so it has to come after the last line of the report.
    out.Line(CString(u'\f'));
    return out.Result(error);
}

// Prints the limits that a leak test is judged by, not its outcome: first pressure loss, then
// correlation, then flow difference, each with pass, warn and fail values.
int CPrinterService::PrintLeakTestPassFailStruct(const CTOCLeakTestSettings& criteria, TOCOxidationMode mode,
                                                 CString instrumentId, const WCHAR* userId, CString& error) {
    ReportOutput out;
    if (!out.HasPrinter()) {
        return out.Result(error);
    }
    PrintLeakTestTitleTo(out, mode, instrumentId, userId);
    const auto value = [](float number) { return static_cast<double>(number); };
    out.Line(LoadText(1600));
    out.Line(LoadText(1601));
    out.Line(CString(u"\n\n"));
    out.Line(LoadText(1602));
    out.Formatted(1603, value(criteria.fLossPassPct));
    out.Formatted(1604, value(criteria.fLossWarnPct));
    out.Formatted(1605, value(criteria.fLossFailPct));
    // The duration goes out as two numbers, so 90 seconds prints as 1 minute and 30 seconds.
    out.Formatted(1614, criteria.ctsLossDuration.GetMinutes(), criteria.ctsLossDuration.GetSeconds());
    // The cast drops the fraction: 14.9 prints as 14.
    out.Formatted(1615, static_cast<int>(criteria.fTestPressure));
    out.Line(LoadText(1606));
    out.Formatted(1607, value(criteria.fR2Pass));
    out.Formatted(1608, value(criteria.fR2Warn));
    out.Formatted(1609, value(criteria.fR2Fail));
    out.Formatted(1616, criteria.ctsCorrelationDuration.GetMinutes(),
                  criteria.ctsCorrelationDuration.GetSeconds());
    out.Formatted(1617, criteria.nCorrelationCycles);
    out.Formatted(1618, value(criteria.fRSD));
    out.Line(LoadText(1610));
    out.Formatted(1611, value(criteria.fFlowDiffPassPct));
    out.Formatted(1612, value(criteria.fFlowDiffWarnPct));
    out.Formatted(1613, value(criteria.fFlowDiffFailPct));
    out.Line(CString(u'\f'));
    return out.Result(error);
}

int CPrinterService::PrintSelfTestResults(TOCOxidationMode /*mode*/, const WCHAR* /*userId*/,
                                          CString /*instrumentId*/, const CTOCSelfTest& /*selfTest*/,
                                          CString& error) {
    // The device has no printed self-test report; saying so beats a silent success.
    error = u"Self-test results are not printed.";
    return -1;
}

int CPrinterService::PrintDetailedSelfTestResults(CString description, SelfTestStatus status) {
    // Any status but failed counts as success and prints nothing.
    if (status != SELF_TEST_FAILED) {
        return 0;
    }
    ReportOutput out;
    CStringArray lines;
    GetDesciptionLines(description.GetString(), lines, kDetailWidth);
    for (INT_PTR i = 0; i < lines.GetSize(); ++i) {
        CString line;
        // Only the first line carries the "**" mark, so a wrapped description still reads as one
        // entry. An empty description prints the mark alone, since the splitter returns one empty
        // line.
        line.Format(i == 0 ? u"   ** %s" : u"   %s", lines[i]);
        out.Line(line);
    }
    CString ignored;
    return out.Result(ignored);
}
