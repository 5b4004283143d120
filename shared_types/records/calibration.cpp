/*
 * Stores, loads, copies and resets the calibration records, from pass/fail limits and measured
 * replicates to the summary with its instrument settings. Each Serialize wraps the archive in a
 * RecordImage and hands it to Exchange, where one field list serves both directions. Fields that
 * joined the layout later are gated by image version. Records with a list own its elements:
 * copying clones them, and cleaning up or destroying deletes them. Cleaning up calibration data is
 * the milder reset, which drops results but keeps the set-up.
 */
#include "shared_types/records/calibration.h"

#include "shared_types/records/record_image.h"

#include <climits>

// The schema number stays at 1 for these classes; differences in layout are told apart by the
// version gates in the Exchange methods.
IMPLEMENT_SERIAL(TOCMthCalibPassFail, CObject, 1)
IMPLEMENT_SERIAL(TOCMthCalibAnaStdRepl, CObject, 1)
IMPLEMENT_SERIAL(TOCMthCalibAnaStd, CObject, 1)
IMPLEMENT_SERIAL(TOCMthCalibAnaStruct, CObject, 1)
IMPLEMENT_SERIAL(TOCMthCalibSummary, CObject, 1)
IMPLEMENT_SERIAL(CTOCCalibStruct, CObject, 1)
IMPLEMENT_SERIAL(CTOCCalibVerDateUpdate, CObject, 1)

namespace {

// Marks a block that has no version gate. ExchangeBlock tests for it first, so the image is not
// asked about this number.
constexpr INT kAlways = INT_MIN;

// A QC or SST block: target, comparison selector, threshold and the actions
// on a first and a second failure. The selector is held for the run only:
// it is 0 in the record after storing or loading and 0 in the image.
struct TargetBlock {
    // The members are references, so ExchangeBlock works directly on the fields of the record that
    // built the block.
    double& target;
    INT& selector;
    double& threshold;
    CalibFailure& first;
    CalibFailure& second;
};

struct BlockDefaults {
    double threshold;
    CalibFailure first;
    CalibFailure second;
};

// A block that the image holds is exchanged whole. A block missing from an older image gets a
// target of 0 and the fallback values on loading. When storing without the block, only the
// selector changes.
void ExchangeBlock(RecordImage& image, INT since, const TargetBlock& block, const BlockDefaults& fallback) {
    block.selector = 0;
    if (since == kAlways || image.Has(since)) {
        // This local keeps the selector's place in the layout: it writes 0 when storing and takes
        // up the stored figure when loading, which is then dropped.
        INT selector = 0;
        image(block.target, selector, block.threshold, block.first, block.second);
    } else if (image.IsLoading()) {
        block.target = 0.0;
        block.threshold = fallback.threshold;
        block.first = fallback.first;
        block.second = fallback.second;
    }
}

// These values serve both a freshly initialized record and one loaded from an image without the
// block, so the two agree. A change here alters how older images load.
constexpr BlockDefaults kQCDefaults{10.0, CALIB_FAILURE_RERUN, CALIB_FAILURE_CONTINUE};
constexpr BlockDefaults kSSTDefaults{15.0, CALIB_FAILURE_ABORT, CALIB_FAILURE_ABORT};

} // namespace

// ---------------------------------------------------------------------------

TOCMthCalibPassFail::TOCMthCalibPassFail() {
    Initialize(OXIDATION_MODE_WET_CHEMISTRY);
}

TOCMthCalibPassFail::TOCMthCalibPassFail(const TOCMthCalibPassFail& other) = default;
TOCMthCalibPassFail& TOCMthCalibPassFail::operator=(const TOCMthCalibPassFail& other) = default;
TOCMthCalibPassFail::~TOCMthCalibPassFail() = default;

