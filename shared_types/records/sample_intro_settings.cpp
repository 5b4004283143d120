/*
 * Holds the settings of the sample introduction devices, the solids and ringdown options, a
 * ringdown command and the set of syringe pumps. Initialize fills a record with defaults, and a
 * few constructors then change some of them, so a new record and a reset one can differ. Serialize
 * wraps the archive in a RecordImage and calls Exchange, where one field list serves loading and
 * storing and format numbers select the fields that came later. One syringe table supplies the
 * names, the lookup by name and the default pumps, which the pump header owns.
 */
#include "shared_types/records/sample_intro_settings.h"

#include "shared_types/records/record_image.h"

IMPLEMENT_SERIAL(CTOCCnfgAtLineAS, CObject, 1)
IMPLEMENT_SERIAL(CTOCCnfgMnlSyringe, CObject, 1)
IMPLEMENT_SERIAL(CTOCCnfgSipper, CObject, 1)
IMPLEMENT_SERIAL(CTOCCnfgRotaryAS, CObject, 1)
IMPLEMENT_SERIAL(CTOCCnfgXyzAS, CObject, 1)
IMPLEMENT_SERIAL(CTOCCnfgSolids, CObject, 1)
IMPLEMENT_SERIAL(CTOCCnfgSolidsRingdown, CObject, 1)
IMPLEMENT_SERIAL(CRingdownCRDCommand, CObject, 1)
IMPLEMENT_SERIAL(CTOCCnfgSyringePump, CObject, 1)
IMPLEMENT_SERIAL(CTOCCnfgSyringePumpHeader, CObject, 1)

namespace {

// Takes minutes before seconds: "00:30" is thirty seconds and "08:00" eight minutes.
CTimeSpanExt MinutesSeconds(LPCTSTR text) {
    return CTimeSpanExt::ParseMS(text);
}

// A row ties a size to its display name. GetSyringeName, GetSyringeSize and CreateDefaultSyringes
// all walk the same table, so a new row also adds a pump to the default set.
struct SyringeName {
    SyringeSize size;
    LPCTSTR name;
};

// The standard syringes, smallest first.
const SyringeName kSyringes[] = {
    {SYRINGE_100UL, _T("0.10 mL")}, {SYRINGE_500UL, _T("0.5 mL")}, {SYRINGE_1ML, _T("1 mL")},
    {SYRINGE_2_5ML, _T("2.5 mL")},  {SYRINGE_5ML, _T("5 mL")},     {SYRINGE_10ML, _T("10 mL")},
    {SYRINGE_25ML, _T("25 mL")},
};

// Seconds to wait after each aspirate and dispense: larger syringes settle longer.
short DelayAfterAspirateDispense(SyringeSize size) {
    // The comparisons rely on the enumerators growing with the syringe. The 0.10 and 0.5 mL
    // syringes wait 1 second, those from 1 to 5 mL wait 2, and the 10 and 25 mL ones wait 3.
    if (size < SYRINGE_1ML) {
        return 1;
    }
    return size <= SYRINGE_5ML ? 2 : 3;
}

} // namespace

CTOCCnfgAtLineAS::CTOCCnfgAtLineAS() {
    Initialize(*this);
}

CTOCCnfgAtLineAS::CTOCCnfgAtLineAS(const CTOCCnfgAtLineAS& other) = default;
CTOCCnfgAtLineAS& CTOCCnfgAtLineAS::operator=(const CTOCCnfgAtLineAS& other) = default;
CTOCCnfgAtLineAS::~CTOCCnfgAtLineAS() = default;

void CTOCCnfgAtLineAS::Initialize(CTOCCnfgAtLineAS& settings) {
    settings.ctspDelayPriorSampling = MinutesSeconds(_T("00:30"));
    settings.dSmplInletVol = 500.0;
}

void CTOCCnfgAtLineAS::Serialize(CArchive& ar) {
    RecordImage image(ar);
    Exchange(image);
}

