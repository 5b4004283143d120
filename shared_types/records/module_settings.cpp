/*
 * Supplies default settings for the traps, reactor, heated zones, drain and gas modules, and moves
 * them to and from stored images. Each constructor applies the defaults through Initialize, so a
 * record is complete before anything is loaded into it. Serialize opens a RecordImage on the
 * archive and leaves the fields to Exchange, whose single list serves both directions and thereby
 * fixes the stored order. Fields that joined the format later carry the version that introduced
 * them, and the two gas set points go through ExchangeSetPoint because their stored type changed.
 */
#include "shared_types/records/module_settings.h"

#include "shared_types/records/record_image.h"

// MFC recreates a stored object through its default constructor, so each of these classes needs
// one.
IMPLEMENT_SERIAL(CTOCCnfgCO2Trap, CObject, 1)
IMPLEMENT_SERIAL(CTOCCnfgPOCModule, CObject, 1)
IMPLEMENT_SERIAL(CTOCCnfgHeatedZones, CObject, 1)
IMPLEMENT_SERIAL(CTOCCnfgDrainSettings, CObject, 1)
IMPLEMENT_SERIAL(CTOCCnfgEPCEFCSettings, CObject, 1)
IMPLEMENT_SERIAL(CTOCCnfgEfcModules, CObject, 1)
IMPLEMENT_SERIAL(CTOCCnfgEpcModules, CObject, 1)

namespace {

// Images before version 3 held the gas modules' set point as a whole number.
void ExchangeSetPoint(RecordImage& image, float& value) {
    // From version 3 on the float is exchanged as it is, in both directions; the two branches
    // below deal with the older layout.
    if (image.Has(3)) {
        image(value);
    } else if (image.IsLoading()) {
        // The old field is a 16-bit integer, so it is read into a variable of that type and then
        // converted: a stored 20 becomes 20.0. Reading straight into the float would take the
        // wrong number of bytes.
        WORD whole = 0;
        image(whole);
        value = whole;
    } else {
        // Saving in the old layout must fit the value into 0 to 65535 first, because converting a
        // float outside that range to WORD is undefined. The negated comparison also catches NaN,
        // which becomes 0 like a negative value. The fraction is dropped: 20.7 is stored as 20,
        // and 70000.0 as 65535.
        WORD whole = !(value >= 0.0f) ? 0 : value > 65535.0f ? 65535 : static_cast<WORD>(value);
        image(whole);
    }
}

} // namespace

CTOCCnfgCO2Trap::CTOCCnfgCO2Trap() {
    Initialize(*this);
}

CTOCCnfgCO2Trap::CTOCCnfgCO2Trap(const CTOCCnfgCO2Trap& other) = default;
CTOCCnfgCO2Trap& CTOCCnfgCO2Trap::operator=(const CTOCCnfgCO2Trap& other) = default;
CTOCCnfgCO2Trap::~CTOCCnfgCO2Trap() = default;

void CTOCCnfgCO2Trap::Initialize(CTOCCnfgCO2Trap& trap) {
    // The defaults rise from standby (30) through desorb (180) to bake (200).
    trap.wCO2TrapStandbyTemp = 30;
    trap.wCO2TrapDesorbTemp = 180;
    trap.wCO2TrapBakeTemp = 200;
    trap.ctspDesorbTime = CTimeSpanExt::ParseMS(_T("00:30"));
    trap.ctspDelayAfterDetect = CTimeSpanExt::ParseMS(_T("00:15"));
    trap.ctspBakeTime = CTimeSpanExt::ParseMS(_T("00:30"));
}

void CTOCCnfgCO2Trap::Serialize(CArchive& ar) {
    RecordImage image(ar);
    Exchange(image);
}

void CTOCCnfgCO2Trap::Exchange(RecordImage& image) {
    // No version is tested, so these six fields belong to every image. A further field would need
    // a version condition, or older images would be read out of step.
    image(wCO2TrapStandbyTemp, wCO2TrapDesorbTemp, wCO2TrapBakeTemp, ctspDesorbTime, ctspDelayAfterDetect,
          ctspBakeTime);
}

