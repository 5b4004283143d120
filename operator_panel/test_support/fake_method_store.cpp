/*
 * Plays the device's method storage for tests: the constructor hooks a fixed list of commands on
 * the fake device, and Answer turns such a request into a reply built from records in memory. A
 * scripted failure is looked up first and leaves the records untouched; after that, requests that
 * carry a method go to StoreSent and the others are answered in place. Tests reach the same
 * records through the public methods, and m_lock guards them on both paths, so requests and test
 * calls may come from different threads.
 */
#include "operator_panel/test_support/fake_method_store.h"

namespace panel_testing {
namespace {

bool Is(const CTOCRequestPacket& request, LPCTSTR command) {
    return request.m_strCommand.CompareNoCase(command) == 0;
}

// The payload is a copy, so the record in m_methods may be replaced or deleted while the reply is
// still in use.
Reply WithMethod(const TOCMethodStruct& method) {
    Reply reply;
    reply.payload = std::make_shared<TOCMethodStruct>(method);
    reply.payloadType = TOC_DT_METHOD;
    return reply;
}

// Only commands named here reach Answer; a branch added there has no effect until its command is
// in this list too.
const LPCTSTR kCommands[] = {
    _T("FindAllMethodKeys"),  _T("FindAllMethodKeyInfo"),    _T("FindMethodByName"),
    _T("CreateMethodAndGet"), _T("UpdateMethodAndGet"),      _T("SetMethodCalibVerAndGet"),
    _T("DeleteMethod"),       _T("GetLastLoadedMethodName"), _T("SetMethodAsLastLoadedMethod"),
    _T("GetActiveSequence"),  _T("UnloadActiveSequence")};

} // namespace

// The handlers keep this store's pointer and are not taken off again, so the store has to outlive
// the device's last request.
FakeMethodStore::FakeMethodStore(FakeDeviceHost& device) : m_device(device) {
    for (const LPCTSTR command : kCommands) {
        device.On(command, [this](const CTOCRequestPacket& request) { return Answer(request); });
    }
}

std::optional<Reply> FakeMethodStore::Answer(const CTOCRequestPacket& request) {
    {
        // This lock ends with the block because StoreSent takes m_lock itself, and one thread must
        // not lock a std::mutex twice.
        std::lock_guard held(m_lock);
        // Failures are keyed by the exact spelling of the command, unlike the comparisons below,
        // which ignore letter case.
        const auto failure = m_failures.find(request.m_strCommand);
        if (failure != m_failures.end()) {
            return Reply::Result(-1, failure->second);
        }
    }
    if (Is(request, _T("CreateMethodAndGet"))) {
        return StoreSent(request, true);
    }
    // Both commands replace the stored record whole with the one sent.
    if (Is(request, _T("UpdateMethodAndGet")) || Is(request, _T("SetMethodCalibVerAndGet"))) {
        return StoreSent(request, false);
    }
    std::lock_guard held(m_lock);
    Reply reply;
    if (Is(request, _T("FindAllMethodKeys"))) {
        auto names = std::make_shared<CStringArray>();
        for (const auto& [name, method] : m_methods) {
            names->Add(name);
        }
        reply.payload = names;
        reply.payloadType = TOC_DT_KEY_NAMES;
    } else if (Is(request, _T("FindAllMethodKeyInfo"))) {
        auto header = std::make_shared<CTOCMethodKeyInfoHeader>();
        for (const auto& [name, method] : m_methods) {
            auto* info = new CTOCMethodKeyInfo;
            info->SetFromMethod(method);
            header->lstMethodKeyInfo.AddTail(info);
        }
        reply.payload = header;
        reply.payloadType = TOC_DT_METHOD_KEY_INFO;
    } else if (Is(request, _T("FindMethodByName"))) {
        const auto found = m_methods.find(request.m_strArg1);
        // A missing name answers -15 here and in the delete, but -1 when an update names it (see
        // StoreSent).
        if (found == m_methods.end()) {
            return Reply::Result(-15, _T("Method not found."));
        }
        reply = WithMethod(found->second);
    } else if (Is(request, _T("DeleteMethod"))) {
        if (m_methods.erase(request.m_strArg1) == 0) {
            return Reply::Result(-15, _T("Method not found."));
        }
    } else if (Is(request, _T("GetLastLoadedMethodName"))) {
        reply.out[0] = m_lastLoaded;
    } else if (Is(request, _T("SetMethodAsLastLoadedMethod"))) {
        // The name is taken as it comes, without a look in m_methods; deleting that method later
        // does not clear it either.
        m_lastLoaded = request.m_strArg1;
    } else if (Is(request, _T("GetActiveSequence"))) {
        reply.payload = std::make_shared<CTOCActiveSequence>(m_active);
        reply.payloadType = TOC_DT_ACTIVE_SEQUENCE;
    } else if (Is(request, _T("UnloadActiveSequence"))) {
        m_active.CleanUp();
    }
    return reply;
}

Reply FakeMethodStore::StoreSent(const CTOCRequestPacket& request, bool create) {
    const auto* sent = dynamic_cast<const TOCMethodStruct*>(request.GetData());
    if (sent == nullptr) {
        return Reply::Result(-1, _T("No method."));
    }
    std::lock_guard held(m_lock);
    // Kept before the check below, so Sent also holds methods that were refused.
    m_sent.push_back(*sent);
    const bool exists = m_methods.count(sent->strName) != 0;
    // One comparison covers both refusals: create with a stored name (true == true) and update
    // without one (false == false). The other two pairings go on to store the record.
    if (create == exists) {
        return Reply::Result(-1, create ? _T("Method already exists.") : _T("Method not found."));
    }
    m_methods[sent->strName] = *sent;
    return WithMethod(*sent);
}

void FakeMethodStore::Store(const TOCMethodStruct& method) {
    std::lock_guard held(m_lock);
    m_methods[method.strName] = method;
}

bool FakeMethodStore::Has(const CString& name) const {
    std::lock_guard held(m_lock);
    return m_methods.count(name) != 0;
}

// An unknown name gives a default-made record, which looks like a result; Has tells the two apart.
TOCMethodStruct FakeMethodStore::Get(const CString& name) const {
    std::lock_guard held(m_lock);
    const auto found = m_methods.find(name);
    return found != m_methods.end() ? found->second : TOCMethodStruct();
}

std::vector<CString> FakeMethodStore::Names() const {
    std::lock_guard held(m_lock);
    std::vector<CString> names;
    for (const auto& [name, method] : m_methods) {
        names.push_back(name);
    }
    return names;
}

void FakeMethodStore::SetLastLoaded(const CString& name) {
    std::lock_guard held(m_lock);
    m_lastLoaded = name;
}

CString FakeMethodStore::LastLoaded() const {
    std::lock_guard held(m_lock);
    return m_lastLoaded;
}

void FakeMethodStore::SetActiveSequence(const CString& name, const std::vector<CString>& primaryMethods) {
    std::lock_guard held(m_lock);
    m_active.CleanUp();
    m_active.strSeqNm = name;
    for (const CString& method : primaryMethods) {
        auto* row = new CTOCActiveSequenceRow;
        row->strPrimaryMthNm = method;
        m_active.lstRows.AddTail(row);
    }
}

// Either part is enough: a sequence with a name and no rows counts, and so does one with rows and
// an empty name.
bool FakeMethodStore::HasActiveSequence() const {
    std::lock_guard held(m_lock);
    return !m_active.strSeqNm.IsEmpty() || !m_active.lstRows.IsEmpty();
}

std::vector<TOCMethodStruct> FakeMethodStore::Sent() const {
    std::lock_guard held(m_lock);
    return m_sent;
}

void FakeMethodStore::SetFailure(const CString& command, const CString& error) {
    std::lock_guard held(m_lock);
    if (error.IsEmpty()) {
        m_failures.erase(command);
    } else {
        m_failures[command] = error;
    }
}

void FakeMethodStore::Calibrate(const CString& name) {
    {
        std::lock_guard held(m_lock);
        const auto found = m_methods.find(name);
        if (found != m_methods.end()) {
            found->second.lstCalibSummary.AddTail(new TOCMthCalibSummary);
        }
    }
    // Called after m_lock is released, so the store is not locked while the device changes its
    // status. The status names the method even when no such record is stored.
    m_device.ChangeStatus([&](CTOCStatusStruct& status) {
        status.SetLastCalibratedMethodName(name);
        status.UpdateLastCalibratedMethodChangeCtr();
    });
}

} // namespace panel_testing
