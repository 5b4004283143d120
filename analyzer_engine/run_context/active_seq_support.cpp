/*
 * Finds and deletes method key records, fetches them from the method service, and passes on the
 * active configuration and the acting user. MethodCache::Find calls LoadMethod on the first
 * request for a lower-cased name and answers later ones from its map. FetchKeys and LoadMethod
 * both return -1 when there is no service instance.
 */
#include "analyzer_engine/run_context/active_seq_support.h"

#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/run_context/active_config_handler.h"

namespace active_seq {

CTOCMethodKeyInfo* FindKey(CActiveSeqHandler::MethodKeyInfoList& keys, const CString& name) {
    for (POSITION position = keys.GetHeadPosition(); position != nullptr;) {
        CTOCMethodKeyInfo* key = keys.GetNext(position);
        if (key != nullptr && key->strName.CompareNoCase(name) == 0) {
            return key;
        }
    }
    return nullptr;
}

void DeleteKeys(CActiveSeqHandler::MethodKeyInfoList& keys) {
    // Each record leaves the list before it is deleted, so the list ends empty and holds no
    // dangling pointers.
    while (!keys.IsEmpty()) {
        delete keys.RemoveHead();
    }
}

int FetchKeys(const CString& user, CActiveSeqHandler::MethodKeyInfoList& keys) {
    CMethodService* service = CMethodService::GetInstance();
    if (service == nullptr) {
        return -1;
    }
    CString ignored;
    return service->FindAllMethodKeyInfo(user, keys, METHOD_KEY_INFO_ALL, ignored);
}

bool ActiveConfig(TOCConfigStruct& config) {
    return CActiveConfigHandler::GetInstance()->GetActiveConfig(config);
}

CString ActiveUser() {
    return CCoreInterface::GetActiveUserID();
}

int LoadMethod(const CString& name, TOCMethodStruct& method, CString& error) {
    CMethodService* service = CMethodService::GetInstance();
    if (service == nullptr) {
        return -1;
    }
    return service->FindMethodByName(name.GetString(), &method, error);
}

const TOCMethodStruct* MethodCache::Find(const CString& name, int& code, CString& error) {
    CString key = name;
    key.MakeLower();
    auto [entry, added] = m_entries.try_emplace(key.Utf16());
    // A failed load is kept as well: later calls get the same code and text without asking the
    // service again. The returned pointer belongs to the cache and must not outlive it.
    if (added) {
        auto method = std::make_unique<TOCMethodStruct>();
        entry->second.code = LoadMethod(name, *method, entry->second.error);
        if (entry->second.code == 0) {
            entry->second.method = std::move(method);
        }
    }
    code = entry->second.code;
    if (code != 0) {
        error = entry->second.error;
    }
    return entry->second.method.get();
}

} // namespace active_seq