// The mode affects only the first-failure actions of the check standard, QC1 and QC2: solids
// prompts where the other modes rerun. QC3 and QC4 start with a rerun in solids mode too.
void TOCMthCalibPassFail::Initialize(TOCOxidationMode mode) {
    const CalibFailure firstAction =
        mode == OXIDATION_MODE_SOLIDS ? CALIB_FAILURE_PROMPT : CALIB_FAILURE_RERUN;
    bRF = 1;
    fRFLow = 0.1f;
    fRFHigh = 0.3f;
    cfRFFailure = CALIB_FAILURE_CONTINUE;
    bR2 = 1;
    fR2Low = 0.95f;
    fR2High = 1.0f;
    cfR2Failure = CALIB_FAILURE_CONTINUE;
    bOffsetArea = 0;
    nOffsetAreaLow = 0;
    nOffsetAreaHigh = 1000;
    cfOffsetAreaFailure = CALIB_FAILURE_CONTINUE;
    bOffsetMass = 0;
    fOffsetMassLow = -5.0f;
    fOffsetMassHigh = 0.0f;
    cfOffsetMassFailure = CALIB_FAILURE_CONTINUE;
    bRgntBlank = 0;
    nRgntBlankLow = 0;
    nRgntBlankHigh = 500;
    cfRgntBlankFailure = CALIB_FAILURE_CONTINUE;
    bQCBlank = 0;
    nQCBlankLow = 0;
    nQCBlankHigh = 500;
    cfQCBlankFailure = CALIB_FAILURE_CONTINUE;
    nChkStdTargetSel = 0;
    dChkStdThreshold = 10.0;
    cfChkStd1stFailure = firstAction;
    cfChkStd2ndFailure = CALIB_FAILURE_CONTINUE;
    dQC1Target = dQC2Target = dQC3Target = dQC4Target = dSSTTarget = 0.0;
    nQC1TargetSel = nQC2TargetSel = nQC3TargetSel = nQC4TargetSel = nSSTTargetSel = 0;
    dQC1Threshold = dQC2Threshold = dQC3Threshold = dQC4Threshold = kQCDefaults.threshold;
    cfQC11stFailure = cfQC21stFailure = firstAction;
    cfQC31stFailure = cfQC41stFailure = kQCDefaults.first;
    cfQC12ndFailure = cfQC22ndFailure = cfQC32ndFailure = cfQC42ndFailure = kQCDefaults.second;
    dSSTThreshold = kSSTDefaults.threshold;
    cfSST1stFailure = kSSTDefaults.first;
    cfSST2ndFailure = kSSTDefaults.second;
}

void TOCMthCalibPassFail::Serialize(CArchive& ar) {
    RecordImage image(ar);
    Exchange(image);
}

void TOCMthCalibPassFail::Exchange(RecordImage& image) {
    // The order of the calls in this method is the stored layout; the limits up to the reagent
    // blank have no version gate.
    image(bRF, fRFLow, fRFHigh, cfRFFailure, bR2, fR2Low, fR2High, cfR2Failure, bOffsetArea, nOffsetAreaLow,
          nOffsetAreaHigh, cfOffsetAreaFailure, bOffsetMass, fOffsetMassLow, fOffsetMassHigh,
          cfOffsetMassFailure, bRgntBlank, nRgntBlankLow, nRgntBlankHigh, cfRgntBlankFailure);
    // The QC blank limits belong to the layout from version 4. Their defaults repeat those of
    // Initialize, so both places must change together.
    image.Since(4, bQCBlank, 0).Since(4, nQCBlankLow, 0).Since(4, nQCBlankHigh, 500);
    image.Since(4, cfQCBlankFailure, CALIB_FAILURE_CONTINUE);
    // The check standard has no target and so cannot use ExchangeBlock. Its selector is treated in
    // the same way: 0 in the record and only a placeholder in the image.
    nChkStdTargetSel = 0;
    INT selector = 0;
    image(selector, dChkStdThreshold, cfChkStd1stFailure, cfChkStd2ndFailure);
    ExchangeBlock(image, kAlways,
                  {dQC1Target, nQC1TargetSel, dQC1Threshold, cfQC11stFailure, cfQC12ndFailure}, kQCDefaults);
    ExchangeBlock(image, kAlways,
                  {dQC2Target, nQC2TargetSel, dQC2Threshold, cfQC21stFailure, cfQC22ndFailure}, kQCDefaults);
    // QC3 and QC4 are present from version 5 and SST from version 9. A version 4 image therefore
    // loads with a QC3 threshold of 10 and an SST threshold of 15.
    ExchangeBlock(image, 5, {dQC3Target, nQC3TargetSel, dQC3Threshold, cfQC31stFailure, cfQC32ndFailure},
                  kQCDefaults);
    ExchangeBlock(image, 5, {dQC4Target, nQC4TargetSel, dQC4Threshold, cfQC41stFailure, cfQC42ndFailure},
                  kQCDefaults);
    ExchangeBlock(image, 9, {dSSTTarget, nSSTTargetSel, dSSTThreshold, cfSST1stFailure, cfSST2ndFailure},
                  kSSTDefaults);
}

