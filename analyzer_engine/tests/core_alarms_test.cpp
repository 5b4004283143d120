// The alarm reset on the simulated instrument: every step runs whether the
// relays could be switched off or not, and only a reset whose relays went
// off is audited.
#include <gtest/gtest.h>

#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/run_context/active_config_handler.h"
#include "analyzer_engine/tests/core_test_support.h"
#include "shared_types/records/named_config.h"
#include "shared_types/status/status_struct.h"

namespace engine_test {
namespace {

class CoreAlarmsTest : public CoreInstrumentTest {};

TEST_F(CoreAlarmsTest, ResetAlarmsClearsErrorsAndStatusAndIsAuditedWhenTheRelaysWentOff) {
    CString error;
    ASSERT_EQ(0, CCoreInterface::InitializeInstrument(error)) << error.ToUtf8();
    Policy(1, TOCQ750_AUDIT_MONITOR_RESET_ALARMS);
    CTOCStatusStruct& status = *CTOCHardwareResource::GetStatusStruct();
    // Without an active configuration no relay can be switched.
    for (const bool configured : {false, true}) {
        SCOPED_TRACE(configured);
        if (configured) {
            TOCConfigStruct config;
            config.Initialize(kMode);
            CActiveConfigHandler::GetInstance()->SetActiveConfig(&config);
        }
        CTOCAuditLogService::GetInstance()->ClearLog();
        CCoreInterface::HandleDTSMoveToBadFolderErrors(_T("moved"), _T("status"), RUNLOG_ERROR);
        ASSERT_TRUE(CSystemErrorHandler::IsSystemErrorSet(CSystemErrorHandler::kPublishOnly));
        status.SetStatusMsg(_T("Alarm"), MSG_TYPE_TEXT);
        status.SetDtldStatusMsg(_T("Detail"));

        error.Empty();
        EXPECT_EQ(configured ? 0 : -1, CCoreInterface::ResetAlarms(_T("alice"), error)) << error.ToUtf8();
        EXPECT_FALSE(CSystemErrorHandler::IsSystemErrorSet(CSystemErrorHandler::kPublishOnly));
        EXPECT_EQ("", status.GetStatusMsg().ToUtf8());
        EXPECT_EQ("", status.GetDtldStatusMsg().ToUtf8());
        const auto audits = AuditEntries();
        ASSERT_EQ(configured ? 1u : 0u, audits.size());
        if (configured) {
            EXPECT_EQ("alice", audits[0].user);
            EXPECT_EQ(Text(306), audits[0].text);
        }
    }
}

} // namespace
} // namespace engine_test
