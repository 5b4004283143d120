// CORE commands of the run, audit and instrument logs.
#include "analyzer_engine/core_interface/core_interface.h"
#include "device_host/catalogue.h"
#include "platform/core/datetime.h"
#include "shared_types/records/audit_log.h"
#include "shared_types/records/maintenance.h"
#include "shared_types/records/run_log.h"
#include "shared_types/records/users.h"

namespace catalogue {
namespace {

constexpr int kClearRunLogActivity = 5;
constexpr int kInstrumentLogActivity = 50;
// A run-log text from a client is kept to this many characters.
constexpr int kMaxRunLogText = 512;

// Control characters would break the log's lines and the panel's display.
CString SafeRunLogText(const CString& text) {
    // A text of 20 characters stays whole, one of 600 is cut to its first 512.
    CString safe = text.Left(kMaxRunLogText);
    for (int i = 0; i < safe.GetLength(); ++i) {
        // Each one becomes a blank rather than being dropped, so the length stays: a line feed
        // (0x0A) turns into a space, while 0x20 itself is kept.
        if (safe[i] < 0x20 || safe[i] == 0x7F) {
            safe.SetAt(i, _T(' '));
        }
    }
    return safe;
}

// Hands every entry read over to the answer's list.
template <class From, class To> void MoveEntries(From& from, To& to) {
    // Taking from the head and adding at the tail keeps the order, and the source is left empty.
    while (!from.IsEmpty()) {
        to.AddTail(from.RemoveHead());
    }
}

// The header is attached to the answer before the log is read, so the client gets one, if need be
// without entries, even when the read reports an error. The entries are read into a list of their
// own first and then moved into the header's.
void GetRunLog(Call& call) {
    auto* log = new CTOCRunLogHeader;
    call.Answer(TOC_DT_RUN_LOG, log);
    CTOCRunLogService::RunLogList read;
    CString error;
    call.Result() = CCoreInterface::GetLogData(ToInt(call.request.m_strArg1), read, error);
    MoveEntries(read, log->m_listRunLog);
    call.Error() = error;
}

// Takes the same steps as GetRunLog, on the audit log's header and list.
void GetAuditLog(Call& call) {
    auto* log = new CTOCAuditLogHeader;
    call.Answer(TOC_DT_AUDIT_LOG, log);
    CTOCAuditLogService::AuditLogList read;
    CString error;
    call.Result() = CCoreInterface::GetAuditLogData(ToInt(call.request.m_strArg1), read, error);
    MoveEntries(read, log->m_listAuditLog);
    call.Error() = error;
}

COleDateTime ToDate(const CString& text) {
    COleDateTime date;
    date.ParseDateTime(text);
    return date;
}

// The first two arguments bound the period and the third picks the log type. The payload is itself
// the list, so the entries move straight into it rather than into a member.
void GetInstrumentLogList(Call& call) {
    auto* list = new CTOCInstrumentLogList;
    call.Answer(TOC_DT_INSTRUMENT_LOG_LIST, list);
    COleDateTime from = ToDate(call.request.m_strArg1);
    COleDateTime to = ToDate(call.request.m_strArg2);
    CTOCInstrumentLogService::InstrumentLogList read;
    CString error;
    call.Result() = CCoreInterface::GetInstrumentLogList(
        read, static_cast<InstLogType>(ToInt(call.request.m_strArg3)), from, to, error);
    MoveEntries(read, *list);
    call.Error() = error;
}

// Needed to add to, clear or configure the instrument log; the rows that only read have 0 in this
// column.
constexpr DWORD kLogRight = TOCQ750_AUDIT_SEC_AND_ADT_LOCAL_LOG;

// The second column is the activity number, -1 where the row names none. A handler that calls
// PayloadOf needs the matching Is check in its row, since it takes the payload to be of that type.
const Row kRows[] = {
    {_T("AddRunLog"), -1, kPanelUnchecked, nullptr, kNoFlags,
     [](Call& call) {
         call.Result() = CCoreInterface::AddLog(SafeRunLogText(call.request.m_strArg1),
                                                static_cast<RunLogType>(ToInt(call.request.m_strArg2)), 0);
     },
     nullptr},
    {_T("GetLogData"), -1, 0, nullptr, kNoFlags, GetRunLog, nullptr},
    {_T("ClearLog"), kClearRunLogActivity, TOCQ750_AUDIT_MONITOR_CLEAR_RUN_LOG, nullptr, kNoFlags,
     [](Call& call) { call.Result() = CCoreInterface::ClearLog(); }, nullptr},
    {_T("GetAuditLogData"), -1, 0, nullptr, kNoFlags, GetAuditLog, nullptr},
    {_T("ClearAuditLog"), -1, TOCQ750_AUDIT_SEC_AND_ADT_LOCAL_AUDIT_SETTINGS, nullptr, kNoFlags,
     [](Call& call) { call.Result() = CCoreInterface::ClearAuditLog(); }, nullptr},
    {_T("AddInstrumentLog"), kInstrumentLogActivity, kLogRight, Is<CTOCInstrumentLogStruct>, kNoFlags,
     [](Call& call) {
         // The entry is the session user's, whoever the payload names.
         CTOCInstrumentLogStruct& entry = PayloadOf<CTOCInstrumentLogStruct>(call);
         entry.m_strUserID = call.user;
         call.Result() = CCoreInterface::AddInstrumentLog(entry, call.Error());
     },
     nullptr},
    {_T("GetInstrumentLogList"), -1, 0, nullptr, kNoFlags, GetInstrumentLogList, nullptr},
    {_T("ClearInstrumentLog"), kInstrumentLogActivity, kLogRight, nullptr, kNoFlags,
     [](Call& call) {
         call.Result() = CCoreInterface::ClearInstrumentLog(
             static_cast<InstLogType>(ToInt(call.request.m_strArg1)), call.Error());
     },
     nullptr},
    {_T("GetInstrumentLogSetting"), -1, 0, nullptr, kUserKey,
     [](Call& call) {
         auto* setting = new CTOCInstrumentLogSetting;
         call.Answer(TOC_DT_INSTRUMENT_LOG_SETTING, setting);
         call.Result() =
             CCoreInterface::GetInstrumentLogSetting(call.request.m_strArg1, setting, call.Error());
     },
     nullptr},
    {_T("SetInstrumentLogSetting"), -1, kLogRight, Is<CTOCInstrumentLogSetting>, kUserKey,
     [](Call& call) {
         // The first argument is the key here as in GetInstrumentLogSetting, so both reach the
         // same setting.
         call.Result() = CCoreInterface::UpdateInstrumentLogSetting(
             call.request.m_strArg1, &PayloadOf<CTOCInstrumentLogSetting>(call), call.Error());
     },
     nullptr},
};

} // namespace

// The table is constant and lives as long as the program, so the span stays valid.
std::span<const Row> LogRows() {
    return kRows;
}

} // namespace catalogue
