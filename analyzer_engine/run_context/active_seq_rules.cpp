// The rules that refuse a sequence row whose method, kind or comment does
// not fit the active configuration.
#include <algorithm>
#include <initializer_list>

#include "analyzer_engine/bus/hardware.h"
#include "analyzer_engine/mode_groups.h"
#include "analyzer_engine/run_context/active_seq_handler.h"
#include "analyzer_engine/run_context/active_seq_support.h"
#include "shared_types/records/system_settings.h"
#include "shared_types/settings/toc_q750_ini_config.h"

using active_seq::AddOnce;
using active_seq::Text;

namespace {

// These constants are ids, except kAtLineMaxCurves further down. They go to
// TOCGenUtil::LoadStringW for a fixed text, or to Text together with one value for the message,
// such as the method name, the replicate limit or the configuration name. An id used with Text
// therefore has to keep matching the value its caller passes.
constexpr UINT kAutoDilutionIntro = 273;
constexpr UINT kExternalSpargingIntro = 274;
constexpr UINT kPOCDetector = 277;
constexpr UINT kTNbDetector = 278;
constexpr UINT kPOCAndTNbDetectors = 279;
constexpr UINT kEFCNotAttached = 457;
constexpr UINT kEFCReadFailed = 3018;
constexpr UINT kAtLineSampleType = 2084;
constexpr UINT kAtLineStandards = 515;
constexpr UINT kAtLineAlternates = 2082;
constexpr UINT kSampleName = 1656;
constexpr UINT kQCBlankName = 1665;
constexpr UINT kSSTSampleName = 2429;
constexpr UINT kSSTMode = 2691;
constexpr UINT kSSTOutlier = 2689;
constexpr UINT kSSTDilution = 2688;
constexpr UINT kSSTAlternates = 2481;
constexpr UINT kSSTEFC = 2690;
constexpr UINT kSSTAllModes = 2687;
constexpr UINT kSSTAtLine = 2048;
constexpr UINT kLIMSPerReplicate = 1678;
constexpr UINT kCRDSNonSolids = 4239;
constexpr UINT kCRDSSampleOnly = 4240;
constexpr UINT kCRDSReplicates = 4234;
constexpr UINT kSolidsIntroRequired = 4197;
constexpr UINT kSolidsCRDSIntroRequired = 4233;
constexpr UINT kSolidsCRDSModeRequired = 4238;
constexpr UINT kSolidsModeRequired = 4198;
constexpr UINT kSolidsCRDSOnlyIntro = 4237;
constexpr UINT kAtLineCurves = 3094;
// The most calibrations a method may hold at the at-line autosampler.
constexpr INT_PTR kAtLineMaxCurves = 3;

// Not a message of its own: it is passed as the kind into the kAtLineSampleType text, so it has no
// line break at the end, unlike the literal texts below. Its range 4 to 12 has to agree with the
// check standards refused in CheckForSampleTypeVsSampleIntro.
const CString kCheckStandardName =
    _T("Check Standard type 4 to 12. It only supports 1,2 and 3 Check Standard");
const CString kOutlierWithCRDS =
    _T("Any method that has both outlier removal AND either of \"Solids & CRDS\" or ")
    _T("\"Wet & CRDS\" is not allowed\n");
const CString kBlankWithTICCRDS = _T("Reagent Blank is not supported for TIC Only w/CRDS Analysis Mode.\n");
const CString kADILWithSolids = _T("\"ADIL\" feature is not allowed with Solids Sample Intro device.\n");
const CString kIRMSVolWithSolids =
    _T("\"IRMSVol\" feature is not allowed with Solids Sample Intro device.\n");
const CString kMDILWithSolids = _T("\"MDIL\" feature is not allowed with Solids Sample Intro device.\n");

// Both ends belong to the range. Most callers pass enumerators, so the answer depends on their
// numeric order: a new mode or sample type placed between two bounds silently falls under the
// rules that use them.
bool IsBetween(int value, int low, int high) {
    return value >= low && value <= high;
}

// The at-line device does not count here, so the rules for automatic dilution and external
// sparging refuse it like any other device outside these two.
bool IsAutosampler(const TOCConfigStruct& config) {
    return config.siActvIntroDevice == SI_ROTARY_AS || config.siActvIntroDevice == SI_XYZ_AS;
}

bool IsAtLine(const TOCConfigStruct& config) {
    return config.siActvIntroDevice == SI_ATLINE_AS;
}

bool HasAlternate(const CTOCSequenceRow& row) {
    return !row.strAltMthNm1.IsEmpty() || !row.strAltMthNm2.IsEmpty();
}

// Adds the text and answers -1.
int Refuse(CString& error, const CString& text) {
    // Callers either return this -1 at once or store it in a result and go on, which lets one call
    // collect several texts.
    AddOnce(error, text);
    return -1;
}

} // namespace

