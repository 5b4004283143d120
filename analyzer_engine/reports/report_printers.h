#pragma once

// The printers of the context reports, one per report kind and variant. Each
// takes the oxidation mode, the record (read only), the units of the print
// request, the user and instrument identifiers and the error text, prints the
// header report and its own template, and returns 0, or -1 with the error
// text saying why.
#include "analyzer_engine/reports/report_section.h"
#include "platform/core/cstring.h"
#include "platform/core/list.h"
#include "shared_types/records/active_sequence.h"
#include "shared_types/records/detection_settings.h"
#include "shared_types/records/enums.h"
#include "shared_types/records/maintenance.h"
#include "shared_types/records/method.h"
#include "shared_types/records/module_settings.h"
#include "shared_types/records/named_config.h"
#include "shared_types/records/owned_list.h"
#include "shared_types/records/replicate.h"
#include "shared_types/records/result.h"
#include "shared_types/records/run_log.h"
#include "shared_types/records/sample_intro_settings.h"
#include "shared_types/records/sequence.h"
#include "shared_types/records/users.h"

#define REPORT_PRINTER(name, record)                                                                         \
    int name(TOCOxidationMode mode, const record& data, VolUnits volUnits, ConcUnits concUnits,              \
             const CString& userId, const CString& instrumentId, CString& error)

// Methods and their calibrations.
REPORT_PRINTER(PrintMethodReport, TOCMethodStruct);
REPORT_PRINTER(PrintSolidsMethodReport, TOCMethodStruct);
REPORT_PRINTER(PrintMethodCalibrationReport, TOCMethodStruct);
REPORT_PRINTER(PrintSolidsMethodCalibrationReport, TOCMethodStruct);
REPORT_PRINTER(PrintMethodPassFailCriteriaReport, TOCMethodStruct);
REPORT_PRINTER(PrintSolidsMethodPassFailCriteriaReport, TOCMethodStruct);
REPORT_PRINTER(PrintCalibrationResultsReport, TOCMethodStruct);
REPORT_PRINTER(PrintSolidsCalibrationResultsReport, TOCMethodStruct);
// The printout of a method: settings, calibration and criteria (their solids
// forms for a solids analysis mode) under one hold of the report lock,
// stopping at the first report that fails.
REPORT_PRINTER(PrintMethodPrintout, TOCMethodStruct);

// Configuration pages.
REPORT_PRINTER(PrintNamedConfigReport, TOCConfigStruct);
REPORT_PRINTER(PrintAtLineSamplerReport, CTOCCnfgAtLineAS);
REPORT_PRINTER(PrintXYZSamplerReport, CTOCCnfgXyzAS);
REPORT_PRINTER(PrintRotarySamplerReport, CTOCCnfgRotaryAS);
REPORT_PRINTER(PrintSipperReport, CTOCCnfgSipper);
REPORT_PRINTER(PrintSolidsSampleIntroReport, CTOCCnfgSolids);
REPORT_PRINTER(PrintManualSyringeReport, CTOCCnfgMnlSyringe);
REPORT_PRINTER(PrintCO2DetectorReport, CTOCCnfgCO2Detector);
REPORT_PRINTER(PrintSolidStateCO2DetectorReport, CTOCCnfgCO2Detector);
REPORT_PRINTER(PrintTNbModuleReport, CTOCCnfgTNbModule);
REPORT_PRINTER(PrintHeatedZonesReport, CTOCCnfgHeatedZones);
REPORT_PRINTER(PrintSyringePumpReport, CTOCCnfgSyringePumpHeader);

// System and security.
REPORT_PRINTER(PrintSystemInfoReport, CTOCSystemInfo);
REPORT_PRINTER(PrintSystemCountersReport, CTOCCounterData);
REPORT_PRINTER(PrintLocalUsersReport, CTOCLocalUsersHeader);
int PrintLocalAuditPoliciesReport(TOCOxidationMode mode, const CTOCLocalAuditPolicyHeader& data,
                                  CString activePolicy, VolUnits volUnits, ConcUnits concUnits,
                                  const CString& userId, const CString& instrumentId, CString& error);

// Sequence editor.
REPORT_PRINTER(PrintSampleIDReport, CTOCSampleID);
REPORT_PRINTER(PrintSequenceReport, CTOCSequence);
REPORT_PRINTER(PrintSolidsSequenceReport, CTOCSequence);

// Run monitor.
REPORT_PRINTER(PrintSampleResultsReport, CTOCSmplReplDetails);
REPORT_PRINTER(PrintSolidsSampleResultsReport, CTOCSmplReplDetails);
REPORT_PRINTER(PrintActiveSequenceReport, CTOCActiveSequence);
REPORT_PRINTER(PrintSolidsActiveSequenceReport, CTOCActiveSequence);
REPORT_PRINTER(PrintResultLogReport, CTOCResultHeader);
REPORT_PRINTER(PrintSolidsResultLogReport, CTOCResultHeader);

// Logs.
REPORT_PRINTER(PrintRunLogReport, OwnedList<CTOCRunLogStruct>);
REPORT_PRINTER(PrintInstrumentLogReport, OwnedList<CTOCInstrumentLogStruct>);
// The run log's rows put in place in its report, as the printer prints them.
void FillRunLogReport(CReportSection& report, const OwnedList<CTOCRunLogStruct>& entries);
// "Error.", "Info." or "Warning".
CString RunLogTypeText(RunLogType type);
// A log row's moment: the printed date, then the time of day.
CString ReportDateAndTime(const COleDateTime& moment);

#undef REPORT_PRINTER

// A solids analysis mode (27 to 30).
bool IsSolidsAnalysisMode(AnalysisMode mode);
