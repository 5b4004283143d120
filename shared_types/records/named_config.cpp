/*
 * Fills, stores and loads one named configuration. Initialize sets the defaults common to all
 * modes, then the relay purposes and output formats, and last the values that depend on the
 * oxidation mode. Serialize opens a RecordImage, which handles the version, and Exchange passes
 * the fields through it in archive order. Fields that an older image lacks get a fallback or keep
 * their value, so what a load yields can depend on what the object held before.
 */
#include "shared_types/records/named_config.h"

#include "shared_types/records/record_image.h"

IMPLEMENT_SERIAL(TOCConfigStruct, CObject, 1)

TOCConfigStruct::TOCConfigStruct() {
    // Wet chemistry gives a new object its starting values, including 90 degrees for both standby
    // temperatures. Loading relies on this, since some fields missing from old images keep what
    // they hold.
    Initialize(OXIDATION_MODE_WET_CHEMISTRY);
}

// Memberwise copying is enough because the record holds values only and owns nothing through a
// pointer.
TOCConfigStruct::TOCConfigStruct(const TOCConfigStruct& other) = default;
TOCConfigStruct& TOCConfigStruct::operator=(const TOCConfigStruct& other) = default;
TOCConfigStruct::~TOCConfigStruct() = default;

void TOCConfigStruct::Initialize(TOCOxidationMode mode) {
    strName.Empty();
    syringeSizeActive = SYRINGE_NONE;
    siActvIntroDevice = SI_SIPPER;
    bUsePOCModule = FALSE;
    wPOCReactorTemp = 200;
    bUseCO2Trap = FALSE;
    bUseTNbModule = FALSE;
    seqRunType = SEQ_RUN_MULTIPLEXING;
    bUseEFCModule = FALSE;
    bUseAttachedPrinter = FALSE;
    bUseAttachedKeyboard = FALSE;
    bEnableUserNotice = TRUE;
    bEnableAutoRepeatOfSeq = FALSE;
    ctspAutoRepeatSeq = CTimeSpanExt(0, 0, 0);
    bEnablePriming = FALSE;
    m_fStandBySystemPressure = 20.0f;
    m_fStandbyFlowrate = 30.0f;
    m_bEnableChamber1 = TRUE;
    m_bEnableChamber2 = TRUE;
    bBuiltInInputInternalRelay1 = FALSE;
    bBuiltInInputInternalRelay2 = FALSE;
    BuiltInInputInternalRelay1Purpose = RELAY_REMOTE_START;
    BuiltInInputInternalRelay2Purpose = RELAY_REMOTE_STOP;
    BuiltInInputInternalRelay1InputFreq = INPUT_FREQ_ONCE_PER_SAMPLE;
    BuiltInInputInternalRelay2InputFreq = INPUT_FREQ_ONCE_PER_SAMPLE;
    bBuiltInOutputInternalRelay1 = FALSE;
    bBuiltInOutputInternalRelay2 = FALSE;
    BuiltInOutputInternalRelay1Purpose = RELAY_SYSTEM_ERROR;
    BuiltInOutputInternalRelay2Purpose = RELAY_SYSTEM_ERROR;
    dReserved1 = dReserved2 = dReserved3 = dReserved4 = 0.0;
    BuiltInOutputInternalRelay1Action = ACTION_ABORT;
    BuiltInOutputInternalRelay2Action = ACTION_ABORT;
    ResetBuiltInAlarmsAfter = RESET_USER_ACK_ONLY;
    bExpansionOutputExternalRelay3 = bExpansionOutputExternalRelay4 = FALSE;
    bExpansionOutputExternalRelay5 = bExpansionOutputExternalRelay6 = FALSE;
    dExpansionOutputExternalRelay3Low = dExpansionOutputExternalRelay4Low = 0.0;
    dExpansionOutputExternalRelay5Low = dExpansionOutputExternalRelay6Low = 0.0;
    // With the low limits at 0, the reset window of each expansion relay runs from 0 to 1000000.
    dExpansionOutputExternalRelay3High = dExpansionOutputExternalRelay4High = 1000000.0;
    dExpansionOutputExternalRelay5High = dExpansionOutputExternalRelay6High = 1000000.0;
    ExpansionOutputExternalRelay3Action = ExpansionOutputExternalRelay4Action = ACTION_ABORT;
    ExpansionOutputExternalRelay5Action = ExpansionOutputExternalRelay6Action = ACTION_ABORT;
    ResetExpansionAlarmsAfter = RESET_USER_ACK_ONLY;
    outputFrequencyOutput = OUTPUT_ONCE_PER_SAMPLE;
    reservedOutput1 = reservedOutput2 = 0;
    bAnalogOutputLine1 = bAnalogOutputLine2 = bAnalogOutputLine3 = bAnalogOutputLine4 = FALSE;
    dMinRenge1 = dMinRenge2 = dMinRenge3 = dMinRenge4 = 0.0;
    dMaxRenge1 = dMaxRenge2 = dMaxRenge3 = dMaxRenge4 = 1000000.0;
    strCreatedBy.Empty();
    oleDtsCreatedDts = COleDateTime::GetCurrentTime();
    strLastModifiedBy.Empty();
    // Copied from the creation time rather than read from the clock again, so the two are exactly
    // equal in a fresh configuration.
    oleDtsLastModifiedDts = oleDtsCreatedDts;

    // The device is still SI_SIPPER here, so all four relays get RELAY_CONC_TOC and all four lines
    // FORMAT_CONC_TOC. Code that later selects SI_ATLINE_AS has to call this again to get the
    // at-line set.
    InitializeExtIOVariables(siActvIntroDevice, mode);

    // Must follow the common defaults, because it overrides some of them: combustion, for example,
    // replaces SYRINGE_NONE with SYRINGE_2_5ML and sets 680 degrees for TOC/TC but 90 for TIC.
    switch (mode) {
    case OXIDATION_MODE_WET_CHEMISTRY:
        syringeSizeActive = SYRINGE_10ML;
        wTICStandbyTemp = 90;
        wTOCTCStandbyTemp = 90;
        bUsePOCModule = FALSE;
        break;
    case OXIDATION_MODE_COMBUSTION:
        syringeSizeActive = SYRINGE_2_5ML;
        wTICStandbyTemp = 90;
        wTOCTCStandbyTemp = 680;
        bUsePOCModule = FALSE;
        bUseTNbModule = FALSE;
        bEnableAutoRepeatOfSeq = FALSE;
        break;
    case OXIDATION_MODE_SOLIDS:
        syringeSizeActive = SYRINGE_NONE;
        // Replaces the SI_SIPPER set above. The relay purposes chosen for the sipper still fit,
        // since every device other than SI_ATLINE_AS gets the same ones.
        siActvIntroDevice = SI_NONE;
        wTOCTCStandbyTemp = 680;
        bUseTNbModule = FALSE;
        bEnableAutoRepeatOfSeq = FALSE;
        break;
    default:
        syringeSizeActive = SYRINGE_NONE;
        break;
    }

    bUseCSVOutput = FALSE;
    strCSVOutputPath.Empty();
    bEnableRinse = FALSE;
    dRinseVolumeAtStart = 5000.0;
    bPerformSyringePrime = FALSE;
    bWithSolidsCRDS = FALSE;
}

