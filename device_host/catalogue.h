#pragma once

// The command tables of the two services, "CORE" and "LOCALDB": one row per
// command, naming what the command needs (an activity, a right of the
// session's user, a payload record of one class) and the code that turns the
// request's texts into a call and the call's results into the answer.
#include <span>

#include "platform/core/cstring.h"
#include "platform/core/object.h"
#include "platform/os/wintypes.h"
#include "shared_types/protocol/envelopes.h"

class ConnectionHolds;

namespace catalogue {

// Process statuses beyond 0 that a command hands to the connection layer.
inline constexpr int kSwitchUserStatus = 9998;
inline constexpr int kShutDownStatus = 9999;

// A change that the panel lets through without checking a right: the
// panel's own session may make it, a PC session needs the system settings
// right.
inline constexpr DWORD kPanelUnchecked = 0x80000000u;
inline constexpr DWORD kPcSessionRight = 0x200000u;

// What one request's command works with.
struct Call {
    CTOCRequestPacket& request;
    CTOCResponsePacket& response;
    // The user the command acts for: the session's user.
    CString user;
    // The process status for the connection layer.
    int status = 0;
    // The connection's record of what outlives the request; may be null.
    ConnectionHolds* holds = nullptr;

    CString& Error() { return response.m_strErrorText; }
    INT& Result() { return response.m_nResultCode; }
    // Attaches a record the response owns and frees after sending.
    void Answer(TOCDataType type, CObject* record);
};

enum RowFlags : unsigned {
    kNoFlags = 0,
    // Key1 names the requesting user: the session's user replaces it.
    kUserKey = 1,
    // Runs outside the dispatcher's lock: a login, whose password check is
    // slow on purpose and touches nothing the other commands share.
    kOutsideLock = 2,
    // The activity is the one Key4 (or Key1) names, none when it is empty;
    // the row's own activity is then -1. Activity 36 belongs to a syringe
    // change in progress and is left taken.
    kActivityFromKey4 = 4,
    kActivityFromKey1 = 8,
    // The command's own work releases the activity (a thread it starts).
    kKeepsActivity = 16,
};

struct Row {
    const TCHAR* name;
    // The activity the command runs under; -1 none.
    int activity;
    // The right of the session's user the command needs; 0 none.
    DWORD right;
    // The class the request's payload must have; null when none is read.
    bool (*acceptsPayload)(const CObject* payload);
    unsigned flags;
    void (*run)(Call& call);
    // Runs after the activity was released or refused; may be null.
    void (*finish)(Call& call);
};

template <class Record> bool Is(const CObject* payload) {
    return dynamic_cast<const Record*>(payload) != nullptr;
}

// The request's payload as the row's class (checked before the row runs).
template <class Record> Record& PayloadOf(Call& call) {
    return *static_cast<Record*>(call.request.GetData());
}

// The commands of "CORE", in one table made of its families' parts.
std::span<const Row> CoreCommands();
// The commands of "LOCALDB".
std::span<const Row> LocalDbCommands();
// The row of that name (letter case ignored); null when there is none.
const Row* Find(std::span<const Row> rows, const CString& name);

// The families of the CORE table.
std::span<const Row> SessionRows();
std::span<const Row> RunAndSystemRows();
std::span<const Row> RecordRows();
std::span<const Row> PageRows();
std::span<const Row> LogRows();
// Valves, heaters, relays, syringe, drain and rinse, diagnostics.
std::span<const Row> MaintenanceRows();
// Samplers, solids and detector modules, CRDS, data files, context printing.
std::span<const Row> SampleIntroductionRows();

// Helpers shared by the rows.
int ToInt(const CString& text);
bool ToFlag(const CString& text);
CString Text(UINT id);
// A number as text, "%d" unless told otherwise.
CString Number(int value, LPCTSTR format = _T("%d"));
// A key read as a float; false for a text that is no finite float (the
// drivers would take it as it came).
bool ToReal(const CString& text, float& value);
// The answer type the maintenance pages read their plain values from.
inline constexpr TOCDataType kValuesAnswer = TOC_DT_COUNTER_DATA;
// Result -1 and "Bad Data".
void RefuseBadData(Call& call);
// The request's list of numbers (a CTOCValueList payload, checked by the row).
void CopyValueList(Call& call, CList<int, int>& to);

} // namespace catalogue