// ---------------------------------------------------------------------------

TOCMthCalibAnaStdRepl::TOCMthCalibAnaStdRepl()
    : nReplNo(0), dArea(0.0), oleDtsRepl(COleDateTime::GetCurrentTime()), dReplValue1(0.0), dReplValue2(0.0),
      bExcluded(0), nReplInt1(0), nReplInt2(0), nReplInt3(0), bOutlierExcluded(0), nRunMark(0) {}

// The run mark is not taken over: a copy starts with 0, whatever the original's mark.
TOCMthCalibAnaStdRepl::TOCMthCalibAnaStdRepl(const TOCMthCalibAnaStdRepl& other)
    : CObject(other), nRunMark(0) {
    CopyArchivedFields(other);
}

TOCMthCalibAnaStdRepl& TOCMthCalibAnaStdRepl::operator=(const TOCMthCalibAnaStdRepl& other) {
    // The target keeps its own run mark. Assigning a replicate to itself is harmless, since only
    // plain fields are written and nothing is freed first.
    CopyArchivedFields(other);
    return *this;
}

TOCMthCalibAnaStdRepl::~TOCMthCalibAnaStdRepl() = default;

// Leaves out nRunMark, which is not part of the image. A new stored field must be added here as
// well as in Exchange, or copies lose it.
void TOCMthCalibAnaStdRepl::CopyArchivedFields(const TOCMthCalibAnaStdRepl& other) {
    nReplNo = other.nReplNo;
    dArea = other.dArea;
    oleDtsRepl = other.oleDtsRepl;
    dReplValue1 = other.dReplValue1;
    dReplValue2 = other.dReplValue2;
    bExcluded = other.bExcluded;
    nReplInt1 = other.nReplInt1;
    nReplInt2 = other.nReplInt2;
    nReplInt3 = other.nReplInt3;
    strRawFileName = other.strRawFileName;
    bOutlierExcluded = other.bOutlierExcluded;
}

void TOCMthCalibAnaStdRepl::Serialize(CArchive& ar) {
    RecordImage image(ar);
    Exchange(image);
}

void TOCMthCalibAnaStdRepl::Exchange(RecordImage& image) {
    // The mark is cleared on storing too, so a replicate that has been stored loses it in memory.
    nRunMark = 0;
    image(nReplNo, dArea, oleDtsRepl, dReplValue1, dReplValue2, bExcluded, nReplInt1, nReplInt2, nReplInt3,
          strRawFileName);
    image.Since(26, bOutlierExcluded, 0);
}

// ---------------------------------------------------------------------------

TOCMthCalibAnaStd::TOCMthCalibAnaStd() {
    Initialize();
}

TOCMthCalibAnaStd::TOCMthCalibAnaStd(const TOCMthCalibAnaStd& other) : CObject(other) {
    CopyFields(other);
    owned_list::AppendCopies(lstReplicates, other.lstReplicates);
}

TOCMthCalibAnaStd& TOCMthCalibAnaStd::operator=(const TOCMthCalibAnaStd& other) {
    // Cleaning up deletes the replicates, so assigning a standard to itself would leave nothing to
    // copy.
    if (this != &other) {
        CleanUp();
        CopyFields(other);
        owned_list::AppendCopies(lstReplicates, other.lstReplicates);
    }
    return *this;
}

TOCMthCalibAnaStd::~TOCMthCalibAnaStd() {
    owned_list::DeleteAll(lstReplicates);
}

// Covers the plain fields only; the callers clone the replicates afterwards.
void TOCMthCalibAnaStd::CopyFields(const TOCMthCalibAnaStd& other) {
    nStdNo = other.nStdNo;
    dConc = other.dConc;
    dMass1 = other.dMass1;
    nNoOfRepls = other.nNoOfRepls;
    dAvgArea = other.dAvgArea;
    dStdDev = other.dStdDev;
    RelStdDev = other.RelStdDev;
    dStdVolume = other.dStdVolume;
    oleDtsStd = other.oleDtsStd;
}