// Two separate questions are answered: whether the device fits the mode, and whether the kind of
// row fits it. A failure of the first is kept in result and does not stop the second, so one row
// can add two texts.
int CActiveSeqHandler::CheckPreLoadSanityForCRDSMode(const TOCConfigStruct& config,
                                                     const CTOCSequenceRow& row, const CTOCMethodKeyInfo& key,
                                                     CString& error) {
    int result = 0;
    const int mode = key.anaMode;
    // Modes in this range need both a device between the rotary and the at-line autosampler and
    // the CRDS option. A rotary autosampler with bWithSolidsCRDS at 0 is refused just as a device
    // outside the range is.
    if (IsBetween(mode, AM_TIC_ONLY_CRDS, AM_TC_ONLY_CRDS) &&
        (!IsBetween(config.siActvIntroDevice, SI_ROTARY_AS, SI_ATLINE_AS) || config.bWithSolidsCRDS == 0)) {
        result = Refuse(error, Text(kCRDSNonSolids, key.strName));
    }
    const int type = row.smplType;
    // These kinds of row have no restriction by CRDS mode, so the device test above alone decides
    // for them.
    if (IsBetween(type, SMPL_TYPE_SAMPLE, SMPL_TYPE_CHKSTD10) ||
        IsIn(type, {SMPL_TYPE_QC_BLANK, SMPL_TYPE_CHKSTD11, SMPL_TYPE_CHKSTD12})) {
        return result;
    }
    // Asked before the general refusal so that a reagent blank in this mode gets its own text. A
    // reagent blank in another mode goes on to the next test.
    if (type == SMPL_TYPE_REAGENT_BLANK && mode == AM_TIC_ONLY_CRDS) {
        return Refuse(error, kBlankWithTICCRDS);
    }
    if (IsBetween(mode, AM_SOLIDS_TC_CRDS, AM_TC_ONLY_CRDS)) {
        return Refuse(error, TOCGenUtil::LoadStringW(kCRDSSampleOnly));
    }
    return result;
}

// A single additional replicate is enough to refuse. Only the replicate count and the active mode
// are read, so the outlier switch m_bEnableOutlier has no influence on this rule.
int CActiveSeqHandler::CheckForAdditionalReplicates(const TOCMethodStruct& method, CString& error) {
    if (IsBetween(method.amActive, AM_SOLIDS_TC_CRDS, AM_TC_ONLY_CRDS) && method.usORCAddlRepl >= 1) {
        return Refuse(error, kOutlierWithCRDS);
    }
    return 0;
}

// Works in both directions. A plain solids mode needs the solids device, with or without the CRDS
// option; a solids-with-CRDS mode needs the device and the option; other modes must not run on the
// solids device. A plain solids mode on a rotary autosampler is refused, and so is an NPOC mode on
// the solids device. A name without an entry in keys gives 0, as in the other rules here that look
// up a key, so 0 does not prove that the method exists.
int CActiveSeqHandler::CheckForSolidsMode(const TOCConfigStruct& config, MethodKeyInfoList& keys,
                                          const CString& name, CString& error) {
    const CTOCMethodKeyInfo* key = active_seq::FindKey(keys, name);
    if (key == nullptr) {
        return 0;
    }
    const bool solids = config.siActvIntroDevice == SI_SOLIDS;
    const bool withCRDS = config.bWithSolidsCRDS != 0;
    if (IsIn(key->anaMode, row_mode::kSolids)) {
        return solids ? 0 : Refuse(error, Text(kSolidsIntroRequired, name));
    }
    if (IsIn(key->anaMode, row_mode::kSolidsCRDS)) {
        return solids && withCRDS ? 0 : Refuse(error, Text(kSolidsCRDSIntroRequired, name));
    }
    if (!solids) {
        return 0;
    }
    // The mode belongs to neither solids group but the device is solids. The CRDS option only
    // selects the text; the row is refused either way.
    return Refuse(error, Text(withCRDS ? kSolidsCRDSModeRequired : kSolidsModeRequired, name));
}

