/*
 * Collects what a stored result needs in order to be understood later and hands it to the DTS
 * write buffer in a single call. Queue first decides whether this run is transferred at all, then
 * gathers the active configuration, the sequence, the linearization and copies of five settings
 * pages. A page or sequence that cannot be found does not stop the packet: it goes in as a null
 * pointer or a zero.
 */
#include "analyzer_engine/state_machine/controller_result_header.h"

#include <memory>

#include "analyzer_engine/bus/signal_data_handler.h"
#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/run_context/active_config_handler.h"
#include "analyzer_engine/run_context/active_seq_handler.h"
#include "analyzer_engine/run_context/unnamed_active_config_handler.h"
#include "analyzer_engine/run_context/wake_up_run.h"
#include "analyzer_engine/state_machine/controller_support.h"
#include "shared_types/records/active_sequence.h"
#include "shared_types/records/detection_settings.h"
#include "shared_types/records/named_config.h"
#include "shared_types/records/replicate.h"
#include "shared_types/records/result.h"
#include "shared_types/records/sample_intro_settings.h"
#include "shared_types/settings/toc_q750_ini_config.h"
#include "uplink/dts_write_buffer.h"

namespace {

constexpr UINT kQueueFailedText = 2136;

// A copy of the snapshot's page of the type: the packet is built while
// other threads may install new pages.
template <class Page> std::unique_ptr<Page> PageCopy(UnnamedConfigType type) {
    // The lookup's error text is dropped on purpose, since a missing page is a normal outcome
    // here. The dynamic_cast gives null both for no page and for a page of another type, so
    // callers must expect an empty pointer.
    CString ignored;
    const auto* page = dynamic_cast<const Page*>(
        CUnnamedActiveConfigHandler::GetInstance()->GetUnnamedConfigStruct(type, ignored));
    return page != nullptr ? std::make_unique<Page>(*page) : nullptr;
}

// 1 and 2 name the two solid-state detector models, 0 anything else.
short DetectorModuleKind() {
    const CSignalDataHandler* detector = CSignalDataHandler::GetInstance();
    if (detector == nullptr) {
        return 0;
    }
    // Model 1 is asked first, so it wins should both queries answer non-zero.
    if (detector->IsDetectorModel1() != 0) {
        return 1;
    }
    return detector->IsDetectorModel2() != 0 ? 2 : 0;
}

} // namespace

int controller_result_header::Queue(CTOCResultHeader& header, CString& error) {
    // Leaves before anything is gathered, so a skipped run costs no page copies.
    if (!CCoreInterface::m_bIsDTSEnabled.load() || WakeUpRun::bWakeUpRunActive.load() != 0) {
        return 0;
    }
    TOCConfigStruct config;
    CActiveConfigHandler::GetInstance()->GetActiveConfig(config);
    CActiveSeqHandler* sequenceHandler = CActiveSeqHandler::GetInstance();
    CTOCActiveSequence* sequence = sequenceHandler != nullptr ? sequenceHandler->GetActiveSequence() : nullptr;
    CTOCResultOtherDetails otherDetails;
    CCoreInterface::GetResultOtherDetails(&otherDetails);
    CTOCLinearizationInfo linearization;
    CString ignored;
    CCoreInterface::GetLinearizationInfo(linearization, ignored);
    // These copies belong to this function and the write call gets raw pointers to them, so they
    // must stay alive until it has returned.
    const auto co2Detector = PageCopy<CTOCCnfgCO2Detector>(UCT_CnfgCO2Detector);
    const auto tnbModule = PageCopy<CTOCCnfgTNbModule>(UCT_CnfgTNbModule);
    const auto peakSettings = PageCopy<CTOCCnfgPeakSettings>(UCT_CnfgPeakSettings);
    const auto rwrbSettings = PageCopy<CTOCCnfgRWRBSettings>(UCT_CnfgRWRBSettings);
    const auto solids = PageCopy<CTOCCnfgSolids>(UCT_CnfgSolids);
    const int tnbScaling = CTOCQ750IniConfig::GetInstance()->TNbGraphicalScalingFactor;

    CString details;
    // Without a solids page its two values go in as 0.0 and 0.
    const int queued = CTOCDTSWriteBuffer::GetInstance()->WriteResultHeader(
        &header, &config, sequence, &otherDetails, co2Detector.get(), tnbModule.get(), peakSettings.get(),
        rwrbSettings.get(), &linearization, DetectorModuleKind(), solids ? solids->dSOMCarbonContent : 0.0,
        solids ? solids->bShowSOMEverywhere : 0, static_cast<UINT>(tnbScaling), details);
    // Only a negative result counts as failure. The detailed reason goes to the log, while the
    // caller gets the general text.
    if (queued < 0) {
        controller_support::Log(_T("[CStateMachineController1::InitializeRunData] - Result header not queued: %s\n"),
                                static_cast<LPCTSTR>(details));
        error = controller_support::Text(kQueueFailedText);
        return -2;
    }
    return 0;
}
