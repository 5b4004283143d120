/*
 * Builds a DeviceHost inside the test process and watches it from there. The fixture's SetUp
 * prepares accounts and ports and hooks callbacks into process-wide services. A test then calls
 * StartListeners and connects sessions, and reads what the host did from the trace, the counters
 * and the dialog event. Host threads may write these while the test reads, so the trace and the
 * counters each have a mutex. TearDown stops the listeners before it releases anything they could
 * still use.
 */
#pragma once

// Shared by DeviceHost's tests: a flash-store root with the users service
// (an administrator and an operator), the four listeners on free loop-back
// ports, the instrument counters and the end of the main dialog recorded,
// and PC clients that speak the service protocol over real sockets.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "analyzer_engine/core_interface/core_interface.h"
#include "device_host/listeners.h"
#include "device_host/main_dialog.h"
#include "device_host/serving_gate.h"
#include "device_host/user_end_controller.h"
#include "local_records/settings/registry_services.h"
#include "local_records/tests/user_services_test_support.h"
#include "platform/os/event.h"
#include "platform/os/tests/free_port.h"
#include "sim/pc_client/pc_session.h"

namespace device_host_test {

// The debug trace, written by every thread of the host.
inline std::mutex& TraceLock() {
    static std::mutex lock;
    return lock;
}
// Never destroyed: a client handler thread that the host let go may write
// its last line while the program exits.
inline std::vector<std::string>& TraceLines() {
    static auto* lines = new std::vector<std::string>;
    return *lines;
}
inline int KeepTrace(CString text) {
    std::lock_guard held(TraceLock());
    TraceLines().push_back(text.ToUtf8());
    return 0;
}
// True when one single line contains the part; text that spans two trace calls is not found. It
// takes TraceLock itself, so a caller must not already hold that lock.
inline bool Traced(const std::string& part) {
    std::lock_guard held(TraceLock());
    for (const std::string& line : TraceLines()) {
        if (line.find(part) != std::string::npos) {
            return true;
        }
    }
    return false;
}

inline constexpr DWORD kWaitMs = 20000;
inline constexpr DWORD kAllRights = 0x03FFFFFF;
inline constexpr DWORD kOperatorRights = TOCQ750_AUDIT_MONITOR_START_RUN;

using platform::testing::FreePort;

class DeviceHostTest : public user_test::UserServicesTest {
protected:
    void SetUp() override {
        UserServicesTest::SetUp();
        {
            // The trace outlives each test, so the lines of the previous one go first. The inner
            // block frees the lock before the rest of SetUp, where a traced line would need it in
            // KeepTrace.
            std::lock_guard held(TraceLock());
            TraceLines().clear();
        }
        TOCGenUtil::SetWriteToDebugFileFuntionPtr(&KeepTrace);
        StoreGroups({{_T("Admin"), kAllRights}, {_T("Operator"), kOperatorRights}});
        AddUser(_T("admin"), _T("Secret-1"), _T("Admin"));
        AddUser(_T("op"), _T("Secret-2"), _T("Operator"));
        m_hostCommandPort = FreePort();
        m_hostLifeLinePort = FreePort();
        m_pcCommandPort = FreePort();
        m_pcLifeLinePort = FreePort();
        CTOCQ750IniConfig::GetInstance()->CommandResponseServerPortForHostGUI = m_hostCommandPort;
        CTOCQ750IniConfig::GetInstance()->LifeLineServerPortForHostGUI = m_hostLifeLinePort;
        // TearDown leaves this hook in place, which works because KeepTrace is a free function
        // that uses no fixture state.
        SetPcPorts(m_pcCommandPort, m_pcLifeLinePort);
        CCoreInterface::SetCounterService([this](int counter, const CString&) {
            // The lock lets host threads report counters while the test thread copies the list in
            // Counters.
            std::lock_guard held(m_countersLock);
            m_counters.push_back(counter);
            return 0;
        });
        main_dialog::SetSink([this](UINT message, WPARAM wParam) {
            if (message == main_dialog::kEndDialog) {
                // The result is stored before the event is set, so a test that has waited for
                // m_dialogEnded reads the final value.
                m_dialogResult = static_cast<int>(wParam);
                m_dialogEnded.Set();
            }
        });
        serving_gate::SetCoreStartFinished(true);
    }

