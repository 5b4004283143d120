// Building the active sequence from a stored sequence: conversion, the
// dispatch of every row, and the sample, reagent-blank, clean-up and
// calibration rows.
#include <initializer_list>
#include <vector>

#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/run_context/active_seq_handler.h"
#include "analyzer_engine/run_context/active_seq_support.h"
#include "local_records/records/sequence_service.h"
#include "local_records/settings/active_service.h"

using active_seq::Text;

namespace {

constexpr UINT kServiceFailed = 2454;
constexpr UINT kLoaded = 2486;
constexpr UINT kEmptyVialName = 2392;
constexpr UINT kCleanUpName = 1677;
constexpr int kAtLineRinse = 2000;

// One calibration to run: `primary` selects the curve, and `rowMode` is the analysis mode handed
// on for its standard rows. The two are kept apart because the same curve can be run in different
// modes, for example PRIMARY_TIC with AM_TIC or with AM_ALT_TIC.
struct Block {
    PrimaryAnalysisMode primary;
    AnalysisMode rowMode;
};

// The calibration blocks of a method's analysis mode, in the order they run.
std::vector<Block> BlocksOfMode(AnalysisMode mode) {
    switch (mode) {
    case AM_TIC:
        return {{PRIMARY_TIC, AM_TIC}};
    case AM_POC:
        return {{PRIMARY_POC, AM_POC}};
    case AM_NPOC:
        // NPOC has no primary mode of its own in this table: it is calibrated under PRIMARY_TOC,
        // here and in the combined modes.
        return {{PRIMARY_TOC, AM_TOC}};
    case AM_TC:
        return {{PRIMARY_TC, AM_TC}};
    case AM_TIC_POC:
        return {{PRIMARY_TIC, AM_ALT_TIC}, {PRIMARY_POC, AM_POC}};
    case AM_TIC_AND_NPOC:
        return {{PRIMARY_TIC, AM_TIC}, {PRIMARY_TOC, AM_TOC}};
    case AM_TIC_POC_NPOC:
        return {{PRIMARY_TIC, AM_ALT_TIC}, {PRIMARY_POC, AM_POC}, {PRIMARY_TOC, AM_ALT_NPOC}};
    case AM_TC_TIC_PLUS_NPOC:
        return {{PRIMARY_TC, AM_TC_TIC_PLUS_NPOC}};
    case AM_TOC_TC_MINUS_TIC:
        // The TOC is a difference here, so both of its terms need a curve: TC first, then TIC.
        return {{PRIMARY_TC, AM_ALT_TC}, {PRIMARY_TIC, AM_ALT_TIC}};
    case AM_TNB:
        return {{PRIMARY_TNB, AM_TNB}};
    case AM_NPOC_TNB:
        return {{PRIMARY_TOC, AM_ALT_NPOC}, {PRIMARY_TNB, AM_TNB}};
    case AM_TC_TNB:
        return {{PRIMARY_TC, AM_ALT_TC}, {PRIMARY_TNB, AM_TNB}};
    case AM_TIC_NPOC_TNB:
        return {{PRIMARY_TIC, AM_ALT_TIC}, {PRIMARY_TOC, AM_ALT_NPOC}, {PRIMARY_TNB, AM_TNB}};
    case AM_TIC_POC_NPOC_TNB:
        return {{PRIMARY_TIC, AM_ALT_TIC},
                {PRIMARY_POC, AM_POC},
                {PRIMARY_TOC, AM_ALT_NPOC},
                {PRIMARY_TNB, AM_TNB}};
    case AM_TOC_TC_MINUS_TIC_TNB:
        return {{PRIMARY_TC, AM_ALT_TC}, {PRIMARY_TIC, AM_ALT_TIC}, {PRIMARY_TNB, AM_TNB}};
    case AM_ALT_TC:
        return {{PRIMARY_TC, AM_ALT_TC}};
    case AM_ALT_TIC:
        return {{PRIMARY_TIC, AM_ALT_TIC}};
    case AM_ALT_TIC_AND_NPOC:
        return {{PRIMARY_TIC, AM_ALT_TIC}, {PRIMARY_TOC, AM_ALT_NPOC}};
    case AM_ALT_NPOC:
        return {{PRIMARY_TOC, AM_ALT_NPOC}};
    case AM_SOLIDS_TC:
        return {{PRIMARY_TC, AM_SOLIDS_TC}};
    case AM_SOLIDS_NPOC:
        return {{PRIMARY_TOC, AM_SOLIDS_NPOC}};
    case AM_SOLIDS_TC_CRDS:
        return {{PRIMARY_TC, AM_SOLIDS_TC_CRDS}};
    case AM_SOLIDS_NPOC_CRDS:
        return {{PRIMARY_TOC, AM_SOLIDS_NPOC_CRDS}};
    case AM_TIC_ONLY_CRDS:
        return {{PRIMARY_TIC, AM_TIC_ONLY_CRDS}};
    case AM_NPOC_ONLY_CRDS:
        return {{PRIMARY_TOC, AM_NPOC_ONLY_CRDS}};
    case AM_TC_ONLY_CRDS:
        return {{PRIMARY_TC, AM_TC_ONLY_CRDS}};
    default:
        return {};
    }
}

// The modes in which one calibration may serve all CO2 analyses.
bool ChoosesOneCO2Block(AnalysisMode mode) {
    // These are the modes whose table entry has at least two blocks besides TNb. Modes such as
    // AM_TC_TNB are left out because they have only one, so there is nothing to choose. A new mode
    // with several such blocks has to be added here as well as to the table.
    for (const AnalysisMode chooser :
         {AM_TIC_POC, AM_TIC_AND_NPOC, AM_TIC_POC_NPOC, AM_TOC_TC_MINUS_TIC, AM_TIC_NPOC_TNB,
          AM_TIC_POC_NPOC_TNB, AM_TOC_TC_MINUS_TIC_TNB, AM_ALT_TIC_AND_NPOC}) {
        if (mode == chooser) {
            return true;
        }
    }
    return false;
}

// The blocks a calibration row of the method makes.
std::vector<Block> CalibrationBlocks(const TOCMethodStruct& method) {
    std::vector<Block> blocks = BlocksOfMode(method.amActive);
    // Without the method's option, or in a mode with nothing to choose, every block of the mode is
    // calibrated.
    if (method.bUseForAllModes == 0 || !ChoosesOneCO2Block(method.amActive)) {
        return blocks;
    }
    // Keeps the block the method names, followed by TNb. For AM_TIC_POC_NPOC_TNB with pamAnaMode
    // set to PRIMARY_POC, the four blocks shrink to {PRIMARY_POC, AM_POC} and {PRIMARY_TNB,
    // AM_TNB}.
    std::vector<Block> chosen;
    for (const Block& block : blocks) {
        // TNb is excluded here because the next loop adds it anyway; otherwise a pamAnaMode of
        // PRIMARY_TNB would put it in the list twice.
        if (block.primary == method.pamAnaMode && block.primary != PRIMARY_TNB) {
            chosen.push_back(block);
        }
    }
    // The shared calibration covers CO2 analyses only, so TNb keeps its own block whatever was
    // chosen.
    for (const Block& block : blocks) {
        if (block.primary == PRIMARY_TNB) {
            chosen.push_back(block);
        }
    }
    return chosen;
}

bool HasDilutionInstruction(const CTOCActiveSequenceRow& row) {
    // The values read are thrown away; it matters only whether one of the three instructions is
    // present on the row.
    int factor = 0;
    float volume = 0.0F;
    return row.GetSampleAditionalDilutionFactor(factor) || row.GetSampleManualDilutionFactor(factor) ||
           row.GetActualSmplVolume(volume);
}

} // namespace

