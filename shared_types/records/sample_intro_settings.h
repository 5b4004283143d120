#pragma once

// Settings pages of the sample-introduction devices (rotary, XYZ and at-line
// autosamplers, manual syringe, sipper, solids module alone and with the CRDS
// analyser), the syringe pump per syringe size with the list of them, and one
// command for the CRDS analyser. Volumes are microlitres, depths and speeds
// percent; time spans hold minutes and seconds.
#include "platform/core/cstring.h"
#include "platform/core/list.h"
#include "platform/core/object.h"
#include "shared_types/records/enums.h"
#include "shared_types/records/owned_list.h"
#include "shared_types/status/time_span_ext.h"

class RecordImage;

class CTOCCnfgAtLineAS : public CObject {
    DECLARE_SERIAL(CTOCCnfgAtLineAS)
public:
    CTOCCnfgAtLineAS();
    CTOCCnfgAtLineAS(const CTOCCnfgAtLineAS& other);
    CTOCCnfgAtLineAS& operator=(const CTOCCnfgAtLineAS& other);
    ~CTOCCnfgAtLineAS() override;

    static void Initialize(CTOCCnfgAtLineAS& settings);
    void Serialize(CArchive& ar) override;
    void Exchange(RecordImage& image);

    CTimeSpanExt ctspDelayPriorSampling;
    double dSmplInletVol;
};

class CTOCCnfgMnlSyringe : public CObject {
    DECLARE_SERIAL(CTOCCnfgMnlSyringe)
public:
    CTOCCnfgMnlSyringe();
    CTOCCnfgMnlSyringe(const CTOCCnfgMnlSyringe& other);
    CTOCCnfgMnlSyringe& operator=(const CTOCCnfgMnlSyringe& other);
    ~CTOCCnfgMnlSyringe() override;

    static void Initialize(CTOCCnfgMnlSyringe& settings);
    void Serialize(CArchive& ar) override;
    void Exchange(RecordImage& image);

    BOOL bPromptStartSmpl;
};

class CTOCCnfgSipper : public CObject {
    DECLARE_SERIAL(CTOCCnfgSipper)
public:
    // The constructor flushes with acid and water; Initialize does not.
    CTOCCnfgSipper();
    CTOCCnfgSipper(const CTOCCnfgSipper& other);
    CTOCCnfgSipper& operator=(const CTOCCnfgSipper& other);
    ~CTOCCnfgSipper() override;

    static void Initialize(CTOCCnfgSipper& settings);
    void Serialize(CArchive& ar) override;
    void Exchange(RecordImage& image);

    BOOL bPromptStartOfSmpl;
    BOOL bFlushWithAcid;
    BOOL bFlushWithWtr;
    double dSmplInletVol;
};

class CTOCCnfgRotaryAS : public CObject {
    DECLARE_SERIAL(CTOCCnfgRotaryAS)
public:
    CTOCCnfgRotaryAS();
    CTOCCnfgRotaryAS(const CTOCCnfgRotaryAS& other);
    CTOCCnfgRotaryAS& operator=(const CTOCCnfgRotaryAS& other);
    ~CTOCCnfgRotaryAS() override;

    static void Initialize(CTOCCnfgRotaryAS& settings);
    void Serialize(CArchive& ar) override;
    void Exchange(RecordImage& image);

    SmplTrayTypeRotaryAS sttrTrayType;
    double dSmplInletVol;
    short sSmplNeedleDpthpct;
    short sWshNeedleDpthpct;
    short sWasteNeedleDpthpct;
    WORD wSmplStirringSpeed;
    VialType vtVialType;
    BOOL bWashNeedleAtStartSample;
    short sNumberOfNeedleWashStartSample;
    BOOL bWashNeedleAtEndSequence;
    short sNumberOfNeedleWashEndSequence;
    BOOL SampleStirringInAS;
};

class CTOCCnfgXyzAS : public CObject {
    DECLARE_SERIAL(CTOCCnfgXyzAS)
public:
    // The constructor's needle depths and wash times differ from Initialize's.
    CTOCCnfgXyzAS();
    CTOCCnfgXyzAS(const CTOCCnfgXyzAS& other);
    CTOCCnfgXyzAS& operator=(const CTOCCnfgXyzAS& other);
    ~CTOCCnfgXyzAS() override;

    static void Initialize(CTOCCnfgXyzAS& settings);
    void Serialize(CArchive& ar) override;
    void Exchange(RecordImage& image);

    SmplTrayTypeXYZAS sttxTrayType;
    StdTrayTypeXYZAS stdxTrayType;
    double dSmplInletVol;
    short sSmplNeedleDpthpct;
    short sWshNeedleDpthpct;
    short sWasteNeedleDpthpct;
    VialType vtVialType;
    BOOL bWashNeedleAtStartSample;
    CTimeSpanExt ctspTimeOfNeedleWashStartSample;
    BOOL bWashNeedleAtEndSequence;
    CTimeSpanExt ctspTimeOfNeedleWashEndSequence;
};

class CTOCCnfgSolids : public CObject {
    DECLARE_SERIAL(CTOCCnfgSolids)
public:
    CTOCCnfgSolids();
    CTOCCnfgSolids(const CTOCCnfgSolids& other);
    CTOCCnfgSolids& operator=(const CTOCCnfgSolids& other);
    ~CTOCCnfgSolids() override;

    static void Initialize(CTOCCnfgSolids& settings);
    void Serialize(CArchive& ar) override;
    void Exchange(RecordImage& image);