CTOCCnfgPOCModule::CTOCCnfgPOCModule() {
    Initialize(*this);
}

CTOCCnfgPOCModule::CTOCCnfgPOCModule(const CTOCCnfgPOCModule& other) = default;
CTOCCnfgPOCModule& CTOCCnfgPOCModule::operator=(const CTOCCnfgPOCModule& other) = default;
CTOCCnfgPOCModule::~CTOCCnfgPOCModule() = default;

void CTOCCnfgPOCModule::Initialize(CTOCCnfgPOCModule& module) {
    // The trap temperatures start at the same values as those of the CO2 trap, but they are set
    // separately, so a change to one does not reach the other.
    module.wPOCTrapStandbyTemp = 30;
    module.wPOCTrapDesorbTemp = 180;
    module.wPOCTrapBakeTemp = 200;
    module.wPOCReactorStandbyTemp = 200;
    module.wPOCReactorReactTemp = 900;
    module.sPOCReactorTCOffset = 0;
}

void CTOCCnfgPOCModule::Serialize(CArchive& ar) {
    RecordImage image(ar);
    Exchange(image);
}

void CTOCCnfgPOCModule::Exchange(RecordImage& image) {
    image(wPOCTrapStandbyTemp, wPOCTrapDesorbTemp, wPOCTrapBakeTemp, wPOCReactorStandbyTemp,
          wPOCReactorReactTemp, sPOCReactorTCOffset);
}

CTOCCnfgHeatedZones::CTOCCnfgHeatedZones() {
    Initialize(*this);
}

CTOCCnfgHeatedZones::CTOCCnfgHeatedZones(const CTOCCnfgHeatedZones& other) = default;
CTOCCnfgHeatedZones& CTOCCnfgHeatedZones::operator=(const CTOCCnfgHeatedZones& other) = default;
CTOCCnfgHeatedZones::~CTOCCnfgHeatedZones() = default;

void CTOCCnfgHeatedZones::Initialize(CTOCCnfgHeatedZones& zones) {
    zones.m_sOffsetTempTCFurnace = 100;
    zones.m_sOffsetTempChamber1 = 10;
    zones.m_sOffsetTempChamber2 = 10;
    zones.m_sOffsetTempPOCReactor = 0;
    zones.m_wPWMPctStandby = 70;
    zones.m_wPWMPct0ToLessThan1ml = 90;
    zones.m_wPWMPct1ToLessThan5ml = 99;
    zones.m_wPWMPctForMoreThanEqualTo5ml = 99;
}

void CTOCCnfgHeatedZones::Serialize(CArchive& ar) {
    RecordImage image(ar);
    Exchange(image);
}

void CTOCCnfgHeatedZones::Exchange(RecordImage& image) {
    // The furnace offset is the only field here without a version condition, and it comes first.
    image(m_sOffsetTempTCFurnace);
    // The chamber offsets joined at version 23 and are given no fallback value; the reactor offset
    // joined at version 31 with a fallback of 0.
    image.SinceKeep(23, m_sOffsetTempChamber1, m_sOffsetTempChamber2).Since(31, m_sOffsetTempPOCReactor, 0);
    // An image of version 35 holds the four offsets but none of these percentages, which then take
    // 70, 90, 99 and 99. Initialize has the same numbers; change both places together if a new
    // record and an older image are to agree.
    image.Since(41, m_wPWMPctStandby, 70)
        .Since(41, m_wPWMPct0ToLessThan1ml, 90)
        .Since(41, m_wPWMPct1ToLessThan5ml, 99)
        .Since(41, m_wPWMPctForMoreThanEqualTo5ml, 99);
}

CTOCCnfgDrainSettings::CTOCCnfgDrainSettings() {
    Initialize();
}

CTOCCnfgDrainSettings::CTOCCnfgDrainSettings(const CTOCCnfgDrainSettings& other) = default;
CTOCCnfgDrainSettings& CTOCCnfgDrainSettings::operator=(const CTOCCnfgDrainSettings& other) = default;
CTOCCnfgDrainSettings::~CTOCCnfgDrainSettings() = default;