// Only automatic dilution depends on the device. A method with another dilution type, or with
// dilution switched off, passes on every device.
int CActiveSeqHandler::CheckForSampleDilutionVsSampleIntro(const TOCConfigStruct& config,
                                                           MethodKeyInfoList& keys, const CString& name,
                                                           CString& error) {
    const CTOCMethodKeyInfo* key = active_seq::FindKey(keys, name);
    if (key != nullptr && key->bPreProcSmplDilution != 0 &&
        key->preProcDilutionType == PREPROC_DILUTION_AUTOMATIC && !IsAutosampler(config)) {
        return Refuse(error, Text(kAutoDilutionIntro, name));
    }
    return 0;
}

// External sparging is refused only for modes of the NPOC group. The same sparge setting under
// another mode passes, whatever the device.
int CActiveSeqHandler::CheckForExternalSpargingVsSampleIntro(const TOCConfigStruct& config,
                                                             MethodKeyInfoList& keys, const CString& name,
                                                             CString& error) {
    const CTOCMethodKeyInfo* key = active_seq::FindKey(keys, name);
    if (key != nullptr && key->spgType == SPARGE_EXTERNAL && IsIn(key->anaMode, row_mode::kNPOC) &&
        !IsAutosampler(config)) {
        return Refuse(error, Text(kExternalSpargingIntro, name));
    }
    return 0;
}

// Compares the mode with the module flags of the configuration; the hardware itself is not asked.
// The first missing detector ends the check, so at most one text is added per call.
int CActiveSeqHandler::CheckForAnalysisModeVsHWConfigForDetector(const TOCConfigStruct& config,
                                                                 MethodKeyInfoList& keys, const CString& name,
                                                                 CString& error) {
    const CTOCMethodKeyInfo* key = active_seq::FindKey(keys, name);
    if (key == nullptr) {
        return 0;
    }
    const int mode = key->anaMode;
    const bool poc = config.bUsePOCModule != 0;
    const bool tnb = config.bUseTNbModule != 0;
    if (IsIn(mode, {AM_POC, AM_TIC_POC, AM_TIC_POC_NPOC, AM_TOC_POC_NPOC}) && !poc) {
        return Refuse(error, Text(kPOCDetector, name));
    }
    if ((IsBetween(mode, AM_TNB, AM_TIC_NPOC_TNB) || mode == AM_TOC_TC_MINUS_TIC_TNB) && !tnb) {
        return Refuse(error, Text(kTNbDetector, name));
    }
    // These modes need both modules, so the refusal also applies when just one of the two is in
    // use.
    if (IsIn(mode, {AM_TIC_POC_NPOC_TNB, AM_TOC_POC_NPOC_TNB}) && !(poc && tnb)) {
        return Refuse(error, Text(kPOCAndTNbDetectors, name));
    }
    return 0;
}

// Unlike the other rules on modules, this one asks the hardware and not the configuration. The key
// is tested first, so a method that does not need the EFC causes no hardware call.
int CActiveSeqHandler::CheckMethodForEFCModuleDependencies(const TOCConfigStruct& /*config*/,
                                                           MethodKeyInfoList& keys, const CString& name,
                                                           CString& error) {
    const CTOCMethodKeyInfo* key = active_seq::FindKey(keys, name);
    if (key == nullptr || key->bRequiresEFC == 0) {
        return 0;
    }
    BOOL attached = FALSE;
    CString ignored;
    // A negative code means the query failed, which is reported with a different text from a
    // module that answered as not attached. The hardware's own error text stays in ignored and
    // does not reach the caller.
    if (CHardware::GetInstance()->IsEFCAttached(attached, ignored) < 0) {
        // Without an answer the module cannot be taken to be there.
        return Refuse(error, TOCGenUtil::LoadStringW(kEFCReadFailed));
    }
    return attached ? 0 : Refuse(error, Text(kEFCNotAttached, name));
}