void CTOCCnfgAtLineAS::Exchange(RecordImage& image) {
    image(ctspDelayPriorSampling, dSmplInletVol);
}

CTOCCnfgMnlSyringe::CTOCCnfgMnlSyringe() {
    Initialize(*this);
}

CTOCCnfgMnlSyringe::CTOCCnfgMnlSyringe(const CTOCCnfgMnlSyringe& other) = default;
CTOCCnfgMnlSyringe& CTOCCnfgMnlSyringe::operator=(const CTOCCnfgMnlSyringe& other) = default;
CTOCCnfgMnlSyringe::~CTOCCnfgMnlSyringe() = default;

void CTOCCnfgMnlSyringe::Initialize(CTOCCnfgMnlSyringe& settings) {
    settings.bPromptStartSmpl = TRUE;
}

void CTOCCnfgMnlSyringe::Serialize(CArchive& ar) {
    RecordImage image(ar);
    Exchange(image);
}

void CTOCCnfgMnlSyringe::Exchange(RecordImage& image) {
    image(bPromptStartSmpl);
}

CTOCCnfgSipper::CTOCCnfgSipper() {
    Initialize(*this);
    // These lines must follow Initialize, which turns both flushes off. A new record therefore
    // flushes with acid and water, while one reset by Initialize does not.
    bFlushWithAcid = TRUE;
    bFlushWithWtr = TRUE;
}

CTOCCnfgSipper::CTOCCnfgSipper(const CTOCCnfgSipper& other) = default;
CTOCCnfgSipper& CTOCCnfgSipper::operator=(const CTOCCnfgSipper& other) = default;
CTOCCnfgSipper::~CTOCCnfgSipper() = default;

void CTOCCnfgSipper::Initialize(CTOCCnfgSipper& settings) {
    settings.bPromptStartOfSmpl = TRUE;
    settings.bFlushWithAcid = FALSE;
    settings.bFlushWithWtr = FALSE;
    settings.dSmplInletVol = 3000.0;
}

void CTOCCnfgSipper::Serialize(CArchive& ar) {
    RecordImage image(ar);
    Exchange(image);
}

void CTOCCnfgSipper::Exchange(RecordImage& image) {
    image(bPromptStartOfSmpl, bFlushWithAcid, bFlushWithWtr, dSmplInletVol);
}

CTOCCnfgRotaryAS::CTOCCnfgRotaryAS() {
    Initialize(*this);
}

CTOCCnfgRotaryAS::CTOCCnfgRotaryAS(const CTOCCnfgRotaryAS& other) = default;
CTOCCnfgRotaryAS& CTOCCnfgRotaryAS::operator=(const CTOCCnfgRotaryAS& other) = default;
CTOCCnfgRotaryAS::~CTOCCnfgRotaryAS() = default;

void CTOCCnfgRotaryAS::Initialize(CTOCCnfgRotaryAS& settings) {
    settings.sttrTrayType = ROTARY_TRAY_88_VIALS_40ML;
    settings.dSmplInletVol = 2000.0;
    settings.sSmplNeedleDpthpct = 96;
    settings.sWshNeedleDpthpct = 96;
    settings.sWasteNeedleDpthpct = 96;
    settings.wSmplStirringSpeed = 6;
    settings.vtVialType = VIAL_OPEN;
    settings.bWashNeedleAtStartSample = TRUE;
    settings.sNumberOfNeedleWashStartSample = 1;
    settings.bWashNeedleAtEndSequence = TRUE;
    settings.sNumberOfNeedleWashEndSequence = 1;
    settings.SampleStirringInAS = FALSE;
}

void CTOCCnfgRotaryAS::Serialize(CArchive& ar) {
    RecordImage image(ar);
    Exchange(image);
}