void TOCMthCalibAnaStd::Initialize() {
    nStdNo = 0;
    dConc = 0.0;
    dMass1 = 0.0;
    // A new standard expects one replicate, though its list is still empty.
    nNoOfRepls = 1;
    dAvgArea = dStdDev = RelStdDev = dStdVolume = 0.0;
    oleDtsStd = COleDateTime::GetCurrentTime();
}

void TOCMthCalibAnaStd::CleanUp() {
    Initialize();
    owned_list::DeleteAll(lstReplicates);
}

// Drops the measured figures and the replicates but keeps what defines the standard: its number,
// concentration, mass and number of replicates. CleanUp resets those as well.
void TOCMthCalibAnaStd::CleanUpCalibData() {
    dAvgArea = dStdDev = RelStdDev = dStdVolume = 0.0;
    oleDtsStd = COleDateTime::GetCurrentTime();
    owned_list::DeleteAll(lstReplicates);
}

int TOCMthCalibAnaStd::ValidateData() const {
    return owned_list::HasNoNull(lstReplicates);
}

void TOCMthCalibAnaStd::Serialize(CArchive& ar) {
    RecordImage image(ar);
    Exchange(image);
}

void TOCMthCalibAnaStd::Exchange(RecordImage& image) {
    // The mass sits between the concentration and the replicate count from version 62. No default
    // is passed for it, so an older image is best loaded into a fresh record, where the mass is 0.
    image(nStdNo, dConc).SinceKeep(62, dMass1);
    image(nNoOfRepls, dAvgArea, dStdDev, RelStdDev, dStdVolume, oleDtsStd);
    // The list follows the standard's own fields on the same archive, so all of those must have
    // been exchanged by now.
    owned_list::Exchange(image.Archive(), lstReplicates);
}

// ---------------------------------------------------------------------------

TOCMthCalibAnaStruct::TOCMthCalibAnaStruct() {
    Initialize();
}

TOCMthCalibAnaStruct::TOCMthCalibAnaStruct(const TOCMthCalibAnaStruct& other) : CObject(other) {
    CopyFields(other);
    owned_list::AppendCopies(lstStandards, other.lstStandards);
}

TOCMthCalibAnaStruct& TOCMthCalibAnaStruct::operator=(const TOCMthCalibAnaStruct& other) {
    // Guards the standards, which CleanUp deletes before the other record's are cloned.
    if (this != &other) {
        CleanUp();
        CopyFields(other);
        owned_list::AppendCopies(lstStandards, other.lstStandards);
    }
    return *this;
}

TOCMthCalibAnaStruct::~TOCMthCalibAnaStruct() {
    owned_list::DeleteAll(lstStandards);
}

// Has to name each plain field of the record, because the copy constructor and the assignment both
// rely on it. The standards are cloned separately.
void TOCMthCalibAnaStruct::CopyFields(const TOCMthCalibAnaStruct& other) {
    amaMode = other.amaMode;
    nCalibVersion = other.nCalibVersion;
    strCalibLabel = other.strCalibLabel;
    dRF = other.dRF;
    dR2 = other.dR2;
    nOffsetArea = other.nOffsetArea;
    dOffsetMass = other.dOffsetMass;
    nRgntBlank = other.nRgntBlank;
    nQCBlank = other.nQCBlank;
    dStockConcDilution = other.dStockConcDilution;
    bEnableCalibPassFail = other.bEnableCalibPassFail;
    bEnableReagentWater = other.bEnableReagentWater;
    sNoOfRgntBlank = other.sNoOfRgntBlank;
    nCalibCode = other.nCalibCode;
    strCalibFlag = other.strCalibFlag;
    nAddlFlowRateMultiplier = other.nAddlFlowRateMultiplier;
    dTotalFlowrate = other.dTotalFlowrate;
    bUseEFC = other.bUseEFC;
    strSubtractionOption = other.strSubtractionOption;
    strRegressionType = other.strRegressionType;
    strSampleType = other.strSampleType;
}

