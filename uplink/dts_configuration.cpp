/*
 * Keeps the transfer settings behind one mutex, so that threads sharing the single instance can
 * read and write them at the same time. A getter copies its field under the lock through Read; a
 * setter hands its value to Write, which stores it and reports 0. The port and the response
 * timeout are checked before the lock is taken, and a refused value leaves the old one in place. A
 * call covers one field only, so two calls in a row may see settings from before and after a
 * change.
 */
#include "uplink/dts_configuration.h"

namespace {

constexpr UINT kHighestPort = 65535;

// The return value is copied while the guard is still held, so the caller owns its string and
// holds no reference into a field that is being rewritten.
template <class T> T Read(std::mutex& lock, const T& field) {
    std::lock_guard<std::mutex> guard(lock);
    return field;
}

// T is deduced from both the field and the value, so a setter has to pass exactly the field's
// type.
template <class T> int Write(std::mutex& lock, T& field, T value) {
    std::lock_guard<std::mutex> guard(lock);
    field = std::move(value);
    return 0;
}

} // namespace

CTOCDTSConfiguration::CTOCDTSConfiguration() = default;

// A mutex cannot be copied: the new object starts with its own mutex and the defaults, then takes
// the values through the assignment, which locks the source.
CTOCDTSConfiguration::CTOCDTSConfiguration(const CTOCDTSConfiguration& other) {
    *this = other;
}

CTOCDTSConfiguration& CTOCDTSConfiguration::operator=(const CTOCDTSConfiguration& other) {
    // Without this exit the lock below would take the same mutex twice, which is undefined.
    if (this == &other) {
        return *this;
    }
    // Both mutexes are taken with deadlock avoidance, so a = b and b = a may run at once on two
    // threads.
    std::scoped_lock guard(m_lock, other.m_lock);
    m_enOxidationMode = other.m_enOxidationMode;
    m_strInstrumentID = other.m_strInstrumentID;
    m_strDBPath = other.m_strDBPath;
    m_uiRSXLPort = other.m_uiRSXLPort;
    m_strRSXIPAddress = other.m_strRSXIPAddress;
    m_bDTSEnabled = other.m_bDTSEnabled;
    m_uiDTSFailedRetryInterval = other.m_uiDTSFailedRetryInterval;
    m_uiDTSRetryPoolingTime = other.m_uiDTSRetryPoolingTime;
    m_uiDTSReCheckFileTime = other.m_uiDTSReCheckFileTime;
    m_uiDTSResponseTimeout = other.m_uiDTSResponseTimeout;
    return *this;
}

CTOCDTSConfiguration::~CTOCDTSConfiguration() = default;

CTOCDTSConfiguration* CTOCDTSConfiguration::GetInstance() {
    // Never freed: the worker thread may read it while the process ends.
    static CTOCDTSConfiguration* instance = new CTOCDTSConfiguration();
    return instance;
}

TOCOxidationMode CTOCDTSConfiguration::GetOxidationMode() const {
    return Read(m_lock, m_enOxidationMode);
}
int CTOCDTSConfiguration::SetOxidationMode(TOCOxidationMode mode) {
    return Write(m_lock, m_enOxidationMode, mode);
}
CString CTOCDTSConfiguration::GetInstrumentID() const {
    return Read(m_lock, m_strInstrumentID);
}
int CTOCDTSConfiguration::SetInstrumentID(CString id) {
    return Write(m_lock, m_strInstrumentID, std::move(id));
}
CString CTOCDTSConfiguration::GetDBPath() const {
    return Read(m_lock, m_strDBPath);
}
int CTOCDTSConfiguration::SetDBPath(CString path) {
    return Write(m_lock, m_strDBPath, std::move(path));
}
UINT CTOCDTSConfiguration::GetRSXLPort() const {
    return Read(m_lock, m_uiRSXLPort);
}

int CTOCDTSConfiguration::SetRSXLPort(UINT port) {
    // 65535 passes and 65536 gives -1. The sender narrows the port to 16 bits, where 65536 would
    // turn into 0.
    if (port < 1 || port > kHighestPort) {
        return -1;
    }
    return Write(m_lock, m_uiRSXLPort, port);
}

CString CTOCDTSConfiguration::GetRSXIPAddress() const {
    return Read(m_lock, m_strRSXIPAddress);
}
int CTOCDTSConfiguration::SetRSXIPAddress(CString address) {
    return Write(m_lock, m_strRSXIPAddress, std::move(address));
}
int CTOCDTSConfiguration::IsDTSEnabled() const {
    return Read(m_lock, m_bDTSEnabled);
}
int CTOCDTSConfiguration::SetDTSEnabled(int enabled) {
    return Write(m_lock, m_bDTSEnabled, enabled);
}
UINT CTOCDTSConfiguration::GetDTSFailedRetryInterval() const {
    return Read(m_lock, m_uiDTSFailedRetryInterval);
}
int CTOCDTSConfiguration::SetDTSFailedRetryInterval(UINT seconds) {
    return Write(m_lock, m_uiDTSFailedRetryInterval, seconds);
}
UINT CTOCDTSConfiguration::GetDTSRetryPoolingTime() const {
    return Read(m_lock, m_uiDTSRetryPoolingTime);
}
int CTOCDTSConfiguration::SetDTSRetryPoolingTime(UINT seconds) {
    return Write(m_lock, m_uiDTSRetryPoolingTime, seconds);
}
UINT CTOCDTSConfiguration::GetDTSReCheckFileTime() const {
    return Read(m_lock, m_uiDTSReCheckFileTime);
}
int CTOCDTSConfiguration::SetDTSReCheckFileTime(UINT seconds) {
    return Write(m_lock, m_uiDTSReCheckFileTime, seconds);
}
UINT CTOCDTSConfiguration::GetDTSResponseTimeout() const {
    return Read(m_lock, m_uiDTSResponseTimeout);
}

int CTOCDTSConfiguration::SetDTSResponseTimeout(UINT seconds) {
    if (seconds == 0) {
        return -1;
    }
    return Write(m_lock, m_uiDTSResponseTimeout, seconds);
}