    INT nStandbyTemp;
    INT nThermoCoupleOffset;
    CTimeSpanExt ctsFlushFillTime;
    CTimeSpanExt ctsFlushSqueezeTime;
    INT nFlushCycles;
    double dSmplInletVol;
    double dSmplChaseVol;
    CTimeSpanExt ctsCupConditioningTime;
    // Percent carbon of soil organic matter, for the %SOM result.
    double dSOMCarbonContent;
    double dReplPrimeVol;
    BOOL bShowSOMEverywhere;
};

class CTOCCnfgSolidsRingdown : public CObject {
    DECLARE_SERIAL(CTOCCnfgSolidsRingdown)
public:
    CTOCCnfgSolidsRingdown();
    CTOCCnfgSolidsRingdown(const CTOCCnfgSolidsRingdown& other);
    CTOCCnfgSolidsRingdown& operator=(const CTOCCnfgSolidsRingdown& other);
    ~CTOCCnfgSolidsRingdown() override;

    static void Initialize(CTOCCnfgSolidsRingdown& settings);
    void Serialize(CArchive& ar) override;
    void Exchange(RecordImage& image);

    // ppmv.
    float fTargetC12Conc;
    INT nInitialSplitFraction;
    CTimeSpanExt ctsPulseDetectTime;
    BOOL bSplitByTOCConc;
    BOOL bUseFirstSniffForAll;
    float fEFCStandbyFlowRate;
    CTimeSpanExt ctsSniffDetectTime;
    CTimeSpanExt ctsBaselineReturnDelay;
};

// One command for the CRDS analyser with its arguments, in order.
class CRingdownCRDCommand : public CObject {
    DECLARE_SERIAL(CRingdownCRDCommand)
public:
    CRingdownCRDCommand();
    CRingdownCRDCommand(const CRingdownCRDCommand& other);
    CRingdownCRDCommand& operator=(const CRingdownCRDCommand& other);
    ~CRingdownCRDCommand() override;

    void CleanUp();
    // Loading appends the stored arguments to those already held.
    void Serialize(CArchive& ar) override;
    void Exchange(RecordImage& image);

    RINGDOWN_COMMAND_REQUEST eCommand;
    CList<CString, const CString&> lstArguments;
};

class CTOCCnfgSyringePump : public CObject {
    DECLARE_SERIAL(CTOCCnfgSyringePump)
public:
    CTOCCnfgSyringePump();
    CTOCCnfgSyringePump(const CTOCCnfgSyringePump& other);
    CTOCCnfgSyringePump& operator=(const CTOCCnfgSyringePump& other);
    ~CTOCCnfgSyringePump() override;

    // The defaults; the size becomes 0 and the delay after aspirate and dispense stays.
    static void Initialize(CTOCCnfgSyringePump& pump);
    // Loop volume and speeds that suit the syringe size.
    void InitializeSyringeLoopVolume();
    // "0.10 mL" ... "25 mL"; empty for a value that is no syringe size.
    static CString GetSyringeName(SyringeSize size);
    // The size a name stands for, ignoring case; 0 when it names none.
    static SyringeSize GetSyringeSize(const CString& name);

    void Serialize(CArchive& ar) override;
    void Exchange(RecordImage& image);

    SyringeSize syringesizePump;
    short sSmplAspirateSpeedpct;
    short sSmplDispenseSpeedpct;
    short sTCDispenseSpeedpct;
    short sReagentAspirateSpeedpct;
    short sWasteFlushSpeedpct;
    double dSyringeFlushVol;
    double dSyringeLoopVol;
    double dVolToAcidBottle;
    double dVolToPsulfBottle;
    double dVolToRinseBottle;
    // Seconds.
    short sDelayAfterAspDisp;
    double dMiniPrimeVol;

    // Per-reagent values: stored only by images older than version 33, kept
    // in memory, copied and shown.
    short sSmplOverfillVolpct;
    short sAcidOverfillVolpct;
    short sPsulfOverfillVolpct;
    short sRinseOverfillVolpct;
    short sAcidAspirateSpeedpct;
    short sPsulfAspirateSpeedpct;
    short sRinseAspirateSpeedpct;
    short sAcidDispenseSpeedpct;
    short sPsulfDispenseSpeedpct;
    short sRinseDispenseSpeedpct;

private:
    void SetAllSpeeds(short aspirate, short dispense);
};

// The syringe settings of every syringe size. Owns its entries.
class CTOCCnfgSyringePumpHeader : public CObject {
    DECLARE_SERIAL(CTOCCnfgSyringePumpHeader)
public:
    CTOCCnfgSyringePumpHeader();
    CTOCCnfgSyringePumpHeader(const CTOCCnfgSyringePumpHeader& other);
    CTOCCnfgSyringePumpHeader& operator=(const CTOCCnfgSyringePumpHeader& other);
    ~CTOCCnfgSyringePumpHeader() override;

    // Replaces the list with the seven syringes of the standard sizes.
    static void CreateDefaultSyringes(CTOCCnfgSyringePumpHeader& header);
    // Deletes every entry and empties the list.
    void CleanUp();
    // 1 when no entry is null (also for an empty list), else 0.
    BOOL ValidateData() const;

    void Serialize(CArchive& ar) override;
    void Exchange(RecordImage& image);

    INT nBubbleAspirateMotorSteps;
    INT nBacklashSteps;
    OwnedList<CTOCCnfgSyringePump> lstSyringePumps;
};
