/*
 * Takes one request through lookup, lock, checks, execution and stamping, and hands a status back
 * to the connection. ProcessSerializedRequest() wraps SerializedCommandHandler(), which finds the
 * command's catalogue row, takes m_mutex unless the row opts out, and lets RunRow() apply the
 * row's rules. There the user key is filled in before payload and activity are looked at, because
 * an activity can be read from that same key. The single instance has a lock of its own, separate
 * from the request lock.
 */
#include "device_host/user_end_controller.h"

#include <memory>

#include "analyzer_engine/core_interface/core_interface.h"
#include "device_host/catalogue.h"
#include "device_host/exception_file.h"
#include "device_host/texts.h"
#include "local_records/settings/device_ini_configs.h"
#include "shared_types/protocol/envelopes.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

constexpr int kUnknownCommand = -14;

// Both callers take this lock before they touch Instance(), so the mutex is constructed first and,
// as statics go in reverse order, destroyed last.
std::mutex& InstanceLock() {
    static std::mutex lock;
    return lock;
}

std::unique_ptr<CUserEndController>& Instance() {
    static std::unique_ptr<CUserEndController> instance;
    return instance;
}

// A syringe change holds this activity across its steps' requests.
constexpr int kChangeSyringeActivity = 36;

// Releases a command's activity also when the command throws, unless the
// activity outlives the command.
class ActivityHold {
public:
    ActivityHold(int activity, bool keep, CTOCResponsePacket& response)
        : m_activity(activity), m_keep(keep), m_response(response) {}
    ~ActivityHold() {
        // Only a granted activity is given back: after a refusal m_held is still false, and a
        // reset could end an activity that someone else holds.
        if (m_held && !m_keep) {
            CCoreInterface::ResetActivityToController(m_activity, m_response.m_strErrorText,
                                                      m_response.m_nResultCode);
        }
    }
    ActivityHold(const ActivityHold&) = delete;
    ActivityHold& operator=(const ActivityHold&) = delete;

    // 0 when granted; the controller's refusal otherwise.
    int Take() {
        const int result = CCoreInterface::SetActivityToController(m_activity, m_response.m_strErrorText);
        m_held = result == 0;
        return result;
    }

private:
    const int m_activity;
    const bool m_keep;
    CTOCResponsePacket& m_response;
    bool m_held = false;
};

// The right a row needs of this session; 0 when none.
DWORD RequiredRight(const catalogue::Row& row, const SessionView& session) {
    // kPanelUnchecked is a marker and not a mask, so it has to be caught here before it is tested
    // against a session's rights.
    if (row.right == catalogue::kPanelUnchecked) {
        return session.pcSession ? catalogue::kPcSessionRight : 0;
    }
    return row.right;
}

// The activity a request runs under: the row's, or the one its key names.
int ActivityOf(const catalogue::Row& row, const CTOCRequestPacket& request) {
    const CString* key = (row.flags & catalogue::kActivityFromKey4) != 0   ? &request.m_strArg4
                         : (row.flags & catalogue::kActivityFromKey1) != 0 ? &request.m_strArg1
                                                                           : nullptr;
    if (key == nullptr) {
        return row.activity;
    }
    return key->IsEmpty() ? -1 : catalogue::ToInt(*key);
}

void Refuse(CTOCResponsePacket& response, UINT text, const CString& what) {
    response.m_nResultCode = -1;
    response.m_strErrorText.Format(TOCGenUtil::LoadStringW(text).GetString(), what);
}

void RunRow(const catalogue::Row& row, catalogue::Call& call, const SessionView* session) {
    if (session != nullptr) {
        // One shared bit is enough: a row asking for 0x6 lets a session with 0x2 through, as 0x6 &
        // 0x2 is not 0.
        if (const DWORD right = RequiredRight(row, *session); right != 0 && (session->rights & right) == 0) {
            Refuse(call.response, device_text::kNoRight, row.name);
            return;
        }
        if ((row.flags & catalogue::kUserKey) != 0) {
            call.request.m_strArg1 = session->user;
        }
    }
    if (row.acceptsPayload != nullptr && !row.acceptsPayload(call.request.GetData())) {
        catalogue::RefuseBadData(call);
    } else if (const int activity = ActivityOf(row, call.request); activity == -1) {
        row.run(call);
    } else {
        // An activity of 36 is kept whether it comes from the row or from a key, so it is still
        // set when this request is over.
        const bool keep = (row.flags & catalogue::kKeepsActivity) != 0 || activity == kChangeSyringeActivity;
        ActivityHold hold(activity, keep, call.response);
        if (const int refused = hold.Take(); refused != 0) {
            call.Result() = refused;
        } else {
            row.run(call);
        }
    }
    // Reached after bad data and after a refused activity too, so finish can't assume that run was
    // called. By now the hold is gone and an activity not kept is released. A missing right, or an
    // exception from run, skips this step.
    if (row.finish != nullptr) {
        row.finish(call);
    }
}