int CActiveSeqHandler::CheckForSampleTypeVsSampleIntro(const TOCConfigStruct& config, SmplType type,
                                                       CString& error) {
    // The at-line device takes check standards 1 to 3: SMPL_TYPE_CHKSTD1 + 2 is the third one.
    // This offset, and the + 3 below, count on consecutive enumerators for the check standards.
    if (!IsAtLine(config) || IsBetween(type, SMPL_TYPE_CALIBRATION, SMPL_TYPE_CHKSTD1 + 2) ||
        IsIn(type, {SMPL_TYPE_REAGENT_BLANK, SMPL_TYPE_RW_STANDARD, SMPL_TYPE_CLEAN_UP})) {
        return 0;
    }
    // Only fills in the message. A type without a branch below leaves kind empty and is still
    // refused.
    CString kind;
    if (type == SMPL_TYPE_SAMPLE) {
        kind = TOCGenUtil::LoadStringW(kSampleName);
    } else if (IsBetween(type, SMPL_TYPE_CHKSTD1 + 3, SMPL_TYPE_CHKSTD10) ||
               IsIn(type, {SMPL_TYPE_CHKSTD11, SMPL_TYPE_CHKSTD12})) {
        kind = kCheckStandardName;
    } else if (type == SMPL_TYPE_QC_BLANK) {
        kind = TOCGenUtil::LoadStringW(kQCBlankName);
    } else if (type == SMPL_TYPE_SST) {
        kind = TOCGenUtil::LoadStringW(kSSTSampleName);
    }
    const CString text = Text(kAtLineSampleType, kind);
    // A text already in error gives 0, so a second sample row checked with the same error string
    // does not return -1 again. The caller has to keep the earlier -1; a 0 from here does not mean
    // that the row fits.
    if (error.Find(text.GetString()) >= 0) {
        return 0;
    }
    error += text;
    return -1;
}

// At the at-line device a calibration may use standards numbered up to 3. One standard numbered 4
// or higher in any curve refuses the method, and the search stops there.
int CActiveSeqHandler::CheckForStandardTypeVsSampleIntro(const TOCConfigStruct& config,
                                                         const TOCMethodStruct& method, CString& error) {
    if (!IsAtLine(config)) {
        return 0;
    }
    for (POSITION analysisPosition = method.lstCalibAna.GetHeadPosition(); analysisPosition != nullptr;) {
        const TOCMthCalibAnaStruct* analysis = method.lstCalibAna.GetNext(analysisPosition);
        // A null analysis gives a null start position, so the inner loop is skipped and analysis
        // is not dereferenced in its body.
        for (POSITION position = analysis != nullptr ? analysis->lstStandards.GetHeadPosition() : nullptr;
             position != nullptr;) {
            const TOCMthCalibAnaStd* standard = analysis->lstStandards.GetNext(position);
            if (standard != nullptr && standard->nStdNo >= 4) {
                return Refuse(error, Text(kAtLineStandards, method.strName));
            }
        }
    }
    return 0;
}

int CActiveSeqHandler::CheckForAltMthVsSampleIntro(const TOCConfigStruct& config, const CString& alt1,
                                                   const CString& alt2, CString& error) {
    if (IsAtLine(config) && (!alt1.IsEmpty() || !alt2.IsEmpty())) {
        return Refuse(error, TOCGenUtil::LoadStringW(kAtLineAlternates));
    }
    return 0;
}

