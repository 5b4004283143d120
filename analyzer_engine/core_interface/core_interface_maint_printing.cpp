// Context printing: the record a screen shows, fetched from its owner and
// handed to its report printer (solids or solid-state variants where the
// record asks for them). Nothing prints while the serial port belongs to the
// CRDS analyser.
#include <memory>

#include "analyzer_engine/bus/signal_data_handler.h"
#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/reports/report_printers.h"
#include "analyzer_engine/run_context/active_seq_handler.h"
#include "analyzer_engine/run_context/unnamed_active_config_handler.h"
#include "local_records/records/audit_policy_service.h"
#include "local_records/records/config_service.h"
#include "local_records/records/method_service.h"
#include "local_records/records/sample_id_service.h"
#include "local_records/records/sequence_service.h"
#include "shared_types/protocol/data_type.h"
#include "shared_types/protocol/payload_types.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

constexpr UINT kCrdsActiveText = 4241;
constexpr UINT kUnsupportedText = 2662;
constexpr LPCTSTR kNoPayloadText = _T("No instrument log entries to print");
constexpr LPCTSTR kNoRowsText = _T("The sequence has no rows to print");
// The record could not be had, or printing was refused before it was looked for. Several branches
// return the code of the failed fetch instead, so a caller should treat every nonzero result as a
// failure.
constexpr int kNotHad = -3;
// Returned for a data type without a printer, and also when the audit policy service does not
// exist.
constexpr int kNoPrinter = -2;

// What every report printer takes besides its record.
struct PrintContext {
    TOCOxidationMode mode;
    VolUnits volUnits;
    ConcUnits concUnits;
    CString user;
    CString instrument;
    // A reference to the caller's string: what a fetch or a printer writes here reaches the caller
    // directly. The context must therefore not outlive the call that made it.
    CString& error;

    // Calls a report printer with the record put in second place, as the printers used through it
    // expect. The operator is const yet can still fill error, since constness of the context does
    // not extend to the string a reference member refers to.
    template <class Record, class Printer> int operator()(Printer printer, const Record& record) const {
        return printer(mode, record, volUnits, concUnits, user, instrument, error);
    }
};

// The snapshot's block of the type printed in place; -3 when there is none.
template <class Record, class Printer>
int PrintBlock(const PrintContext& print, UnnamedConfigType type, Printer printer) {
    // The cast gives null for a missing block and for a block of another class alike, so both end
    // as -3. The block is printed without a copy.
    const auto* block = dynamic_cast<const Record*>(
        CUnnamedActiveConfigHandler::GetInstance()->GetUnnamedConfigStruct(type, print.error));
    return block != nullptr ? print(printer, *block) : kNotHad;
}

// The whole name must match, in any letter case: "SOLIDS" does, "Solids 1" does not.
bool IsSolidsName(const CString& name) {
    return name.CompareNoCase(_T("Solids")) == 0;
}

// Prints three reports in a fixed order: the method, its calibration and its pass/fail criteria.
// The first one that fails ends the chain and gives the result; those before it have already been
// handed to their printers.
int PrintMethod(const PrintContext& print, const CString& name) {
    TOCMethodStruct method;
    CMethodService* service = CMethodService::GetInstance();
    if (service == nullptr || service->FindMethodByName(name, &method, print.error) != 0) {
        return kNotHad;
    }
    const bool solids = IsSolidsAnalysisMode(method.amActive);
    // Both printers in such a choice must have the same signature, or the conditional expression
    // would have no common type to pass on.
    int result = print(solids ? PrintSolidsMethodReport : PrintMethodReport, method);
    if (result == 0) {
        result = print(solids ? PrintSolidsMethodCalibrationReport : PrintMethodCalibrationReport, method);
    }
    if (result == 0) {
        result = print(solids ? PrintSolidsMethodPassFailCriteriaReport : PrintMethodPassFailCriteriaReport, method);
    }
    return result;
}