void CTOCCnfgRotaryAS::Exchange(RecordImage& image) {
    // Nothing is exchanged for formats before 29. A load then resets the record, so settings held
    // from earlier do not pass for loaded ones.
    if (!image.Has(29)) {
        // Images before 29 hold none of today's settings.
        if (image.IsLoading()) {
            Initialize(*this);
        }
        return;
    }
    image(sttrTrayType, dSmplInletVol, sSmplNeedleDpthpct, sWshNeedleDpthpct, sWasteNeedleDpthpct,
          wSmplStirringSpeed);
    if (image.IsLoading() && !image.Has(34)) {
        // Older images held the speed a hundred times finer, in steps of ten.
        wSmplStirringSpeed = static_cast<WORD>(wSmplStirringSpeed / 100 * 10);
    }
    image(vtVialType, bWashNeedleAtStartSample, sNumberOfNeedleWashStartSample, bWashNeedleAtEndSequence,
          sNumberOfNeedleWashEndSequence);
    // Came with format 72 and stands last, after the fields that older images also hold.
    image.SinceKeep(72, SampleStirringInAS);
}

CTOCCnfgXyzAS::CTOCCnfgXyzAS() {
    Initialize(*this);
    // Overrides four values just set by Initialize: a new record has two needle depths of 95
    // percent and washes of 15 seconds, where a reset one has 96 percent and 30 seconds.
    sWshNeedleDpthpct = 95;
    sWasteNeedleDpthpct = 95;
    ctspTimeOfNeedleWashStartSample = MinutesSeconds(_T("00:15"));
    ctspTimeOfNeedleWashEndSequence = MinutesSeconds(_T("00:15"));
}

CTOCCnfgXyzAS::CTOCCnfgXyzAS(const CTOCCnfgXyzAS& other) = default;
CTOCCnfgXyzAS& CTOCCnfgXyzAS::operator=(const CTOCCnfgXyzAS& other) = default;
CTOCCnfgXyzAS::~CTOCCnfgXyzAS() = default;

void CTOCCnfgXyzAS::Initialize(CTOCCnfgXyzAS& settings) {
    settings.sttxTrayType = XYZ_TRAY_4_RACKS_24_VIALS_40ML;
    settings.stdxTrayType = XYZ_STD_RACK_12_VIALS_40ML;
    settings.dSmplInletVol = 5000.0;
    settings.sSmplNeedleDpthpct = 96;
    settings.sWshNeedleDpthpct = 96;
    settings.sWasteNeedleDpthpct = 96;
    settings.vtVialType = VIAL_OPEN;
    settings.bWashNeedleAtStartSample = TRUE;
    settings.ctspTimeOfNeedleWashStartSample = MinutesSeconds(_T("00:30"));
    settings.bWashNeedleAtEndSequence = TRUE;
    settings.ctspTimeOfNeedleWashEndSequence = MinutesSeconds(_T("00:30"));
}

void CTOCCnfgXyzAS::Serialize(CArchive& ar) {
    RecordImage image(ar);
    Exchange(image);
}

void CTOCCnfgXyzAS::Exchange(RecordImage& image) {
    if (!image.Has(29)) {
        if (image.IsLoading()) {
            // An image older than format 29 yields the values of Initialize, so the depths become
            // 96 percent and the washes 30 seconds, not the constructor's 95 and 15.
            Initialize(*this);
        }
        return;
    }
    image(sttxTrayType, stdxTrayType, dSmplInletVol, sSmplNeedleDpthpct, sWshNeedleDpthpct,
          sWasteNeedleDpthpct, vtVialType, bWashNeedleAtStartSample, ctspTimeOfNeedleWashStartSample,
          bWashNeedleAtEndSequence, ctspTimeOfNeedleWashEndSequence);
}

CTOCCnfgSolids::CTOCCnfgSolids() {
    Initialize(*this);
}

