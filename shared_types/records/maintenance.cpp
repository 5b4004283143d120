/*
 * Keeps the upkeep data of the instrument and moves it to and from archives. A constructor first
 * gives a record a defined state, and loading then replaces the fields that the image holds. In
 * six of the classes Serialize only wraps the archive in a RecordImage and calls Exchange, which a
 * holder with an image already open can call directly. The log limits and the leak-test result go
 * straight to the archive instead. One field list serves both loading and saving, so the order of
 * the fields in it is the stored format and must not be rearranged.
 */
#include "shared_types/records/maintenance.h"

#include "shared_types/records/record_image.h"
#include "shared_types/archive/archive_field.h"

#include <algorithm>

// The 1 is the MFC schema number, which is separate from the format versions, such as 39 or 71,
// that the Exchange methods test. MFC stores the class name with an object written through a
// pointer, so renaming a class makes such archives unreadable.
IMPLEMENT_SERIAL(CTOCCounterData, CObject, 1)
IMPLEMENT_SERIAL(CTOCHeaterTemp, CObject, 1)
IMPLEMENT_SERIAL(CTOCInstrumentLogSetting, CObject, 1)
IMPLEMENT_SERIAL(CTOCInstrumentLogStruct, CObject, 1)
IMPLEMENT_SERIAL(CTOCLeakTestSettings, CObject, 1)
IMPLEMENT_SERIAL(CTOCLeakTestStruct, CObject, 1)
IMPLEMENT_SERIAL(CTOCSelfTest, CObject, 1)
IMPLEMENT_SERIAL(CTOCSystemInfo, CObject, 1)

namespace {

// Exchanges the elements in index order and writes no count, so the array length is itself part of
// the format. Lengthening an array would make a load take the values that follow it as elements.
template <class T, std::size_t N> void ExchangeArray(RecordImage& image, T (&fields)[N]) {
    for (T& field : fields) {
        image(field);
    }
}

} // namespace

// Usage counters.

CTOCCounterData::CTOCCounterData() {
    // The array has no initialiser of its own; without this call a new record would hold
    // indeterminate counts.
    Initialize();
}
CTOCCounterData::CTOCCounterData(const CTOCCounterData& other) = default;
CTOCCounterData& CTOCCounterData::operator=(const CTOCCounterData& other) = default;
CTOCCounterData::~CTOCCounterData() = default;

void CTOCCounterData::Initialize() {
    std::fill(std::begin(m_adwCounter), std::end(m_adwCounter), 0);
}

// Guards the accessors that index by type: 52 passes as the last counter, while 53, the count
// itself, fails.
bool CTOCCounterData::IsValid(TOCCounterTypes type) {
    // Taken as unsigned, so every negative type is out of range too.
    return static_cast<UINT>(type) < CT_COUNTER_COUNT;
}

DWORD CTOCCounterData::GetCounterVal(TOCCounterTypes type) const {
    return IsValid(type) ? m_adwCounter[type] : 0;
}

void CTOCCounterData::SetCounterVal(TOCCounterTypes type, DWORD value) {
    if (IsValid(type)) {
        m_adwCounter[type] = value;
    }
}

void CTOCCounterData::IncrementCounterVal(TOCCounterTypes type) {
    if (IsValid(type)) {
        ++m_adwCounter[type];
    }
}

void CTOCCounterData::ResetVal(TOCCounterTypes type) {
    SetCounterVal(type, 0);
}

void CTOCCounterData::Serialize(CArchive& ar) {
    RecordImage image(ar);
    Exchange(image);
}

void CTOCCounterData::Exchange(RecordImage& image) {
    // Saving writes 53 ahead of the counters. Loading replaces it with the count from the image:
    // 43 reads counters 0 to 42 and leaves 43 to 52 alone, 60 is cut to 53, and -1 becomes 0, so
    // no counter is read. Without the clamp a damaged count could run the loop past the array.
    INT count = CT_COUNTER_COUNT;
    image(count);
    // An image with fewer counters leaves the rest as they are; one with more
    // is read only as far as this record has counters.
    const INT present = std::clamp<INT>(count, 0, CT_COUNTER_COUNT);
    for (INT i = 0; i < present; ++i) {
        image(m_adwCounter[i]);
    }
}

// Heater temperatures.

CTOCHeaterTemp::CTOCHeaterTemp() = default;
CTOCHeaterTemp::CTOCHeaterTemp(const CTOCHeaterTemp& other) = default;
CTOCHeaterTemp& CTOCHeaterTemp::operator=(const CTOCHeaterTemp& other) = default;
CTOCHeaterTemp::~CTOCHeaterTemp() = default;

// Changes nothing: the invalid marks come from the member initialisers in the class, so a record
// already in use keeps its temperatures through this call.
void CTOCHeaterTemp::Initialize() {}
void CTOCHeaterTemp::Cleanup() {}

void CTOCHeaterTemp::Serialize(CArchive& ar) {
    RecordImage image(ar);
    Exchange(image);
}

void CTOCHeaterTemp::Exchange(RecordImage& image) {
    image(wChamber1Temp, wChamber2Temp, wTCFurnaceTemp, wPOCFurnaceTemp, wReserved1, wReserved2);
}

