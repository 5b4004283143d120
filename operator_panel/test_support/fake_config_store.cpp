/*
 * Answers the panel's configuration commands from records held in memory. One handler, hooked onto
 * the fake device by the constructor, runs on the device's serving threads while a test fills and
 * reads the same records, so both sides go through m_lock. A request is checked against the
 * failures a test has set, then answered from the records or applied to them. The active name is
 * not kept here: it goes into the device's status record, which the life line sends to the panel.
 */
#include "operator_panel/test_support/fake_config_store.h"

#include <algorithm>

#include "platform/core/array.h"
#include "shared_types/protocol/data_type.h"
#include "shared_types/records/sample_intro_settings.h"

namespace panel_testing {
namespace {

bool Is(const CTOCRequestPacket& request, LPCTSTR command) {
    return request.m_strCommand.CompareNoCase(command) == 0;
}

const LPCTSTR kCommands[] = {_T("FindAllConfigKeys"),  _T("FindConfigByName"), _T("CreateConfig"),
                             _T("UpdateConfig"),       _T("DeleteConfig"),     _T("SetActiveConfig"),
                             _T("FindAllSyringePumps")};

} // namespace

// The handler captures this and the device has no call to remove it, so the store must live as
// long as these commands can still arrive.
FakeConfigStore::FakeConfigStore(FakeDeviceHost& device) : m_device(device) {
    for (const LPCTSTR command : kCommands)
        device.On(command, [this](const CTOCRequestPacket& request) { return Answer(request); });
}

// Callers hold m_lock and use the iterator only while they do, since an insertion or erasure on
// another thread would invalidate it.
std::vector<TOCConfigStruct>::iterator FakeConfigStore::Find(const CString& name) {
    return std::find_if(m_configs.begin(), m_configs.end(),
                        [&](const TOCConfigStruct& config) { return config.strName == name; });
}

void FakeConfigStore::Store(const TOCConfigStruct& config) {
    std::lock_guard held(m_lock);
    const auto found = Find(config.strName);
    if (found != m_configs.end())
        *found = config;
    else
        m_configs.push_back(config);
}

std::vector<CString> FakeConfigStore::Names() const {
    std::lock_guard held(m_lock);
    std::vector<CString> names;
    for (const TOCConfigStruct& config : m_configs)
        names.push_back(config.strName);
    return names;
}

// Takes no lock itself: Names() locks m_lock, which one thread cannot lock twice.
bool FakeConfigStore::Has(const CString& name) const {
    const std::vector<CString> names = Names();
    return std::find(names.begin(), names.end(), name) != names.end();
}

TOCConfigStruct FakeConfigStore::Get(const CString& name) const {
    std::lock_guard held(m_lock);
    for (const TOCConfigStruct& config : m_configs)
        if (config.strName == name)
            return config;
    // An unknown name gives a default record, not an error; Has tells the two apart.
    return TOCConfigStruct();
}

void FakeConfigStore::SetActive(const CString& name) {
    m_device.ChangeStatus([&](CTOCStatusStruct& status) { status.SetActvCnfgNm(name); });
}

std::vector<TOCConfigStruct> FakeConfigStore::Sent() const {
    std::lock_guard held(m_lock);
    return m_sent;
}

void FakeConfigStore::SetFailure(const CString& command, const CString& error) {
    std::lock_guard held(m_lock);
    // Dropping the old entry first keeps at most one per command, so a new text replaces the old
    // one.
    std::erase_if(m_failures, [&](const auto& failure) { return failure.first.CompareNoCase(command) == 0; });
    if (!error.IsEmpty())
        m_failures.emplace_back(command, error);
}

std::optional<Reply> FakeConfigStore::Answer(const CTOCRequestPacket& request) {
    std::unique_lock held(m_lock);
    // A set failure wins before anything is looked up or recorded, so a "CreateConfig" made to
    // fail changes neither the records nor Sent().
    for (const auto& [command, error] : m_failures)
        if (Is(request, command))
            return Reply::Result(-1, error);
    Reply reply;
    if (Is(request, _T("FindAllConfigKeys"))) {
        auto names = std::make_shared<CStringArray>();
        for (const TOCConfigStruct& config : m_configs)
            names->Add(config.strName);
        reply.payload = names;
        reply.payloadType = TOC_DT_KEY_NAMES;
    } else if (Is(request, _T("FindConfigByName"))) {
        const auto found = Find(request.m_strArg1);
        if (found == m_configs.end())
            return Reply::Result(-15, _T("Configuration not found."));
        // A copy, because the device writes the reply out after this lock is released, when a test
        // may already have changed the record.
        reply.payload = std::make_shared<TOCConfigStruct>(*found);
        reply.payloadType = TOC_DT_CONFIG;
    } else if (Is(request, _T("CreateConfig")) || Is(request, _T("UpdateConfig"))) {
        const auto* config = dynamic_cast<const TOCConfigStruct*>(request.GetData());
        if (config == nullptr)
            return Reply::Result(-1, _T("No configuration."));
        // Recorded ahead of the checks below, so Sent() also holds refused records: creating the
        // same name twice leaves two entries here, one stored record and -1 for the second
        // request.
        m_sent.push_back(*config);
        const bool create = Is(request, _T("CreateConfig"));
        const auto found = Find(config->strName);
        if (create && found != m_configs.end())
            return Reply::Result(-1, _T("Configuration already exists."));
        if (!create && found == m_configs.end())
            return Reply::Result(-15, _T("Configuration not found."));
        if (create)
            m_configs.push_back(*config);
        else
            *found = *config;
    } else if (Is(request, _T("DeleteConfig"))) {
        const auto found = Find(request.m_strArg1);
        if (found == m_configs.end())
            return Reply::Result(-15, _T("Configuration not found."));
        m_configs.erase(found);
    } else if (Is(request, _T("SetActiveConfig"))) {
        if (Find(request.m_strArg1) == m_configs.end())
            return Reply::Result(-15, _T("Configuration not found."));
        const CString name = request.m_strArg1;
        // SetActive takes the device's lock through ChangeStatus. Releasing this one first means
        // the two are never held together, so they cannot deadlock over their order.
        held.unlock();
        SetActive(name);
    } else if (Is(request, _T("FindAllSyringePumps"))) {
        auto syringes = std::make_shared<CTOCCnfgSyringePumpHeader>();
        CTOCCnfgSyringePumpHeader::CreateDefaultSyringes(*syringes);
        reply.payload = syringes;
        reply.payloadType = TOC_DT_SYRINGE_PUMPS;
    }
    return reply;
}

} // namespace panel_testing