CTOCCnfgSolids::CTOCCnfgSolids(const CTOCCnfgSolids& other) = default;
CTOCCnfgSolids& CTOCCnfgSolids::operator=(const CTOCCnfgSolids& other) = default;
CTOCCnfgSolids::~CTOCCnfgSolids() = default;

void CTOCCnfgSolids::Initialize(CTOCCnfgSolids& settings) {
    settings.nStandbyTemp = 900;
    settings.nThermoCoupleOffset = 100;
    settings.ctsFlushFillTime = MinutesSeconds(_T("00:10"));
    settings.ctsFlushSqueezeTime = MinutesSeconds(_T("00:20"));
    settings.nFlushCycles = 3;
    settings.dSmplInletVol = 5000.0;
    settings.dSmplChaseVol = 200.0;
    settings.ctsCupConditioningTime = MinutesSeconds(_T("01:30"));
    settings.dSOMCarbonContent = 58.0;
    settings.dReplPrimeVol = 1000.0;
    settings.bShowSOMEverywhere = TRUE;
}

void CTOCCnfgSolids::Serialize(CArchive& ar) {
    RecordImage image(ar);
    Exchange(image);
}

void CTOCCnfgSolids::Exchange(RecordImage& image) {
    // The first seven fields are in every format. The order of this list and of the calls below is
    // the stored layout, so a new field belongs at the end under a new format number.
    image(nStandbyTemp, nThermoCoupleOffset, ctsFlushFillTime, ctsFlushSqueezeTime, nFlushCycles,
          dSmplInletVol, dSmplChaseVol);
    image.SinceKeep(62, ctsCupConditioningTime).SinceKeep(63, dSOMCarbonContent);
    // Older images get the same values that Initialize sets, 1000 and TRUE. The two places have to
    // change together if loaded and new records are to agree.
    image.Since(81, dReplPrimeVol, 1000.0).Since(82, bShowSOMEverywhere, TRUE);
}

CTOCCnfgSolidsRingdown::CTOCCnfgSolidsRingdown() {
    Initialize(*this);
}

CTOCCnfgSolidsRingdown::CTOCCnfgSolidsRingdown(const CTOCCnfgSolidsRingdown& other) = default;
CTOCCnfgSolidsRingdown& CTOCCnfgSolidsRingdown::operator=(const CTOCCnfgSolidsRingdown& other) = default;
CTOCCnfgSolidsRingdown::~CTOCCnfgSolidsRingdown() = default;

void CTOCCnfgSolidsRingdown::Initialize(CTOCCnfgSolidsRingdown& settings) {
    settings.fTargetC12Conc = 5000.0f;
    settings.nInitialSplitFraction = 5;
    settings.ctsPulseDetectTime = MinutesSeconds(_T("08:00"));
    settings.bSplitByTOCConc = FALSE;
    settings.bUseFirstSniffForAll = FALSE;
    settings.fEFCStandbyFlowRate = 30.0f;
    settings.ctsSniffDetectTime = MinutesSeconds(_T("03:00"));
    settings.ctsBaselineReturnDelay = MinutesSeconds(_T("03:00"));
}

void CTOCCnfgSolidsRingdown::Serialize(CArchive& ar) {
    RecordImage image(ar);
    Exchange(image);
}

void CTOCCnfgSolidsRingdown::Exchange(RecordImage& image) {
    image(fTargetC12Conc, nInitialSplitFraction, ctsPulseDetectTime, bSplitByTOCConc, bUseFirstSniffForAll);
    // The substitutes for older images repeat the defaults of Initialize: a flow rate of 30 and
    // two times of three minutes. An image of format 77 holds the flow rate but neither time.
    image.Since(77, fEFCStandbyFlowRate, 30.0f);
    image.Since(78, ctsSniffDetectTime, MinutesSeconds(_T("03:00")))
        .Since(78, ctsBaselineReturnDelay, MinutesSeconds(_T("03:00")));
}