// Instrument-log size limits.

CTOCInstrumentLogSetting::CTOCInstrumentLogSetting() {
    Initialize();
}
CTOCInstrumentLogSetting::CTOCInstrumentLogSetting(const CTOCInstrumentLogSetting& other) = default;
CTOCInstrumentLogSetting&
CTOCInstrumentLogSetting::operator=(const CTOCInstrumentLogSetting& other) = default;
CTOCInstrumentLogSetting::~CTOCInstrumentLogSetting() = default;

// The result is 0 in every case and carries no information.
int CTOCInstrumentLogSetting::Initialize() {
    nMaxMaintenanceLogCount = 50;
    nMaxOperatorLogCount = 50;
    nMaxServiceLogCount = 50;
    return 0;
}

void CTOCInstrumentLogSetting::Serialize(CArchive& ar) {
    // With no version to test, a load cannot tell an older layout from a newer one, so adding or
    // removing a field here breaks existing images.
    record_archive::Fields(ar, nMaxMaintenanceLogCount, nMaxOperatorLogCount, nMaxServiceLogCount);
}

// Instrument-log entry.

CTOCInstrumentLogStruct::CTOCInstrumentLogStruct() {
    Initialize();
}
CTOCInstrumentLogStruct::CTOCInstrumentLogStruct(const CTOCInstrumentLogStruct& other) = default;
CTOCInstrumentLogStruct& CTOCInstrumentLogStruct::operator=(const CTOCInstrumentLogStruct& other) = default;
CTOCInstrumentLogStruct::~CTOCInstrumentLogStruct() = default;

int CTOCInstrumentLogStruct::Initialize() {
    m_strUserID.Empty();
    eLogType = INST_LOG_OPERATOR;
    nEntryCode = 0;
    m_strComment.Empty();
    // A new entry is stamped with the moment of its creation; loading then overwrites the stamp
    // with the stored one.
    dtDateTime = COleDateTime::GetCurrentTime();
    return 0;
}

void CTOCInstrumentLogStruct::Serialize(CArchive& ar) {
    RecordImage image(ar);
    Exchange(image);
}

void CTOCInstrumentLogStruct::Exchange(RecordImage& image) {
    image(m_strUserID, eLogType, nEntryCode, m_strComment, dtDateTime);
}

// Leak-test criteria.

CTOCLeakTestSettings::CTOCLeakTestSettings() {
    Initialize();
}
CTOCLeakTestSettings::CTOCLeakTestSettings(const CTOCLeakTestSettings& other) = default;
CTOCLeakTestSettings& CTOCLeakTestSettings::operator=(const CTOCLeakTestSettings& other) = default;
CTOCLeakTestSettings::~CTOCLeakTestSettings() = default;

void CTOCLeakTestSettings::Initialize() {
    // Loss and flow difference have their failure limit above the pass limit (3.0 against 1.0, 5.0
    // against 2.0). The R2 limits run the other way, from 0.995 for a pass down to 0.99, because a
    // higher R2 means a better fit.
    fLossPassPct = 1.0F;
    fLossWarnPct = 1.0F;
    fLossFailPct = 3.0F;
    ctsLossDuration = CTimeSpanExt(0, 0, 30);
    fTestPressure = 20.0F;
    fR2Pass = 0.995F;
    fR2Warn = 0.99F;
    fR2Fail = 0.99F;
    ctsCorrelationDuration = CTimeSpanExt(0, 0, 10);
    nCorrelationCycles = 2;
    fRSD = 2.0F;
    fFlowDiffPassPct = 2.0F;
    fFlowDiffWarnPct = 2.0F;
    fFlowDiffFailPct = 5.0F;
    std::fill(std::begin(anReserved), std::end(anReserved), 0);
}

void CTOCLeakTestSettings::Serialize(CArchive& ar) {
    RecordImage image(ar);
    Exchange(image);
}

void CTOCLeakTestSettings::Exchange(RecordImage& image) {
    image(fLossPassPct, fLossWarnPct, fLossFailPct, ctsLossDuration, fTestPressure, fR2Pass, fR2Warn, fR2Fail,
          ctsCorrelationDuration, nCorrelationCycles, fRSD, fFlowDiffPassPct, fFlowDiffWarnPct,
          fFlowDiffFailPct);
    // The eight reserved values close the image and are written even though they hold 0, so their
    // places exist in each saved record.
    ExchangeArray(image, anReserved);
}

// Leak-test result.

CTOCLeakTestStruct::CTOCLeakTestStruct() : dtTestDate(), strStatus() {
    // Initialize leaves the date and the status text alone, which is why the initialiser list sets
    // them up first.
    Initialize();
}
CTOCLeakTestStruct::CTOCLeakTestStruct(const CTOCLeakTestStruct& other) = default;
CTOCLeakTestStruct& CTOCLeakTestStruct::operator=(const CTOCLeakTestStruct& other) = default;
CTOCLeakTestStruct::~CTOCLeakTestStruct() = default;

