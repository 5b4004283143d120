/*
 * Prints the run log and the instrument log as tables with one row per entry. Each printer opens
 * its template, lets FillSection repeat the row section over the list, and prints; a nonzero
 * result from opening is returned at once. Both share the date and time helper, and the filling of
 * the run log is a function of its own, apart from opening and printing.
 */
#include "analyzer_engine/reports/report_frame.h"
#include "analyzer_engine/reports/report_printers.h"

// A type outside the three cases gives an empty text, so its row is still printed but with a blank
// type.
CString RunLogTypeText(RunLogType type) {
    switch (type) {
    case RUNLOG_ERROR:
        return ReportText(2755);
    case RUNLOG_INFO:
        return ReportText(2931);
    case RUNLOG_WARNING:
        return ReportText(516);
    }
    return CString();
}

// The date decides for both: if ReportDate gives an empty text, the time is left out as well, and
// no lone time or stray space appears.
CString ReportDateAndTime(const COleDateTime& moment) {
    const CString date = ReportDate(moment);
    return date.IsEmpty() ? date : date + u" " + ReportTime(moment);
}

void FillRunLogReport(CReportSection& report, const OwnedList<CTOCRunLogStruct>& entries) {
    // These markers have no closing # and must be written just as they stand in the template.
    FillSection(report, u"#START-LOOP-LOG-TABLE", u"#END-LOOP-LOG-TABLE", entries,
                [](CReportSection& row, const CTOCRunLogStruct& entry) {
                    row.ReplaceTokenWithNumber(u"$$nRunLogID$$", entry.nRunLogID);
                    row.ReplaceToken(u"$$typeRunLog$$", RunLogTypeText(entry.typeRunLog), -1);
                    row.ReplaceToken(u"$$tmTimeStamp$$", ReportDateAndTime(entry.tmTimeStamp), -1);
                    row.ReplaceToken(u"$$strDescription$$", ReportValue(entry.strDescription), -1);
                    return true;
                });
}

int PrintRunLogReport(TOCOxidationMode mode, const OwnedList<CTOCRunLogStruct>& data, VolUnits, ConcUnits,
                      const CString& userId, const CString& instrumentId, CString& error) {
    ReportPrintout printout(mode, userId, instrumentId, error);
    if (const int opened = printout.Open(u"MonRunLogFormatWC.srt", kReportMarkers); opened != 0) {
        return opened;
    }
    FillRunLogReport(printout.Report(), data);
    return printout.Print();
}

int PrintInstrumentLogReport(TOCOxidationMode mode, const OwnedList<CTOCInstrumentLogStruct>& data, VolUnits,
                             ConcUnits, const CString& userId, const CString& instrumentId, CString& error) {
    ReportPrintout printout(mode, userId, instrumentId, error);
    // This template is opened with the short marker set, unlike the run log.
    if (const int opened = printout.Open(u"MaintInstLogWC.srt", kShortReportMarkers); opened != 0) {
        return opened;
    }
    FillSection(printout.Report(), u"#START_LOG_LOOP", u"#END_LOG_LOOP", data,
                [](CReportSection& row, const CTOCInstrumentLogStruct& entry) {
                    row.ReplaceToken(u"$$dtDateTime$$", ReportDateAndTime(entry.dtDateTime), -1);
                    row.ReplaceToken(u"$$m_strUserID$$", ReportValue(entry.m_strUserID), -1);
                    row.ReplaceToken(u"$$m_strComment$$", ReportValue(entry.m_strComment), -1);
                    return true;
                });
    return printout.Print();
}