// The sender always sets the command; a record nobody filled carries code 0.
CRingdownCRDCommand::CRingdownCRDCommand() : eCommand(RINGDOWN_COMMAND_REQUEST{}), lstArguments(10) {}

// The members are set up first and the assignment operator then does the copying. The list is
// still empty, so its CleanUp finds nothing to remove.
CRingdownCRDCommand::CRingdownCRDCommand(const CRingdownCRDCommand& other)
    : CObject(other), eCommand(other.eCommand), lstArguments(10) {
    *this = other;
}

CRingdownCRDCommand& CRingdownCRDCommand::operator=(const CRingdownCRDCommand& other) {
    // Copying a command onto itself has to stop here, because CleanUp would empty the very list
    // the loop reads from.
    if (this == &other) {
        return *this;
    }
    eCommand = other.eCommand;
    CleanUp();
    for (POSITION position = other.lstArguments.GetHeadPosition(); position != nullptr;) {
        lstArguments.AddTail(other.lstArguments.GetNext(position));
    }
    return *this;
}

CRingdownCRDCommand::~CRingdownCRDCommand() = default;

void CRingdownCRDCommand::CleanUp() {
    lstArguments.RemoveAll();
}

void CRingdownCRDCommand::Serialize(CArchive& ar) {
    RecordImage image(ar);
    Exchange(image);
}

void CRingdownCRDCommand::Exchange(RecordImage& image) {
    // The command precedes its arguments in the archive, and the argument list stores itself
    // rather than going through the RecordImage.
    image(eCommand);
    lstArguments.Serialize(image.Archive());
}

CTOCCnfgSyringePump::CTOCCnfgSyringePump() {
    Initialize(*this);
    // Replaces the 1000 that Initialize has just set, so a pump that is only constructed has no
    // flush volume. Initialize does not touch the delay, which is why it needs a value of its own
    // here.
    dSyringeFlushVol = 0.0;
    // Set by the default syringes, by loading, or by the panel.
    sDelayAfterAspDisp = 0;
}

CTOCCnfgSyringePump::CTOCCnfgSyringePump(const CTOCCnfgSyringePump& other) = default;
CTOCCnfgSyringePump& CTOCCnfgSyringePump::operator=(const CTOCCnfgSyringePump& other) = default;
CTOCCnfgSyringePump::~CTOCCnfgSyringePump() = default;

// Sets the aspirate and dispense speeds of the sample, acid, psulf and rinse groups, eight fields
// in all. The TC dispense, reagent aspirate and waste flush speeds stay as they are.
void CTOCCnfgSyringePump::SetAllSpeeds(short aspirate, short dispense) {
    sSmplAspirateSpeedpct = sAcidAspirateSpeedpct = sPsulfAspirateSpeedpct = sRinseAspirateSpeedpct =
        aspirate;
    sSmplDispenseSpeedpct = sAcidDispenseSpeedpct = sPsulfDispenseSpeedpct = sRinseDispenseSpeedpct =
        dispense;
}

// Leaves sDelayAfterAspDisp alone, so resetting a pump in use keeps its delay. The size becomes
// SYRINGE_NONE and the loop volume 0 until a caller sets the size and calls
// InitializeSyringeLoopVolume.
void CTOCCnfgSyringePump::Initialize(CTOCCnfgSyringePump& pump) {
    pump.syringesizePump = SYRINGE_NONE;
    pump.sTCDispenseSpeedpct = 10;
    pump.sReagentAspirateSpeedpct = 30;
    pump.sWasteFlushSpeedpct = 40;
    pump.dSyringeFlushVol = 1000.0;
    pump.dSyringeLoopVol = 0.0;
    pump.dVolToAcidBottle = 2000.0;
    pump.dVolToPsulfBottle = 2000.0;
    pump.dVolToRinseBottle = 5000.0;
    pump.dMiniPrimeVol = 0.0;
    pump.sSmplOverfillVolpct = pump.sAcidOverfillVolpct = pump.sPsulfOverfillVolpct =
        pump.sRinseOverfillVolpct = 5;
    pump.SetAllSpeeds(80, 100);
}