void CTOCLeakTestStruct::Initialize() {
    for (CString& text : astrZoneStatus) {
        text.Empty();
    }
    // Zones start as passed, so a result of passed does not by itself show that a test has run.
    std::fill(std::begin(aeZoneResult), std::end(aeZoneResult), TEST_RESULT_PASSED);
}

void CTOCLeakTestStruct::Serialize(CArchive& ar) {
    // Text and result alternate zone by zone: text 0, result 0, text 1, result 1 and so on.
    // Splitting this into two loops would change the format.
    for (int zone = 0; zone < kZoneCount; ++zone) {
        record_archive::Fields(ar, astrZoneStatus[zone], aeZoneResult[zone]);
    }
    record_archive::Fields(ar, dtTestDate, strStatus);
}

// Self-test result.

CTOCSelfTest::CTOCSelfTest() {
    Initialize();
}
CTOCSelfTest::CTOCSelfTest(const CTOCSelfTest& other) = default;
CTOCSelfTest& CTOCSelfTest::operator=(const CTOCSelfTest& other) = default;
CTOCSelfTest::~CTOCSelfTest() = default;

void CTOCSelfTest::Initialize() {
    strResult.Empty();
    for (CString& text : astrItemText) {
        text.Empty();
    }
    // An item starts as aborted (-3) rather than passed (0), so one that never reports cannot be
    // taken for a success.
    std::fill(std::begin(aeItemStatus), std::end(aeItemStatus), SELF_TEST_ABORTED);
    dtTestDate = COleDateTime::GetCurrentTime();
}

void CTOCSelfTest::Cleanup() {}

void CTOCSelfTest::Serialize(CArchive& ar) {
    RecordImage image(ar);
    Exchange(image);
}

void CTOCSelfTest::Exchange(RecordImage& image) {
    // Unlike the leak-test result, all 15 texts come first and then all 15 statuses. The result
    // text and the date joined the format at version 39 and are exchanged last.
    ExchangeArray(image, astrItemText);
    ExchangeArray(image, aeItemStatus);
    image.SinceKeep(39, strResult, dtTestDate);
}

// Versions and serial numbers.

namespace {

// The sixteen strings in archive order.
constexpr CString CTOCSystemInfo::*kSystemInfoFields[] = {
    &CTOCSystemInfo::m_strFirmwareVer,
    &CTOCSystemInfo::m_strWinCEVer,
    &CTOCSystemInfo::m_strTOCQ750Unit,
    &CTOCSystemInfo::m_strADSBoard,
    &CTOCSystemInfo::m_strProcBoard,
    &CTOCSystemInfo::m_strTouchscreen,
    &CTOCSystemInfo::m_strNDIR,
    &CTOCSystemInfo::m_strSyringePump,
    &CTOCSystemInfo::m_strValveManifold,
    &CTOCSystemInfo::m_strFurnace,
    &CTOCSystemInfo::m_strPOCModule,
    &CTOCSystemInfo::m_strTNbModule,
    &CTOCSystemInfo::m_strEPCEFCFirmwareVer,
    &CTOCSystemInfo::m_strCO2FirmwareVer,
    &CTOCSystemInfo::m_strTNbFirmwareVer,
    &CTOCSystemInfo::m_strSyringePumpFirmwareVer,
};
// Fields 1 to 12 are in every image.
constexpr int kSystemInfoAlwaysStored = 12;

} // namespace

CTOCSystemInfo::CTOCSystemInfo() {
    Initialize();
}
CTOCSystemInfo::CTOCSystemInfo(const CTOCSystemInfo& other) : CObject(other) {
    *this = other;
}

// Copies through the field table, and the copy constructor relies on this too. A string added to
// the class but not to the table would be neither copied nor cleared. Nothing is returned, so
// assignments cannot be chained.
void CTOCSystemInfo::operator=(const CTOCSystemInfo& other) {
    for (CString CTOCSystemInfo::*field : kSystemInfoFields) {
        this->*field = other.*field;
    }
}

CTOCSystemInfo::~CTOCSystemInfo() = default;

void CTOCSystemInfo::Initialize() {
    for (CString CTOCSystemInfo::*field : kSystemInfoFields) {
        (this->*field).Empty();
    }
}

void CTOCSystemInfo::CleanUp() {}

void CTOCSystemInfo::Serialize(CArchive& ar) {
    RecordImage image(ar);
    Exchange(image);
}

void CTOCSystemInfo::Exchange(RecordImage& image) {
    // These strings are stored by their place in the table, so a new entry among the first twelve
    // would shift the strings after it in existing images.
    for (int i = 0; i < kSystemInfoAlwaysStored; ++i) {
        image(this->*kSystemInfoFields[i]);
    }
    // The last four table entries are named one by one because they joined the format at different
    // versions. An image of version 44 holds 13 strings, one of version 50 holds 15, and one of
    // version 71 holds all 16.
    image.Since(44, m_strEPCEFCFirmwareVer, CString());
    image.SinceKeep(45, m_strCO2FirmwareVer, m_strTNbFirmwareVer);
    image.Since(71, m_strSyringePumpFirmwareVer, CString());
}