void TOCMthCalibAnaStruct::Initialize() {
    amaMode = PRIMARY_TIC;
    nCalibVersion = 0;
    // The label starts as a single blank and not as empty text, so a test for emptiness does not
    // recognise a new record.
    strCalibLabel = _T(" ");
    dRF = dR2 = 0.0;
    nOffsetArea = 0;
    dOffsetMass = 0.0;
    nRgntBlank = 0;
    nQCBlank = 0;
    dStockConcDilution = 1000000.0;
    bEnableCalibPassFail = 0;
    bEnableReagentWater = 1;
    sNoOfRgntBlank = 3;
    nCalibCode = 1;
    strCalibFlag = _T("D");
    nAddlFlowRateMultiplier = 1;
    dTotalFlowrate = 0.0f;
    bUseEFC = 0;
    // These three start from the number 1, the same default that Exchange passes for images
    // without them.
    strSubtractionOption = 1;
    strRegressionType = 1;
    strSampleType = 1;
}

void TOCMthCalibAnaStruct::CleanUp() {
    Initialize();
    owned_list::DeleteAll(lstStandards);
}

// Clears the results of this analysis and, through each standard, the measured data below it. The
// standards stay in the list, and settings such as the mode, the label, the stock dilution and the
// flow rate are kept, so the same set-up can be calibrated again.
void TOCMthCalibAnaStruct::CleanUpCalibData() {
    nCalibVersion = 0;
    dRF = dR2 = 0.0;
    nOffsetArea = 0;
    dOffsetMass = 0.0;
    nRgntBlank = 0;
    nQCBlank = 0;
    nCalibCode = 1;
    for (POSITION position = lstStandards.GetHeadPosition(); position != nullptr;) {
        // A null entry is skipped here, so this also works on a list that ValidateData would
        // reject.
        if (TOCMthCalibAnaStd* standard = lstStandards.GetNext(position)) {
            standard->CleanUpCalibData();
        }
    }
}

int TOCMthCalibAnaStruct::ValidateData() const {
    return owned_list::HasNoNull(lstStandards);
}

void TOCMthCalibAnaStruct::Serialize(CArchive& ar) {
    RecordImage image(ar);
    Exchange(image);
}

void TOCMthCalibAnaStruct::Exchange(RecordImage& image) {
    image(amaMode, nCalibVersion, strCalibLabel, dRF, dR2, nOffsetArea, dOffsetMass, nRgntBlank);
    // Later fields stand among the older ones, not at the end. Each gate must stay at its place,
    // because a version 5 image goes straight from the reagent blank to the stock dilution.
    image.Since(6, nQCBlank, 0);
    image(dStockConcDilution, bEnableCalibPassFail).Since(5, bEnableReagentWater, 1);
    image(sNoOfRgntBlank, nCalibCode, strCalibFlag).SinceKeep(8, nAddlFlowRateMultiplier);
    image.Since(21, dTotalFlowrate, 0.0f).Since(32, bUseEFC, 0);
    image.Since(48, strSubtractionOption, 1).Since(51, strRegressionType, 1);
    owned_list::Exchange(image.Archive(), lstStandards);
    // The sample type comes behind the standards, from version 70. Moving it up to the other
    // fields would make the list start at the wrong place in stored images.
    image.Since(70, strSampleType, 1);
}

// ---------------------------------------------------------------------------

TOCMthCalibSummary::TOCMthCalibSummary()
    : oleDtsCalib(COleDateTime::GetCurrentTime()), nTICCalibCnt(0), nTOCCalibCnt(0), nPOCCalibCnt(0),
      nTCCalibCnt(0), nTNbCalibCnt(0), dSummaryValue(0.0), nMajorVersion(0), strSummaryFlag(_T("D")),
      fBaseFlowrate(0.0f) {}

// Memberwise copying also takes along the settings records held by value.
TOCMthCalibSummary::TOCMthCalibSummary(const TOCMthCalibSummary& other) = default;
TOCMthCalibSummary& TOCMthCalibSummary::operator=(const TOCMthCalibSummary& other) = default;
TOCMthCalibSummary::~TOCMthCalibSummary() = default;

void TOCMthCalibSummary::Serialize(CArchive& ar) {
    RecordImage image(ar);
    Exchange(image);
}

