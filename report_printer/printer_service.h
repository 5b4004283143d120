#pragma once

// The printer service: the singleton through which the instrument core prints
// its fixed reports on the serial report printer. It owns the state of the
// serial port that the printer shares with the CRDS analyser, the print
// primitives, the text layout (widths, columns, wrapping, dates, units), the
// enumeration texts and the reports themselves (run title and header, leak
// test, self test, sample results, calibrations).
//
// Every report and primitive returns 0 when all its lines reached the
// printer, -1 with DeviceHostText 503 when no printer can be had (also while
// the CRDS analyser holds the shared port) and -1 with DeviceHostText 434
// when a line was lost on the way. A report holds the report lock for its
// whole length, so reports of several threads never interleave.
#include "platform/core/array.h"
#include "platform/core/collections.h"
#include "platform/core/cstring.h"
#include "platform/core/datetime.h"
#include "platform/os/critical_section.h"
#include "shared_types/records/calibration.h"
#include "shared_types/records/enums.h"
#include "shared_types/records/maintenance.h"
#include "shared_types/records/method.h"
#include "shared_types/records/method_enums.h"
#include "shared_types/records/owned_list.h"
#include "shared_types/records/replicate.h"
#include "shared_types/records/result.h"
#include "shared_types/util/analysis_mode.h"

class CSerialPrinter;
class ReportOutput;

// Who holds the serial port that the printer shares with the CRDS analyser.
enum SecondaryPort : INT { SECONDARY_PORT_NONE = 0, SECONDARY_PORT_CRDS = 1, SECONDARY_PORT_PRINTER = 2 };

// How a column is filled to its width: left puts the blanks after the text,
// right before it; other values add none.
enum PrintAlignment : INT { PRINT_ALIGN_LEFT = 0, PRINT_ALIGN_RIGHT = 1 };

class CPrinterService {
public:
    // ---- Frame ----
    static void SetPrinterPort(UINT port);
    // The instance, created together with the serial printer on the first
    // call; null when the printer port cannot be opened or while the CRDS
    // analyser holds it.
    static CPrinterService* GetInstance();
    // Waits for a report in progress, releases the serial printer and the
    // instance; the shared port is then held by nobody.
    static void Release();
    static SecondaryPort GetSecondaryPort();
    static void SetSecondaryPort(SecondaryPort holder);
    bool IsConnected();
    // The lock that keeps a report's lines together; templates printed line
    // by line elsewhere hold it for their whole report.
    static CCriticalSection& ReportLock();

    // ---- Print primitives ----
    int PrintOneLine(CString& error);
    int PrintLine(int count, CString& error);
    int PrintOneBlankLine(CString& error);
    int PrintEndOfBlock(CString& error);
    int FormFeed();

    // ---- Layout ----
    static int GetString(CString& text, int width);
    static CString GetFormatedString(CString text1, int width1, PrintAlignment align1, CString text2,
                                     int width2, PrintAlignment align2, CString text3, int width3,
                                     PrintAlignment align3, CString text4, int width4, PrintAlignment align4,
                                     CString text5, int width5, PrintAlignment align5);
    static int FormatStringToLeftJustified(CString& out, CString text, int width);
    static int FormatStringToRightJustified(CString& out, CString text, int width);
    static CString FormatStringToFixedLength(CString line, CString value, CString token, int width);
    // Word wrap; a word longer than the width is split at the width.
    static int GetDesciptionLines(const WCHAR* text, CStringArray& lines, int width);
    static CString FormatDateForPrinting(COleDateTime date);
    static CString FormatDateTimeForPrinting(COleDateTime date);
    static CString FormatTimeForPrinting(COleDateTime date);
    // "--" when no summary carries the calibration number.
    static CString GetCalibDateString(PrimaryAnalysisMode mode, int number,
                                      const OwnedList<TOCMthCalibSummary>& summaries);
    void SetPrinterUnits(VolUnits volume, ConcUnits concentration);
    CString GetVolString() const;
    CString GetConcString() const;
    CString GetVolValueString(double value) const;
    CString GetConcValueString(double value) const;
    CString FotmatVolString(UINT id) const;
    CString FotmatConcString(UINT id) const;
    static int ReadReportFile(CString name, CStringArray& lines, int count, CString& error);
    static int WriteToDebugFile(CString text);

