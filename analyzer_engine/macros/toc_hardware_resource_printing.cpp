// Printing the run as it goes when the configuration uses the serial report
// printer: the title and run header at the start, a block per finished
// sample and a report per finished calibration. Printing never stops a run:
// every failure is returned and logged, and the callers go on.
#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/run_context/unnamed_active_config_handler.h"
#include "platform/core/datetime.h"
#include "report_printer/printer_service.h"
#include "shared_types/records/named_config.h"
#include "shared_types/records/system_settings.h"

namespace {

using HR = CTOCHardwareResource;

constexpr UINT kNoPrinterPortText = 266;
constexpr UINT kNoPreferencesText = 9601;
constexpr UINT kNoPrinterText = 9602;
constexpr UINT kCrdsNoPrintingText = 4241;
// Solids calibrations are reported on the sample mass, in mgC.
constexpr AnalysisMode kSolidsTcMode = static_cast<AnalysisMode>(27);
constexpr AnalysisMode kSolidsNpocMode = static_cast<AnalysisMode>(28);

bool PrintingOn() {
    const TOCConfigStruct* config = HR::GetActiveConfig();
    return config != nullptr && config->bUseAttachedPrinter == 1;
}

bool Preferences(CTOCCnfgPreferences& preferences) {
    CString error;
    const auto* block = dynamic_cast<const CTOCCnfgPreferences*>(
        CUnnamedActiveConfigHandler::GetInstance()->GetUnnamedConfigStruct(UCT_CnfgPreferences, error));
    if (block == nullptr) {
        return false;
    }
    preferences = *block;
    return true;
}

void LogRunError(const CString& text) {
    CCoreInterface::AddLog(text, RUNLOG_ERROR, 0);
}

// The printer for a result report, or null with the texts of a missing one.
CPrinterService* ReportPrinter(CString& error) {
    CPrinterService* printer = CPrinterService::GetInstance();
    if (printer == nullptr) {
        error = HR::Text(kNoPrinterText);
        LogRunError(HR::Text(kNoPrinterPortText));
    }
    return printer;
}

int LoggedResult(int result, const CString& error) {
    if (result < 0) {
        LogRunError(error);
    }
    return result;
}

} // namespace

int CTOCHardwareResource::PrintRunHeader() {
    CTOCCnfgPreferences preferences;
    const bool havePreferences = Preferences(preferences);
    const int syringeSize = GetActiveSyringeSize();
    // The printer port is opened at every run start, printing on or off, so
    // that the port is held from the start of the run.
    CPrinterService* printer = CPrinterService::GetInstance();
    if (!PrintingOn()) {
        return 0;
    }
    if (printer == nullptr) {
        LogRunError(Text(kNoPrinterPortText));
        return -1;
    }
    CString error;
    int result = printer->PrintTheTitle(error);
    if (result != 0) {
        LogRunError(error);
        return result;
    }
    const VolUnits volume = havePreferences ? preferences.volUnit : VOL_UNIT_ML;
    const CString user = CCoreInterface::GetActiveUserID();
    result = printer->PrintTheHeader(
        COleDateTime::GetCurrentTime(), static_cast<TOCOxidationMode>(GetOxidationMode()), syringeSize,
        volume, static_cast<SampleIntro>(GetActiveSampleIntroDevice()), user.GetString(), error);
    if (result != 0) {
        LogRunError(error);
    }
    return result;
}

int CTOCHardwareResource::PrintSampleResultHeader(CTOCSmplResultsHeader& header, CTOCSmplReplDetails& details,
                                                  SmplType type, CString& error) {
    if (!PrintingOn()) {
        return 0;
    }
    CTOCCnfgPreferences preferences;
    if (!Preferences(preferences)) {
        error = Text(kNoPreferencesText);
        return -1;
    }
    CPrinterService* printer = ReportPrinter(error);
    if (printer == nullptr) {
        return -1;
    }
    return LoggedResult(printer->PrintTheSampleResultHeader(header, details, type, preferences.volUnit,
                                                            preferences.concUnit, error),
                        error);
}

int CTOCHardwareResource::PrintCalibrationResult(CTOCResultHeader& header, TOCMethodStruct& method,
                                                 CString& error) {
    if (!PrintingOn()) {
        return 0;
    }
    CTOCCnfgPreferences preferences;
    if (!Preferences(preferences)) {
        error = Text(kNoPreferencesText);
        return -1;
    }
    // The CRDS analyser holds the printer's serial port.
    const TOCConfigStruct* config = GetActiveConfig();
    if (config != nullptr && config->bWithSolidsCRDS == 1) {
        error = Text(kCrdsNoPrintingText);
        return -1;
    }
    CPrinterService* printer = ReportPrinter(error);
    if (printer == nullptr) {
        return -1;
    }
    const bool solids = method.amActive == kSolidsTcMode || method.amActive == kSolidsNpocMode;
    const int result =
        solids ? printer->PrintTheSolidsCalResult(header, method, preferences.volUnit, CONC_UNIT_MGC, error)
               : printer->PrintTheCalResult(header, method, preferences.volUnit, preferences.concUnit, error);
    return LoggedResult(result, error);
}