bool IsLogin(const CString& command) {
    return command.CompareNoCase(_T("ValidateLocalUser")) == 0 ||
           command.CompareNoCase(_T("ValidateGlobalUser")) == 0;
}

} // namespace

CUserEndController* CUserEndController::GetInstance() {
    std::lock_guard held(InstanceLock());
    if (!Instance()) {
        Instance().reset(new CUserEndController);
    }
    return Instance().get();
}

// Destroys the controller, so pointers from earlier GetInstance() calls are dead afterwards and no
// request may still be running in it. The next GetInstance() makes a new one.
void CUserEndController::Release() {
    std::lock_guard held(InstanceLock());
    Instance().reset();
}

int CUserEndController::ProcessSerializedRequest(CTOCRequestPacket& request, CTOCResponsePacket& response,
                                                 const SessionView* session) {
    // Set by the handler through a reference, so that it is known here, after an exception too,
    // whether this call has a lock to give back. m_mutex is recursive, and one unlock for each
    // lock keeps its count balanced.
    bool locked = false;
    int status = 0;
    try {
        status = SerializedCommandHandler(request, response, session, locked);
    } catch (...) {
        LogRequestException(request);
        status = -1;
    }
    if (locked) {
        m_mutex.unlock();
    }
    return status;
}

int CUserEndController::SerializedCommandHandler(CTOCRequestPacket& request, CTOCResponsePacket& response,
                                                 const SessionView* session, bool& locked) {
    response.m_nResultCode = 0;
    response.m_strErrorText.Empty();
    const CString command = request.m_strCommand;
    const bool core = request.m_strService.CompareNoCase(_T("CORE")) == 0;
    const bool localDb = request.m_strService.CompareNoCase(_T("LOCALDB")) == 0;
    const catalogue::Row* row = nullptr;
    if (core || localDb) {
        row = catalogue::Find(core ? catalogue::CoreCommands() : catalogue::LocalDbCommands(), command);
    }
    // An unknown command or service has no row and takes the lock as well; the null test must come
    // first because the flags are read through row.
    if (row == nullptr || (row->flags & catalogue::kOutsideLock) == 0) {
        m_mutex.lock();
        locked = true;
    }
    catalogue::Call call{request, response, session != nullptr ? session->user : request.m_strUserID};
    call.holds = session != nullptr ? session->holds : nullptr;
    if (!core && !localDb) {
        Refuse(response, device_text::kNoService, request.m_strService);
    } else if (row == nullptr) {
        Refuse(response, core ? device_text::kNoCoreCommand : device_text::kNoLocalDbCommand, command);
        // Replaces the -1 that Refuse() has just set, so that an unknown command (-14) can be told
        // from an unknown service (-1).
        response.m_nResultCode = kUnknownCommand;
    } else {
        // A command outside the lock leaves the active user alone, since another connection's
        // command may be running under it at that moment.
        if (core && locked) {
            // Logs and audit entries the command writes carry its user.
            CCoreInterface::SetActiveUserID(call.user);
        }
        RunRow(*row, call, session);
    }
    SetupResponsePacket(response);
    return core ? call.status : 0;
}

int CUserEndController::SetupResponsePacket(CTOCResponsePacket& response) {
    CTOCDeviceIniConfigs* configs = CTOCDeviceIniConfigs::GetInstance();
    response.m_strInstrumentID = configs->GetInstrumentId();
    response.m_nOxidationMode = configs->GetOxidationMode();
    return 0;
}

void CUserEndController::LogRequestException(const CTOCRequestPacket& request) {
    // Key 2 is masked for the two login commands only, in upper or lower case; another command
    // that brought a password there would have to be added to IsLogin().
    const CString key2 = IsLogin(request.m_strCommand) ? CString(_T("***")) : request.m_strArg2;
    CString lines;
    lines.Format(
        _T("\nINSTRUMENT ID: %s\nService - [%s]%s\nUserID: %s\nKey1 = [%s]\nKey2 = [%s]\nKey3 = [%s]\n")
        _T("Key4 = [%s]\nKey5 = [%s]\n"),
        request.m_strInstrumentID, request.m_strService, request.m_strCommand, request.m_strUserID,
        request.m_strArg1, key2, request.m_strArg3, request.m_strArg4, request.m_strArg5);
    exception_file::Write(
        _T("UserEndControllerException"),
        _T("CUserEndController::ProcessSerializedRequest \n\t{ThreadID - [%08x]} : Encountered ")
        _T("Exception at around %s\n\n"),
        lines);
}