    // ---- Enumeration texts ----
    static CString GetStringFromVol(int value);
    static CString GetStringFromConc(int value);
    static CString GetStringFromOxidationMode(int value);
    static CString GetStringFromAnalysisMode(int value);
    static CString GetStringFromPrimaryAnalysisMode(int value);
    static CString GetStringFromPassFailAction(int value);
    static CString GetStringFromCalibCriteria(int value);
    static CString GetStringFromSampleType(int value);
    static CString GetStringFromSampleIntro(int value);
    static CString GetStringFromSyringeSize(int value);
    static CString GetStringFromRelayPurpose(int value);
    static CString GetStringFromRelayInpurFreq(int value);
    static CString GetStringFromResetAlarmsAfter(int value);
    static CString GetStringFromRelayAction(int value);
    static CString GetStringFromOutputDataFormat(int value);
    static CString GetStringFromOutputFrequency(int value);
    static CString GetStringFromSmplTrayTypeXYZAS(int value);
    static CString GetStringFromStdTrayTypeXYZAS(int value);
    static CString GetStringFromSmplTrayTypeRotaryAS(int value);
    static CString GetLeakTestText(int value);
    static CString GetSelfTestStatus(int value);

    // ---- Title, header, leak test and self test ----
    int PrintTheTitle(CString& error);
    int PrintTheHeader(COleDateTime start, TOCOxidationMode mode, int syringeSize, VolUnits volume,
                       SampleIntro intro, const WCHAR* userId, CString& error);
    int PrintLeakTestResults(const CTOCLeakTestStruct& results, TOCOxidationMode mode, CString instrumentId,
                             const WCHAR* userId, CString& error);
    int PrintLeakTestPassFailStruct(const CTOCLeakTestSettings& criteria, TOCOxidationMode mode,
                                    CString instrumentId, const WCHAR* userId, CString& error);
    int PrintLeakTestTitle(TOCOxidationMode mode, const CTOCLeakTestStruct& results, CString instrumentId,
                           const WCHAR* userId);
    int PrintLeakTestPassFailTitle(TOCOxidationMode mode, CString instrumentId, const WCHAR* userId);
    // The system keeps no printable self-test report: -1 with a text that says so.
    int PrintSelfTestResults(TOCOxidationMode mode, const WCHAR* userId, CString instrumentId,
                             const CTOCSelfTest& selfTest, CString& error);
    int PrintDetailedSelfTestResults(CString description, SelfTestStatus status);

    // ---- Sample report blocks ----
    int PrintTheSampleHeader(int seqNo, CString sampleId, int vialNo, CString methodName, CString typeText,
                             AnalysisMode mode, double volume, VolUnits volUnits, CString dilution,
                             CString& error);
    int PrintTheStandardHeader(int seqNo, CString sampleId, int vialNo, CString methodName, CString typeText,
                               AnalysisMode mode, double volume, VolUnits volUnits, CString dilution,
                               double concentration, ConcUnits concUnits, CString& error);
    int PrintTheSampleReplHeader(CString& error);
    int PrintTheSampleAndReplHeader(int seqNo, CString sampleId, int vialNo, CString methodName,
                                    CString typeText, AnalysisMode mode, double volume, VolUnits volUnits,
                                    CString dilution, CString& error);
    int PrintTheSampleReplDataRow(int replicate, int area, double mass, double concentration, CString& error);
    int PrintTheSampleReplAvgLine(int area, double mass, double concentration, CString& error);
    int PrintTheSampleReplStDevLine(double stdDev, CString& error);
    int PrintTheSampleReplRSDLine(double rsd, CString& error);
    // Prints nothing; the error text is left as it is.
    int PrintTheSampleDetails(CTOCSmplReplDetails details, int first, int second, CString text1,
                              CString text2, CString text3, CString text4, CString text5, int last,
                              CString& error);