// Works on local copies until the save has succeeded, so a failure at any earlier step leaves the
// held sequence alone and returns that step's code. Those early returns do not touch `out` either,
// whereas a failed save empties it. `out` may be null.
int CActiveSeqHandler::CreateActiveSeq(CString name, CTOCActiveSequence* out, CString& error) {
    CSequenceService* sequences = CSequenceService::GetInstance();
    CActiveService* active = CActiveService::GetInstance();
    if (sequences == nullptr || active == nullptr) {
        error = TOCGenUtil::LoadStringW(kServiceFailed);
        return -1;
    }
    CTOCSequence stored;
    if (const int found = sequences->FindSequenceByName(name.GetString(), &stored, error); found != 0) {
        return found;
    }
    // Clears what the lookup may have left, so that text from here on belongs to the later steps.
    error.Empty();
    if (const int checked = CheckPreLoadSanity(&stored, 0, 0, error); checked != 0) {
        return checked;
    }
    // The configuration is fetched once and passed down, so every row of the build is expanded for
    // the same one.
    TOCConfigStruct config;
    active_seq::ActiveConfig(config);
    // One cache serves both passes below, which look up the same primary methods.
    active_seq::MethodCache methods;
    CTOCActiveSequence built;
    if (const int converted = ConvertToActiveSequence(stored, built, methods, error); converted != 0) {
        return converted;
    }
    stored.CleanUp();
    if (const int organized = OrganizeActiveSeq(built, config, methods, error); organized != 0) {
        return organized;
    }
    // The stamp is set before saving so that the stored sequence, the held one and the published
    // stamp all carry the same value.
    built.nActvSeqChangeCnt = TOCGenUtil::GetShortDTS();
    const int result = active->SetActiveSequence(active_seq::ActiveUser().GetString(), &built, error);
    if (result != 0) {
        // The stored copy stays the old one, and so does the held sequence.
        if (out != nullptr) {
            out->CleanUp();
        }
    } else {
        // The new sequence is put in place before its stamp is published, so the stamp does not
        // announce a sequence that is not yet held.
        ReplaceActiveSequence(&built);
        PublishChangeStamp(built.nActvSeqChangeCnt);
        if (out != nullptr) {
            *out = built;
        }
        CCoreInterface::AddLog(Text(kLoaded, name), RUNLOG_INFO, 0);
    }
    ResetCounters();
    return result;
}

