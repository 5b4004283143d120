#pragma once

// Records described in small JSON files, stored on the device as a PC
// stores them. The key "record" names the record's class: "TOCMethodStruct"
// (with "lstCalibAna", each with "lstStandards"), "CTOCSequence" (with
// "lstRows"), "TOCConfigStruct" or "CTOCCnfgGeneralOption" (its
// "wNextBootOxidationMode" "C" or "W": the oxidation mode the device takes
// at its next start); the other keys are the record's own
// field names. A field not given keeps the record's default for the
// device's oxidation mode; a key that names no field, or a value of the
// wrong kind or out of the field's range, refuses the file. Times are
// "mm:ss" texts, flags true, false, 0 or 1, enumerations their numbers.
//
//   {"record": "TOCMethodStruct", "strName": "NPOC", "amActive": 26,
//    "pamAnaMode": 2, "lstCalibAna": [{"amaMode": 2, "lstStandards": [
//      {"nStdNo": 1, "dConc": 5000, "nNoOfRepls": 1}]}]}
#include <memory>
#include <string>

#include "platform/core/object.h"
#include "shared_types/protocol/data_type.h"
#include "shared_types/records/enums.h"

namespace pc_client {

class Session;

struct RecordFile {
    std::unique_ptr<CObject> record;
    TOCDataType type = TOC_DT_NONE;
};

// The record a JSON text describes, or null with the reason in `error`.
RecordFile ParseRecord(const std::string& jsonText, TOCOxidationMode mode, std::string& error);

// Stores the record on the device: a method is created (the device adds
// its creation stamp to the name), a sequence is created with its rows'
// method names resolved to the stored methods whose names they begin (the
// name without the stamp), a configuration is created, the general options
// are set. 0, the device's result, or -1 when no answer came; `report` says
// what was stored (under which name) or why not.
int StoreRecord(Session& session, RecordFile& record, std::string& report);
// The same for the record a file describes; -1 also when the file cannot be
// read or parsed.
int StoreRecordFile(Session& session, const std::string& path, std::string& report);

} // namespace pc_client