// Overwrites the four purposes and four formats whatever they held, but leaves the enable flags,
// limits and actions alone. Relay numbers run two ahead of the at-line numbers: relay 3 takes
// RELAY_ATLINE_1 and relay 6 takes RELAY_ATLINE_4.
void TOCConfigStruct::InitializeExtIOVariables(SampleIntro intro, TOCOxidationMode /*mode*/) {
    const bool atLine = intro == SI_ATLINE_AS;
    ExpansionOutputExternalRelay3Purpose = atLine ? RELAY_ATLINE_1 : RELAY_CONC_TOC;
    ExpansionOutputExternalRelay4Purpose = atLine ? RELAY_ATLINE_2 : RELAY_CONC_TOC;
    ExpansionOutputExternalRelay5Purpose = atLine ? RELAY_ATLINE_3 : RELAY_CONC_TOC;
    ExpansionOutputExternalRelay6Purpose = atLine ? RELAY_ATLINE_4 : RELAY_CONC_TOC;
    outputDataFormatLine1 = atLine ? FORMAT_CONC_QC1 : FORMAT_CONC_TOC;
    outputDataFormatLine2 = atLine ? FORMAT_CONC_QC2 : FORMAT_CONC_TOC;
    outputDataFormatLine3 = atLine ? FORMAT_CONC_QC3 : FORMAT_CONC_TOC;
    outputDataFormatLine4 = atLine ? FORMAT_CONC_QC4 : FORMAT_CONC_TOC;
}

void TOCConfigStruct::Serialize(CArchive& ar) {
    // Constructing the image already stores or loads the version, so it has to come before any
    // field; Exchange then decides from that version which fields are present.
    RecordImage image(ar);
    Exchange(image);
}