// Makes one active row for each stored row, with no expansion yet. The methods are needed already
// here because solids rows are numbered differently. A method that cannot be read stops the
// conversion and leaves `active` partly filled, so the caller must discard it on a non-zero
// result.
int CActiveSeqHandler::ConvertToActiveSequence(const CTOCSequence& stored, CTOCActiveSequence& active,
                                               active_seq::MethodCache& methods, CString& error) {
    active.CleanUp();
    active.strSeqNm = stored.strSeqNm;
    active.strInstrumentID = stored.strInstrumentID;
    active.nSeqValue = stored.nSeqValue;
    active.strCreatedBy = stored.strCreatedBy;
    active.oleDtsCreatedDts = stored.oleDtsCreatedDts;
    active.strLastModifiedBy = stored.strLastModifiedBy;
    active.oleDtsLastModifiedDts = stored.oleDtsLastModifiedDts;
    active.nCurrentSmplNo = 0;
    int index = 0;
    for (POSITION position = stored.lstRows.GetHeadPosition(); position != nullptr;) {
        const CTOCSequenceRow* source = stored.lstRows.GetNext(position);
        // Counted before the null test, so that numbers match positions in the stored list: with
        // an empty second entry, the rows get 1 and 3. Error texts then point to the row as the
        // user stored it.
        ++index;
        if (source == nullptr) {
            continue;
        }
        int code = 0;
        const TOCMethodStruct* method = methods.Find(source->strPrimaryMthNm, code, error);
        if (method == nullptr) {
            error = Text(active_seq::kRowMethodUnreadable, index, source->strPrimaryMthNm);
            // The lookup can come back without a method and without a code. Zero would read as
            // success to the caller, so -1 takes its place.
            return code != 0 ? code : -1;
        }
        auto* row = new CTOCActiveSequenceRow;
        row->nSeqRowID = index;
        row->nVialNum = index;
        // Solids samples are identified by their mass and take no vial, so the position is reset
        // to 0. The mass is copied for them alone.
        if (TOCGenUtil::IsSolidsAnalysisMode(method->amActive)) {
            row->nVialNum = 0;
            row->dSampleMass = source->dSampleMass;
        }
        row->nDilutionFactor = 0;
        row->smplType = source->smplType;
        row->nSmplPriority = source->nSmplPriority;
        row->strSmplID = source->strSmplID;
        row->usReps = source->usReps;
        row->strPrimaryMthNm = source->strPrimaryMthNm;
        row->strAltMthNm1 = source->strAltMthNm1;
        row->strAltMthNm2 = source->strAltMthNm2;
        row->strCustID = source->strCustID;
        row->strComments = source->strComments;
        active.lstRows.AddTail(row);
    }
    return 0;
}

