// CORE commands of the stored records: the active sequence, named
// configurations, methods, LIMS import files, the current results, counters,
// reminders and reagents.
#include <memory>

#include "analyzer_engine/core_interface/core_interface.h"
#include "device_host/catalogue.h"
#include "device_host/texts.h"
#include "local_records/records/config_service.h"
#include "shared_types/protocol/data_buffers.h"
#include "shared_types/records/active_sequence.h"
#include "shared_types/records/crds_results.h"
#include "shared_types/records/maintenance.h"
#include "shared_types/records/method.h"
#include "shared_types/records/named_config.h"
#include "shared_types/records/replicate.h"
#include "shared_types/records/result.h"
#include "shared_types/records/sequence.h"
#include "shared_types/records/users.h"

namespace catalogue {
namespace {

// Activity numbers of the commands that load, unload or change the active sequence or activate a
// configuration. Both updating commands share 4. The other rows of the table carry -1, including
// those that create, change or delete configurations and methods.
constexpr int kLoadActiveSeqActivity = 2;
constexpr int kUnloadActiveSeqActivity = 3;
constexpr int kUpdateActiveSeqActivity = 4;
constexpr int kActivateConfigActivity = 7;

// The active-sequence commands answer with type 41 also when refused.
void ActiveSequenceType(Call& call) {
    // Sets the type alone and attaches no record, so it also works where NewActiveSequence has not
    // run. The three commands that create or update the sequence name it in their last field;
    // reading and unloading do not.
    call.response.m_nPayloadType = TOC_DT_ACTIVE_SEQUENCE;
}

// Attaches an empty sequence to the answer and returns the same pointer for the core to fill. The
// record is on the answer before the core call starts, so a failed call still answers with it, in
// the state the call left it. The callers must not delete it.
CTOCActiveSequence* NewActiveSequence(Call& call) {
    auto* sequence = new CTOCActiveSequence;
    call.Answer(TOC_DT_ACTIVE_SEQUENCE, sequence);
    return sequence;
}

// The request's payload moves to the response, as the operation left it.
template <class Record> Record* MovePayload(Call& call, TOCDataType type) {
    // The pointer is taken first because the request forgets it below. The reference behind it
    // comes from PayloadOf, so the row has to check the payload type before a handler may call
    // this.
    auto* record = &PayloadOf<Record>(call);
    // Both delete flags go off before the pointer is dropped. While they are set the request
    // counts as the owner of the record, and it could be deleted while the answer still refers to
    // it.
    call.request.m_bDeleteLoaded = FALSE;
    call.request.m_bDeleteAlways = FALSE;
    call.request.SetData(nullptr);
    // From here the answer holds the record. A handler may go on using the returned pointer, but
    // must not ask PayloadOf for the request's payload again.
    call.Answer(type, record);
    return record;
}

void CreateConfig(Call& call) {
    // Without the configuration service the command ends with -1 and a fixed text, before the
    // payload is copied or the core is called.
    if (CConfigService::GetInstance() == nullptr) {
        call.Result() = -1;
        call.Error() = Text(device_text::kNoConfigService);
        return;
    }
    // The core works on a copy, so whatever it changes in the structure stays out of the request.
    // The copy is dropped at the end and the client gets only the result and the error text.
    TOCConfigStruct copy(PayloadOf<TOCConfigStruct>(call));
    call.Result() = CCoreInterface::CreateConfig(call.user, &copy, call.request.m_strArg5, call.Error());
}

// The configuration to change is given by m_strArg1, apart from the structure with its new
// contents. As in CreateConfig, the core gets a local copy that is not sent back.
void UpdateConfig(Call& call) {
    TOCConfigStruct copy(PayloadOf<TOCConfigStruct>(call));
    call.Result() = CCoreInterface::UpdateConfig(call.user, call.request.m_strArg1, &copy,
                                                 call.request.m_strArg5, call.Error());
}

// The empty method goes on the answer before the core fills it, so a negative result still comes
// with a method record. The client has to look at the result before using it.
void GetActiveMethod(Call& call) {
    auto* method = new TOCMethodStruct;
    call.Answer(TOC_DT_METHOD, method);
    call.Result() = CCoreInterface::GetActiveMethod(call.user, call.request.m_strArg1, method, call.Error());
}

void SetMethodCalibVersion(Call& call) {
    // This copy serves twice: it is the input to the core and, attached to the answer, also what
    // the client gets back. The request keeps its own record, unlike in CreateMethodAndGet, where
    // the payload itself is moved.
    auto* copy = new TOCMethodStruct(PayloadOf<TOCMethodStruct>(call));
    call.Answer(TOC_DT_METHOD, copy);
    // The core gets a local string, so a change it makes to the reason does not reach the request.
    CString reason = call.request.m_strArg5;
    // The method's name is taken from the record, not from an argument. The number in m_strArg2 is
    // converted and passed beside it.
    call.Result() = CCoreInterface::SetMethodCalibVerAndGet(call.user, copy->strName, copy, 1, reason,
                                                            ToInt(call.request.m_strArg2), call.Error());
}

void GetLimsFileNames(Call& call) {
    auto* names = new CStringArray;
    call.Answer(TOC_DT_STRING_ARRAY, names);
    // The core call fills all three strings along with the list of names. Only the path and the
    // user are copied to the answer afterwards.
    CString path, shareUser, sharePassword;
    call.Result() = CCoreInterface::GetAllLIMSImportFileNames(call.user, path, shareUser, sharePassword,
                                                              *names, call.Error());
    // The share's password never leaves the device.
    call.response.m_strResult1.Empty();
    // Path and user are set whatever the result was. After a failure they hold what the call had
    // written by then, and the list of names is attached as well.
    call.response.m_strResult2 = path;
    call.response.m_strResult3 = shareUser;
}

void GetLimsRows(Call& call) {
    auto* rows = new CTOCSequenceRowList;
    call.Answer(TOC_DT_SEQUENCE_ROW_LIST, rows);
    // The core fills an owning list, whereas the answer carries a CTOCSequenceRowList, so the rows
    // have to change hands one by one.
    OwnedList<CTOCSequenceRow> read;
    call.Result() =
        CCoreInterface::GetSeqenceRowFromLIMSFile(call.user, call.request.m_strArg1, read, call.Error());
    // Taking from the head and adding at the tail keeps the order: A, B, C arrives as A, B, C.
    // RemoveHead takes each pointer out of the owning list, so no row belongs to both lists when
    // that list is destroyed. The loop also runs after a failure, so rows read up to that point
    // are still answered.
    while (!read.IsEmpty()) {
        rows->AddTail(read.RemoveHead());
    }
}

void GetSampleRepl(Call& call) {
    auto* details = new CTOCSmplReplDetails;
    call.Answer(TOC_DT_SMPL_REPL_DETAILS, details);
    // Starts at zero so that it has a defined value even if the core does not set it.
    AnalysisMode mode{};
    call.Result() = CCoreInterface::GetSampleRepl(details, mode, call.Error());
    // The mode is sent only with a result of exactly 0, as a decimal number, so an enumerator with
    // value 2 becomes the text "2". Otherwise m_strResult1 stays untouched, while the details
    // record is attached in either case.
    if (call.Result() == 0) {
        call.response.m_strResult1.Format(_T("%d"), static_cast<int>(mode));
    }
}

// The values of the request are copied into a plain list of ints, the form the core takes. That
// list lives on the stack, so the pointer is good only until this function returns.
void ResetCounters(Call& call) {
    CList<int, int> counters;
    CopyValueList(call, counters);
    call.Result() = CCoreInterface::ResetCountersVal(call.user, &counters, call.Error());
}

// Audit values used by more than one row. Creating, updating and activating a configuration share
// one, and so do creating and updating a method. Deleting either of them, and changing a
// calibration, have values of their own in the table.
constexpr DWORD kModifyActiveSeq = TOCQ750_AUDIT_MONITOR_MODIFY_ACTIVE_SEQ;
constexpr DWORD kModifyConfig = TOCQ750_AUDIT_CONFIG_GENERAL_MODIFY_CONFIG_SETTINGS;
constexpr DWORD kModifyMethod = TOCQ750_AUDIT_EDITOR_MTH_MODIFY_MTH_SETTINGS;

// The fields are positional: name, activity, audit value, payload check, flags, handler and a last
// function that may be null. A handler that reads the payload relies on the check in its own row,
// so the type in Is<> must match the one in PayloadOf or MovePayload. CopyValueList needs
// CTOCValueList in the same way. If a handler starts to read a payload, its row has to gain the
// check too.
const Row kRows[] = {
    {_T("CreateActiveSequence"), kLoadActiveSeqActivity, TOCQ750_AUDIT_MONITOR_LOAD_ACTIVE_SEQ, nullptr,
     kNoFlags,
     [](Call& call) {
         call.Result() =
             CCoreInterface::CreateActiveSeq(call.request.m_strArg1, NewActiveSequence(call), call.Error());
     },
     ActiveSequenceType},
    {_T("UpdateActiveSequence"), kUpdateActiveSeqActivity, kModifyActiveSeq, Is<CTOCActiveSequence>, kNoFlags,
     [](Call& call) {
         // The rows are read from the request's record and the new state goes into a fresh one, so
         // input and output never share a list. It also makes the order in which the arguments are
         // evaluated unimportant.
         call.Result() = CCoreInterface::UpdateActiveSeq(
             &PayloadOf<CTOCActiveSequence>(call).lstRows, NewActiveSequence(call),
             static_cast<SmplPriority>(ToInt(call.request.m_strArg1)), call.Error());
     },
     ActiveSequenceType},
    {_T("RemoveAndUpdateActiveSequence"), kUpdateActiveSeqActivity, kModifyActiveSeq, Is<CTOCActiveSequence>,
     kNoFlags,
     [](Call& call) {
         // Takes no priority, so m_strArg1 is not read here as it is for UpdateActiveSequence.
         call.Result() = CCoreInterface::RemoveAndUpdateActiveSeq(
             &PayloadOf<CTOCActiveSequence>(call).lstRows, NewActiveSequence(call), call.Error());
     },
     ActiveSequenceType},
    {_T("GetActiveSequence"), -1, 0, nullptr, kNoFlags,
     [](Call& call) { call.Result() = CCoreInterface::GetActiveSeq(NewActiveSequence(call)); }, nullptr},
    {_T("UnloadActiveSequence"), kUnloadActiveSeqActivity, TOCQ750_AUDIT_MONITOR_LOAD_ACTIVE_SEQ, nullptr,
     kUserKey,
     [](Call& call) {
         call.Result() = CCoreInterface::UnloadActiveSeq(call.request.m_strArg1, call.Error());
     },
     nullptr},
    {_T("CreateConfig"), -1, kModifyConfig, Is<TOCConfigStruct>, kNoFlags, CreateConfig, nullptr},
    {_T("UpdateConfig"), -1, kModifyConfig, Is<TOCConfigStruct>, kNoFlags, UpdateConfig, nullptr},
    {_T("DeleteConfig"), -1, TOCQ750_AUDIT_CONFIG_GENERAL_DELETE_CONFIGS, nullptr, kNoFlags,
     [](Call& call) {
         call.Result() = CCoreInterface::DeleteConfig(call.user, call.request.m_strArg1,
                                                      call.request.m_strArg5, call.Error());
     },
     nullptr},
    {_T("SetActiveConfig"), kActivateConfigActivity, kModifyConfig, nullptr, kNoFlags,
     [](Call& call) {
         // The name comes before the user here, while DeleteConfig takes the user first. Both are
         // strings, so the compiler would not notice a swap.
         call.Result() = CCoreInterface::CreateActiveConfig(call.request.m_strArg1, call.user,
                                                            call.request.m_strArg5, call.Error());
     },
     nullptr},
    {_T("GetActvMethod"), -1, 0, nullptr, kNoFlags, GetActiveMethod, nullptr},
    {_T("CreateMethodAndGet"), -1, kModifyMethod, Is<TOCMethodStruct>, kNoFlags,
     [](Call& call) {
         // The move has to come first, since the core then completes the very record that is sent
         // back.
         TOCMethodStruct* method = MovePayload<TOCMethodStruct>(call, TOC_DT_METHOD);
         call.Result() = CCoreInterface::CreateMethodAndGet(call.user, method, call.Error());
     },
     nullptr},
    {_T("UpdateMethodAndGet"), -1, kModifyMethod, Is<TOCMethodStruct>, kNoFlags,
     [](Call& call) {
         // Only the payload leaves the request. Its arguments stay, so m_strArg1 can still name
         // the method to update after the move.
         TOCMethodStruct* method = MovePayload<TOCMethodStruct>(call, TOC_DT_METHOD);
         call.Result() =
             CCoreInterface::UpdateMethodAndGet(call.user, call.request.m_strArg1, method, call.Error());
     },
     nullptr},
    {_T("SetMethodCalibVerAndGet"), -1, TOCQ750_AUDIT_EDITOR_MTH_MODIFY_CALIB_SETTINGS, Is<TOCMethodStruct>,
     kNoFlags, SetMethodCalibVersion, nullptr},
    {_T("DeleteMethod"), -1, TOCQ750_AUDIT_EDITOR_MTH_DELETE_MTH, nullptr, kNoFlags,
     [](Call& call) {
         call.Result() = CCoreInterface::DeleteMethod(call.user, call.request.m_strArg1, call.Error());
     },
     nullptr},
    {_T("GetAllLIMSImportFileNames"), -1, 0, nullptr, kNoFlags, GetLimsFileNames, nullptr},
    {_T("GetSeqenceRowFromLIMSFile"), -1, 0, nullptr, kNoFlags, GetLimsRows, nullptr},
    {_T("GetResultHeader"), -1, 0, nullptr, kNoFlags,
     [](Call& call) {
         auto* header = new CTOCResultHeader;
         call.Answer(TOC_DT_RESULT_HEADER, header);
         call.Result() = CCoreInterface::GetResultHeader(*header, call.Error());
     },
     nullptr},
    {_T("GetSampleRepl"), -1, 0, nullptr, kNoFlags, GetSampleRepl, nullptr},
    {_T("GetSniffResultsData"), -1, 0, nullptr, kNoFlags,
     [](Call& call) {
         auto* data = new CRingdownSniffResultsData;
         call.Answer(TOC_DT_RINGDOWN_SNIFF_RESULTS, data);
         call.Result() = CCoreInterface::GetSniffResultsData(data, call.Error());
     },
     nullptr},
    {_T("GetPulseResultsData"), -1, 0, nullptr, kNoFlags,
     [](Call& call) {
         auto* data = new CRingdownPulseResultsData;
         call.Answer(TOC_DT_RINGDOWN_PULSE_RESULTS, data);
         call.Result() = CCoreInterface::GetPulseResultsData(data, call.Error());
     },
     nullptr},
    {_T("GetRawSignalData"), -1, 0, nullptr, kNoFlags,
     [](Call& call) {
         auto* buffer = new CTOCRawSignalDataBuffer;
         call.Answer(TOC_DT_RAW_SIGNAL, buffer);
         // The first argument is a number that selects the type of signal; the second is passed on
         // as text.
         call.Result() = CCoreInterface::GetRawSignalDataBuffer(
             call.user, static_cast<TOCRawSignalDataType>(ToInt(call.request.m_strArg1)),
             call.request.m_strArg2, buffer, call.Error());
     },
     nullptr},
    {_T("GetCounterDataInfo"), -1, 0, nullptr, kUserKey,
     [](Call& call) {
         auto* data = new CTOCCounterData;
         call.Answer(TOC_DT_COUNTER_DATA, data);
         call.Result() = CCoreInterface::GetCounterDataInfo(call.request.m_strArg1, data, call.Error());
     },
     nullptr},
    {_T("ResetCountersValue"), -1, TOCQ750_AUDIT_MAINT_PERFORM_SYS_MAINT, Is<CTOCValueList>, kUserKey,
     ResetCounters, nullptr},
    {_T("CheckForCalibReminders"), -1, 0, nullptr, kNoFlags,
     [](Call& call) { call.Result() = CCoreInterface::CheckForCalibReminder(call.Error()); }, nullptr},
    {_T("CheckForRgntReminders"), -1, 0, nullptr, kNoFlags,
     [](Call& call) { call.Result() = CCoreInterface::CheckForRgntReminders(call.Error()); }, nullptr},
    {_T("UpdateRgnt"), -1, kPanelUnchecked, nullptr, kNoFlags,
     [](Call& call) { call.Result() = CCoreInterface::UpdateRgnt(call.Error()); }, nullptr},
};

} // namespace

// RecordRows is the way to this table from outside, as kRows lies in an unnamed namespace and
// other sources use the same name for their own tables.
std::span<const Row> RecordRows() {
    return kRows;
}

} // namespace catalogue
