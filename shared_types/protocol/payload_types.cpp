/*
 * Tells which record class a payload type stands for on the request or the response side, in the
 * form of a function that creates such a record. Creator range-checks the type, picks its row in a
 * constant table and returns the entry for the side asked for; a null entry means no record. The
 * envelopes' LoadNewPayload calls that function, takes ownership of the result and lets the record
 * read itself. The table never changes at run time, so lookups need no setup or order.
 */
#include "shared_types/protocol/payload_types.h"

#include "shared_types/records/active_sequence.h"
#include "shared_types/records/audit_log.h"
#include "shared_types/records/detection_settings.h"
#include "shared_types/records/device_config.h"
#include "shared_types/records/maintenance.h"
#include "shared_types/records/method.h"
#include "shared_types/records/module_settings.h"
#include "shared_types/records/named_config.h"
#include "shared_types/records/replicate.h"
#include "shared_types/records/result.h"
#include "shared_types/records/run_log.h"
#include "shared_types/records/sample_intro_settings.h"
#include "shared_types/records/sequence.h"
#include "shared_types/records/system_settings.h"
#include "shared_types/records/users.h"

#include <iterator>

namespace payload_types {
namespace {

// Each instantiation is an ordinary function whose address fits CreateFunction, so T needs a
// default constructor and CObject as a base. The caller owns the record returned.
template <class T> CObject* New() {
    return new T;
}

// A null pointer on a side means that an envelope of that side loads without payload, even when
// its present flag was stored as set.
struct PayloadType {
    CreateFunction request;
    CreateFunction response;
};

// Both sides carry the same class.
template <class T> constexpr PayloadType Both{&New<T>, &New<T>};
// A response naming such a type gets a null creator, although the same type carries a record in a
// request.
template <class T> constexpr PayloadType RequestOnly{&New<T>, nullptr};
template <class T> constexpr PayloadType ResponseOnly{nullptr, &New<T>};
// Types without a class still take a row, because leaving one out would shift every later type to
// its neighbour's class.
constexpr PayloadType kNone{nullptr, nullptr};

// Indexed by type - kFirst.
constexpr PayloadType kTable[] = {
    Both<CTOCSmplResultsHeader>,               // 2
    kNone,                                     // 3
    ResponseOnly<CTOCSmplReplDetails>,         // 4
    kNone,                                     // 5
    kNone,                                     // 6
    Both<CNetworkSettings>,                    // 7
    ResponseOnly<CTOCRunLogStruct>,            // 8
    Both<CTOCSystemInfo>,                      // 9
    Both<CTOCLocalUser>,                       // 10
    Both<CTOCLocalUsersHeader>,                // 11
    Both<CTOCLocalGroupHeader>,                // 12
    Both<CTOCLocalAuditPolicy>,                // 13
    Both<CTOCLocalAuditPolicyHeader>,          // 14
    kNone,                                     // 15
    RequestOnly<CTOCCnfgSyringePumpHeader>,    // 16
    RequestOnly<CTOCCnfgSyringePump>,          // 17
    ResponseOnly<CStringArray>,                // 18
    ResponseOnly<CTOCSequenceRowList>,         // 19
    kNone,                                     // 20
    Both<TOCMethodStruct>,                     // 21
    kNone,                                     // 22
    Both<CTOCInstrumentLogList>,               // 23
    Both<CTOCInstrumentLogStruct>,             // 24
    Both<CTOCLeakTestSettings>,                // 25
    Both<CTOCSelfTest>,                        // 26
    Both<CTOCLeakTestStruct>,                  // 27
    Both<CTOCMethodKeyInfoHeader>,             // 28
    Both<TOCConfigStruct>,                     // 29
    Both<CTOCCnfgCO2Detector>,                 // 30
    Both<CTOCCnfgEpcModules>,                  // 31
    Both<CTOCCnfgEfcModules>,                  // 32
    Both<CTOCCnfgPreferences>,                 // 33
    Both<CTOCCnfgXyzAS>,                       // 34
    Both<CTOCCnfgRotaryAS>,                    // 35
    Both<CTOCCnfgAtLineAS>,                    // 36
    Both<CTOCCnfgMnlSyringe>,                  // 37
    Both<CTOCCnfgSipper>,                      // 38
    Both<CTOCSequence>,                        // 39
    Both<CTOCSampleID>,                        // 40
    Both<CTOCActiveSequence>,                  // 41
    Both<CStringArray>,                        // 42
    Both<CTOCCnfgCO2Trap>,                     // 43
    Both<CTOCCnfgReminders>,                   // 44
    Both<CTOCCnfgHeatedZones>,                 // 45
    Both<CTOCCnfgPOCModule>,                   // 46
    Both<CTOCCnfgAutoStartup>,                 // 47
    Both<CTOCCnfgLIMSSettings>,                // 48
    Both<CTOCCnfgPreferences>,                 // 49
    Both<CTOCHeaterTemp>,                      // 50
    Both<CTOCInstrumentLogSetting>,            // 51
    Both<CTOCCounterData>,                     // 52
    Both<CTOCValueList>,                       // 53
    Both<CTOCCnfgTNbModule>,                   // 54
    kNone,                                     // 55
    kNone,                                     // 56
    ResponseOnly<CTOCRunLogHeader>,            // 57
    Both<CTOCCnfgGeneralOption>,               // 58
    Both<CTOCCnfgDTSSettings>,                 // 59
    kNone,                                     // 60
    RequestOnly<CDeviceConfigGeneralSettings>, // 61
    Both<CTOCCnfgSolids>,                      // 62
    Both<CTOCCnfgDrainSettings>,               // 63
    Both<CTOCCnfgEPCEFCSettings>,              // 64
    Both<CTOCCnfgPeakSettings>,                // 65
    Both<CTOCCnfgPrinterSettings>,             // 66
    ResponseOnly<CTOCAuditLogHeader>,          // 67
    Both<CTOCCnfgRWRBSettings>,                // 68
    Both<CDeviceConfigOtherSettings>,          // 69
    Both<CTOCCnfgCSVSettings>,                 // 70
    kNone,                                     // 71
    Both<CEFCCarrierGasMode>,                  // 72
    kNone,                                     // 73
    RequestOnly<CRingdownCRDCommand>,          // 74
    Both<CTOCCnfgSolidsRingdown>,              // 75
};
// 75 - 2 + 1 gives 74 rows. The check catches a missing or extra row but not two rows in the wrong
// order, so a change to the table must also follow the type numbers beside the rows.
static_assert(std::size(kTable) == kLast - kFirst + 1, "one row per payload type");

} // namespace

CreateFunction Creator(INT type, EnvelopeSide side) {
    // Must come before the indexing: type 1 would give index -1, and type 76 index 74, one past
    // the last row. A loaded envelope passes its type on as read, so any value can arrive.
    if (!InTable(type)) {
        return nullptr;
    }
    // Type 7 lands at index 5, the CNetworkSettings row.
    const PayloadType& row = kTable[type - kFirst];
    // For type 16 this is the creator of CTOCCnfgSyringePumpHeader on the request side and null on
    // the response side.
    return side == EnvelopeSide::request ? row.request : row.response;
}

} // namespace payload_types