// Replaces each converted row by the rows the analyser will really run. The result is gathered in
// a separate sequence and assigned only at the end, so `active` is unchanged after a failure. The
// change stamp is not carried over; CreateActiveSeq sets it afterwards.
int CActiveSeqHandler::OrganizeActiveSeq(CTOCActiveSequence& active, const TOCConfigStruct& config,
                                         active_seq::MethodCache& methods, CString& error) {
    CTOCActiveSequence organized;
    organized.strSeqNm = active.strSeqNm;
    organized.strInstrumentID = active.strInstrumentID;
    organized.nSeqValue = active.nSeqValue;
    organized.nCurrentSmplNo = active.nCurrentSmplNo;
    organized.strCreatedBy = active.strCreatedBy;
    organized.oleDtsCreatedDts = active.oleDtsCreatedDts;
    organized.strLastModifiedBy = active.strLastModifiedBy;
    organized.oleDtsLastModifiedDts = active.oleDtsLastModifiedDts;
    // One set of counters spans all rows, so row and vial numbers run on across the whole
    // sequence. The numbers given by the conversion serve only for error texts from here on.
    BuildCounters counters;
    for (POSITION position = active.lstRows.GetHeadPosition(); position != nullptr;) {
        const CTOCActiveSequenceRow* source = active.lstRows.GetNext(position);
        if (source == nullptr) {
            continue;
        }
        int code = 0;
        const TOCMethodStruct* method = methods.Find(source->strPrimaryMthNm, code, error);
        if (method == nullptr) {
            error = Text(active_seq::kRowMethodUnreadable, source->nSeqRowID, source->strPrimaryMthNm);
            return code != 0 ? code : -1;
        }
        if (const int expanded = ExpandRow(organized, *source, *method, config, counters, error);
            expanded != 0) {
            return expanded;
        }
    }
    active = organized;
    return 0;
}