// Applies to rows from SMPL_TYPE_SST to SMPL_TYPE_SST_SUCROSE; others pass untouched. The tests do
// not return early, so the user sees all reasons at once, and one failure is enough for -1.
int CActiveSeqHandler::CheckMethodForSSTTypeSmpl(MethodKeyInfoList& /*keys*/, const TOCMethodStruct& method,
                                                 const TOCConfigStruct& config, const CTOCSequenceRow& row,
                                                 CString& error) {
    if (!IsBetween(row.smplType, SMPL_TYPE_SST, SMPL_TYPE_SST_SUCROSE)) {
        return 0;
    }
    const CString& name = row.strPrimaryMthNm;
    const int mode = method.amActive;
    int result = 0;
    if (!IsIn(mode, {AM_NPOC, AM_TIC_AND_NPOC, AM_TOC_TC_MINUS_TIC, AM_ALT_TIC_AND_NPOC, AM_ALT_NPOC,
                     AM_NPOC_ONLY_CRDS})) {
        result = Refuse(error, Text(kSSTMode, name));
    }
    if (method.m_bEnableOutlier != 0) {
        result = Refuse(error, Text(kSSTOutlier, name));
    }
    if (method.bPreProcSmplDilution != 0) {
        result = Refuse(error, Text(kSSTDilution, name));
    }
    if (HasAlternate(row)) {
        result = Refuse(error, TOCGenUtil::LoadStringW(kSSTAlternates));
    }
    // The need for the EFC is itself the reason to refuse. An attached module does not help here,
    // unlike in CheckMethodForEFCModuleDependencies.
    if (method.DoesMethodRequireEFC() == 1) {
        result = Refuse(error, Text(kSSTEFC, name));
    }
    // A method marked for all modes passes when its active mode is in the NPOC group or its
    // primary mode is TOC or TC. For example, AM_TIC_AND_NPOC outside that group with a primary
    // mode other than these two would be refused.
    if (method.bUseForAllModes == 1 && !IsIn(mode, row_mode::kNPOC) && method.pamAnaMode != PRIMARY_TOC &&
        method.pamAnaMode != PRIMARY_TC) {
        result = Refuse(error, Text(kSSTAllModes, name));
    }
    if (IsAtLine(config)) {
        result = Refuse(error, Text(kSSTAtLine, config.strName));
    }
    return result;
}

// The rule only applies while LIMS export is on and its frequency is 0. Without a settings block
// nothing is refused.
int CActiveSeqHandler::CheckForLIMSExportCriteria(const CTOCSequenceRow& row, const TOCMethodStruct& method,
                                                  CString& error) {
    const auto* lims = active_seq::SnapshotBlock<CTOCCnfgLIMSSettings>(active_seq::kLIMSBlock);
    if (lims == nullptr || lims->bEnableLIMSExport != 1 || lims->nLIMSExportFrequency != 0) {
        return 0;
    }
    // Additional replicates count only if they can come into play: through the outlier switch, or
    // on a calibration row whose method uses reagent water. With usORCAddlRepl at 2 and the switch
    // off, a sample row passes this part, while such a calibration row is refused. An alternate
    // method refuses the row on its own.
    const bool outliers = method.usORCAddlRepl > 0 &&
                          (method.m_bEnableOutlier == 1 ||
                           (row.smplType == SMPL_TYPE_CALIBRATION && DoesMethodCalUseReagentWater(&method)));
    if (HasAlternate(row) || outliers) {
        return Refuse(error, TOCGenUtil::LoadStringW(kLIMSPerReplicate));
    }
    return 0;
}

// On the solids device a row comment may not carry any of three features. Each is looked for
// separately, so one comment can add up to three texts.
int CActiveSeqHandler::ValidateRowComment(const CTOCSequenceRow& row, const TOCMethodStruct& /*method*/,
                                          const TOCConfigStruct& config, CString& error) {
    if (config.siActvIntroDevice != SI_SOLIDS) {
        return 0;
    }
    int result = 0;
    int factor = 0;
    // Both 0 and -3 from the parser count as the feature being present in the comment; other codes
    // do not refuse the row. The parsed factor is not used.
    const auto present = [](int parsed) { return parsed == 0 || parsed == -3; };
    if (present(CTOCActiveSequenceRow::GetSampleAdditionalDilutionFactor(factor, row.strComments))) {
        error += kADILWithSolids;
        result = -1;
    }
    // GetActualSmplVolume is called on an active row and takes no text, so a temporary row is
    // given the comment to parse. The two factor parsers take the text directly.
    CTOCActiveSequenceRow comment;
    comment.strComments = row.strComments;
    float volume = 0.0F;
    if (comment.GetActualSmplVolume(volume)) {
        error += kIRMSVolWithSolids;
        result = -1;
    }
    if (present(CTOCActiveSequenceRow::GetSampleManualDilutionFactor(factor, row.strComments))) {
        error += kMDILWithSolids;
        result = -1;
    }
    return result;
}

