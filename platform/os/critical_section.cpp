/*
 * Adapts a recursive mutex to the BOOL lock interface and lets a scoped holder release in its
 * destructor only what it took.
 */
#include "platform/os/critical_section.h"

BOOL CCriticalSection::Lock(DWORD /*timeout*/) {
    m_mutex.lock();
    return TRUE;
}

BOOL CCriticalSection::Unlock() {
    m_mutex.unlock();
    return TRUE;
}

CSingleLock::CSingleLock(CSyncObject* object, BOOL initialLock) : m_object(object) {
    if (initialLock)
        Lock();
}

CSingleLock::~CSingleLock() {
    Unlock();
}

BOOL CSingleLock::Lock(DWORD timeout) {
    if (m_object == nullptr)
        return FALSE;
    // Taking it again through the same scoped lock would need two unlocks.
    if (!m_locked)
        m_locked = m_object->Lock(timeout) != FALSE;
    return m_locked ? TRUE : FALSE;
}

BOOL CSingleLock::Unlock() {
    // A failed unlock leaves m_locked set, so a later Unlock or the destructor tries again.
    if (m_locked && m_object != nullptr)
        m_locked = m_object->Unlock() == FALSE;
    return TRUE;
}
