#pragma once

// A nested record that a packet holds by pointer: either attached by its
// setter (the caller keeps and deletes it) or created by loading (the packet
// owns and deletes it). The present flag is archived, the owned flag is not.
#include "platform/core/archive.h"
#include "platform/os/wintypes.h"

template <class T> class AttachedRecord {
public:
    AttachedRecord() = default;
    // A copy refers to the same record but never owns it, so a record is
    // never deleted by two holders.
    AttachedRecord(const AttachedRecord& other) : m_pRecord(other.m_pRecord), m_bPresent(other.m_bPresent) {}
    AttachedRecord& operator=(const AttachedRecord& other) {
        if (this != &other) {
            Set(other.m_pRecord);
        }
        return *this;
    }
    ~AttachedRecord() { CleanUp(); }

    T* Get() const { return m_pRecord; }
    BOOL IsPresent() const { return m_bPresent; }
    BOOL& Present() { return m_bPresent; }

    // Deletes the previous record if owned and attaches `record` unowned.
    void Set(T* record) {
        CleanUp();
        m_pRecord = record;
        m_bPresent = record != nullptr;
    }

    // Deletes an owned record; an attached one is only forgotten.
    void CleanUp() {
        if (m_bOwned) {
            delete m_pRecord;
        }
        m_pRecord = nullptr;
        m_bOwned = FALSE;
        m_bPresent = FALSE;
    }

    // Storing writes the record's image when it is present. Loading expects
    // CleanUp and the present flag to be done: it creates, owns and reads the
    // record when the flag is set.
    void SerializeRecord(CArchive& ar) {
        if (ar.IsStoring()) {
            if (m_pRecord != nullptr) {
                m_pRecord->Serialize(ar);
            }
            return;
        }
        if (m_bPresent) {
            m_pRecord = new T;
            m_bOwned = TRUE;
            m_pRecord->Serialize(ar);
        }
    }

    // Storing computes the flag from the pointer first.
    void SyncPresent() { m_bPresent = m_pRecord != nullptr; }

private:
    T* m_pRecord = nullptr;
    BOOL m_bPresent = FALSE;
    BOOL m_bOwned = FALSE;
};