// The choice of report comes from the analysis mode of a method, so the sequence is found first,
// then the primary method of its first row. The later rows have no influence on the choice. Failed
// lookups return the service's own code; a missing service or a sequence without rows gives -3.
int PrintSequence(const PrintContext& print, const CString& name) {
    CSequenceService* sequences = CSequenceService::GetInstance();
    CMethodService* methods = CMethodService::GetInstance();
    if (sequences == nullptr || methods == nullptr) {
        return kNotHad;
    }
    CTOCSequence sequence;
    int result = sequences->FindSequenceByName(name, &sequence, print.error);
    if (result != 0) {
        return result;
    }
    // The head may be taken only from a list that is not empty. A null head is treated like an
    // empty list by the check below.
    const CTOCSequenceRow* first = sequence.lstRows.IsEmpty() ? nullptr : sequence.lstRows.GetHead();
    if (first == nullptr) {
        print.error = kNoRowsText;
        return kNotHad;
    }
    TOCMethodStruct method;
    result = methods->FindMethodByName(first->strPrimaryMthNm, &method, print.error);
    if (result != 0) {
        return result;
    }
    return print(IsSolidsAnalysisMode(method.amActive) ? PrintSolidsSequenceReport : PrintSequenceReport, sequence);
}

// The detector block's solid-state flag follows the connected module; the
// snapshot takes a changed block only through its update.
int PrintCO2Detector(const PrintContext& print) {
    CUnnamedActiveConfigHandler& snapshot = *CUnnamedActiveConfigHandler::GetInstance();
    const auto* block =
        dynamic_cast<const CTOCCnfgCO2Detector*>(snapshot.GetUnnamedConfigStruct(UCT_CnfgCO2Detector, print.error));
    if (block == nullptr) {
        return kNotHad;
    }
    // The snapshot's block is const, so the flag is changed in a copy, and this copy is what gets
    // printed.
    CTOCCnfgCO2Detector detector(*block);
    const CSignalDataHandler* signals = CSignalDataHandler::GetInstance();
    // Without a signal handler the detector counts as a Golay cell.
    detector.sDetectorType = signals != nullptr && signals->IsSkateOrOkapiConnected() != 0
                                 ? CTOCCnfgCO2Detector::kSolidState
                                 : CTOCCnfgCO2Detector::kGolayCell;
    // Compared with the original block, so a print that finds the same detector as before causes
    // no update. The update's text is kept out of print.error, and its failure does not stop the
    // print.
    if (detector.sDetectorType != block->sDetectorType) {
        CString ignored;
        snapshot.UpdateUnnamedConfigStruct(&detector, UCT_CnfgCO2Detector, ignored);
    }
    CString ignored;
    // The report variant is chosen by this separate check of the hardware and not by the flag set
    // above.
    const bool solidState = CTOCHardwareResource::CheckSolidStateNDIRDetector(ignored) != 0;
    return print(solidState ? PrintSolidStateCO2DetectorReport : PrintCO2DetectorReport, detector);
}

