// What the macro library serves from the run context and the instrument:
// the analysis-mode code of a machine's row (with the QC Blank and Reagent
// Blank rules), the remote-stop inputs, the boards' firmware versions and
// the solid-state detector check, on the simulated boards.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <regex>
#include <string>

#include "analyzer_engine/bus/signal_data_handler.h"
#include "analyzer_engine/bus/system_error_handler.h"
#include "analyzer_engine/run_context/active_config_handler.h"
#include "analyzer_engine/run_context/toc_active_run_params_handler.h"
#include "analyzer_engine/state_machine/state_machine1.h"
#include "analyzer_engine/tests/active_configuration_support.h"
#include "analyzer_engine/tests/board_test_support.h"
#include "local_records/records/audit_log_service.h"
#include "local_records/settings/device_ini_configs.h"
#include "shared_types/records/active_sequence.h"
#include "shared_types/records/method.h"

namespace {

using HR = CTOCHardwareResource;

// Doubles as the expected return value: a row mode marked this way makes the derivation return -1
// and leave the machine's code as it was.
constexpr int kNo = -1; // a row mode without a code

// The codes of row modes 0 to 33 as the mode table gives them.
constexpr std::array<int, 34> kWet = {3,   2,   6,   1,   kNo, 1,   kNo, 4,   3,   7,   5,   kNo,
                                      8,   kNo, kNo, kNo, kNo, kNo, kNo, kNo, kNo, kNo, kNo, 25,
                                      26,  27,  28,  38,  39,  42,  43,  46,  47,  48};
// Read by row mode, so the position is the mode and the value its code: combustion mode 16 gives
// 36, while the same mode in kWet has none. An entry inserted in the middle would shift each mode
// behind it.
constexpr std::array<int, 34> kCombustion = {12, 9,  19, 11,  10,  11, kNo, 20, 12, 21, kNo, kNo,
                                             24, 37, 34, 30,  36,  17, kNo, 23, kNo, kNo, 32, 29,
                                             31, 35, 33, 40,  41,  44, 45,  kNo, kNo, kNo};

// Puts a row, and for some cases a method, into the active run parameters of SM_FIRST, lets
// GetAnalysisModeCode derive the code from them, and reads code and clean-up flag back from the
// machine. The parameters and the oxidation mode live outside the fixture, so they have to be
// undone after each test.
class ModeCodeTest : public engine_test::EngineTest {
protected:
    void TearDown() override {
        CTOCActiveRunParamsHandler::Release();
        // 0 withdraws the mode that Derive chose for the process; otherwise it would outrank the
        // device's own setting in a later test.
        HR::SetOxidationMode(0);
        EngineTest::TearDown();
    }

    // Runs the derivation for a row of `mode` and `type` (and a method when
    // `calibration` is not 0) on a machine whose code was 99.
    int Derive(int oxidation, int mode, SmplType type, int& code, bool& cleanUp, int calibration = 0,
               int* rowModeAfter = nullptr) {
        // Has to come before the derivation, because the oxidation mode decides which code a row
        // mode gets: mode 0 is 3 in wet chemistry and 12 in combustion.
        HR::SetOxidationMode(oxidation);
        CTOCActiveRunParamsHandler* params = CTOCActiveRunParamsHandler::GetInstance();
        CTOCActiveSequenceRow row;
        row.anaMode = static_cast<AnalysisMode>(mode);
        row.smplType = type;
        params->SetActiveSeqRowForStateMc(&row, SM_FIRST, CString());
        // Derive runs many times within one test, so a method set by an earlier call is dropped
        // first. With `calibration` 0 none is set in its place.
        params->CleanupActiveMethodForStateMC(SM_FIRST);
        if (calibration != 0) {
            TOCMethodStruct method;
            method.bUseForAllModes = TRUE;
            method.pamAnaMode = static_cast<PrimaryAnalysisMode>(calibration);
            params->SetActiveMethodForStateMc(method, SM_FIRST);
        }
        // 99 is in neither table, so finding it afterwards shows that the derivation stored no
        // code.
        m_machine.SetAnalysisMode(99);
        // Starts the flag at the opposite of what the row type should give, so the expected value
        // can only come from the derivation having written it: true for a sample row, false for a
        // clean-up row.
        m_machine.SetCleanUp(type != SMPL_TYPE_CLEAN_UP);
        const int result = HR::GetAnalysisModeCode(&m_machine);
        code = m_machine.GetAnalysisMode();
        cleanUp = m_machine.IsCleanUp();
        // Reads the mode back through the handler, since the QC Blank rule replaces the row's mode
        // and not just the code.
        if (rowModeAfter != nullptr) {
            *rowModeAfter = params->GetActiveSeqRowForStateMC(SM_FIRST)->anaMode;
        }
        return result;
    }

