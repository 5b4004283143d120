// CORE commands of the session, the device's identity, users and the audit
// policy.
#include <memory>

#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/run_context/unnamed_active_config_handler.h"
#include "device_host/catalogue.h"
#include "device_host/main_dialog.h"
#include "device_host/texts.h"
#include "local_records/settings/device_ini_configs.h"
#include "shared_types/records/detection_settings.h"
#include "shared_types/records/users.h"
#include "shared_types/settings/toc_q750_ini_config.h"

namespace catalogue {
namespace {

// AuthenticateDevice tells this one failure code apart. Other negative results get the text about
// the identifier.
constexpr int kVersionMismatch = -99;
// The three activity numbers fill the second column of kRows. A command that has no activity
// carries -1 there.
constexpr int kUserSettingsActivity = 51;
constexpr int kAuditSettingsActivity = 52;
constexpr int kSystemInformationActivity = 43;

// A detector module of the solid-state kind is connected.
bool SolidStateDetector() {
    // The core fills this struct. The text that explains a failed read is dropped, because a
    // device whose page can't be read simply counts as one without such a detector.
    CTOCCnfgCO2Detector detector;
    CString ignored;
    // The type is compared after a successful read, so a default left in the struct can't be
    // mistaken for a configured detector.
    return CCoreInterface::GetUnnamedConfigStruct(&detector, UCT_CnfgCO2Detector, ignored) == 0 &&
           detector.sDetectorType == CTOCCnfgCO2Detector::kSolidState;
}

// Checks the panel's identifier and two numbers against the core, then answers with the facts the
// panel needs at its start. The other result strings are filled on success alone, while
// m_strResult3 is set on both paths, "1" or "0".
void AuthenticateDevice(Call& call) {
    CString instrumentId = call.request.m_strArg1;
    const int result = CCoreInterface::AuthenticateDevice(
        call.user, instrumentId, ToInt(call.request.m_strArg2), ToInt(call.request.m_strArg3));
    // Results of 0 and above all count as success and are answered as 0. For example, -99 answers
    // -1 with the version text, and -5 answers -1 with the identifier text.
    if (result < 0) {
        call.Result() = -1;
        call.response.m_strResult3 = _T("0");
        call.Error() = Text(result == kVersionMismatch ? device_text::kUiVersionMismatch
                                                       : device_text::kInstrumentIdMismatch);
        return;
    }
    call.Result() = 0;
    // The mode travels as the number of its enumerator, so renumbering TOCOxidationMode would
    // change what the panel receives.
    call.response.m_strResult1.Format(
        _T("%d"), static_cast<int>(CTOCDeviceIniConfigs::GetInstance()->GetOxidationMode()));
    call.response.m_strResult2 = instrumentId.IsEmpty() ? CString(_T("<<Not Assigned>>")) : instrumentId;
    call.response.m_strResult3 = _T("1");
    call.response.m_strResult4.Format(_T("%d"),
                                      CTOCQ750IniConfig::GetInstance()->SolidsModulePresent ? 1 : 0);
    call.response.m_strResult5 = SolidStateDetector() ? _T("1") : _T("0");
    call.Error() = Text(device_text::kAuthenticated);
}

// Reduces the core's result to 0 or -1. Unlike AuthenticateDevice it has one failure text,
// whatever the negative code was.
void AuthenticateVersion(Call& call) {
    const bool ok = CCoreInterface::AuthenticateVersion(call.user, ToInt(call.request.m_strArg1)) >= 0;
    call.Result() = ok ? 0 : -1;
    call.Error() = Text(ok ? device_text::kAuthenticated : device_text::kUiVersionMismatch);
}

void UpdateInstrumentId(Call& call) {
    call.Result() = CCoreInterface::SetDeviceInstrumentID(call.user, call.request.m_strArg1, call.Error());
}

// The second handler of the UpdateDeviceWithNewInstrumentID row. It reads the result that
// UpdateInstrumentId stored, so it has to run after it. The message is handled in
// CDeviceHostApp::OnDialogMessage, which writes the current identifier to the debug trace.
void ShowNewInstrumentId(Call& call) {
    if (call.Result() == 0) {
        main_dialog::Post(main_dialog::kUpdateInstrumentId);
    }
}

// The status changes after the core has accepted the request, so a refused shut-down leaves the
// session as it was, with the reason in call.Error().
void ShutDown(Call& call) {
    call.Result() = CCoreInterface::ShutdownDevice(call.user, call.Error());
    if (call.Result() >= 0) {
        call.status = kShutDownStatus;
        CCoreInterface::WriteToDebugFile(
            _T("CUserEndController::ParseSerializedCoreRequest - Set process status ")
            _T("9999. The system is being shut down. \n"));
    }
}

// A login: the rights as "%u" and, on success, a run-log entry naming the user.
void Login(Call& call, int (*validate)(CString, CString, unsigned int&, CString&), UINT loggedText) {
    // Starts at 0 so that a validation that fails before setting any rights answers "0" and not a
    // random number. The rights are formatted on failure too.
    unsigned int rights = 0;
    call.Result() = validate(call.request.m_strArg1, call.request.m_strArg2, rights, call.Error());
    call.response.m_strResult1.Format(_T("%u"), rights);
    if (call.Result() == 0) {
        CString text;
        // The loaded text serves as the format, and the user name fills its placeholder. The
        // second argument of the request stays out of the log.
        text.Format(Text(loggedText).GetString(), call.request.m_strArg1);
        CCoreInterface::AddLog(text, RUNLOG_INFO, 0);
    }
}

// Turns a core function that takes a user record into a row handler. The operation works on a copy
// that is freed on return, so it may change the record but must not keep or delete the pointer.
// The row must carry Is<CTOCLocalUser>, because PayloadOf relies on the payload being of that
// type.
template <int (*Operation)(CString, CTOCLocalUser*, CString&)> void WithUserCopy(Call& call) {
    auto copy = std::make_unique<CTOCLocalUser>(PayloadOf<CTOCLocalUser>(call));
    call.Result() = Operation(call.user, copy.get(), call.Error());
}

// Gives WithUserCopy a function of exactly the signature it asks for, since a function given as a
// template argument gets no conversion of its parameters.
int CreateUser(CString user, CTOCLocalUser* record, CString& error) {
    return CCoreInterface::CreateUser(user, record, error);
}

// Doesn't fit WithUserCopy, because the user to change is named separately in the first argument
// while the payload holds the new record.
void UpdateUser(Call& call) {
    CTOCLocalUser copy(PayloadOf<CTOCLocalUser>(call));
    call.Result() = CCoreInterface::UpdateUser(call.user, call.request.m_strArg1, &copy, call.Error());
}

void GroupPermission(Call& call) {
    unsigned int rights = 0;
    call.Result() = CCoreInterface::GetLocalUserGrpPermission(call.request.m_strArg1, rights, call.Error());
    call.response.m_strResult1.Format(_T("%u"), rights);
}

// These values fill the third column for the commands that change users, the audit policy or the
// identifier. The commands that list or read them carry 0.
constexpr DWORD kUserSettings = TOCQ750_AUDIT_SEC_AND_ADT_LOCAL_USER_SETTINGS;
constexpr DWORD kAuditSettings = TOCQ750_AUDIT_SEC_AND_ADT_LOCAL_AUDIT_SETTINGS;
constexpr DWORD kSystemSettings = TOCQ750_AUDIT_CONFIG_SYSTEM_MODIFY_CONFIG_SYS_SETTINGS;

// Each row ties a command name to its handler. Handlers that read a typed payload need the
// matching Is<> check in the fourth column. The two Validate rows alone carry kOutsideLock. The
// last column holds a follow-up handler, or nullptr.
const Row kRows[] = {
    {_T("AuthenticateDevice"), -1, 0, nullptr, kNoFlags, AuthenticateDevice, nullptr},
    {_T("AuthenticateVersion"), -1, 0, nullptr, kNoFlags, AuthenticateVersion, nullptr},
    {_T("UpdateDeviceWithNewInstrumentID"), kSystemInformationActivity, kSystemSettings, nullptr, kNoFlags,
     UpdateInstrumentId, ShowNewInstrumentId},
    {_T("SwitchUser"), -1, 0, nullptr, kNoFlags, [](Call& call) { call.status = kSwitchUserStatus; },
     nullptr},
    {_T("ShutDown"), -1, kPanelUnchecked, nullptr, kNoFlags, ShutDown, nullptr},
    {_T("SpeakerOFF"), -1, kPanelUnchecked, nullptr, kNoFlags,
     [](Call& call) { call.Result() = CCoreInterface::SetSpeakerOFF(); }, nullptr},
    {_T("ValidateLocalUser"), -1, 0, nullptr, kOutsideLock,
     [](Call& call) { Login(call, CCoreInterface::ValidateLocalUser, device_text::kLocalUserLoggedIn); },
     nullptr},
    {_T("ValidateGlobalUser"), -1, 0, nullptr, kOutsideLock,
     [](Call& call) { Login(call, CCoreInterface::ValidateGlobalUser, device_text::kGlobalUserLoggedIn); },
     nullptr},
    {_T("CreateLocalUser"), kUserSettingsActivity, kUserSettings, Is<CTOCLocalUser>, kNoFlags,
     WithUserCopy<CreateUser>, nullptr},
    {_T("UpdateLocalUser"), kUserSettingsActivity, kUserSettings, Is<CTOCLocalUser>, kNoFlags, UpdateUser,
     nullptr},
    {_T("DeleteLocalUser"), kUserSettingsActivity, kUserSettings, nullptr, kNoFlags,
     [](Call& call) {
         // The name in the first argument is enough to delete a user, so the row expects no
         // payload.
         call.Result() = CCoreInterface::DeleteUser(call.user, call.request.m_strArg1, call.Error());
     },
     nullptr},
    {_T("FindAllLocalUsers"), -1, 0, nullptr, kNoFlags,
     [](Call& call) {
         // The empty list is attached to the answer first and then filled through the same
         // pointer. A search that fails therefore still leaves a list in the answer, next to the
         // negative result or error text.
         auto* users = new CTOCLocalUsersHeader;
         call.Answer(TOC_DT_LOCAL_USERS, users);
         call.Result() = CCoreInterface::FindAllUsers(users, call.Error());
     },
     nullptr},
    {_T("FindAllLocalUserGrp"), -1, 0, nullptr, kNoFlags,
     [](Call& call) {
         // Same order as for the users. The type tag and the class of the object belong together
         // and must be changed together.
         auto* groups = new CTOCLocalGroupHeader;
         call.Answer(TOC_DT_LOCAL_GROUPS, groups);
         call.Result() = CCoreInterface::FindAllLocalGroups(groups, call.Error());
     },
     nullptr},
    {_T("GetLocalUserGrpPermission"), -1, 0, nullptr, kNoFlags, GroupPermission, nullptr},
    {_T("GetActiveAuditPolicy"), -1, 0, nullptr, kNoFlags,
     [](Call& call) {
         // The core writes the policy straight into the first result string of the answer.
         call.Result() =
             CCoreInterface::GetActiveAuditPolicy(call.user, call.response.m_strResult1, call.Error());
     },
     nullptr},
    {_T("SetActiveAuditPolicy"), kAuditSettingsActivity, kAuditSettings, nullptr, kNoFlags,
     [](Call& call) {
         // The new policy arrives as the first argument. Unlike the reading command above, this
         // row names an activity and a right.
         call.Result() =
             CCoreInterface::SetActiveAuditPolicy(call.user, call.request.m_strArg1, call.Error());
     },
     nullptr},
};

} // namespace

// The span points into the static array, so it stays valid for the whole run and copies nothing.
std::span<const Row> SessionRows() {
    return kRows;
}

} // namespace catalogue