    // ---- Sample result report and replicate tables ----
    int PrintTheSampleResultHeader(CTOCSmplResultsHeader& header, CTOCSmplReplDetails& details, SmplType type,
                                   VolUnits volUnits, ConcUnits concUnits, CString& error);
    int PrintTheSmplAvgResult(COleDateTime completed, PrimaryAnalysisMode primary, SmplType type,
                              ConcUnits concUnits, CTOCSmplResultsHeader& header, CString& error);
    int PrintTheReplDetails(AnalysisMode mode, PrimaryAnalysisMode primary, SmplType type,
                            ConcUnits concUnits, OwnedList<CTOCSmplReplResults>& replicates,
                            OwnedList<CTOCSmplResultsDetail>& statistics, CString& error);
    int PrintTheReplDetailsForSolids(AnalysisMode mode, PrimaryAnalysisMode primary, SmplType type,
                                     ConcUnits concUnits, OwnedList<CTOCSmplReplResults>& replicates,
                                     OwnedList<CTOCSmplResultsDetail>& statistics, CString& error);

    // ---- Calibration reports ----
    int PrintTheCalResult(CTOCResultHeader& results, TOCMethodStruct& method, VolUnits volUnits,
                          ConcUnits concUnits, CString& error);
    int PrintTheSolidsCalResult(CTOCResultHeader& results, TOCMethodStruct& method, VolUnits volUnits,
                                ConcUnits concUnits, CString& error);

    virtual ~CPrinterService();
    CPrinterService(const CPrinterService&) = delete;
    CPrinterService& operator=(const CPrinterService&) = delete;

private:
    CPrinterService();

    void PrintLeakTestTitleTo(ReportOutput& out, TOCOxidationMode mode, const CString& instrumentId,
                              const WCHAR* userId);
    void PrintSampleHeaderTo(ReportOutput& out, int seqNo, const CString& sampleId, int vialNo,
                             const CString& methodName, const CString& typeText, AnalysisMode mode,
                             double volume, VolUnits volUnits, const CString& dilution, int leftWidth);
    void PrintSampleReplHeaderTo(ReportOutput& out);
    int PrintSmplAvgResultTo(ReportOutput& out, const COleDateTime& completed, PrimaryAnalysisMode primary,
                             SmplType type, ConcUnits concUnits, const CTOCSmplResultsHeader& header,
                             CString& error);
    int PrintReplDetailsTo(ReportOutput& out, AnalysisMode mode, PrimaryAnalysisMode primary, SmplType type,
                           ConcUnits concUnits, const OwnedList<CTOCSmplReplResults>& replicates,
                           const OwnedList<CTOCSmplResultsDetail>& statistics, CString& error);
    int PrintReplDetailsForSolidsTo(ReportOutput& out, PrimaryAnalysisMode primary,
                                    const OwnedList<CTOCSmplReplResults>& replicates,
                                    const OwnedList<CTOCSmplResultsDetail>& statistics, CString& error);
    void PrintCalNameTo(ReportOutput& out, const CString& name);
    void PrintCalModeBlocksTo(ReportOutput& out, const CTOCResultHeader& results,
                              const TOCMethodStruct& method, ConcUnits concUnits, bool solids);

    VolUnits m_volUnits{VOL_UNIT_ML};
    ConcUnits m_concUnits{CONC_UNIT_PPM};
    double m_concFactor{0.001};
    double m_volFactor{0.001};
    CString m_strVolUnit;
    CString m_strConcUnit;
    CString m_strConcFormat;
    CString m_strVolFormat;
};
