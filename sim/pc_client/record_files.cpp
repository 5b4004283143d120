/*
 * Turns a JSON description of a method, sequence, configuration or general option into the record
 * the device takes, and sends it there. StoreRecordFile reads the text and passes it to
 * ParseRecord, which picks the record class by the "record" key; Make gives the record its
 * defaults, and Apply then overwrites the fields the file names. Static tables map field names to
 * setters, and a list field goes back through Apply with its element's table. StoreRecord picks
 * the request by the record's class and, for a sequence, first asks the device for its method
 * names. Failures travel up as text beside an empty record or a nonzero result.
 */
#include "sim/pc_client/record_files.h"

#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <sstream>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "platform/core/array.h"
#include "shared_types/protocol/envelopes.h"
#include "shared_types/records/calibration.h"
#include "shared_types/records/method.h"
#include "shared_types/records/named_config.h"
#include "shared_types/records/sequence.h"
#include "shared_types/records/system_settings.h"
#include "shared_types/status/time_span_ext.h"
#include "sim/pc_client/pc_session.h"

namespace pc_client {

namespace {

using json = nlohmann::json;

// The name a method is created under: the given name, then " - " and the
// creation time (28 characters in all).
constexpr int kStampLength = 28;

// A field's setter: false, with the reason, when the value does not fit the
// field (`path` names the field in the file).
template <class Record>
using Setter = std::function<bool(Record&, const json&, const std::string& path, std::string& error)>;
// The fields a file may set, by their exact, case-sensitive name. A member left out of its table
// cannot be set from a file, because Apply refuses names it does not find here.
template <class Record> using Fields = std::map<std::string, Setter<Record>>;

// Takes a JSON boolean as 1 or 0, so a flag may be written as true whatever integer type the
// record keeps it in. A number must be written without fraction or exponent: 5 passes, 5.0 is
// refused. On refusal `out` keeps its value.
template <class T> bool Whole(const json& value, T& out) {
    if (value.is_boolean()) {
        out = static_cast<T>(value.get<bool>() ? 1 : 0);
        return true;
    }
    if (!value.is_number_integer()) {
        return false;
    }
    const long long number = value.get<long long>();
    // The range is compared before the cast, which alone would wrap. For a 16-bit unsigned T,
    // 70000 lies above 65535 and is refused, where the cast would have stored 4464.
    if (number < static_cast<long long>(std::numeric_limits<T>::min()) ||
        number > static_cast<long long>(std::numeric_limits<T>::max())) {
        return false;
    }
    out = static_cast<T>(number);
    return true;
}

// Gives the field the value; false, with what the field takes, when the
// value does not fit.
template <class T> bool Assign(T& field, const json& value, std::string& kind) {
    // The branch is chosen at compile time from the member's type, so changing that type in the
    // record also changes what a file must supply. Each branch sets `kind` before its first check,
    // since the caller words its error with it.
    if constexpr (std::is_same_v<T, CString>) {
        kind = "a text";
        if (!value.is_string()) {
            return false;
        }
        field = CString(value.get<std::string>().c_str());
        return true;
    } else if constexpr (std::is_same_v<T, CTimeSpanExt>) {
        kind = "a time \"mm:ss\"";
        int minutes = 0;
        int seconds = 0;
        // The string test has to come first: get<std::string>() throws on a value of another type,
        // and nothing here catches it.
        if (!value.is_string() ||
            CTimeSpanExt::ValidateMS(CString(value.get<std::string>().c_str()), &minutes, &seconds) == 0) {
            return false;
        }
        // ValidateMS has split the text into its two parts: "02:30" arrives as minutes 2 and
        // seconds 30, with the leading argument fixed at 0.
        field = CTimeSpanExt(0, minutes, seconds);
        return true;
    } else if constexpr (std::is_enum_v<T>) {
        kind = "the number of one of its values";
        int number = 0;
        // Goes through int because std::numeric_limits is not specialised for enumerations and
        // would give 0 for both ends of the range. As for whole numbers, true and false are taken
        // as 1 and 0.
        if (!Whole(value, number)) {
            return false;
        }
        field = static_cast<T>(number);
        return true;
    } else if constexpr (std::is_floating_point_v<T>) {
        kind = "a number";
        // Integers pass as well, so 5 and 5.0 set the same value; a boolean is not a JSON number
        // and is refused here, unlike in a whole-number field.
        if (!value.is_number()) {
            return false;
        }
        field = static_cast<T>(value.get<double>());
        return true;
    } else {
        kind = "a whole number in the field's range";
        return Whole(value, field);
    }
}

// The setter of a plain member of the record (or of a base of it).
template <class Record, class Base, class T> Setter<Record> Member(T Base::*member) {
    // Base is deduced apart from Record because a pointer to an inherited member has the type of
    // the class that declares it. Callers therefore name Record explicitly, and this check keeps
    // out a member of an unrelated class.
    static_assert(std::is_base_of_v<Base, Record>);
    // The member pointer is captured by value, since the setter lives on in a static table long
    // after Member has returned.
    return [member](Record& record, const json& value, const std::string& path, std::string& error) {
        std::string kind;
        if (!Assign(record.*member, value, kind)) {
            error = "field " + path + " must be " + kind;
            return false;
        }
        return true;
    };
}

// Declared ahead of List, which calls it: Apply reaches List's setters through a table, and they
// call Apply again for every element, to whatever depth the tables nest.
template <class Record>
bool Apply(const Fields<Record>& fields, const json& object, const std::string& where, Record& record,
           std::string& error);

// A list field: each element a record of its own, made by `make` at its
// defaults and then given the element's fields.
template <class Record, class Element, class Make>
Setter<Record> List(OwnedList<Element> Record::*member, const Fields<Element>& (*fields)(), Make make) {
    // Holds the function that returns the element's table, not the table itself, so that table is
    // built only when a file first uses the list.
    return [member, fields, make](Record& record, const json& value, const std::string& path,
                                  std::string& error) {
        if (!value.is_array()) {
            error = "field " + path + " must be a list of objects";
            return false;
        }
        std::size_t index = 0;
        for (const json& item : value) {
            // Owned here until it is complete: an element whose fields are refused is freed on
            // return and never enters the list, and release() then hands a finished one over.
            // Elements are appended to what the record's list already holds.
            auto element = std::make_unique<Element>();
            make(*element);
            // The index goes into the path so that an error points at the exact place, counted
            // from 0, such as "lstCalibAna[0].lstStandards[1].dConc".
            if (!Apply(fields(), item, path + "[" + std::to_string(index++) + "]", *element, error)) {
                return false;
            }
            (record.*member).AddTail(element.release());
        }
        return true;
    };
}

// Sets just the fields that the object names; the others keep what the record's initialisation
// gave them. It stops at the first refusal with the earlier fields already changed, so a record
// must not be used after a false return.
template <class Record>
bool Apply(const Fields<Record>& fields, const json& object, const std::string& where, Record& record,
           std::string& error) {
    if (!object.is_object()) {
        error = (where.empty() ? std::string("the file") : where) + " is not an object";
        return false;
    }
    for (const auto& [key, value] : object.items()) {
        // Only the outermost object, whose path is empty, carries the key that selects the record
        // class. Inside a list element "record" is looked up like any other name and refused.
        if (where.empty() && key == "record") {
            continue;
        }
        const std::string path = where.empty() ? key : where + "." + key;
        const auto field = fields.find(key);
        // An unknown name is an error rather than skipped: a misspelt field would otherwise leave
        // its default in force without a word.
        if (field == fields.end()) {
            error = "unknown field " + path;
            return false;
        }
        if (!field->second(record, value, path, error)) {
            return false;
        }
    }
    return true;
}

// The innermost table: the standards inside a calibration analysis of a method. It is built on the
// first call and shared by later ones, so callers may keep the reference.
const Fields<TOCMthCalibAnaStd>& StandardFields() {
    static const Fields<TOCMthCalibAnaStd> fields = [] {
        // Fixes the record class and leaves the declaring class and the value type to be deduced,
        // so that a table entry needs only the name and the member. The other tables use the same
        // helper.
        const auto f = [](auto member) { return Member<TOCMthCalibAnaStd>(member); };
        return Fields<TOCMthCalibAnaStd>{{"nStdNo", f(&TOCMthCalibAnaStd::nStdNo)},
                                         {"dConc", f(&TOCMthCalibAnaStd::dConc)},
                                         {"dMass1", f(&TOCMthCalibAnaStd::dMass1)},
                                         {"nNoOfRepls", f(&TOCMthCalibAnaStd::nNoOfRepls)},
                                         {"dStdVolume", f(&TOCMthCalibAnaStd::dStdVolume)}};
    }();
    return fields;
}

// The middle level of a method file: each element of "lstCalibAna" is read with this table, and
// its own "lstStandards" with StandardFields. Initialize runs on every new standard before its
// fields are applied.
const Fields<TOCMthCalibAnaStruct>& CalibrationFields() {
    static const Fields<TOCMthCalibAnaStruct> fields = [] {
        using C = TOCMthCalibAnaStruct;
        const auto f = [](auto member) { return Member<C>(member); };
        return Fields<C>{{"amaMode", f(&C::amaMode)},
                         {"sNoOfRgntBlank", f(&C::sNoOfRgntBlank)},
                         {"bEnableReagentWater", f(&C::bEnableReagentWater)},
                         {"bEnableCalibPassFail", f(&C::bEnableCalibPassFail)},
                         {"bUseEFC", f(&C::bUseEFC)},
                         {"dTotalFlowrate", f(&C::dTotalFlowrate)},
                         {"nAddlFlowRateMultiplier", f(&C::nAddlFlowRateMultiplier)},
                         {"dStockConcDilution", f(&C::dStockConcDilution)},
                         {"strSubtractionOption", f(&C::strSubtractionOption)},
                         {"strRegressionType", f(&C::strRegressionType)},
                         {"strSampleType", f(&C::strSampleType)},
                         {"lstStandards", List(&C::lstStandards, &StandardFields,
                                               [](TOCMthCalibAnaStd& standard) { standard.Initialize(); })}};
    }();
    return fields;
}

// To make another method member settable, add one entry here; its type selects the check in
// Assign. Times are given as "mm:ss" texts, while enumerations are given by number, not by name.
const Fields<TOCMethodStruct>& MethodFields() {
    static const Fields<TOCMethodStruct> fields = [] {
        using M = TOCMethodStruct;
        const auto f = [](auto member) { return Member<M>(member); };
        return Fields<M>{
            {"strName", f(&M::strName)},
            {"amActive", f(&M::amActive)},
            {"spgType", f(&M::spgType)},
            {"dSmplPreAcidVolume", f(&M::dSmplPreAcidVolume)},
            {"ctspSmplSpgTm", f(&M::ctspSmplSpgTm)},
            {"dSmplVolumePerRepl", f(&M::dSmplVolumePerRepl)},
            {"bSmplPreAcidified", f(&M::bSmplPreAcidified)},
            {"fSmplMassPerRepl", f(&M::fSmplMassPerRepl)},
            {"dRgntAcidVolume", f(&M::dRgntAcidVolume)},
            {"dRgntPersulphateVolume", f(&M::dRgntPersulphateVolume)},
            {"bPreProcSmplDilution", f(&M::bPreProcSmplDilution)},
            {"preProcDilutionType", f(&M::preProcDilutionType)},
            {"usPreProcDF", f(&M::usPreProcDF)},
            {"bSmplStirringInAS", f(&M::bSmplStirringInAS)},
            {"m_bEnableOutlier", f(&M::m_bEnableOutlier)},
            {"usORCAddlRepl", f(&M::usORCAddlRepl)},
            {"bUseStdDevCriterion", f(&M::bUseStdDevCriterion)},
            {"fORCMaxStdDevVal", f(&M::fORCMaxStdDevVal)},
            {"bUsePctRSDCriterion", f(&M::bUsePctRSDCriterion)},
            {"fORCMaxPctRSDVal", f(&M::fORCMaxPctRSDVal)},
            {"m_dChaseVolume", f(&M::m_dChaseVolume)},
            {"dRinseVolume", f(&M::dRinseVolume)},
            {"usRinsesPerSmpl", f(&M::usRinsesPerSmpl)},
            {"usRinsesPerRepl", f(&M::usRinsesPerRepl)},
            {"m_fSystemPressure", f(&M::m_fSystemPressure)},
            {"wTICReactTemp", f(&M::wTICReactTemp)},
            {"wTICDetectTemp", f(&M::wTICDetectTemp)},
            {"wTOCTCReactTemp", f(&M::wTOCTCReactTemp)},
            {"wTOCTCDetectTemp", f(&M::wTOCTCDetectTemp)},
            {"wTICRemovalTemp", f(&M::wTICRemovalTemp)},
            {"wPOCReactTemp", f(&M::wPOCReactTemp)},
            {"wPOCDetectTemp", f(&M::wPOCDetectTemp)},
            {"wSolidsReactTemp", f(&M::wSolidsReactTemp)},
            {"ctspTICReactTm", f(&M::ctspTICReactTm)},
            {"ctspMaxTICDetectTm", f(&M::ctspMaxTICDetectTm)},
            {"ctspTOCTCReactTm", f(&M::ctspTOCTCReactTm)},
            {"ctspMaxTOCTCDetectTm", f(&M::ctspMaxTOCTCDetectTm)},
            {"ctspMaxPOCDetectTm", f(&M::ctspMaxPOCDetectTm)},
            {"ctspDrainTm", f(&M::ctspDrainTm)},
            {"ctspMaxTCDetectTm", f(&M::ctspMaxTCDetectTm)},
            {"ctspMaxTNbDetectTm", f(&M::ctspMaxTNbDetectTm)},
            {"ctspTICRemovalTm", f(&M::ctspTICRemovalTm)},
            {"ctspSolidsReactTm", f(&M::ctspSolidsReactTm)},
            {"ctspMaxSolidsDetectTm", f(&M::ctspMaxSolidsDetectTm)},
            {"pamAnaMode", f(&M::pamAnaMode)},
            {"pamSecondary", f(&M::pamSecondary)},
            {"bUseForAllModes", f(&M::bUseForAllModes)},
            {"bIsAutoGenerated", f(&M::bIsAutoGenerated)},
            {"sNumberOfStd", f(&M::sNumberOfStd)},
            {"bAddZeroAsStd1", f(&M::bAddZeroAsStd1)},
            {"sDilutionFactor", f(&M::sDilutionFactor)},
            {"dDilutionVol", f(&M::dDilutionVol)},
            {"bUseModifiedOxidant", f(&M::bUseModifiedOxidant)},
            {"lstCalibAna", List(&M::lstCalibAna, &CalibrationFields,
                                 [](TOCMthCalibAnaStruct& analysis) { analysis.Initialize(); })}};
    }();
    return fields;
}

// The rows of a sequence. The three method names are stored here just as the file gives them;
// StoreRecord replaces them with the stored names before it sends the sequence.
const Fields<CTOCSequenceRow>& RowFields() {
    static const Fields<CTOCSequenceRow> fields = [] {
        using R = CTOCSequenceRow;
        const auto f = [](auto member) { return Member<R>(member); };
        return Fields<R>{{"strSmplID", f(&R::strSmplID)},
                         {"usReps", f(&R::usReps)},
                         {"strPrimaryMthNm", f(&R::strPrimaryMthNm)},
                         {"strAltMthNm1", f(&R::strAltMthNm1)},
                         {"strAltMthNm2", f(&R::strAltMthNm2)},
                         {"smplType", f(&R::smplType)},
                         {"strCustID", f(&R::strCustID)},
                         {"nSmplPriority", f(&R::nSmplPriority)},
                         {"strComments", f(&R::strComments)},
                         {"calibStdType", f(&R::calibStdType)},
                         {"dSampleMass", f(&R::dSampleMass)}};
    }();
    return fields;
}

// Rows are appended in the order of the file's list, so that order is the order of the sequence
// sent.
const Fields<CTOCSequence>& SequenceFields() {
    static const Fields<CTOCSequence> fields = [] {
        return Fields<CTOCSequence>{{"strSeqNm", Member<CTOCSequence>(&CTOCSequence::strSeqNm)},
                                    {"lstRows", List(&CTOCSequence::lstRows, &RowFields,
                                                     [](CTOCSequenceRow& row) { row.Initialize(); })}};
    }();
    return fields;
}

// The configuration's table. Only the members listed can be set; the rest of the record goes to
// the device as Initialize left it for the oxidation mode.
const Fields<TOCConfigStruct>& ConfigFields() {
    static const Fields<TOCConfigStruct> fields = [] {
        using C = TOCConfigStruct;
        const auto f = [](auto member) { return Member<C>(member); };
        return Fields<C>{{"strName", f(&C::strName)},
                         {"syringeSizeActive", f(&C::syringeSizeActive)},
                         {"siActvIntroDevice", f(&C::siActvIntroDevice)},
                         {"bUsePOCModule", f(&C::bUsePOCModule)},
                         {"wPOCReactorTemp", f(&C::wPOCReactorTemp)},
                         {"bUseCO2Trap", f(&C::bUseCO2Trap)},
                         {"bUseTNbModule", f(&C::bUseTNbModule)},
                         {"seqRunType", f(&C::seqRunType)},
                         {"bUseEFCModule", f(&C::bUseEFCModule)},
                         {"bUseAttachedPrinter", f(&C::bUseAttachedPrinter)},
                         {"bUseAttachedKeyboard", f(&C::bUseAttachedKeyboard)},
                         {"bEnableUserNotice", f(&C::bEnableUserNotice)},
                         {"bEnableAutoRepeatOfSeq", f(&C::bEnableAutoRepeatOfSeq)},
                         {"wTICStandbyTemp", f(&C::wTICStandbyTemp)},
                         {"wTOCTCStandbyTemp", f(&C::wTOCTCStandbyTemp)},
                         {"bEnablePriming", f(&C::bEnablePriming)},
                         {"m_fStandBySystemPressure", f(&C::m_fStandBySystemPressure)},
                         {"m_fStandbyFlowrate", f(&C::m_fStandbyFlowrate)},
                         {"m_bEnableChamber1", f(&C::m_bEnableChamber1)},
                         {"m_bEnableChamber2", f(&C::m_bEnableChamber2)},
                         {"bUseCSVOutput", f(&C::bUseCSVOutput)},
                         {"strCSVOutputPath", f(&C::strCSVOutputPath)},
                         {"bEnableRinse", f(&C::bEnableRinse)},
                         {"dRinseVolumeAtStart", f(&C::dRinseVolumeAtStart)},
                         {"bPerformSyringePrime", f(&C::bPerformSyringePrime)},
                         {"bWithSolidsCRDS", f(&C::bWithSolidsCRDS)},
                         {"bBuiltInInputInternalRelay1", f(&C::bBuiltInInputInternalRelay1)},
                         {"BuiltInInputInternalRelay1Purpose", f(&C::BuiltInInputInternalRelay1Purpose)},
                         {"BuiltInInputInternalRelay1InputFreq", f(&C::BuiltInInputInternalRelay1InputFreq)}};
    }();
    return fields;
}

// The oxidation mode the device takes at its next start: "C" combustion,
// "W" wet chemistry, as the panel's Next Boot option stores it.
const Fields<CTOCCnfgGeneralOption>& GeneralOptionFields() {
    // The setter is written by hand because the file gives a letter while the record keeps one of
    // two constants, which Member could not translate.
    static const Fields<CTOCCnfgGeneralOption> fields = {
        {"wNextBootOxidationMode",
         [](CTOCCnfgGeneralOption& option, const json& value, const std::string& path, std::string& error) {
             // A value that is not a text becomes an empty one, so that the test below refuses it
             // with the same message instead of get() throwing. The letters are case-sensitive:
             // "c" is refused.
             const std::string mode = value.is_string() ? value.get<std::string>() : std::string();
             if (mode != "C" && mode != "W") {
                 error = "field " + path + " must be \"C\" (combustion) or \"W\" (wet chemistry)";
                 return false;
             }
             option.wNextBootOxidationMode =
                 mode == "C" ? CTOCCnfgGeneralOption::kCombustion : CTOCCnfgGeneralOption::kWetChemical;
             return true;
         }}};
    return fields;
}

template <class Record, class Initialize>
RecordFile Make(const json& object, const Fields<Record>& fields, TOCDataType type, Initialize initialize,
                std::string& error) {
    auto record = std::make_unique<Record>();
    // Must run before Apply: the defaults would otherwise overwrite what the file has set.
    initialize(*record);
    if (!Apply(fields, object, "", *record, error)) {
        // An empty record is the sign of failure that StoreRecordFile tests; the half-filled one
        // is freed here.
        return {};
    }
    return {std::move(record), type};
}

// The stored method names, for the rows of a sequence.
bool StoredMethodNames(Session& session, std::vector<CString>& names, std::string& error) {
    CTOCResponsePacket answer;
    if (!session.Request(_T("LOCALDB"), _T("FindAllMethodKeys"), {}, answer)) {
        error = "no answer to FindAllMethodKeys";
        return false;
    }
    // An answer that carries no string list adds no names and still returns true; the rows then
    // keep the names they were given.
    if (const auto* found = dynamic_cast<const CStringArray*>(answer.GetData())) {
        for (INT_PTR i = 0; i < found->GetSize(); ++i) {
            names.push_back(found->GetAt(i));
        }
    }
    return true;
}

// The stored method a row names: the one of that name, else the one whose
// name is that name followed by a creation stamp.
CString Resolve(const CString& given, const std::vector<CString>& stored) {
    // An unused alternative method stays empty. Without this return, the empty text would match
    // any stored name of exactly 28 characters in the second loop.
    if (given.IsEmpty()) {
        return given;
    }
    // All stored names are tried for a full match before any stamped one, so a row may name one
    // particular stored method by its whole name. Case is ignored, and the stored spelling is
    // returned.
    for (const CString& name : stored) {
        if (name.CompareNoCase(given.GetString()) == 0) {
            return name;
        }
    }
    for (const CString& name : stored) {
        // The length test keeps longer names apart: "TOC" (3) matches only names of 31 characters,
        // so "TOC low" with its stamp, 35 long, is passed over. The stamp's text itself is not
        // examined. Among several methods stored under one name, the first in the device's list is
        // taken.
        if (name.GetLength() == given.GetLength() + kStampLength &&
            name.Left(given.GetLength()).CompareNoCase(given.GetString()) == 0) {
            return name;
        }
    }
    // With no match the name is sent unchanged, which leaves the verdict to the device.
    return given;
}

// Reduces a request to one result: -1 without an answer, else the device's own code. It writes
// `report` only on failure; on 0 the caller fills in the success text.
int Answered(bool answered, const CTOCResponsePacket& answer, const std::string& what, std::string& report) {
    if (!answered) {
        report = what + ": no answer";
        return -1;
    }
    if (answer.m_nResultCode != 0) {
        report = what + " refused (" + std::to_string(answer.m_nResultCode) +
                 "): " + answer.m_strErrorText.ToUtf8();
    }
    return answer.m_nResultCode;
}

} // namespace

// The mode matters only for methods and configurations, whose defaults depend on it. On failure
// the returned record is empty and `error` says why.
RecordFile ParseRecord(const std::string& jsonText, TOCOxidationMode mode, std::string& error) {
    // The last argument turns exceptions off: malformed text yields a discarded value, which the
    // next test catches along with valid JSON that is not an object.
    const json object = json::parse(jsonText, nullptr, false);
    if (object.is_discarded() || !object.is_object()) {
        error = "not a JSON object";
        return {};
    }
    const auto kind = object.find("record");
    // A missing or non-text "record" becomes an empty name, which matches no class and ends in the
    // error that lists the accepted ones.
    const std::string name = kind != object.end() && kind->is_string() ? kind->get<std::string>() : "";
    if (name == "TOCMethodStruct") {
        return Make(
            object, MethodFields(), TOC_DT_METHOD,
            [mode](TOCMethodStruct& method) { method.Initialize(mode); }, error);
    }
    if (name == "CTOCSequence") {
        return Make(
            object, SequenceFields(), TOC_DT_SEQUENCE, [](CTOCSequence& sequence) { sequence.Initialize(); },
            error);
    }
    if (name == "TOCConfigStruct") {
        return Make(
            object, ConfigFields(), TOC_DT_CONFIG,
            [mode](TOCConfigStruct& config) { config.Initialize(mode); }, error);
    }
    if (name == "CTOCCnfgGeneralOption") {
        return Make(
            object, GeneralOptionFields(), TOC_DT_CNFG_GENERAL_OPTION,
            [](CTOCCnfgGeneralOption& option) { option.Initialize(); }, error);
    }
    error = "\"record\" must be \"TOCMethodStruct\", \"CTOCSequence\", \"TOCConfigStruct\" or "
            "\"CTOCCnfgGeneralOption\"";
    return {};
}

int StoreRecordFile(Session& session, const std::string& path, std::string& report) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    // Catches a file that could not be opened. An empty file passes this test and is refused by
    // ParseRecord as not a JSON object.
    if (!file) {
        report = path + ": cannot be read";
        return -1;
    }
    std::string error;
    // Mode() is wet chemistry until the session has had an answer, so for a combustion device the
    // session needs an exchange, such as the log-in, before this call for the right defaults.
    RecordFile parsed = ParseRecord(text.str(), session.Mode(), error);
    if (!parsed.record) {
        report = path + ": " + error;
        return -1;
    }
    return StoreRecord(session, parsed, report);
}