// Derives the loop volume and the speeds from syringesizePump, so the size must be set before the
// call. Speeds set by hand are overwritten.
void CTOCCnfgSyringePump::InitializeSyringeLoopVolume() {
    // The numeric value of the size enumerator goes into the sum, so changing an enumerator's
    // value would change this volume. Exchange uses the same formula for images that lack the
    // field.
    dSyringeLoopVol = static_cast<double>(syringesizePump) + 1000.0;
    sTCDispenseSpeedpct = 10;
    // From 5 mL up, the larger the syringe the lower the speeds: 60 and 80, then 40 and 60, then
    // 20 and 30. The smaller sizes and SYRINGE_NONE share the default of 80 and 100.
    switch (syringesizePump) {
    case SYRINGE_5ML:
        SetAllSpeeds(60, 80);
        break;
    case SYRINGE_10ML:
        SetAllSpeeds(40, 60);
        break;
    case SYRINGE_25ML:
        SetAllSpeeds(20, 30);
        break;
    default:
        SetAllSpeeds(80, 100);
        break;
    }
}

CString CTOCCnfgSyringePump::GetSyringeName(SyringeSize size) {
    for (const SyringeName& syringe : kSyringes) {
        if (syringe.size == size) {
            return syringe.name;
        }
    }
    // A size that is not in the table, such as SYRINGE_NONE, has an empty name.
    return CString();
}

SyringeSize CTOCCnfgSyringePump::GetSyringeSize(const CString& name) {
    for (const SyringeName& syringe : kSyringes) {
        // Case is ignored but the rest must match in full: "5 ML" finds the 5 mL syringe, while
        // "0.1 mL" does not find the one named "0.10 mL" and gives SYRINGE_NONE.
        if (name.CompareNoCase(syringe.name) == 0) {
            return syringe.size;
        }
    }
    return SYRINGE_NONE;
}

void CTOCCnfgSyringePump::Serialize(CArchive& ar) {
    RecordImage image(ar);
    Exchange(image);
}

void CTOCCnfgSyringePump::Exchange(RecordImage& image) {
    // The size has to come first, since the substitutes for the loop volume and the delay further
    // down are computed from it.
    image(syringesizePump);
    // Formats before 33 hold an overfill percentage and two speeds for each of four groups. Later
    // ones hold only the sample speeds and the TC, reagent and waste speeds. A load leaves the
    // fields of the other layout as they were in the record.
    if (!image.Has(33)) {
        image(sSmplOverfillVolpct, sSmplAspirateSpeedpct, sSmplDispenseSpeedpct, sAcidOverfillVolpct,
              sAcidAspirateSpeedpct, sAcidDispenseSpeedpct, sPsulfOverfillVolpct, sPsulfAspirateSpeedpct,
              sPsulfDispenseSpeedpct, sRinseOverfillVolpct, sRinseAspirateSpeedpct, sRinseDispenseSpeedpct);
    } else {
        image(sSmplAspirateSpeedpct, sSmplDispenseSpeedpct).SinceKeep(50, sTCDispenseSpeedpct);
        image(sReagentAspirateSpeedpct, sWasteFlushSpeedpct);
    }
    image(dSyringeFlushVol);
    // An image older than format 14 gets the loop volume that belongs to the size just read, by
    // the rule of InitializeSyringeLoopVolume.
    image.Since(14, dSyringeLoopVol, static_cast<double>(syringesizePump) + 1000.0);
    image(dVolToAcidBottle, dVolToPsulfBottle, dVolToRinseBottle);
    // For images before format 25 the delay follows from the size, so a 10 mL pump gets 3 seconds
    // instead of the constructor's 0.
    image.Since(25, sDelayAfterAspDisp, DelayAfterAspirateDispense(syringesizePump));
    image.SinceKeep(41, dMiniPrimeVol);
}