int CActiveSeqHandler::CheckForCRDSRepls(const CTOCSequenceRow& row, const TOCMethodStruct& method,
                                         const CString& /*name*/, CString& error) {
    if (!IsBetween(method.amActive, AM_TIC_ONLY_CRDS, AM_TC_ONLY_CRDS)) {
        return 0;
    }
    // A calibration row is judged by the replicates its method sets for blanks and standards, not
    // by its own usReps. A count equal to the limit passes: with a limit of 5, 5 replicates are
    // accepted and 6 are refused.
    const int replicates =
        row.smplType == SMPL_TYPE_CALIBRATION ? FindMaxReplicatesForCalType(method) : row.usReps;
    const int limit = CTOCQ750IniConfig::GetInstance()->CRDSReplicatesNumber;
    if (replicates > limit) {
        return Refuse(error, Text(kCRDSReplicates, limit));
    }
    return 0;
}

// Takes the largest single count over all curves, not a sum: 3 blank replicates and standards with
// 4 and 5 give 5. A method without curves gives 0.
int CActiveSeqHandler::FindMaxReplicatesForCalType(const TOCMethodStruct& method) {
    int largest = 0;
    for (POSITION analysisPosition = method.lstCalibAna.GetHeadPosition(); analysisPosition != nullptr;) {
        const TOCMthCalibAnaStruct* analysis = method.lstCalibAna.GetNext(analysisPosition);
        if (analysis == nullptr) {
            continue;
        }
        // The cast gives std::max two arguments of the same type, which it needs to deduce its
        // template parameter.
        largest = std::max(largest, static_cast<int>(analysis->sNoOfRgntBlank));
        for (POSITION position = analysis->lstStandards.GetHeadPosition(); position != nullptr;) {
            const TOCMthCalibAnaStd* standard = analysis->lstStandards.GetNext(position);
            if (standard != nullptr) {
                largest = std::max(largest, standard->nNoOfRepls);
            }
        }
    }
    return largest;
}

// Narrower than CheckForSolidsMode: it judges only the pairing of CRDS with solids. A plain solids
// mode passes on every device, and a non-solids mode on a solids device without the CRDS option
// passes too.
int CActiveSeqHandler::CheckPreLoadSanityForSolidsCRDSMode(const TOCConfigStruct& config,
                                                           MethodKeyInfoList& keys, const CString& name,
                                                           CString& error) {
    const CTOCMethodKeyInfo* key = active_seq::FindKey(keys, name);
    if (key == nullptr) {
        return 0;
    }
    const bool solidsWithCRDS = config.siActvIntroDevice == SI_SOLIDS && config.bWithSolidsCRDS != 0;
    if (IsIn(key->anaMode, row_mode::kSolidsCRDS)) {
        return solidsWithCRDS ? 0 : Refuse(error, Text(kSolidsCRDSOnlyIntro, name));
    }
    if (solidsWithCRDS && !IsIn(key->anaMode, row_mode::kSolids)) {
        return Refuse(error, Text(kSolidsCRDSModeRequired, name));
    }
    return 0;
}

// Stirring fits every introduction device.
int CActiveSeqHandler::CheckForSampleStirringVsSampleIntro(const TOCConfigStruct& /*config*/,
                                                           MethodKeyInfoList& /*keys*/,
                                                           const CString& /*name*/, CString& /*error*/) {
    return 0;
}

// Every output device and alarm setting fits every row.
int CActiveSeqHandler::CheckForOutputDeviceAndAlarmCriteria(const CTOCSequenceRow& /*row*/,
                                                            const TOCMethodStruct& /*method*/,
                                                            const TOCConfigStruct& /*config*/,
                                                            CString& /*error*/) {
    return 0;
}

// The method does not look at the introduction device, so the caller has to decide when the rule
// applies. Three calibrations pass and a fourth refuses the method.
int CActiveSeqHandler::CheckForAtLineSampleIntro(const TOCMethodStruct& method, CString& error) {
    if (method.lstCalibAna.GetCount() > kAtLineMaxCurves) {
        return Refuse(error, TOCGenUtil::LoadStringW(kAtLineCurves));
    }
    return 0;
}