void TOCMthCalibSummary::Exchange(RecordImage& image) {
    // The settings records are serialized on the image's own archive, so they continue exactly
    // where the fields before them end.
    CArchive& ar = image.Archive();
    image(oleDtsCalib, nTICCalibCnt, nTOCCalibCnt, nPOCCalibCnt, nTCCalibCnt, nTNbCalibCnt, dSummaryValue,
          nMajorVersion, strReleaseType, strSummaryFlag);
    // The settings records carry their own version integers.
    if (image.Has(13)) {
        cnfgCO2Detector.Serialize(ar);
        cnfgTNbModule.Serialize(ar);
    } else if (image.IsLoading()) {
        // Without these defaults, a summary that is loaded again from an older image would keep
        // the settings of its earlier contents.
        CTOCCnfgCO2Detector::Initialize(cnfgCO2Detector);
        CTOCCnfgTNbModule::Initialize(cnfgTNbModule);
    }
    image.Since(21, fBaseFlowrate, 0.0f);
    // This and the two blocks below follow one pattern: read or write the settings if the image
    // has them, set defaults if an older image is being loaded, and do nothing otherwise. A
    // version 50 image, for example, holds the peak and RWRB settings but not the linearization,
    // which then gets its defaults.
    if (image.Has(42)) {
        cnfgPeakSettings.Serialize(ar);
    } else if (image.IsLoading()) {
        cnfgPeakSettings.Initialize();
    }
    if (image.Has(49)) {
        cnfgRWRBSettings.Serialize(ar);
    } else if (image.IsLoading()) {
        CTOCCnfgRWRBSettings::Initialize(cnfgRWRBSettings);
    }
    if (image.Has(69)) {
        linearizationInfo.Serialize(ar);
    } else if (image.IsLoading()) {
        CTOCLinearizationInfo::Initialize(linearizationInfo);
    }
}

// ---------------------------------------------------------------------------

CTOCCalibStruct::CTOCCalibStruct() = default;

CTOCCalibStruct::CTOCCalibStruct(const CTOCCalibStruct& other)
    : CObject(other), strCalibName(other.strCalibName) {
    owned_list::AppendCopies(lstCalibAna, other.lstCalibAna);
}

CTOCCalibStruct& CTOCCalibStruct::operator=(const CTOCCalibStruct& other) {
    // The list is emptied before the other's analyses are cloned, so a record must not go through
    // this with itself.
    if (this != &other) {
        CleanUp();
        strCalibName = other.strCalibName;
        owned_list::AppendCopies(lstCalibAna, other.lstCalibAna);
    }
    return *this;
}

CTOCCalibStruct::~CTOCCalibStruct() {
    CleanUp();
}

// Resets the record it is called on; the argument is neither read nor changed.
void CTOCCalibStruct::Initialize(CTOCCalibStruct& /*unused*/) {
    strCalibName.Empty();
    CleanUp();
}

// Deletes the analyses but leaves the calibration name, which Initialize empties and assignment
// overwrites.
void CTOCCalibStruct::CleanUp() {
    owned_list::DeleteAll(lstCalibAna);
}

void CTOCCalibStruct::Serialize(CArchive& ar) {
    RecordImage image(ar);
    Exchange(image);
}

void CTOCCalibStruct::Exchange(RecordImage& image) {
    // The name comes before the list, and neither has a version gate at this level; the analyses
    // apply their own.
    image(strCalibName);
    owned_list::Exchange(image.Archive(), lstCalibAna);
}

// ---------------------------------------------------------------------------

CTOCCalibVerDateUpdate::CTOCCalibVerDateUpdate() {
    Initialize();
}

// The record holds values only, so memberwise copies are independent of each other.
CTOCCalibVerDateUpdate::CTOCCalibVerDateUpdate(const CTOCCalibVerDateUpdate& other) = default;
CTOCCalibVerDateUpdate& CTOCCalibVerDateUpdate::operator=(const CTOCCalibVerDateUpdate& other) = default;
CTOCCalibVerDateUpdate::~CTOCCalibVerDateUpdate() = default;

void CTOCCalibVerDateUpdate::Initialize() {
    strResultRef.Empty();
    nFirstRowID = 0;
    nLastRowID = 0;
    strMethodName.Empty();
    // A new or reset record carries the current time, not an empty date, so the date alone does
    // not show that it was filled in.
    oleDtsCalib = COleDateTime::GetCurrentTime();
}

void CTOCCalibVerDateUpdate::Serialize(CArchive& ar) {
    RecordImage image(ar);
    Exchange(image);
}

void CTOCCalibVerDateUpdate::Exchange(RecordImage& image) {
    // These fields are in the layout without a gate; one added later needs a version gate so that
    // older images still load.
    image(strResultRef, nFirstRowID, nLastRowID, strMethodName, oleDtsCalib);
}