// Sends the row to the builder for its sample type. Only a calibration row or an unknown type can
// fail; the other builders return nothing, so those branches end in 0.
int CActiveSeqHandler::ExpandRow(CTOCActiveSequence& target, const CTOCActiveSequenceRow& source,
                                 const TOCMethodStruct& method, const TOCConfigStruct& config,
                                 BuildCounters& counters, CString& error) {
    const SmplType type = source.smplType;
    if (type == SMPL_TYPE_SAMPLE) {
        AppendSampleRows(target, source, method, counters);
    } else if (type == SMPL_TYPE_CALIBRATION) {
        return AppendCalibrationBlocks(target, source, method, config, counters, error);
    } else if ((type >= SMPL_TYPE_QC1 && type <= SMPL_TYPE_QC4) || type == SMPL_TYPE_QC_BLANK) {
        CreatingRowsForQC(target, method, source, type, config, counters);
    } else if ((type >= SMPL_TYPE_CHKSTD1 && type <= SMPL_TYPE_CHKSTD10) || type == SMPL_TYPE_CHKSTD11 ||
               type == SMPL_TYPE_CHKSTD12) {
        CreatingRowsForChkStd(target, method, source, type, config, counters);
    } else if (type == SMPL_TYPE_REAGENT_BLANK) {
        AppendReagentBlankRow(target, source, method, counters);
    } else if (type == SMPL_TYPE_CLEAN_UP) {
        AppendCleanUpRow(target, source, method, config, counters);
    } else if (type == SMPL_TYPE_SST) {
        BreakingRowsForSSTSamples(target, source, method, counters, 0);
    } else {
        // A row the analyser cannot run is refused rather than dropped.
        error = Text(active_seq::kRowTypeRefused, source.nSeqRowID, static_cast<int>(type));
        return -1;
    }
    return 0;
}

// A method without dilution gives one row with factor 0. Manual dilution gives one row carrying
// the method's factor. Automatic dilution gives the sample row with factor 0 and, unless the row
// has its own dilution instruction, a second row for an empty vial that carries the factor.
void CActiveSeqHandler::AppendSampleRows(CTOCActiveSequence& target, const CTOCActiveSequenceRow& source,
                                         const TOCMethodStruct& method, BuildCounters& counters) {
    auto* row = new CTOCActiveSequenceRow;
    row->nSeqRowID = ++counters.row;
    row->nVialNum = ++counters.vial;
    const bool diluted = method.bPreProcSmplDilution == 1;
    // A solids sample that is to be diluted keeps its vial position; only an undiluted one is run
    // by mass from position 0.
    if (!diluted && TOCGenUtil::IsSolidsAnalysisMode(method.amActive)) {
        row->nVialNum = 0;
        row->dSampleMass = source.dSampleMass;
    }
    row->smplType = SMPL_TYPE_SAMPLE;
    row->nSmplPriority = PRIORITY_NORMAL;
    row->strSmplID = source.strSmplID;
    row->usReps = source.usReps;
    row->strAltMthNm1 = source.strAltMthNm1;
    row->strAltMthNm2 = source.strAltMthNm2;
    row->strCustID = source.strCustID;
    row->strComments = source.strComments;
    row->strPrimaryMthNm = method.strName;
    row->anaMode = method.amActive;
    const bool automatic = diluted && method.preProcDilutionType == PREPROC_DILUTION_AUTOMATIC;
    // For automatic dilution the factor belongs on the empty vial's row, so the sample row keeps
    // 0.
    row->nDilutionFactor = diluted && !automatic ? method.usPreProcDF : 0;
    target.lstRows.AddTail(row);
    // Asked of the new row, so it must stay below the lines that copy the source's fields into it.
    // An instruction on the row itself takes the place of the method's automatic dilution, and no
    // empty vial is reserved.
    if (!automatic || HasDilutionInstruction(*row)) {
        return;
    }
    // The sample is diluted into the empty vial beside it.
    auto* empty = new CTOCActiveSequenceRow;
    empty->smplType = SMPL_TYPE_EMPTY;
    empty->strSmplID = TOCGenUtil::LoadStringW(kEmptyVialName);
    // The empty vial takes up a real position: a sample in vial 5 gets its empty vial at 6, and
    // the next sample moves to 7.
    empty->nVialNum = ++counters.vial;
    // The negative number marks a row that is not counted. Beside sample row 3 the empty vial
    // becomes -4, and since the row counter does not move, the next real row is still 4. The sign
    // keeps the two apart.
    empty->nSeqRowID = -(row->nSeqRowID + 1);
    empty->nDilutionFactor = method.usPreProcDF;
    // With zero repetitions the row asks for no measurement of its own.
    empty->usReps = 0;
    empty->nSmplPriority = PRIORITY_NORMAL;
    empty->strCustID = source.strCustID;
    empty->strComments = source.strComments;
    empty->strPrimaryMthNm = method.strName;
    empty->anaMode = method.amActive;
    target.lstRows.AddTail(empty);
}

