/*
 * Declares seven separate settings records in the MFC style, each with the same operations: reset,
 * copy, Serialize and Exchange. Exchange takes a RecordImage, which carries both the direction and
 * the format version, so one field list can serve storing and loading. Five records reset through
 * a static Initialize that is handed the record; the drain and the EPC/EFC acceptance records
 * reset through a member call. The fields are public and nothing declared here checks their range.
 */
#pragma once

// Configuration pages of the modules and gas handling: CO2 trap, POC module,
// heated zones, drain, EPC/EFC acceptance, EFC module and EPC module.
// Temperatures are whole degrees Celsius.
#include "platform/core/object.h"
#include "shared_types/records/enums.h"
#include "shared_types/status/time_span_ext.h"

// Only references to RecordImage appear below, so the forward declaration is enough; code that
// uses its members must include record_image.h.
class RecordImage;

class CTOCCnfgCO2Trap : public CObject {
    // Needs a matching IMPLEMENT_SERIAL in one source file and the default constructor, because an
    // archive creates the object first and then fills it.
    DECLARE_SERIAL(CTOCCnfgCO2Trap)
public:
    CTOCCnfgCO2Trap();
    CTOCCnfgCO2Trap(const CTOCCnfgCO2Trap& other);
    CTOCCnfgCO2Trap& operator=(const CTOCCnfgCO2Trap& other);
    ~CTOCCnfgCO2Trap() override;

    static void Initialize(CTOCCnfgCO2Trap& trap);
    void Serialize(CArchive& ar) override;
    void Exchange(RecordImage& image);

    // Unsigned 16-bit like the other temperatures, so a negative value wraps: -1 becomes 65535.
    WORD wCO2TrapStandbyTemp;
    WORD wCO2TrapDesorbTemp;
    WORD wCO2TrapBakeTemp;
    CTimeSpanExt ctspDesorbTime;
    CTimeSpanExt ctspDelayAfterDetect;
    CTimeSpanExt ctspBakeTime;
};

class CTOCCnfgPOCModule : public CObject {
    DECLARE_SERIAL(CTOCCnfgPOCModule)
public:
    CTOCCnfgPOCModule();
    CTOCCnfgPOCModule(const CTOCCnfgPOCModule& other);
    CTOCCnfgPOCModule& operator=(const CTOCCnfgPOCModule& other);
    ~CTOCCnfgPOCModule() override;

    static void Initialize(CTOCCnfgPOCModule& module);
    void Serialize(CArchive& ar) override;
    void Exchange(RecordImage& image);

    WORD wPOCTrapStandbyTemp;
    WORD wPOCTrapDesorbTemp;
    WORD wPOCTrapBakeTemp;
    WORD wPOCReactorStandbyTemp;
    WORD wPOCReactorReactTemp;
    // Signed, unlike the temperatures above, so a correction can go either way, for example -5.
    short sPOCReactorTCOffset;
};

class CTOCCnfgHeatedZones : public CObject {
    DECLARE_SERIAL(CTOCCnfgHeatedZones)
public:
    CTOCCnfgHeatedZones();
    CTOCCnfgHeatedZones(const CTOCCnfgHeatedZones& other);
    CTOCCnfgHeatedZones& operator=(const CTOCCnfgHeatedZones& other);
    ~CTOCCnfgHeatedZones() override;

    static void Initialize(CTOCCnfgHeatedZones& zones);
    void Serialize(CArchive& ar) override;
    void Exchange(RecordImage& image);

    // Thermocouple offsets.
    short m_sOffsetTempTCFurnace;
    short m_sOffsetTempChamber1;
    short m_sOffsetTempChamber2;
    short m_sOffsetTempPOCReactor;
    // Heater duty cycles, percent.
    WORD m_wPWMPctStandby;
    // As named, the bands meet without overlap: exactly 1 ml belongs to the next band and exactly
    // 5 ml to the last.
    WORD m_wPWMPct0ToLessThan1ml;
    WORD m_wPWMPct1ToLessThan5ml;
    WORD m_wPWMPctForMoreThanEqualTo5ml;
};

class CTOCCnfgDrainSettings : public CObject {
    DECLARE_SERIAL(CTOCCnfgDrainSettings)
public:
    CTOCCnfgDrainSettings();
    CTOCCnfgDrainSettings(const CTOCCnfgDrainSettings& other);
    CTOCCnfgDrainSettings& operator=(const CTOCCnfgDrainSettings& other);
    ~CTOCCnfgDrainSettings() override;

    // Acts on the object itself, so it cannot be called in the static form that the records above
    // use.
    void Initialize();
    void Serialize(CArchive& ar) override;
    void Exchange(RecordImage& image);

    DWORD DrainPressurizeTimeInSec;
    // Microlitres, so 1 ml is 1000.0.
    double DrainAcidChaseVolInUL;
};

class CTOCCnfgEPCEFCSettings : public CObject {
    DECLARE_SERIAL(CTOCCnfgEPCEFCSettings)
public:
    CTOCCnfgEPCEFCSettings();
    CTOCCnfgEPCEFCSettings(const CTOCCnfgEPCEFCSettings& other);
    CTOCCnfgEPCEFCSettings& operator=(const CTOCCnfgEPCEFCSettings& other);
    ~CTOCCnfgEPCEFCSettings() override;

    void Initialize();
    void Serialize(CArchive& ar) override;
    void Exchange(RecordImage& image);

    // A whole percentage: ten percent is 10, not 0.1.
    INT EPCEFCAcceptanceCriteriaInPct;
    DWORD CheckEFCDelayInSec;
    float fMinEFCHighErrorLimit;
};

class CTOCCnfgEfcModules : public CObject {
    DECLARE_SERIAL(CTOCCnfgEfcModules)
public:
    CTOCCnfgEfcModules();
    CTOCCnfgEfcModules(const CTOCCnfgEfcModules& other);
    CTOCCnfgEfcModules& operator=(const CTOCCnfgEfcModules& other);
    ~CTOCCnfgEfcModules() override;

    static void Initialize(CTOCCnfgEfcModules& modules);
    void Serialize(CArchive& ar) override;
    void Exchange(RecordImage& image);

    // mL/min.
    float fBaseCarrierFlowRate;
};

class CTOCCnfgEpcModules : public CObject {
    DECLARE_SERIAL(CTOCCnfgEpcModules)
public:
    CTOCCnfgEpcModules();
    CTOCCnfgEpcModules(const CTOCCnfgEpcModules& other);
    CTOCCnfgEpcModules& operator=(const CTOCCnfgEpcModules& other);
    ~CTOCCnfgEpcModules() override;

    static void Initialize(CTOCCnfgEpcModules& modules);
    void Serialize(CArchive& ar) override;
    void Exchange(RecordImage& image);

    // psi.
    float fSystemPressure;
};
