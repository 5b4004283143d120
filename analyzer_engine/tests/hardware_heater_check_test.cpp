// The heater set-point check: deviation against the tolerance of the check
// kind, raised as a system error.
#include "analyzer_engine/bus/heater_temp_diagnostics_handler.h"
#include "analyzer_engine/bus/system_error_handler.h"
#include "analyzer_engine/run_context/active_config_handler.h"
#include "analyzer_engine/tests/board_test_support.h"

namespace engine_test {
namespace {

// Reports a running state machine and accepts each abort, so a raised error can run its course
// without a real sequence behind it.
class HeaterCheckTest : public BoardTest {
protected:
    void SetUp() override {
        BoardTest::SetUp();
        Board();
        SystemErrorHooks hooks;
        hooks.isStateMachineRunning = [] { return 1; };
        hooks.abortStateMachine = [](const CString&, const CString&, CString&) { return 0; };
        CSystemErrorHandler::SetHooks(hooks);
        // No relay is configured for system errors, so a raise switches none.
        TOCConfigStruct config;
        CActiveConfigHandler::GetInstance()->SetActiveConfig(&config);
    }
    // Configuration, hooks and errors are reached through static calls and would outlive the
    // fixture, so they are reset here before the base class tears down.
    void TearDown() override {
        CActiveConfigHandler::Release();
        CSystemErrorHandler::SetHooks({});
        CSystemErrorHandler::ClearAllSystemErrors();
        BoardTest::TearDown();
    }
};

TEST_F(HeaterCheckTest, ADeviationAboveTheKindsToleranceRaisesTheSetpointBit) {
    // The tolerance depends on heater and kind: the rows give the chambers 50 for kind 0 and 10
    // for kind 1, and the furnace 0 for kind 1 and 10 for kind 2. Only a deviation strictly above
    // it raises the error.
    struct Case {
        int heater;
        WORD setpoint;
        WORD temperature;
        int kind;
        const char* raised; // the run-log message, or null
    };
    // Deviation = |set point - temperature| / set point x 100, truncated.
    const Case cases[] = {
        {0, 70, 60, 1, " Heater Chamber 1 failed to reach setpoint."},     // 14 > 10
        {0, 70, 64, 1, nullptr},                                           // 8
        {0, 0, 60, 1, nullptr},                                            // no set point
        {1, 70, 40, 0, nullptr},                                           // 42 <= 50
        {1, 70, 30, 0, " Heater Chamber 2 failed to reach setpoint."},     // 57 > 50
        {2, 680, 670, 1, " Heater POC Furnace failed to reach setpoint."}, // kind 1: tolerance 0
        {2, 680, 676, 1, nullptr},                                         // 0.58 truncates to 0
        {2, 680, 600, 2, " Heater POC Furnace failed to reach setpoint."}, // 11 > 10
    };
    CTOCStatusStruct& status = *CTOCHardwareResource::GetStatusStruct();
    for (const Case& c : cases) {
        // An error left by the previous case would make the cases that expect none fail.
        CSystemErrorHandler::ClearAllSystemErrors();
        m_runLog.clear();
        CString text;
        // The set point goes through the driver because the check compares against the one held
        // there, not against a value passed in.
        ASSERT_EQ(0, Board().SetHeaterSetpoint(c.heater, c.setpoint, -1, text)) << c.heater;
        // All three temperatures get the same value, so the outcome depends only on the set point
        // and tolerance of the heater being checked.
        status.SetTmpForChamber1(c.temperature);
        status.SetTmpForChamber2(c.temperature);
        status.SetTmpForPOC(c.temperature);
        // Returns 0 in both outcomes; a deviation shows only in the system error bit and the
        // messages.
        EXPECT_EQ(0, CHeaterTempDiagnosticsHandler::VerifyCurrentTempValue(c.heater, c.kind, text));
        EXPECT_EQ(c.raised != nullptr, CSystemErrorHandler::IsSystemErrorSet(0x8000000))
            << c.heater << " " << c.setpoint << "/" << c.temperature;
        if (c.raised != nullptr) {
            EXPECT_EQ(std::vector<std::string>{c.raised}, RunLog());
            // The status record keeps the logged message with a second line, text 1684, appended.
            EXPECT_EQ(std::string(c.raised) + "\n" + Text(1684),
                      CTOCHardwareResource::GetStatusStruct()->GetLastSysErrMsg().ToUtf8());
        }
    }
}

} // namespace
} // namespace engine_test