    // Carries the same id, SM_FIRST, under which Derive stores the row and the method; with
    // another id the derivation would not be looking at them.
    CStateMachine1 m_machine{SM_FIRST};
};

// Walks each row mode as a plain sample, without a method, so that neither blank rule takes part
// and the bare tables are compared.
TEST_F(ModeCodeTest, EveryRowModeOfBothOxidationModes) {
    for (int oxidation : {1, 2}) {
        const auto& table = oxidation == 1 ? kWet : kCombustion;
        // Runs two modes past the tables' last index, 33, to show that 34 and 35 are refused like
        // a mode without a code.
        for (int mode = 0; mode <= 35; ++mode) {
            SCOPED_TRACE(testing::Message() << "oxidation " << oxidation << " mode " << mode);
            const int expected = mode < 34 ? table[static_cast<std::size_t>(mode)] : kNo;
            int code = 0;
            bool cleanUp = true;
            const int result = Derive(oxidation, mode, SMPL_TYPE_SAMPLE, code, cleanUp);
            EXPECT_EQ(expected == kNo ? -1 : 0, result);
            // A refused row must not disturb the machine: for wet mode 4 the result is -1 and the
            // code is still 99.
            EXPECT_EQ(expected == kNo ? 99 : expected, code);
            EXPECT_FALSE(cleanUp);
        }
    }
    // Solids, or no device settings: nothing derived, and no failure.
    for (int oxidation : {3, 0}) {
        int code = 0;
        bool cleanUp = false;
        // Mode 2 has a code in both tables, so the untouched 99 is due to the oxidation mode. The
        // clean-up flag is still taken from the row type.
        EXPECT_EQ(0, Derive(oxidation, 2, SMPL_TYPE_CLEAN_UP, code, cleanUp));
        EXPECT_EQ(99, code);
        EXPECT_TRUE(cleanUp);
    }
}

TEST_F(ModeCodeTest, ReagentBlankAndQCBlankRules) {
    // The two blank rules act at different points. A reagent blank keeps its row mode and swaps
    // the code: wet mode 0 has code 3 and ends as 28. A QC blank swaps the row mode first and then
    // takes the code of the new one: wet mode 25 under calibration 2 becomes mode 26, which the
    // table maps to 28.
    struct Case {
        const char* name;
        int oxidation, mode;
        SmplType type;
        int calibration;
        int result, code, rowMode;
    };
    // The numbers in the reagent blank names are codes, those in the QC blank names are row modes.
    // `calibration` is the method's primary mode, and 0 means that no method is set.
    const Case cases[] = {
        {"wet TC row has no code", 1, 4, SMPL_TYPE_SAMPLE, 0, -1, 99, 4},
        {"combustion TC row", 2, 4, SMPL_TYPE_SAMPLE, 0, 0, 10, 4},
        {"wet reagent blank 3 -> 28", 1, 0, SMPL_TYPE_REAGENT_BLANK, 0, 0, 28, 0},
        {"combustion reagent blank 12 -> 29", 2, 0, SMPL_TYPE_REAGENT_BLANK, 0, 0, 29, 0},
        {"reagent blank 5 -> 25", 1, 10, SMPL_TYPE_REAGENT_BLANK, 0, 0, 25, 10},
        {"reagent blank 37", 2, 13, SMPL_TYPE_REAGENT_BLANK, 0, 0, 37, 13},
        {"reagent blank 30", 2, 15, SMPL_TYPE_REAGENT_BLANK, 0, 0, 30, 15},
        {"reagent blank keeps 6", 1, 2, SMPL_TYPE_REAGENT_BLANK, 0, 0, 6, 2},
        {"reagent blank of a code-less row", 1, 4, SMPL_TYPE_REAGENT_BLANK, 0, -1, 99, 4},
        {"QC blank 25 under TOC -> 26", 1, 25, SMPL_TYPE_QC_BLANK, 2, 0, 28, 26},
        // The mode table gives combustion mode 22 the code 32.
        {"QC blank TNb row under TIC -> 22", 2, 16, SMPL_TYPE_QC_BLANK, 1, 0, 32, 22},
        {"QC blank 9 under TIC -> 24", 1, 9, SMPL_TYPE_QC_BLANK, 1, 0, 26, 24},
        {"QC blank 31 under TIC stays", 1, 31, SMPL_TYPE_QC_BLANK, 1, 0, 46, 31},
        {"QC blank TNb row under TC -> 15", 2, 14, SMPL_TYPE_QC_BLANK, 4, 0, 30, 15},
        {"QC blank 12 under TC -> 23", 2, 12, SMPL_TYPE_QC_BLANK, 4, 0, 29, 23},
        {"QC blank under POC -> 2", 1, 9, SMPL_TYPE_QC_BLANK, 8, 0, 6, 2},
        {"QC blank TNb row under POC stays", 2, 17, SMPL_TYPE_QC_BLANK, 8, 0, 17, 17},
        {"QC blank under TNb -> 13", 2, 0, SMPL_TYPE_QC_BLANK, 16, 0, 37, 13},
        {"open cell keeps the row's mode", 1, 3, SMPL_TYPE_QC_BLANK, 2, 0, 1, 3},
        {"other calibration mode keeps it", 1, 0, SMPL_TYPE_QC_BLANK, 32, 0, 3, 0},
        {"not for all modes", 1, 25, SMPL_TYPE_QC_BLANK, 0, 0, 27, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int code = 0;
        int rowMode = 0;
        bool cleanUp = true;
        EXPECT_EQ(c.result, Derive(c.oxidation, c.mode, c.type, code, cleanUp, c.calibration, &rowMode));
        EXPECT_EQ(c.code, code);
        EXPECT_EQ(c.rowMode, rowMode);
        EXPECT_FALSE(cleanUp);
    }
    // Without a machine the call reports failure instead of dereferencing the pointer.
    EXPECT_EQ(-1, HR::GetAnalysisModeCode(nullptr));
}

// Checks what the instrument reports against simulated boards whose registers and silence each
// test sets. Bus handler, active configuration, controller and system errors are shared by the
// whole process, so the teardown resets them before the board fixture goes.
class InstrumentInfoTest : public engine_test::BoardTest {
protected:
    void TearDown() override {
        CSignalDataHandler::Release();
        // Detaches the bus lent by the detector test, so that no pointer to it remains once the
        // base class tears down.
        CSignalDataHandler::SetLocalModbus(nullptr);
        engine_test::ReleaseConfigurationServices();
        CActiveConfigHandler::GetInstance()->SetActiveConfig(nullptr);
        CStateMachineController1::Release();
        CSystemErrorHandler::ClearAllSystemErrors();
        BoardTest::TearDown();
    }
};

TEST_F(InstrumentInfoTest, FirmwareVersionsAndTheTNbOnlyWhenConfigured) {
    Board();
    TOCConfigStruct config;
    config.bUseTNbModule = FALSE;
    engine_test::StoreActiveConfiguration(m_root, config);
    CString error;
    EXPECT_EQ(0, HR::RetrieveFirmwareVersions(error));
    EXPECT_EQ("bf", HR::GetPICFirmwareVersion().ToUtf8());
    EXPECT_EQ('I', HR::GetEPCEFCRevision());
    EXPECT_EQ("0049 = Rev \"I\"", HR::GetEPCEFCFirmwareVersion().ToUtf8());
    EXPECT_EQ("nd", HR::GetNDIRFirmwareVersion().ToUtf8());
    EXPECT_EQ("n/a", HR::GetTNbFirmwareVersion().ToUtf8());
    EXPECT_TRUE(error.IsEmpty());

    // With the TNb module its board is read; a silent one is the result and
    // its text is collected.
    config.bUseTNbModule = TRUE;
    engine_test::StoreActiveConfiguration(m_root, config);
    // Silences the TNb board alone, which is why the -1 below can be put down to it.
    m_sim->Silence(0x25);
    EXPECT_EQ(-1, HR::RetrieveFirmwareVersions(error));
    EXPECT_EQ("???", HR::GetTNbFirmwareVersion().ToUtf8());
    // Position 0 means that the collected text begins with message 3160; more may follow it.
    EXPECT_EQ(0u, error.ToUtf8().find(engine_test::Text(3160)));
    // Without a pump the pump has no version.
    EXPECT_TRUE(HR::GetSyringePumpFirmwareVersion().IsEmpty());
}

// Bits 0x4 and 0x8 each make the check return 1, while 0x3, the two bits below them, still gives
// 0. A detector that does not answer gives -2, distinct from both.
TEST_F(InstrumentInfoTest, SolidStateDetectorFromItsStatusWord) {
    CSignalDataHandler::SetLocalModbus(&Bus());
    CString error;
    struct Case {
        WORD status;
        int result;
    };
    for (const Case& c : {Case{0x0, 0}, Case{0x4, 1}, Case{0x8, 1}, Case{0x3, 0}}) {
        m_sim->SetRegister(0x20, 0, c.status);
        EXPECT_EQ(c.result, HR::CheckSolidStateNDIRDetector(error)) << c.status;
    }
    m_sim->Silence(0x20);
    EXPECT_EQ(-2, HR::CheckSolidStateNDIRDetector(error));
    EXPECT_EQ("[E.02.0034] Improved SSNDIR/Solid-State NDIRDetector - Communication Fails\n", error.ToUtf8());
    EXPECT_TRUE(CSystemErrorHandler::IsExtendedSystemErrorSet(0x2000));
    m_sim->Silence(0x20, false);
    // The first answer after the silence must also take back the communication error, even though
    // the status itself still reports a 1.
    m_sim->SetRegister(0x20, 0, 0x4);
    EXPECT_EQ(1, HR::CheckSolidStateNDIRDetector(error));
    EXPECT_FALSE(CSystemErrorHandler::IsExtendedSystemErrorSet(0x2000));
}

// An input asks for a stop when it is enabled, has the remote-stop purpose, reads 0 and a machine
// is running. Each case without a stop breaks one of these conditions.
TEST_F(InstrumentInfoTest, RemoteStopInputsReadZeroForAStop) {
    Board();
    CStateMachineController1* controller = CStateMachineController1::GetInstance();
    struct Case {
        const char* name;
        BOOL relay1;
        RelayPurpose purpose1;
        BOOL relay2;
        WORD register0;
        bool running;
        bool stop;
    };
    // Input 1 is bit 3 (0x4), input 2 bit 4 (0x8) of register 0.
    const Case cases[] = {
        {"input 1 remote stop at 0", TRUE, RELAY_REMOTE_STOP, FALSE, 0x8, true, true},
        {"input 1 remote stop at 1", TRUE, RELAY_REMOTE_STOP, FALSE, 0x4, true, false},
        {"input 1 other purpose", TRUE, RELAY_REMOTE_START, FALSE, 0x0, true, false},
        {"input 1 disabled", FALSE, RELAY_REMOTE_STOP, FALSE, 0x0, true, false},
        {"input 2 remote stop at 0", FALSE, RELAY_NOT_SELECTED, TRUE, 0x4, true, true},
        {"nothing runs", TRUE, RELAY_REMOTE_STOP, FALSE, 0x0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TOCConfigStruct config = *HR::GetActiveConfig();
        config.bBuiltInInputInternalRelay1 = c.relay1;
        config.BuiltInInputInternalRelay1Purpose = c.purpose1;
        config.bBuiltInInputInternalRelay2 = c.relay2;
        // Input 2 has the stop purpose in all cases, so its enable flag decides alone. In "input 1
        // remote stop at 1" the register is 0x4, input 2 reads 0, and yet nothing stops because it
        // is disabled.
        config.BuiltInInputInternalRelay2Purpose = RELAY_REMOTE_STOP;
        CActiveConfigHandler::GetInstance()->SetActiveConfig(&config);
        m_sim->SetRegister(kMainBoard, 0, c.register0);
        // Cleared for each case, or a stop found by an earlier one would still be seen here.
        controller->SetExternalInputFlag(false);
        CStateMachine1* machine = controller->GetStateMachine(1);
        machine->SetRunStatus(c.running ? SM_RUNNING : SM_IDLE);
        // The call returns 0 with or without a stop; the request shows up in the controller's
        // flag.
        EXPECT_EQ(0, HR::CheckExternalRunInputs());
        EXPECT_EQ(c.stop, controller->GetExternalInputFlag());
        machine->SetRunStatus(SM_IDLE);
    }
}

// A mode chosen for the process wins over the device's, and 0 means no choice. With the device at
// 2, choosing 3 gives 3, and going back to 0 gives 2 again.
TEST_F(InstrumentInfoTest, OxidationModeOfTheDeviceUnlessTheProcessChoseOne) {
    HR::SetOxidationMode(0);
    EXPECT_EQ(0, HR::GetOxidationMode()) << "no mode anywhere yet";
    CTOCDeviceIniConfigs::GetInstance()->SetOxidationMode(OXIDATION_MODE_COMBUSTION);
    EXPECT_EQ(2, HR::GetOxidationMode());
    HR::SetOxidationMode(3);
    EXPECT_EQ(3, HR::GetOxidationMode());
    HR::SetOxidationMode(0);
    EXPECT_EQ(2, HR::GetOxidationMode());
}

TEST_F(InstrumentInfoTest, RunEventsGoToTheAuditTrailWithTheInstrument) {
    // The audit trail is this test's alone.
    struct AuditTrail {
        // The member initializer runs before the constructor's body, so the old mode is saved
        // before it is overwritten with none.
        TOCOxidationMode before = CTOCAuditLogService::m_stcOxidationMode;
        AuditTrail() { CTOCAuditLogService::m_stcOxidationMode = OXIDATION_MODE_NONE; }
        // Being a destructor, this also runs when a failed ASSERT leaves the test early.
        ~AuditTrail() {
            CTOCAuditLogService::Release();
            CTOCAuditLogService::m_stcOxidationMode = before;
        }
    } trail;
    // No audit trail in any mode yet: nothing stored.
    EXPECT_EQ(-1, HR::WriteAuditLog(_T("qxctoc-core"), 4, _T("Run Aborted")));

    CTOCDeviceIniConfigs::GetInstance()->SetOxidationMode(OXIDATION_MODE_WET_CHEMISTRY);
    ASSERT_EQ(0, CTOCDeviceIniConfigs::GetInstance()->SetInstrumentId(_T("QX-0042")));
    std::filesystem::create_directories(m_root / "NAND_FLASH/qxctoc/Database/W/Maint");
    CTOCAuditLogService::SetOxidationMode(OXIDATION_MODE_WET_CHEMISTRY);
    EXPECT_EQ(0, HR::WriteAuditLog(_T("anna"), 1, _T("Run Started")));
    EXPECT_EQ(0, HR::WriteAuditLog(HR::GetCoreUserID(), 4, _T("Run Aborted")));
    CTOCAuditLogService::AuditLogList entries;
    CString error;
    // The list comes back with the core user's entry too, so the name passed here does not narrow
    // it.
    ASSERT_EQ(0, CTOCAuditLogService::GetInstance()->GetLogDetails(u"anna", 0, entries, error)) << error.ToUtf8();
    // Ends the test on a wrong count, because the lines below dereference the head and the tail.
    ASSERT_EQ(2, entries.GetCount());
    EXPECT_EQ("anna", entries.GetHead()->m_strUserID.ToUtf8());
    EXPECT_EQ("Run Started", entries.GetHead()->m_strDescription.ToUtf8());
    EXPECT_EQ("QX-0042", entries.GetHead()->m_strInstrumentID.ToUtf8());
    EXPECT_EQ("qxctoc-core", entries.GetTail()->m_strUserID.ToUtf8());
    // The list holds pointers, so the entries are freed through the service and not by the list
    // going out of scope.
    CTOCAuditLogService::DeleteContent(entries);
}

TEST_F(InstrumentInfoTest, TimeStampsHeaterOffsetsAndTheCoreUser) {
    const std::string stamp = HR::GetTimeStampText().ToUtf8();
    EXPECT_TRUE(std::regex_match(stamp, std::regex(R"(\[([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]\])"))) << stamp;
    // Ten characters for "[hh:mm:ss]" and one for the terminator.
    TCHAR buffer[11] = {};
    HR::WriteTimeStamp(buffer, 11);
    EXPECT_EQ(10, CString(buffer).GetLength());
    EXPECT_EQ('[', buffer[0]);
    EXPECT_EQ(']', buffer[9]);
    // A short buffer gets what fits, terminated.
    TCHAR shortBuffer[5] = {'x', 'x', 'x', 'x', 'x'};
    // The buffer was filled with 'x', so the zero at index 4 must have been written by the call,
    // leaving four characters of the stamp.
    HR::WriteTimeStamp(shortBuffer, 5);
    EXPECT_EQ(0, shortBuffer[4]);
    EXPECT_EQ(4, CString(shortBuffer).GetLength());

    CTOCCnfgHeatedZones& zones = HeatedZones();
    zones.m_sOffsetTempChamber1 = 1;
    zones.m_sOffsetTempChamber2 = 2;
    zones.m_sOffsetTempPOCReactor = 3;
    zones.m_sOffsetTempTCFurnace = 4;
    struct Case {
        int heater;
        short offset;
    };
    // The four offsets differ, so a mixed-up heater would show. Index 3 lies between known heaters
    // but has no offset and gives 0, as do 5 and -1 outside the range.
    for (const Case& c : {Case{0, 1}, Case{1, 2}, Case{2, 3}, Case{3, 0}, Case{4, 4}, Case{5, 0}, Case{-1, 0}}) {
        EXPECT_EQ(c.offset, HR::GetHeaterOffsetTemp(c.heater)) << "heater " << c.heater;
    }

    EXPECT_EQ("qxctoc-core", HR::GetCoreUserID().ToUtf8());
    CString user;
    HR::GetCoreUserID(user);
    EXPECT_EQ("qxctoc-core", user.ToUtf8());
}

} // namespace