void CActiveSeqHandler::AppendReagentBlankRow(CTOCActiveSequence& target, const CTOCActiveSequenceRow& source,
                                              const TOCMethodStruct& method, BuildCounters& counters) {
    auto* row = new CTOCActiveSequenceRow;
    row->nSeqRowID = ++counters.row;
    // The blank takes no vial, so the vial counter stays put and the next sample gets the position
    // it would have had without the blank.
    row->nVialNum = 0;
    row->smplType = SMPL_TYPE_REAGENT_BLANK;
    row->usRgntBlankSource = 2;
    row->nDilutionFactor = 0;
    row->nSmplPriority = PRIORITY_NORMAL;
    row->strSmplID = source.strSmplID;
    row->usReps = source.usReps;
    row->strAltMthNm1 = source.strAltMthNm1;
    row->strAltMthNm2 = source.strAltMthNm2;
    row->strCustID = source.strCustID;
    row->strComments = source.strComments;
    row->strPrimaryMthNm = method.strName;
    row->anaMode = method.amActive;
    target.lstRows.AddTail(row);
}

void CActiveSeqHandler::AppendCleanUpRow(CTOCActiveSequence& target, const CTOCActiveSequenceRow& source,
                                         const TOCMethodStruct& method, const TOCConfigStruct& config,
                                         BuildCounters& counters) {
    auto* row = new CTOCActiveSequenceRow;
    row->nSeqRowID = ++counters.row;
    // An at-line sampler is given its fixed rinse number instead of a vial; for other devices the
    // row has position 0. The vial counter is not advanced in either case.
    row->nVialNum = config.siActvIntroDevice == SI_ATLINE_AS ? kAtLineRinse : 0;
    row->smplType = SMPL_TYPE_CLEAN_UP;
    row->strSmplID = TOCGenUtil::LoadStringW(kCleanUpName);
    row->nDilutionFactor = source.nDilutionFactor;
    // Unlike the sample and blank rows, which are set to normal, a clean-up row keeps the priority
    // of its source.
    row->nSmplPriority = source.nSmplPriority;
    row->strCustID = source.strCustID;
    row->strComments = source.strComments;
    row->usReps = source.usReps;
    row->strPrimaryMthNm = method.strName;
    row->anaMode = method.amActive;
    target.lstRows.AddTail(row);
}

// Adds the standards of each calibration block in run order. After a failure, `target` may still
// hold the rows of earlier blocks; this does no harm because OrganizeActiveSeq passes its local
// sequence and drops it on an error.
int CActiveSeqHandler::AppendCalibrationBlocks(CTOCActiveSequence& target,
                                               const CTOCActiveSequenceRow& source,
                                               const TOCMethodStruct& method, const TOCConfigStruct& config,
                                               BuildCounters& counters, CString& error) {
    const std::vector<Block> blocks = CalibrationBlocks(method);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        // Marks the ends of the whole calibration, not of each block. Three blocks get first/last
        // of 1/0, 0/0 and 0/1, while a single block gets 1/1.
        const int first = i == 0 ? 1 : 0;
        const int last = i + 1 == blocks.size() ? 1 : 0;
        if (CreatingStandardRowsForCalibration(target, method, blocks[i].primary, blocks[i].rowMode, config,
                                               counters, error, source, first, last) != 0) {
            // A curve without standards cannot be calibrated: the whole build is refused.
            error += Text(active_seq::kRowBlockWithoutStandards, source.nSeqRowID, method.strName);
            return -1;
        }
    }
    return 0;
}