// Needs a record that is set. The casts try the classes in turn, and what is left is taken to be a
// configuration, so a new kind of record needs its own branch above that end as well as one in
// ParseRecord. The record stays owned by `parsed`, and a sequence's method names are rewritten in
// it.
int StoreRecord(Session& session, RecordFile& parsed, std::string& report) {
    CTOCResponsePacket answer;
    if (auto* method = dynamic_cast<TOCMethodStruct*>(parsed.record.get())) {
        const bool answered = session.Core(_T("CreateMethodAndGet"), {}, answer, method, parsed.type);
        const int result = Answered(answered, answer, "method " + method->strName.ToUtf8(), report);
        if (result == 0) {
            // The device stores a method under a name of its own making, with the creation stamp,
            // so the name reported is the one in the answer; the file's name stands in when no
            // method came back.
            const auto* stored = dynamic_cast<const TOCMethodStruct*>(answer.GetData());
            report = "method stored as \"" +
                     (stored != nullptr ? stored->strName : method->strName).ToUtf8() + "\"";
        }
        return result;
    }
    if (auto* sequence = dynamic_cast<CTOCSequence*>(parsed.record.get())) {
        std::vector<CString> methods;
        // The names must be known before the sequence goes out, since a file usually cannot know
        // the stamp in a stored method's name. Without an answer nothing is sent, and `report`
        // already holds the reason.
        if (!StoredMethodNames(session, methods, report)) {
            return -1;
        }
        for (POSITION at = sequence->lstRows.GetHeadPosition(); at != nullptr;) {
            // GetNext also moves `at` on, which is why the loop has no step of its own.
            CTOCSequenceRow* row = sequence->lstRows.GetNext(at);
            for (CString* name : {&row->strPrimaryMthNm, &row->strAltMthNm1, &row->strAltMthNm2}) {
                *name = Resolve(*name, methods);
            }
        }
        const bool answered =
            session.Request(_T("LOCALDB"), _T("CreateSequence"), {}, answer, sequence, parsed.type);
        const int result = Answered(answered, answer, "sequence " + sequence->strSeqNm.ToUtf8(), report);
        if (result == 0) {
            report = "sequence stored as \"" + sequence->strSeqNm.ToUtf8() + "\"";
        }
        return result;
    }
    if (auto* option = dynamic_cast<CTOCCnfgGeneralOption*>(parsed.record.get())) {
        const bool answered = session.Core(_T("SetGeneralOptionCnfg"), {}, answer, option, parsed.type);
        const int result = Answered(answered, answer, "general options", report);
        if (result == 0) {
            // The mode named here is read from the record that was sent, not from the answer.
            report = std::string("next start in ") +
                     (option->GetNextBootOxidationMode() == OXIDATION_MODE_COMBUSTION ? "combustion"
                                                                                      : "wet chemistry");
        }
        return result;
    }
    // The unchecked cast relies on the three classes above having been ruled out and on
    // ParseRecord making no fifth kind.
    auto* config = static_cast<TOCConfigStruct*>(parsed.record.get());
    const bool answered = session.Core(_T("CreateConfig"), {}, answer, config, parsed.type);
    const int result = Answered(answered, answer, "configuration " + config->strName.ToUtf8(), report);
    if (result == 0) {
        report = "configuration stored as \"" + config->strName.ToUtf8() + "\"";
    }
    return result;
}

} // namespace pc_client
