#include <mutex>

#include "analyzer_engine/core_interface/core_interface.h"
#include "local_records/settings/builtin_ids.h"

namespace {

struct ActiveUser {
    std::mutex lock;
    CString id;
};

ActiveUser& User() {
    static ActiveUser user;
    return user;
}

} // namespace

CString CCoreInterface::GetActiveUserID() {
    std::lock_guard lock(User().lock);
    return User().id.IsEmpty() ? builtin_ids::UserId() : User().id;
}

void CCoreInterface::SetActiveUserID(CString user) {
    std::lock_guard lock(User().lock);
    User().id = std::move(user);
}