// Fetches the record for the type and prints it; the result is the printer's own unless the fetch
// failed. The name has different uses: for methods, configurations and sequences it is the record
// to look up, for result logs and sample results it only selects the solids variant. The payload
// is used by the instrument log list alone; the other records come from their owners.
int PrintRecord(int type, const CString& name, const PrintContext& print, CObject* payload) {
    switch (type) {
    case TOC_DT_RESULT_HEADER: {
        CTOCResultHeader header;
        const int result = CCoreInterface::GetResultHeader(header, print.error);
        return result != 0 ? result
                           : print(IsSolidsName(name) ? PrintSolidsResultLogReport : PrintResultLogReport, header);
    }
    case TOC_DT_SMPL_REPL_DETAILS: {
        CTOCSmplReplDetails details;
        // The call needs somewhere to put the mode, but the report does not use it: the variant
        // follows the name.
        AnalysisMode mode{};
        const int result = CCoreInterface::GetSampleRepl(&details, mode, print.error);
        return result != 0
                   ? result
                   : print(IsSolidsName(name) ? PrintSolidsSampleResultsReport : PrintSampleResultsReport, details);
    }
    case TOC_DT_RUN_LOG_ENTRY: {
        CTOCRunLogService::RunLogList read;
        const int result = CCoreInterface::GetLogData(0, read, print.error);
        OwnedList<CTOCRunLogStruct> entries;
        // Moves the entries into the list type that the printer takes. Taking from the head and
        // adding at the tail keeps their order.
        while (!read.IsEmpty()) {
            entries.AddTail(read.RemoveHead());
        }
        // The outcome is held in a local because the entries must be disposed of before returning.
        // DeleteAll runs on both paths, so entries that a failed read left behind are covered too.
        const int printed = result != 0 ? result : print(PrintRunLogReport, entries);
        owned_list::DeleteAll(entries);
        return printed;
    }
    case TOC_DT_SYSTEM_INFO: {
        CTOCSystemInfo info;
        return CCoreInterface::GetSystemInfo(&info, print.error) != 0 ? kNotHad : print(PrintSystemInfoReport, info);
    }
    case TOC_DT_LOCAL_USERS: {
        CTOCLocalUsersHeader users;
        return CCoreInterface::FindAllUsers(&users, print.error) != 0 ? kNotHad : print(PrintLocalUsersReport, users);
    }
    case TOC_DT_LOCAL_AUDIT_POLICIES: {
        CLocalAuditPolicyService* service = CLocalAuditPolicyService::GetInstance();
        if (service == nullptr) {
            return kNoPrinter;
        }
        CTOCLocalAuditPolicyHeader policies;
        if (service->FindAllAuditPolicy(&policies, print.error) != 0) {
            return kNotHad;
        }
        // This printer takes the name as an extra third argument, so it cannot go through the
        // print context's call and gets the context's members one by one.
        return PrintLocalAuditPoliciesReport(print.mode, policies, name, print.volUnits, print.concUnits, print.user,
                                             print.instrument, print.error);
    }
    case TOC_DT_SYRINGE_PUMPS:
        return PrintBlock<CTOCCnfgSyringePumpHeader>(print, UCT_CnfgSyringePumpHeader, PrintSyringePumpReport);
    case TOC_DT_METHOD:
        return PrintMethod(print, name);
    case TOC_DT_INSTRUMENT_LOG_LIST: {
        // Null for a missing payload and for one of another class, so both are refused with the
        // same text.
        const auto* entries = dynamic_cast<const CTOCInstrumentLogList*>(payload);
        if (entries == nullptr) {
            print.error = kNoPayloadText;
            return kNotHad;
        }
        // The cast makes the template see the record as the plain owned list and not as the
        // payload's own class.
        return print(PrintInstrumentLogReport, static_cast<const OwnedList<CTOCInstrumentLogStruct>&>(*entries));
    }
    case TOC_DT_CONFIG: {
        CConfigService* service = CConfigService::GetInstance();
        if (service == nullptr) {
            return kNotHad;
        }
        TOCConfigStruct config;
        const int result = service->FindConfigByName(name, &config, print.error);
        return result != 0 ? result : print(PrintNamedConfigReport, config);
    }
    case TOC_DT_CNFG_CO2_DETECTOR:
        return PrintCO2Detector(print);
    case TOC_DT_CNFG_XYZ_AS:
        return PrintBlock<CTOCCnfgXyzAS>(print, UCT_CnfgXyzAS, PrintXYZSamplerReport);
    case TOC_DT_CNFG_ROTARY_AS:
        return PrintBlock<CTOCCnfgRotaryAS>(print, UCT_CnfgRotaryAS, PrintRotarySamplerReport);
    case TOC_DT_CNFG_ATLINE_AS:
        return PrintBlock<CTOCCnfgAtLineAS>(print, UCT_CnfgAtLineAS, PrintAtLineSamplerReport);
    case TOC_DT_CNFG_MNL_SYRINGE:
        return PrintBlock<CTOCCnfgMnlSyringe>(print, UCT_CnfgMnlSyringe, PrintManualSyringeReport);
    case TOC_DT_CNFG_SIPPER:
        return PrintBlock<CTOCCnfgSipper>(print, UCT_CnfgSipper, PrintSipperReport);
    case TOC_DT_SEQUENCE:
        return PrintSequence(print, name);
    case TOC_DT_SAMPLE_ID: {
        CSampleIDService* service = CSampleIDService::GetInstance();
        if (service == nullptr) {
            return kNotHad;
        }
        // Looked up by the user of the request; the name plays no part.
        CTOCSampleID table;
        const int result = service->GetCnfgSampleID(print.user, &table, print.error);
        return result != 0 ? result : print(PrintSampleIDReport, table);
    }
    case TOC_DT_ACTIVE_SEQUENCE: {
        TOCConfigStruct config;
        CCoreInterface::GetActiveConfig(config);
        // With no active sequence this stays as constructed, and the report is still printed from
        // it instead of being refused.
        CTOCActiveSequence sequence;
        if (const CTOCActiveSequence* active = CActiveSeqHandler::GetInstance()->GetActiveSequence()) {
            sequence = *active;
        }
        // Here the variant follows the intro device of the active configuration, unlike a stored
        // sequence, where the first row's method decides.
        return print(config.siActvIntroDevice == SI_SOLIDS ? PrintSolidsActiveSequenceReport
                                                           : PrintActiveSequenceReport,
                     sequence);
    }
    case TOC_DT_CNFG_HEATED_ZONES:
        return PrintBlock<CTOCCnfgHeatedZones>(print, UCT_CnfgHeatedZones, PrintHeatedZonesReport);
    case TOC_DT_COUNTER_DATA: {
        CTOCCounterData counters;
        // Every fetch failure becomes -3 here, as for system info and local users, so the original
        // code is lost and only the text in error can tell more.
        return CCoreInterface::GetCounterDataInfo(print.user, &counters, print.error) != 0
                   ? kNotHad
                   : print(PrintSystemCountersReport, counters);
    }
    case TOC_DT_CNFG_TNB_MODULE:
        return PrintBlock<CTOCCnfgTNbModule>(print, UCT_CnfgTNbModule, PrintTNbModuleReport);
    case TOC_DT_ACTIVE_METHOD_CALIBRATION: {
        TOCMethodStruct method;
        const int result = CCoreInterface::GetActiveMethod(print.user, CString(), &method, print.error);
        // The method's own analysis mode selects the variant, as it does when a named method is
        // printed.
        return result != 0 ? result
                           : print(IsSolidsAnalysisMode(method.amActive) ? PrintSolidsCalibrationResultsReport
                                                                         : PrintCalibrationResultsReport,
                                   method);
    }
    case TOC_DT_CNFG_SOLIDS:
        return PrintBlock<CTOCCnfgSolids>(print, UCT_CnfgSolids, PrintSolidsSampleIntroReport);
    // A type without a case above ends here, so a new printable type needs its own case.
    default:
        print.error = TOCGenUtil::LoadStringW(kUnsupportedText);
        return kNoPrinter;
    }
}

} // namespace

int CCoreInterface::PerformContextPrinting(int dataType, CString name, TOCOxidationMode mode, VolUnits volUnits,
                                           ConcUnits concUnits, CString user, CString instrument, CString& error,
                                           CObject* payload) {
    TOCConfigStruct config;
    GetActiveConfig(config);
    // Checked before any record is fetched, so a refused request leaves nothing half done. It
    // returns the same -3 as a record that could not be had; the text tells the two apart.
    if (config.bWithSolidsCRDS == 1) {
        error = TOCGenUtil::LoadStringW(kCrdsActiveText);
        return kNotHad;
    }
    // Filled by position, so the values must follow the order of the members. User and instrument
    // are both strings: swapping them would compile and print each in the other's place.
    const PrintContext print{mode, volUnits, concUnits, user, instrument, error};
    return PrintRecord(dataType, name, print, payload);
}