void TOCConfigStruct::Exchange(RecordImage& image) {
    // The order of these calls is the file layout. Swapping, removing or inserting a field without
    // a version test makes every later field of an existing file load from the wrong place.
    image(strName, syringeSizeActive, siActvIntroDevice, bUsePOCModule);
    // An image of version 29 holds no such value: nothing is read and the field becomes 200. From
    // version 30 on it is read from the archive.
    image.Since(30, wPOCReactorTemp, 200);
    image(bUseCO2Trap, bUseTNbModule);
    image.Since(15, seqRunType, SEQ_RUN_MULTIPLEXING);
    // For an image before version 3 the field keeps its value: FALSE in a new object, but the
    // previous setting in one that is loaded again.
    image.SinceKeep(3, bUseEFCModule);
    image(bUseAttachedPrinter, bUseAttachedKeyboard, bEnableUserNotice, bEnableAutoRepeatOfSeq,
          ctspAutoRepeatSeq, wTICStandbyTemp, wTOCTCStandbyTemp);
    image.SinceKeep(2, bEnablePriming);
    image.Since(12, m_fStandBySystemPressure, 20.0f);
    // Version numbers need not rise down the list: 18 stands before 14 because the position
    // follows the layout, not the age of the field.
    image.Since(18, m_fStandbyFlowrate, 30.0f);
    image.Since(14, m_bEnableChamber1, TRUE);
    image.Since(14, m_bEnableChamber2, TRUE);
    image(bBuiltInInputInternalRelay1, bBuiltInInputInternalRelay2, BuiltInInputInternalRelay1Purpose,
          BuiltInInputInternalRelay2Purpose, BuiltInInputInternalRelay1InputFreq,
          BuiltInInputInternalRelay2InputFreq, bBuiltInOutputInternalRelay1, bBuiltInOutputInternalRelay2,
          BuiltInOutputInternalRelay1Purpose, BuiltInOutputInternalRelay2Purpose, dReserved1, dReserved2,
          dReserved3, dReserved4, BuiltInOutputInternalRelay1Action, BuiltInOutputInternalRelay2Action,
          ResetBuiltInAlarmsAfter);
    // Each expansion relay is stored as one group of flag, purpose, low, high and action, whereas
    // the built-in relays above are stored by kind of field.
    image(bExpansionOutputExternalRelay3, ExpansionOutputExternalRelay3Purpose,
          dExpansionOutputExternalRelay3Low, dExpansionOutputExternalRelay3High,
          ExpansionOutputExternalRelay3Action);
    image(bExpansionOutputExternalRelay4, ExpansionOutputExternalRelay4Purpose,
          dExpansionOutputExternalRelay4Low, dExpansionOutputExternalRelay4High,
          ExpansionOutputExternalRelay4Action);
    image(bExpansionOutputExternalRelay5, ExpansionOutputExternalRelay5Purpose,
          dExpansionOutputExternalRelay5Low, dExpansionOutputExternalRelay5High,
          ExpansionOutputExternalRelay5Action);
    image(bExpansionOutputExternalRelay6, ExpansionOutputExternalRelay6Purpose,
          dExpansionOutputExternalRelay6Low, dExpansionOutputExternalRelay6High,
          ExpansionOutputExternalRelay6Action);
    image(ResetExpansionAlarmsAfter, outputFrequencyOutput, reservedOutput1, reservedOutput2);
    image(bAnalogOutputLine1, outputDataFormatLine1, dMinRenge1, dMaxRenge1);
    image(bAnalogOutputLine2, outputDataFormatLine2, dMinRenge2, dMaxRenge2);
    image(bAnalogOutputLine3, outputDataFormatLine3, dMinRenge3, dMaxRenge3);
    image(bAnalogOutputLine4, outputDataFormatLine4, dMinRenge4, dMaxRenge4);
    image(strCreatedBy, oleDtsCreatedDts, strLastModifiedBy, oleDtsLastModifiedDts);
    // The empty fallback also clears a path left in the object from before the load.
    image.Since(25, bUseCSVOutput, FALSE).Since(25, strCSVOutputPath, CString());
    // Older images left the rinse volume at 0.1, not at the reset value.
    image.Since(28, bEnableRinse, FALSE).Since(28, dRinseVolumeAtStart, 0.1);
    image.Since(32, bPerformSyringePrime, FALSE);
    image.Since(80, bWithSolidsCRDS, FALSE);

    // Converts the old combined device value into a device plus a flag. It must come after the
    // version 80 field: an image of version 79 first sets the flag to FALSE, and only then does
    // this make it TRUE. Storing leaves the object unchanged.
    if (image.IsLoading() && siActvIntroDevice == SI_SOLIDS_CRDS_OLD) {
        siActvIntroDevice = SI_SOLIDS;
        bWithSolidsCRDS = TRUE;
    }
}