    void TearDown() override {
        for (CServerSocketListener* listener : Listeners()) {
            listener->Stop();
        }
        listeners::ReleaseAll();
        CUserEndController::Release();
        serving_gate::SetCoreStartFinished(false);
        // The sink and the counter service capture this fixture, so they must be gone before it is
        // destroyed.
        main_dialog::SetSink(nullptr);
        CCoreInterface::SetCounterService(nullptr);
        CCoreInterface::SetRunLogService(nullptr);
        UserServicesTest::TearDown();
    }

    static std::vector<CServerSocketListener*> Listeners() {
        return {CHostLifeLineListener::GetInstance(), CHostCommandResponseListener::GetInstance(),
                CPCLifeLineListener::GetInstance(), CPCCommandResponseListener::GetInstance()};
    }

    static void SetPcPorts(USHORT command, USHORT lifeLine) {
        CString commandText, lifeLineText;
        commandText.Format(_T("%d"), static_cast<int>(command));
        lifeLineText.Format(_T("%d"), static_cast<int>(lifeLine));
        CRegistryServices::UpdateRegistry(CTOCDeviceIniConfigs::ms_hkLocalMachine,
                                          CTOCDeviceIniConfigs::ms_strQXCTOCSubkey, _T("CRSL"), commandText,
                                          1);
        CRegistryServices::UpdateRegistry(CTOCDeviceIniConfigs::ms_hkLocalMachine,
                                          CTOCDeviceIniConfigs::ms_strQXCTOCSubkey, _T("LLSL"), lifeLineText,
                                          1);
        // Writing the registry alone does not change the settings object already in memory; this
        // call makes it read both ports again.
        CTOCDeviceIniConfigs::GetInstance()->ReadPortSettingsFromRegistry();
    }

    static void AddUser(LPCTSTR name, LPCTSTR password, LPCTSTR group) {
        CTOCLocalUser user;
        user.m_strUserID = name;
        user.m_strPassword = password;
        user.m_strGroupID = group;
        user.m_bEnabled = TRUE;
        CString error;
        // A failed assertion leaves only this helper, not SetUp, which goes on with its next line.
        ASSERT_EQ(0, Users().CreateUser(_T("setup"), &user, error)) << error.ToUtf8();
    }

    // Starts the four listeners and waits for them.
    static void StartListeners() {
        // All are started before the first wait, so their start-up times overlap. The limit of
        // kWaitMs applies to each wait, not to the four together.
        for (CServerSocketListener* listener : Listeners()) {
            ASSERT_EQ(0, listener->Start());
        }
        for (CServerSocketListener* listener : Listeners()) {
            ASSERT_TRUE(listener->WaitTillStarted(kWaitMs)) << listener->GetLastErrorText().ToUtf8();
        }
    }

    void ConnectHost(pc_client::Session& session) const {
        ASSERT_TRUE(session.Connect("127.0.0.1", m_hostCommandPort));
    }
    void ConnectPc(pc_client::Session& session) const {
        ASSERT_TRUE(session.Connect(pc_client::OwnAddress(), m_pcCommandPort));
    }

    std::vector<int> Counters() {
        std::lock_guard held(m_countersLock);
        return m_counters;
    }

    // Waits until the listener serves exactly `count` connections.
    static bool WaitForHandlers(CServerSocketListener& listener, int count) {
        // Nothing sets this event, so each wait is a plain 5 ms pause: 2000 rounds give up after
        // about 10 seconds. A count that is reached only between two polls is missed.
        platform::Event never(true, false);
        for (int round = 0; round < 2000; ++round) {
            if (listener.GetHandlerCount() == count) {
                return true;
            }
            never.Wait(5);
        }
        return false;
    }

    USHORT m_hostCommandPort = 0;
    USHORT m_hostLifeLinePort = 0;
    USHORT m_pcCommandPort = 0;
    USHORT m_pcLifeLinePort = 0;
    std::mutex m_countersLock;
    std::vector<int> m_counters;
    platform::Event m_dialogEnded{true, false};
    // Starts at 0, so a 0 here means an ended dialog only once m_dialogEnded is set.
    std::atomic<int> m_dialogResult{0};
};

} // namespace device_host_test