void CTOCCnfgDrainSettings::Initialize() {
    // The units are in the field names: 5 seconds of pressurising and 400 microlitres of acid
    // chase.
    DrainPressurizeTimeInSec = 5;
    DrainAcidChaseVolInUL = 400.0;
}

void CTOCCnfgDrainSettings::Serialize(CArchive& ar) {
    RecordImage image(ar);
    Exchange(image);
}

void CTOCCnfgDrainSettings::Exchange(RecordImage& image) {
    image(DrainPressurizeTimeInSec, DrainAcidChaseVolInUL);
}

CTOCCnfgEPCEFCSettings::CTOCCnfgEPCEFCSettings() {
    Initialize();
}

CTOCCnfgEPCEFCSettings::CTOCCnfgEPCEFCSettings(const CTOCCnfgEPCEFCSettings& other) = default;
CTOCCnfgEPCEFCSettings& CTOCCnfgEPCEFCSettings::operator=(const CTOCCnfgEPCEFCSettings& other) = default;
CTOCCnfgEPCEFCSettings::~CTOCCnfgEPCEFCSettings() = default;

void CTOCCnfgEPCEFCSettings::Initialize() {
    EPCEFCAcceptanceCriteriaInPct = 50;
    CheckEFCDelayInSec = 30;
    fMinEFCHighErrorLimit = 150.0f;
}

void CTOCCnfgEPCEFCSettings::Serialize(CArchive& ar) {
    RecordImage image(ar);
    Exchange(image);
}

void CTOCCnfgEPCEFCSettings::Exchange(RecordImage& image) {
    // The first two fields are in every image. The error limit joined at version 43, and its
    // fallback of 150 repeats the default in Initialize.
    image(EPCEFCAcceptanceCriteriaInPct, CheckEFCDelayInSec).Since(43, fMinEFCHighErrorLimit, 150.0f);
}

CTOCCnfgEfcModules::CTOCCnfgEfcModules() {
    Initialize(*this);
}

CTOCCnfgEfcModules::CTOCCnfgEfcModules(const CTOCCnfgEfcModules& other) = default;
CTOCCnfgEfcModules& CTOCCnfgEfcModules::operator=(const CTOCCnfgEfcModules& other) = default;
CTOCCnfgEfcModules::~CTOCCnfgEfcModules() = default;

void CTOCCnfgEfcModules::Initialize(CTOCCnfgEfcModules& modules) {
    modules.fBaseCarrierFlowRate = 0.0f;
}

void CTOCCnfgEfcModules::Serialize(CArchive& ar) {
    RecordImage image(ar);
    Exchange(image);
}

void CTOCCnfgEfcModules::Exchange(RecordImage& image) {
    // Goes through the helper because images before version 3 hold this flow rate as a whole
    // number; a plain exchange would misread them.
    ExchangeSetPoint(image, fBaseCarrierFlowRate);
}

CTOCCnfgEpcModules::CTOCCnfgEpcModules() {
    Initialize(*this);
}

CTOCCnfgEpcModules::CTOCCnfgEpcModules(const CTOCCnfgEpcModules& other) = default;
CTOCCnfgEpcModules& CTOCCnfgEpcModules::operator=(const CTOCCnfgEpcModules& other) = default;
CTOCCnfgEpcModules::~CTOCCnfgEpcModules() = default;

void CTOCCnfgEpcModules::Initialize(CTOCCnfgEpcModules& modules) {
    // Being a whole number, the default of 20 survives the older integer layout unchanged; a
    // setting such as 20.5 would come back as 20.
    modules.fSystemPressure = 20.0f;
}

void CTOCCnfgEpcModules::Serialize(CArchive& ar) {
    RecordImage image(ar);
    Exchange(image);
}

void CTOCCnfgEpcModules::Exchange(RecordImage& image) {
    // Follows the same version rule as the carrier flow rate, so a change to ExchangeSetPoint
    // affects the stored form of both records.
    ExchangeSetPoint(image, fSystemPressure);
}
