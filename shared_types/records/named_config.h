/*
 * Holds one configuration as plain public values that callers read and write directly. Initialize
 * and InitializeExtIOVariables fill in defaults, while Serialize and Exchange move the same fields
 * to or from an archive. Nothing here keeps related fields in step: after changing the
 * sample-introduction device, a caller has to run InitializeExtIOVariables itself if the relays
 * and formats should follow.
 */
#pragma once

// One named instrument configuration: active syringe and sample-introduction
// device, modules and chambers, standby settings, relays, analog outputs, CSV
// output, rinse and prime at the start of a run, and its authorship.
#include "platform/core/cstring.h"
#include "platform/core/datetime.h"
#include "platform/core/object.h"
#include "shared_types/records/enums.h"
#include "shared_types/status/time_span_ext.h"

class RecordImage;

class TOCConfigStruct : public CObject {
    DECLARE_SERIAL(TOCConfigStruct)
public:
    // Starts with the wet chemistry defaults; call Initialize for another mode.
    TOCConfigStruct();
    // Copies everything, including the name, authors and dates, so a duplicate meant as a new
    // configuration needs its own set afterwards.
    TOCConfigStruct(const TOCConfigStruct& other);
    TOCConfigStruct& operator=(const TOCConfigStruct& other);
    ~TOCConfigStruct() override;

    // Every field to its default for the oxidation mode.
    void Initialize(TOCOxidationMode mode);
    // The expansion-relay purposes and analog-output formats that suit the
    // sample-introduction device; the mode has no effect.
    void InitializeExtIOVariables(SampleIntro intro, TOCOxidationMode mode);

    void Serialize(CArchive& ar) override;
    // Works on an image that is already open, so a caller can store an older version, while
    // Serialize uses the current one.
    void Exchange(RecordImage& image);

    CString strName;
    SyringeSize syringeSizeActive;
    // After a completed load this is never SI_SOLIDS_CRDS_OLD, which becomes SI_SOLIDS with
    // bWithSolidsCRDS set.
    SampleIntro siActvIntroDevice;
    BOOL bUsePOCModule;
    WORD wPOCReactorTemp;
    BOOL bUseCO2Trap;
    BOOL bUseTNbModule;
    SequenceRuntype seqRunType;
    BOOL bUseEFCModule;
    BOOL bUseAttachedPrinter;
    BOOL bUseAttachedKeyboard;
    BOOL bEnableUserNotice;
    BOOL bEnableAutoRepeatOfSeq;
    // Stored even while auto-repeat is off, so switching it off does not lose the span; the reset
    // value is zero.
    CTimeSpanExt ctspAutoRepeatSeq;
    WORD wTICStandbyTemp;
    // The mode decides the default: 90 for wet chemistry, 680 for combustion and solids.
    WORD wTOCTCStandbyTemp;
    BOOL bEnablePriming;
    float m_fStandBySystemPressure;
    float m_fStandbyFlowrate;
    BOOL m_bEnableChamber1;
    BOOL m_bEnableChamber2;
    BOOL bBuiltInInputInternalRelay1;
    BOOL bBuiltInInputInternalRelay2;
    RelayPurpose BuiltInInputInternalRelay1Purpose;
    RelayPurpose BuiltInInputInternalRelay2Purpose;
    RelayInputFreq BuiltInInputInternalRelay1InputFreq;
    RelayInputFreq BuiltInInputInternalRelay2InputFreq;
    BOOL bBuiltInOutputInternalRelay1;
    BOOL bBuiltInOutputInternalRelay2;
    RelayPurpose BuiltInOutputInternalRelay1Purpose;
    RelayPurpose BuiltInOutputInternalRelay2Purpose;
    // The reserved values are part of the archive layout, so removing one would shift all the
    // fields stored after it.
    double dReserved1;
    double dReserved2;
    double dReserved3;
    double dReserved4;
    RelayAction BuiltInOutputInternalRelay1Action;
    RelayAction BuiltInOutputInternalRelay2Action;
    ResetAlarmsAfter ResetBuiltInAlarmsAfter;
    BOOL bExpansionOutputExternalRelay3;
    // InitializeExtIOVariables overwrites this and the purposes of relays 4 to 6.
    RelayPurpose ExpansionOutputExternalRelay3Purpose;
    double dExpansionOutputExternalRelay3Low;
    double dExpansionOutputExternalRelay3High;
    RelayAction ExpansionOutputExternalRelay3Action;
    BOOL bExpansionOutputExternalRelay4;
    RelayPurpose ExpansionOutputExternalRelay4Purpose;
    double dExpansionOutputExternalRelay4Low;
    double dExpansionOutputExternalRelay4High;
    RelayAction ExpansionOutputExternalRelay4Action;
    BOOL bExpansionOutputExternalRelay5;
    RelayPurpose ExpansionOutputExternalRelay5Purpose;
    double dExpansionOutputExternalRelay5Low;
    double dExpansionOutputExternalRelay5High;
    RelayAction ExpansionOutputExternalRelay5Action;
    BOOL bExpansionOutputExternalRelay6;
    RelayPurpose ExpansionOutputExternalRelay6Purpose;
    double dExpansionOutputExternalRelay6Low;
    double dExpansionOutputExternalRelay6High;
    RelayAction ExpansionOutputExternalRelay6Action;
    ResetAlarmsAfter ResetExpansionAlarmsAfter;
    OutputFrequency outputFrequencyOutput;
    INT reservedOutput1;
    INT reservedOutput2;
    BOOL bAnalogOutputLine1;
    // Set together with the relay purposes: FORMAT_CONC_QC1 for the at-line device, otherwise
    // FORMAT_CONC_TOC.
    OutputDataFormat outputDataFormatLine1;
    double dMinRenge1;
    double dMaxRenge1;
    BOOL bAnalogOutputLine2;
    OutputDataFormat outputDataFormatLine2;
    double dMinRenge2;
    double dMaxRenge2;
    BOOL bAnalogOutputLine3;
    OutputDataFormat outputDataFormatLine3;
    double dMinRenge3;
    double dMaxRenge3;
    BOOL bAnalogOutputLine4;
    OutputDataFormat outputDataFormatLine4;
    double dMinRenge4;
    double dMaxRenge4;
    CString strCreatedBy;
    COleDateTime oleDtsCreatedDts;
    CString strLastModifiedBy;
    // Equals the creation time after Initialize. Assignment and loading carry it over unchanged,
    // so code that edits a configuration has to update it.
    COleDateTime oleDtsLastModifiedDts;
    BOOL bUseCSVOutput;
    CString strCSVOutputPath;
    BOOL bEnableRinse;
    double dRinseVolumeAtStart;
    BOOL bPerformSyringePrime;
    BOOL bWithSolidsCRDS;
};
