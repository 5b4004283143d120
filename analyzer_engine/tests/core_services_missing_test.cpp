// The system and user screens' commands on a core whose record services
// are not there: each answers -1 with the text of the missing service and touches
// nothing.
#include <functional>
#include <gtest/gtest.h>

#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/tests/run_context_test_support.h"
#include "local_records/export/lims_import_service.h"
#include "local_records/records/counter_service.h"
#include "local_records/records/instrument_log_service.h"
#include "local_records/records/local_user_service.h"
#include "local_records/settings/device_ini_configs.h"
#include "local_records/settings/maintenance_services.h"
#include "local_records/settings/network_service.h"
#include "shared_types/records/device_config.h"
#include "shared_types/records/sequence.h"
#include "shared_types/records/users.h"

namespace engine_test {
namespace {

// Runs the core's commands for network and system settings, the instrument log, counters, users
// and LIMS import while the services behind them have no oxidation mode. SetUp puts the record
// services' modes to none, then releases the user and import services, which would otherwise keep
// the mode they took earlier. The single test walks a table of commands and expects -1 and the
// text of the service that is absent. TearDown gives the device its wet-chemistry mode back, so
// the order of setting the mode and releasing its takers matters in both directions.
class CoreServicesMissingTest : public RunContextTest {
protected:
    void SetUp() override {
        RunContextTest::SetUp();
        // The mode fields are static and outlive each test, so they are written here instead of
        // being assumed to hold none.
        CTOCCounterService::m_stcOxidationMode = OXIDATION_MODE_NONE;
        CTOCInstrumentLogService::m_stcOxidationMode = OXIDATION_MODE_NONE;
        CSystemInfoService::m_stcOxidationMode = OXIDATION_MODE_NONE;
        CNetworkService::SetOxidationMode(OXIDATION_MODE_NONE);
        // The user and import services takes the instrument's mode: a device without
        // one has no import service.
        CTOCDeviceIniConfigs::GetInstance()->SetOxidationMode(OXIDATION_MODE_NONE);
        // Comes after the device's own mode is none: an instance made from here on finds no mode
        // to take.
        ReleaseModeTakers();
    }

    void TearDown() override {
        // The device's mode is restored before the takers are let go, so their next first use
        // finds wet chemistry again.
        CTOCDeviceIniConfigs::GetInstance()->SetOxidationMode(OXIDATION_MODE_WET_CHEMISTRY);
        ReleaseModeTakers();
        RunContextTest::TearDown();
    }

    // The services that take the instrument's mode on their first use.
    static void ReleaseModeTakers() {
        // Release alone does not reset the static mode, so each service needs both steps to take
        // the device's mode afresh.
        CLocalUserService::Release();
        CLocalUserService::m_stcOxidationMode = OXIDATION_MODE_NONE;
        CTOCLIMSImportService::Release();
        CTOCLIMSImportService::m_stcOxidationMode = OXIDATION_MODE_NONE;
    }
};

TEST_F(CoreServicesMissingTest, EachCommandNamesTheMissingService) {
    // One command with its arguments already bound; `text` is the number that Text() turns into
    // the expected message.
    struct Case {
        const char* what;
        std::function<int(CString&)> command;
        UINT text;
    };
    // The arguments live outside the table because the lambdas capture them by reference and run
    // later, in the loop.
    CNetworkSettings network;
    network.Initialize();
    CTOCSystemInfo info;
    CTOCCounterData counters;
    CList<int, int> counterIds;
    CTOCInstrumentLogService::InstrumentLogList entries;
    COleDateTime from;
    COleDateTime to;
    CTOCLocalUsersHeader users;
    CTOCLocalGroupHeader groups;
    unsigned int permissions = 0;
    const Case cases[] = {
        {"network settings", [&](CString& e) { return CCoreInterface::GetNetworkSettings(&network, e); }, 243},
        {"network update", [&](CString& e) { return CCoreInterface::UpdateNetworkSettings(&network, e); }, 243},
        {"system information", [&](CString& e) { return CCoreInterface::GetSystemInfo(&info, e); }, 243},
        {"system information update", [&](CString& e) { return CCoreInterface::UpdateSystemInfo(&info, e); }, 243},
        {"instrument log",
         [&](CString& e) { return CCoreInterface::GetInstrumentLogList(entries, INST_LOG_OPERATOR, from, to, e); },
         243},
        {"instrument log clearing",
         [&](CString& e) { return CCoreInterface::ClearInstrumentLog(INST_LOG_OPERATOR, e); }, 243},
        {"counters", [&](CString& e) { return CCoreInterface::GetCounterDataInfo(_T("alice"), &counters, e); },
         2367},
        {"counter reset", [&](CString& e) { return CCoreInterface::ResetCountersVal(_T("alice"), &counterIds, e); },
         2367},
        {"users", [&](CString& e) { return CCoreInterface::FindAllUsers(&users, e); }, 2110},
        {"groups", [&](CString& e) { return CCoreInterface::FindAllLocalGroups(&groups, e); }, 2110},
        {"group rights",
         [&](CString& e) { return CCoreInterface::GetLocalUserGrpPermission(_T("Admin"), permissions, e); }, 2110},
        {"user removal", [&](CString& e) { return CCoreInterface::DeleteUser(_T("alice"), _T("bob"), e); }, 2110},
        {"LIMS listing",
         [&](CString& e) {
             CString path;
             CString user;
             CString password;
             CStringArray names;
             return CCoreInterface::GetAllLIMSImportFileNames(_T("alice"), path, user, password, names, e);
         },
         2164},
        {"LIMS rows",
         [&](CString& e) {
             OwnedList<CTOCSequenceRow> rows;
             return CCoreInterface::GetSeqenceRowFromLIMSFile(_T("alice"), _T("List"), rows, e);
         },
         2163},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A command that failed without writing its message would leave "before" here and fail the
        // comparison. The counter rows, for example, must give -1 and Text(2367).
        CString error = _T("before");
        EXPECT_EQ(-1, c.command(error));
        EXPECT_EQ(Text(c.text), error.ToUtf8());
    }
    // The instrument log case was handed this list, so an entry in it would mean the command had
    // gone past the absent service.
    EXPECT_TRUE(entries.IsEmpty());
}

} // namespace
} // namespace engine_test