CTOCCnfgSyringePumpHeader::CTOCCnfgSyringePumpHeader()
    : nBubbleAspirateMotorSteps(192), nBacklashSteps(48), lstSyringePumps(10) {}

// The copying of the pumps is left to the assignment operator, which needs a constructed list
// because it calls CleanUp on it first.
CTOCCnfgSyringePumpHeader::CTOCCnfgSyringePumpHeader(const CTOCCnfgSyringePumpHeader& other)
    : CObject(other), nBubbleAspirateMotorSteps(other.nBubbleAspirateMotorSteps),
      nBacklashSteps(other.nBacklashSteps), lstSyringePumps(10) {
    *this = other;
}

CTOCCnfgSyringePumpHeader& CTOCCnfgSyringePumpHeader::operator=(const CTOCCnfgSyringePumpHeader& other) {
    // Guards the pumps: on self-assignment CleanUp would delete the objects the loop is about to
    // copy.
    if (this == &other) {
        return *this;
    }
    nBubbleAspirateMotorSteps = other.nBubbleAspirateMotorSteps;
    nBacklashSteps = other.nBacklashSteps;
    CleanUp();
    for (POSITION position = other.lstSyringePumps.GetHeadPosition(); position != nullptr;) {
        const CTOCCnfgSyringePump* pump = other.lstSyringePumps.GetNext(position);
        // Each pump is copied into a new object, so the two headers never delete the same one. A
        // null entry stays null and keeps its place.
        lstSyringePumps.AddTail(pump != nullptr ? new CTOCCnfgSyringePump(*pump) : nullptr);
    }
    return *this;
}

CTOCCnfgSyringePumpHeader::~CTOCCnfgSyringePumpHeader() {
    CleanUp();
}

void CTOCCnfgSyringePumpHeader::CreateDefaultSyringes(CTOCCnfgSyringePumpHeader& header) {
    // The default set replaces whatever the header held; pointers to its earlier pumps are invalid
    // afterwards.
    header.CleanUp();
    for (const SyringeName& syringe : kSyringes) {
        auto* pump = new CTOCCnfgSyringePump;
        // Called again after the constructor to bring the flush volume back from 0 to 1000. It
        // also resets the size, so it must come before the next line.
        CTOCCnfgSyringePump::Initialize(*pump);
        pump->syringesizePump = syringe.size;
        // Needs the size set just above and replaces the speeds from Initialize. The 25 mL pump,
        // for example, ends up with speeds of 20 and 30, and the next line gives it a delay of 3
        // seconds.
        pump->InitializeSyringeLoopVolume();
        pump->sDelayAfterAspDisp = DelayAfterAspirateDispense(syringe.size);
        // From here on the list owns the pump, and CleanUp deletes it.
        header.lstSyringePumps.AddTail(pump);
    }
}

void CTOCCnfgSyringePumpHeader::CleanUp() {
    owned_list::DeleteAll(lstSyringePumps);
}

BOOL CTOCCnfgSyringePumpHeader::ValidateData() const {
    // Checks only for null entries; sizes, speeds and volumes are not examined.
    return owned_list::HasNoNull(lstSyringePumps);
}

void CTOCCnfgSyringePumpHeader::Serialize(CArchive& ar) {
    RecordImage image(ar);
    Exchange(image);
}

void CTOCCnfgSyringePumpHeader::Exchange(RecordImage& image) {
    if (image.IsLoading()) {
        // The pumps held so far are deleted first, so the header ends up with the loaded set
        // alone.
        CleanUp();
    }
    // Images before format 41 get the step counts that the constructor also uses, 192 and 48.
    image.Since(41, nBubbleAspirateMotorSteps, 192).Since(41, nBacklashSteps, 48);
    owned_list::Exchange(image.Archive(), lstSyringePumps);
}
