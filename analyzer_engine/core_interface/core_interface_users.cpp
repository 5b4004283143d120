// The login, user and audit-settings screens' commands: each one call of the
// user service or the active-selection service.
#include "analyzer_engine/core_interface/core_interface.h"
#include "local_records/records/local_user_service.h"
#include "local_records/settings/active_service.h"
#include "local_records/settings/device_ini_configs.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

// Text ids for the error argument when a service cannot be had; each of the two services has its
// own text.
constexpr UINT kNoUserServiceText = 2110;
constexpr UINT kServiceNotAvailableText = 243;

// The user service takes the instrument's mode before its first use; later
// calls leave the mode it has.
CLocalUserService* UserService(CString& error) {
    CLocalUserService::SetOxidationMode(CTOCDeviceIniConfigs::GetInstance()->GetOxidationMode());
    CLocalUserService* service = CLocalUserService::GetInstance();
    // The error argument is written here only when the service is missing; otherwise it stays as
    // the caller passed it until the command itself runs.
    if (service == nullptr) {
        error = TOCGenUtil::LoadStringW(kNoUserServiceText);
    }
    return service;
}

// Works like UserService but without the mode step: a null result comes with its text already in
// the error argument, so callers only test the pointer.
CActiveService* SelectionService(CString& error) {
    CActiveService* service = CActiveService::GetInstance();
    if (service == nullptr) {
        error = TOCGenUtil::LoadStringW(kServiceNotAvailableText);
    }
    return service;
}

} // namespace

// Shows the pattern of the commands below: no service gives -1 with the text already set,
// otherwise the service's own result and error text pass through unchanged. This layer neither
// keeps nor frees the record pointer.
int CCoreInterface::CreateUser(CString user, CTOCLocalUser* record, CString& error) {
    CLocalUserService* service = UserService(error);
    return service == nullptr ? -1 : service->CreateUser(user, record, error);
}

int CCoreInterface::UpdateUser(CString user, CString name, CTOCLocalUser* record, CString& error) {
    CLocalUserService* service = UserService(error);
    return service == nullptr ? -1 : service->UpdateUser(user, name, record, error);
}

int CCoreInterface::DeleteUser(CString user, CString name, CString& error) {
    CLocalUserService* service = UserService(error);
    return service == nullptr ? -1 : service->DeleteUser(user, name, error);
}

// Without the service the list header is not touched, so a caller must test the result before it
// takes the list as empty.
int CCoreInterface::FindAllUsers(CTOCLocalUsersHeader* users, CString& error) {
    CLocalUserService* service = UserService(error);
    return service == nullptr ? -1 : service->FindAllUsers(users, error);
}

int CCoreInterface::FindAllLocalGroups(CTOCLocalGroupHeader* groups, CString& error) {
    CLocalUserService* service = UserService(error);
    return service == nullptr ? -1 : service->FindAllGroups(groups, error);
}

// The permissions are not written when the service is missing. The caller's old value then
// remains, so only the result tells whether it may be read.
int CCoreInterface::GetLocalUserGrpPermission(CString group, unsigned int& permissions, CString& error) {
    CLocalUserService* service = UserService(error);
    return service == nullptr ? -1 : service->GetUserGrpPermission(group, permissions, error);
}

// Without the user service nobody can be validated: refused like the other
// user commands.
int CCoreInterface::ValidateLocalUser(CString name, CString password, unsigned int& permissions, CString& error) {
    CLocalUserService* service = UserService(error);
    return service == nullptr ? -1 : service->ValidateLocalUser(name, password, permissions, error);
}

// As for a local user, the permissions keep the caller's value when the service is missing; a
// negative result must be treated as no rights at all.
int CCoreInterface::ValidateGlobalUser(CString name, CString password, unsigned int& permissions, CString& error) {
    CLocalUserService* service = UserService(error);
    return service == nullptr ? -1 : service->ValidateGlobalUser(name, password, permissions, error);
}

// Goes through the selection service, so this path does not set the oxidation mode that the user
// commands set first.
int CCoreInterface::SetActiveAuditPolicy(CString user, CString name, CString& error) {
    CActiveService* service = SelectionService(error);
    return service == nullptr ? -1 : service->SetActiveAuditPolicy(user, name, error);
}

// The name keeps the caller's value when the service is missing.
int CCoreInterface::GetActiveAuditPolicy(CString user, CString& name, CString& error) {
    CActiveService* service = SelectionService(error);
    return service == nullptr ? -1 : service->GetActiveAuditPolicyName(user, name, error);
}
