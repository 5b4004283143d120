#pragma once

// Readings of the modules that the status record carries: the solids module,
// the Skate/Okapi NDIR detector module, the CRDS analyser and the solids EFC
// module that feeds it, and the progress blocks of the leak test, the EPC/EFC
// calibration and the rotary autosampler maintenance.
#include "platform/core/cstring.h"
#include "platform/core/object.h"
#include "platform/os/wintypes.h"

#include <type_traits>

class CArchive;

struct SolidsModuleInfo {
    WORD wStatusMask = 0;
    WORD wErrorMask = 0;
    // The module's firmware register; neither archived nor copied with the status record.
    int nFirmwareVersion = 0;
    WORD wTCTemp = 0;
    WORD wAuxTemp = 0;
};

struct SkateOkapiDetectorInfo {
    void Initialize() { *this = SkateOkapiDetectorInfo(); }

    WORD wStatusMask = 0;
    float fRelativeHumidity = 0;
    float fCellPressure = 0;
    float fDetectorTemp = 0;
    float fGasTemp = 0;
};

// The CRDS blocks are archived by their holder calling Serialize directly,
// never through a class tag.
class RingdownCRDSStatusStruct : public CObject {
public:
    RingdownCRDSStatusStruct() = default;
    RingdownCRDSStatusStruct(const RingdownCRDSStatusStruct&) = default;
    RingdownCRDSStatusStruct& operator=(const RingdownCRDSStatusStruct&) = default;
    ~RingdownCRDSStatusStruct() override = default;

    void Serialize(CArchive& ar) override;

    // As parsed from the analyser's reply to its instrument-status command.
    int nCRDSStatus = -1;
};

// Bits 0 to 9 of the solids EFC module's status register, one flag each.
class RingdownDeviceStatusMask : public CObject {
public:
    static constexpr int kFlagCount = 10;

    RingdownDeviceStatusMask();
    RingdownDeviceStatusMask(const RingdownDeviceStatusMask&) = default;
    RingdownDeviceStatusMask& operator=(const RingdownDeviceStatusMask&) = default;
    ~RingdownDeviceStatusMask() override = default;

    void Serialize(CArchive& ar) override;

    int anStatusBit[kFlagCount];
};

class RingdownIOCommandMask : public CObject {
public:
    RingdownIOCommandMask() = default;
    RingdownIOCommandMask(const RingdownIOCommandMask&) = default;
    RingdownIOCommandMask& operator=(const RingdownIOCommandMask&) = default;
    ~RingdownIOCommandMask() override = default;

    // The image holds the third command first, then the first and the second.
    void Serialize(CArchive& ar) override;

    int nCommand1 = -1;
    int nCommand2 = -1;
    int nCommand3 = -1;
};

class RingdownUIStatusStruct : public CObject {
public:
    static constexpr int kAnalogCount = 4;

    RingdownUIStatusStruct() = default;
    RingdownUIStatusStruct(const RingdownUIStatusStruct&) = default;
    RingdownUIStatusStruct& operator=(const RingdownUIStatusStruct&) = default;
    ~RingdownUIStatusStruct() override = default;

    void Serialize(CArchive& ar) override;

    WORD wRegister4 = 0;
    CString strFirmwareVersion;
    RingdownDeviceStatusMask statusMask;
    // Module registers 5 to 8, each times 0.01.
    float afAnalog[kAnalogCount] = {};
};

// The leak test's screen state: the states of its steps and indicators, the
// title and instruction lines, and whether to show the system pressure.
struct LeakTestStatusStruct {
    static constexpr int kStateCount = 12;

    int anState[kStateCount] = {};
    CString strTitle;
    CString strInstruction;
    int nShowSystemPressure = 0;
};

// Progress of the EPC and EFC calibrations; copied as bytes.
struct EpcEfcCalibStatusData {
    int nCalibStep = 0;
    int nStepRunning = 0;
    int nLastReading = 0;
    BYTE byReadingCount = 0; // at most 32
    float fStepValue1 = 0;
    float fStepValue2 = 0;
    int nError = 0;
    int nUpdateCounter = 0;
};
static_assert(sizeof(EpcEfcCalibStatusData) == 32 && std::is_trivially_copyable_v<EpcEfcCalibStatusData>);

// The rotary autosampler's maintenance status; copied as bytes.
struct RotaryAsInfo {
    WORD wRegister1 = 0;
    WORD wRegister2 = 0;
    BYTE byRegister3 = 0;
    BYTE byStatus = 0; // 15 when the maintenance operation ends
    BYTE byUpdateCounter = 0;
};
static_assert(sizeof(RotaryAsInfo) == 8 && std::is_trivially_copyable_v<RotaryAsInfo>);
