#pragma once

// Where the RSX PC is, whether transfer is on, the transfer timings, the
// instrument identifier, the oxidation mode and the database folder. The core
// pushes these in from the data-transfer settings; the queue, the sender and
// the command channel read them, mostly once when they are created.
#include "platform/core/cstring.h"
#include "platform/os/wintypes.h"
#include "shared_types/records/enums.h"

#include <mutex>

class CTOCDTSConfiguration {
public:
    static constexpr UINT kDefaultRSXLPort = 2000;
    static constexpr UINT kDefaultIntervalSeconds = 300;
    // How long the RSX PC may take to take a connection, or to answer one
    // packet or command, before the link is given up and tried again later.
    static constexpr UINT kDefaultResponseTimeoutSeconds = 60;

    CTOCDTSConfiguration();
    CTOCDTSConfiguration(const CTOCDTSConfiguration& other);
    CTOCDTSConfiguration& operator=(const CTOCDTSConfiguration& other);
    virtual ~CTOCDTSConfiguration();

    // Created with the defaults on the first call; never freed.
    static CTOCDTSConfiguration* GetInstance();

    TOCOxidationMode GetOxidationMode() const;
    int SetOxidationMode(TOCOxidationMode mode);
    CString GetInstrumentID() const;
    int SetInstrumentID(CString id);
    CString GetDBPath() const;
    int SetDBPath(CString path);
    UINT GetRSXLPort() const;
    // 0, or -1 (port unchanged) for a port outside 1 to 65535: a TCP port is
    // 16 bits and 0 reaches nobody.
    int SetRSXLPort(UINT port);
    CString GetRSXIPAddress() const;
    int SetRSXIPAddress(CString address);
    int IsDTSEnabled() const;
    int SetDTSEnabled(int enabled);
    UINT GetDTSFailedRetryInterval() const;
    int SetDTSFailedRetryInterval(UINT seconds);
    UINT GetDTSRetryPoolingTime() const;
    int SetDTSRetryPoolingTime(UINT seconds);
    UINT GetDTSReCheckFileTime() const;
    int SetDTSReCheckFileTime(UINT seconds);
    UINT GetDTSResponseTimeout() const;
    // 0, or -1 (unchanged) for 0 seconds: a silent peer must not hold the
    // link forever.
    int SetDTSResponseTimeout(UINT seconds);

private:
    // The core writes while the queue writers, the worker and the command
    // callers read; strings are not safe to share without it.
    mutable std::mutex m_lock;
    TOCOxidationMode m_enOxidationMode = OXIDATION_MODE_NONE;
    CString m_strInstrumentID;
    CString m_strDBPath;
    UINT m_uiRSXLPort = kDefaultRSXLPort;
    CString m_strRSXIPAddress;
    int m_bDTSEnabled = 0;
    UINT m_uiDTSFailedRetryInterval = kDefaultIntervalSeconds;
    UINT m_uiDTSRetryPoolingTime = kDefaultIntervalSeconds;
    UINT m_uiDTSReCheckFileTime = kDefaultIntervalSeconds;
    UINT m_uiDTSResponseTimeout = kDefaultResponseTimeoutSeconds;
};
