// One row per catalogue command, against the lists of the two services: the
// name, the activity it runs under and the payload it must carry.
#include <memory>
#include <set>

#include "analyzer_engine/peripherals/solids_module.h"
#include "analyzer_engine/run_context/unnamed_active_config_handler.h"
#include "device_host/catalogue.h"
#include "device_host/texts.h"
#include "device_host_test_support.h"
#include "local_records/records/instrument_log_service.h"
#include "local_records/settings/sample_intro_services.h"
#include "shared_types/protocol/payload_types.h"
#include "shared_types/records/sample_intro_settings.h"
#include "shared_types/status/activity_controller.h"

namespace {

using device_host_test::DeviceHostTest;

// What one command's catalogue row must say, written out apart from the catalogue so that a change
// there has to be repeated here on purpose.
struct Expected {
    // Spelled as a client sends it; the lookup itself is tried in another case.
    const char* name;
    // The activity number held by the row, or -1 when the row names none. With -1 the command may
    // still take an activity by itself or from a key, as the remarks beside some rows tell.
    int activity;
    int payload; // the type code of the record the request must carry; 0 none
};

// The order of the rows does not matter, since each is looked up by name, but their number does: a
// command added to the catalogue needs a row here too. For example, {"UpdateLocalUser", 51, 10}
// stands for a command that runs under activity 51 and must carry a record of type code 10, while
// {"StartRun", -1, 0} names no activity and needs no record.
const Expected kCore[] = {
    {"AuthenticateDevice", -1, 0},
    {"AuthenticateVersion", -1, 0},
    {"UpdateDeviceWithNewInstrumentID", 43, 0},
    {"SwitchUser", -1, 0},
    {"ShutDown", -1, 0},
    {"SpeakerOFF", -1, 0},
    {"ValidateLocalUser", -1, 0},
    {"ValidateGlobalUser", -1, 0},
    {"CreateLocalUser", 51, 10},
    {"UpdateLocalUser", 51, 10},
    {"DeleteLocalUser", 51, 0},
    {"FindAllLocalUsers", -1, 0},
    {"FindAllLocalUserGrp", -1, 0},
    {"GetLocalUserGrpPermission", -1, 0},
    {"GetActiveAuditPolicy", -1, 0},
    {"SetActiveAuditPolicy", 52, 0},
    {"StartRun", -1, 0},
    {"UserPause", -1, 0},
    {"AbortRun", -1, 0},
    {"IsSMRunning", -1, 0},
    {"SMStartup", -1, 0},
    {"SMShutDown", -1, 0},
    {"ResetAlarms", 1, 0},
    {"GetSystemDateTime", -1, 0},
    {"SetSystemDateTime", -1, 0},
    {"GetSystemInfo", -1, 0},
    {"UpdateSystemInfo", 43, 9},
    {"GetNetworkSettings", -1, 0},
    {"UpdateNetworkSettings", 24, 7},
    {"GetReplNumberForCRDS", -1, 0},
    {"CreateActiveSequence", 2, 0},
    {"UpdateActiveSequence", 4, 41},
    {"RemoveAndUpdateActiveSequence", 4, 41},
    {"GetActiveSequence", -1, 0},
    {"UnloadActiveSequence", 3, 0},
    {"CreateConfig", -1, 29},
    {"UpdateConfig", -1, 29},
    {"DeleteConfig", -1, 0},
    {"SetActiveConfig", 7, 0},
    {"GetActvMethod", -1, 0},
    {"CreateMethodAndGet", -1, 21},
    {"UpdateMethodAndGet", -1, 21},
    {"SetMethodCalibVerAndGet", -1, 21},
    {"DeleteMethod", -1, 0},
    {"GetAllLIMSImportFileNames", -1, 0},
    {"GetSeqenceRowFromLIMSFile", -1, 0},
    {"GetCnfgAtLineAS", -1, 0},
    {"SetCnfgAtLineAS", -1, 36},
    {"GetMnlSyringeCnfg", -1, 0},
    {"SetMnlSyringeCnfg", -1, 37},
    {"FindAllSyringePumps", -1, 0},
    {"UpdateSyringePumps", 13, 16},
    {"GetCO2Detector", -1, 0},
    {"SetCO2Detector", 14, 30},
    {"GetPOCModule", -1, 0},
    {"SetPOCModule", -1, 46},
    {"GetAutoStartupCnfg", -1, 0},
    {"SetAutoStartupCnfg", -1, 47},
    {"GetPreferencesCnfg", -1, 0},
    {"SetPreferencesCnfg", -1, 49},
    {"GetRemindersCnfg", -1, 0},
    {"SetRemindersCnfg", 20, 44},
    {"GetLIMSSettingsCnfg", -1, 0},
    {"SetLIMSSettingsCnfg", -1, 48},
    {"GetSipperCnfg", -1, 0},
    {"SetSipperCnfg", -1, 38},
    {"GetCnfgXyzAS", -1, 0},
    {"SetCnfgXyzAS", -1, 34},
    {"GetCnfgRotaryAS", -1, 0},
    {"SetCnfgRotaryAS", -1, 35},
    {"GetEPCSettings", -1, 0},
    {"SetEPCSettings", -1, 31},
    {"GetEFCSettings", -1, 0},
    {"SetEFCSettings", -1, 32},
    {"GetGeneralOptionCnfg", -1, 0},
    {"SetGeneralOptionCnfg", -1, 58},
    {"GetDTSConfiguration", -1, 0},
    {"SetDTSConfiguration", -1, 59},
    {"GetSolidsCnfg", -1, 0},
    {"SetSolidsCnfg", 31, 62},
    {"GetCSVSettingsCnfg", -1, 0},
    {"SetCSVSettingsCnfg", -1, 70},
    {"GetSolidsRingdownCnfg", -1, 0},
    {"SetSolidsRingdownCnfg", 59, 75},
    {"GetResultHeader", -1, 0},
    {"GetSampleRepl", -1, 0},
    {"GetSniffResultsData", -1, 0},
    {"GetPulseResultsData", -1, 0},
    {"GetRawSignalData", -1, 0},
    {"AddRunLog", -1, 0},
    {"GetLogData", -1, 0},
    {"ClearLog", 5, 0},
    {"GetAuditLogData", -1, 0},
    {"ClearAuditLog", -1, 0},
    {"AddInstrumentLog", 50, 24},
    {"GetInstrumentLogList", -1, 0},
    {"ClearInstrumentLog", 50, 0},
    {"GetInstrumentLogSetting", -1, 0},
    {"SetInstrumentLogSetting", -1, 51},
    {"GetCounterDataInfo", -1, 0},
    {"ResetCountersValue", -1, 53},
    {"CheckForCalibReminders", -1, 0},
    {"CheckForRgntReminders", -1, 0},
    {"UpdateRgnt", -1, 0},
    {"SetValve", -1, 0},
    {"GetSetPoints", -1, 0},
    {"SetTemperatures", -1, 50},
    {"SetOutputRelay", -1, 0},
    {"GetOutputRelayMask", -1, 0},
    {"GetAnalogOutputValues", -1, 0},
    {"SetAnalogOutputValues", -1, 0},
    {"ExchangeAtLineValveMask", -1, 0}, // 34 only when a mask is given
    {"ChangeSyringe", -1, 0},           // sets and clears 36 itself
    {"GetSyringeValveState", -1, 0},
    {"SetSyringeValveState", -1, 0}, // activity from Key4
    {"ManualPrime", -1, 0},          // activity from Key4
    {"SetSyringePumpPosition", -1, 0},
    {"GetSyringePumpCurPosition", -1, 0},
    {"InitializeSyringePump", -1, 0},
    {"ManualDrain", -1, 0}, // takes 40 itself
    {"ManualRinse", -1, 0}, // takes 45 itself
    {"PerformSelfTest", -1, 0},
    {"AbortSelfTest", -1, 0},
    {"GetCurSelfTestResults", -1, 0},
    {"GetLastSelfTestResults", -1, 0},
    {"PrintSelfTestResults", -1, 0},
    {"EXECUITE_LEAK_TEST_STEP_STEP", -1, 0},
    {"EPC_CALIBRATION_EXECUTE_STEP", -1, 0},
    {"EPC_CALIBRATION_RESET_DEFAULT", -1, 0},
    {"EPC_CALIBRATION_GET_ERR", -1, 0},
    {"EPC_CALIBRATION_GET_CUR_STEP", -1, 0},
    {"EFC_CALIBRATION_EXECUTE_STEP", -1, 72},
    {"EFC_CALIBRATION_RESET_DEFAULT", -1, 72},
    {"EFC_CALIBRATION_GET_ERR", -1, 0},
    {"EFC_CALIBRATION_GET_CUR_STEP", -1, 0},
    {"XYZAs_Initialize", 33, 0},
    {"XYZAs_RunWashPump", 33, 0},
    {"XYZAs_MoveToWashVial", 33, 0},
    {"XYZAs_MoveToWasteVial", -1, 0},
    {"XYZAs_MoveToSampleVial", 33, 0},
    {"XYZAs_MoveToStdVial", 33, 0},
    {"XYZAs_MoveToNeedleDepth", 33, 0},
    {"XYZAs_GetVerInfo", -1, 0},
    {"RotaryAs_GetVersion", -1, 0},
    {"Rotary_Maint", -1, 0},
    {"Rotary_StartStopPoller", -1, 0},
    {"Rotary_GetLastError", -1, 0},
    {"SetLoaderPosition", 46, 0},
    {"SetSolidsValve", 46, 0},
    {"SolidsRunMacro", 46, 0},
    {"GetSolidsFirmwareVer", -1, 0},             // activity from Key1
    {"GetSkateOkapiDetectorFirmwareVer", -1, 0}, // activity from Key1
    {"SetSkateOkapiDetectorValve", 47, 0},
    {"SkateOkapiDetectorRunMacro", 47, 0},
    {"StartStopMaintDataPolling", -1, 0},
    {"RingdownEFCSetPoints", 60, 0},
    {"RingdownRequestCommands", 60, 74},
    {"SetRingdownValve", 60, 0},
    {"SetRingdownEFCCtrl", 60, 0},
    {"RingdownCRDSMacros", 60, 0},
    {"CopySelectedFiles", -1, 53},
    {"RemoveSelectedFiles", -1, 53},
    {"ResetCopyRemoveProgressStatus", -1, 0},
    {"ResetDTSFile", -1, 0},
    {"PerformContextPrinting", -1, 0},
};

// No row here names an activity, so for this service the tests check the payload rule and the
// absence of an activity.
const Expected kLocalDb[] = {
    {"SetMethodAsLastLoadedMethod", -1, 0},
    {"SetSequenceAsLastLoadedSequence", -1, 0},
    {"GetLastLoadedMethodName", -1, 0},
    {"GetLastLoadedSequenceName", -1, 0},
    {"FindAllMethodKeyInfo", -1, 0},
    {"FindAllMethodKeyInfoForMonitorSequence", -1, 0},
    {"FindAllConfigKeys", -1, 0},
    {"FindAllSequenceKey", -1, 0},
    {"FindAllMethodKeys", -1, 0},
    {"FindAllAuditPolicies", -1, 0},
    {"GetAuditPolicyByName", -1, 0},
    {"FindMethodByName", -1, 0},
    {"FindConfigByName", -1, 0},
    {"CreateSequence", -1, 39},
    {"UpdateSequence", -1, 39},
    {"DeleteSequence", -1, 0},
    {"FindSequenceByName", -1, 0},
    {"SetSampleID", -1, 40},
    {"GetSampleID", -1, 0},
    {"GetTNbDetector", -1, 0},
    {"SetTNbDetector", -1, 54},
    {"GetCO2Trap", -1, 0},
    {"SetCO2Trap", -1, 43},
    {"GetHeatedZones", -1, 0},
    {"SetHeatedZones", -1, 45},
    {"GetDrainSettings", -1, 0},
    {"SetDrainSettings", -1, 63},
    {"GetEPCEFCSettings", -1, 0},
    {"SetEPCEFCSettings", -1, 64},
    {"GetPeakSettings", -1, 0},
    {"SetPeakSettings", -1, 65},
    {"GetPrinterSettings", -1, 0},
    {"SetPrinterSettings", -1, 66},
    {"GetRWRBSettings", -1, 0},
    {"SetRWRBSettings", -1, 68},
    {"GetDeviceConfigOtherSettings", -1, 0},
    {"UpdateDeviceConfigOtherSettings", -1, 69},
    {"GetEFCCarrierGasMode", -1, 0},
    {"SetEFCCarrierGasMode", -1, 72},
};

// Compares a catalogue table with its expected list in both directions. Equal sizes, distinct
// expected names and a hit for each of them together leave no room for a catalogue row that the
// list does not name. A failing ASSERT leaves this function at once, so the remaining commands
// then go unchecked.
void CheckTable(std::span<const catalogue::Row> rows, std::span<const Expected> expected) {
    ASSERT_EQ(expected.size(), rows.size());
    std::set<std::string> names;
    for (const Expected& command : expected) {
        SCOPED_TRACE(command.name);
        // insert() reports false for a name already in the set. Lower-casing first makes two
        // spellings that differ in case count as the same command, which would otherwise hide a
        // missing one behind an equal row count.
        EXPECT_TRUE(names.insert(CString(command.name).MakeLower().ToUtf8()).second) << "named twice";
        // The name goes in as upper case, so a lookup that depended on the spelling in the list
        // above would fail here.
        const catalogue::Row* row = catalogue::Find(rows, CString(command.name).MakeUpper());
        ASSERT_NE(nullptr, row);
        EXPECT_EQ(command.activity, row->activity);
        // The row's payload check doubles as its statement that a record is needed: it must be
        // null exactly when the expected type code is 0.
        EXPECT_EQ(command.payload != 0, row->acceptsPayload != nullptr);
        if (command.payload != 0) {
            // The record is built from its type code by the protocol's own factory, for the
            // request side, so this also ties the code to the class that the row accepts. The
            // pointer owns the record until the end of the block.
            std::unique_ptr<CObject> record(payload_types::Creator(command.payload, EnvelopeSide::request)());
            EXPECT_TRUE(row->acceptsPayload(record.get()));
            // A request packet is a CObject too, but not a record that a command takes, so it
            // stands for a payload of the wrong class. The null below stands for a request that
            // came without any.
            CTOCRequestPacket other;
            EXPECT_FALSE(row->acceptsPayload(&other));
            EXPECT_FALSE(row->acceptsPayload(nullptr));
        }
    }
}

// Neither table test uses the DeviceHost fixture: they look at the rows and run no command.
TEST(CatalogueTest, TheCoreTableHasOneRowPerCommand) {
    CheckTable(catalogue::CoreCommands(), kCore);
}

TEST(CatalogueTest, TheLocalDbTableHasOneRowPerCommand) {
    CheckTable(catalogue::LocalDbCommands(), kLocalDb);
}

// Sends requests through CUserEndController and judges the answer packet, so the service lookup,
// the rights, the payload check and the activity are exercised together with the command.
class DispatchTest : public DeviceHostTest {
protected:
    // Sends a command without arguments or payload as the user admin, with all rights unless the
    // caller takes some away. The expected 0 is the return value of the processing itself, which
    // holds for refused and unknown commands as well; how the command fared is in the response's
    // m_nResultCode.
    CTOCResponsePacket Dispatch(LPCTSTR service, const CString& command,
                                DWORD rights = device_host_test::kAllRights) {
        CTOCRequestPacket request;
        request.m_strUserID = _T("admin");
        request.m_strService = service;
        request.m_strCommand = command;
        CTOCResponsePacket response;
        const SessionView session{_T("admin"), rights, true};
        EXPECT_EQ(0,
                  CUserEndController::GetInstance()->ProcessSerializedRequest(request, response, &session));
        return response;
    }
};

// A request without its record is refused before anything runs, and an
// activity is never left taken.
TEST_F(DispatchTest, ARowWithoutItsPayloadIsBadData) {
    // The spans are spelled out because the two arrays differ in length, and the elements of the
    // braced list must all have one type.
    for (const auto& [service, table] : {std::pair{_T("CORE"), std::span<const Expected>(kCore)},
                                         std::pair{_T("LOCALDB"), std::span<const Expected>(kLocalDb)}}) {
        for (const Expected& command : table) {
            // A command that needs no record would pass the payload check and really be carried
            // out, ShutDown among them, so these rows are left out.
            if (command.payload == 0) {
                continue;
            }
            SCOPED_TRACE(command.name);
            const CTOCResponsePacket response = Dispatch(service, CString(command.name));
            EXPECT_EQ(-1, response.m_nResultCode);
            // The syringe pumps' failures all have one plain text.
            const UINT text = CString(command.name) == _T("UpdateSyringePumps")
                                  ? device_text::kSyringePumpsNotUpdated
                                  : device_text::kBadData;
            EXPECT_EQ(TOCGenUtil::LoadStringW(text).ToUtf8(), response.m_strErrorText.ToUtf8());
            // Rows with -1 have no activity to ask about. For the others the activity must be free
            // again after the refusal: were 51 left taken by CreateLocalUser, for instance, it
            // would still be held when UpdateLocalUser, which runs under the same one, comes next.
            if (command.activity != -1) {
                EXPECT_FALSE(CActivityController::GetInstance()->IsExecutingActivity(
                    static_cast<CActivityController::ACTIVITY_MASK>(command.activity)));
            }
        }
    }
}

// The maintenance commands need the maintenance right; a session without it
// is refused before anything runs.
TEST_F(DispatchTest, AMaintenanceCommandNeedsTheMaintenanceRight) {
    // Clearing the single bit 0x400000 leaves the other rights in place, so the lack of this one
    // alone can explain the refusal.
    const CTOCResponsePacket refused =
        Dispatch(_T("CORE"), _T("XYZAs_MoveToWasteVial"), device_host_test::kAllRights & ~0x400000u);
    EXPECT_EQ(-1, refused.m_nResultCode);
    EXPECT_EQ("The user of this session does not have the right to perform [XYZAs_MoveToWasteVial].",
              refused.m_strErrorText.ToUtf8());
    // The same command with full rights also ends with -1, so the result code cannot tell the two
    // cases apart. The text does: "not yet Implemented" comes from the command itself, which shows
    // that the rights check let the request through.
    const CTOCResponsePacket served = Dispatch(_T("CORE"), _T("XYZAs_MoveToWasteVial"));
    EXPECT_EQ(-1, served.m_nResultCode);
    EXPECT_EQ("XYZAs_MoveToWasteVial is not yet Implemented ", served.m_strErrorText.ToUtf8());
}

TEST_F(DispatchTest, ARelayIndexOutsideTheFourTouchesNoRelay) {
    // The two values lie directly outside the valid range 0 to 3, one on each side, so a check
    // that is off by one at either end shows up.
    for (const LPCTSTR index : {_T("-1"), _T("4")}) {
        CTOCRequestPacket request;
        request.m_strService = _T("CORE");
        request.m_strCommand = _T("SetOutputRelay");
        request.m_strArg1 = index;
        request.m_strArg2 = _T("1");
        CTOCResponsePacket response;
        const SessionView session{_T("admin"), device_host_test::kAllRights, true};
        CUserEndController::GetInstance()->ProcessSerializedRequest(request, response, &session);
        EXPECT_EQ(-1, response.m_nResultCode);
        EXPECT_EQ("Bad Relay index", response.m_strErrorText.ToUtf8());
        // The answer carries its payload type code, 52, even though the command was refused.
        EXPECT_EQ(52, static_cast<int>(response.m_nPayloadType));
    }
}

// Key4 names the activity: none when empty, released after the step, but
// 36 (a syringe change under way) stays taken for the next step.
TEST_F(DispatchTest, TheActivityKey4NamesIsTakenAndOnly36Kept) {
    CActivityController* activities = CActivityController::GetInstance();
    // The controller is asked by number, and its answer is turned into a plain bool so that it can
    // be compared with an expectation.
    const auto held = [&](int activity) {
        return activities->IsExecutingActivity(static_cast<CActivityController::ACTIVITY_MASK>(activity)) !=
               0;
    };
    // Each pair holds the text sent as Key4 and the activity expected to be held afterwards, -1
    // for none. The case with 36 has to come last: its activity stays taken, and a later round
    // with another key would find it still held and fail.
    for (const auto& [key4, kept] :
         {std::pair{_T(""), -1}, std::pair{_T("33"), -1}, std::pair{_T("36"), 36}}) {
        SCOPED_TRACE(CString(key4).ToUtf8());
        CTOCRequestPacket request;
        request.m_strService = _T("CORE");
        request.m_strCommand = _T("ManualPrime");
        request.m_strArg1 = _T("99"); // no such prime: nothing moves
        request.m_strArg4 = key4;
        CTOCResponsePacket response;
        const SessionView session{_T("admin"), device_host_test::kAllRights, true};
        CUserEndController::GetInstance()->ProcessSerializedRequest(request, response, &session);
        // This is checked in all three rounds, but it says most in the second, where 33 was the
        // activity named and must have been given back when the command ended.
        EXPECT_FALSE(held(33));
        // Both sides are true in the round with "36" and false in the other two, so one line
        // covers the kept and the released case.
        EXPECT_EQ(kept == 36, held(36));
    }
    // The controller is a shared instance, so the activity that the last round left taken is given
    // back here; otherwise it would still be held after this test.
    CString ignored;
    activities->ResetActivity(static_cast<CActivityController::ACTIVITY_MASK>(36), ignored);
}

TEST_F(DispatchTest, UnknownNamesAreAnswered) {
    // The service is written in lower case here and in mixed case below, and both are still
    // recognised. The -14 thus means that the service was found but has no such command, and the
    // answer repeats the command's name as it was sent.
    CTOCResponsePacket core = Dispatch(_T("core"), _T("NoSuchCommand"));
    EXPECT_EQ(-14, core.m_nResultCode);
    EXPECT_EQ("There is no CORE service corresponding to the following name: [NoSuchCommand].",
              core.m_strErrorText.ToUtf8());
    CTOCResponsePacket localDb = Dispatch(_T("LocalDB"), _T("NoSuchCommand"));
    EXPECT_EQ(-14, localDb.m_nResultCode);
    EXPECT_EQ("[E.01.0438] There is no serialized LOCALDB service corresponding to the following name: "
              "[NoSuchCommand].",
              localDb.m_strErrorText.ToUtf8());
    // GetSystemInfo is a command of CORE, so the unknown service name is the sole reason for this
    // failure. It gives -1 rather than -14, which keeps the two kinds of unknown name apart.
    CTOCResponsePacket service = Dispatch(_T("PRINT"), _T("GetSystemInfo"));
    EXPECT_EQ(-1, service.m_nResultCode);
    EXPECT_EQ("[E.01.0437] There is no service available for namespace [PRINT].",
              service.m_strErrorText.ToUtf8());
    // The oxidation mode is filled in even in an answer that reports an unknown service.
    EXPECT_EQ(CTOCDeviceIniConfigs::GetInstance()->GetOxidationMode(), service.m_nOxidationMode);
}

TEST_F(DispatchTest, ARunLogTextFromAClientIsBoundedAndKeepsToOneLine) {
    std::vector<std::string> logged;
    // Puts a collector in place of the run log, so that the test sees exactly the text that the
    // command hands on.
    CCoreInterface::SetRunLogService(
        [&](const CString& text, RunLogType) { logged.push_back(text.ToUtf8()); });
    CTOCRequestPacket request;
    request.m_strService = _T("CORE");
    request.m_strCommand = _T("AddRunLog");
    // The text has 2006 characters: six in the first part, counting the carriage return, the line
    // feed and the tab as one each, and 2000 times x.
    request.m_strArg1 = CString(_T("a\r\nb\tc")) + CString(std::string(2000, 'x').c_str());
    CTOCResponsePacket response;
    const SessionView session{_T("admin"), device_host_test::kAllRights, false};
    CUserEndController::GetInstance()->ProcessSerializedRequest(request, response, &session);
    ASSERT_EQ(1u, logged.size());
    // Of the 2006 characters 512 are left, the first six and 506 times x. All are ASCII, so the
    // UTF-8 length in bytes equals the number of characters.
    EXPECT_EQ(512u, logged.front().size());
    // Searching backwards from position 0 can match at the very start or not at all, so this asks
    // whether the text begins with the prefix. Each control character has become one space: two
    // between a and b, for the carriage return and the line feed, and one for the tab.
    EXPECT_EQ(0u, logged.front().rfind("a  b c", 0));
}

// An entry of an instrument log is stored under the session's user, never
// under a name the payload carries.
TEST_F(DispatchTest, AnInstrumentLogEntryIsTheSessionUsers) {
    // The entry is really written and read back, so the folders must exist and the service must
    // know its oxidation mode before the request is sent.
    MakeDatabaseFolders(records_test::kMode);
    CTOCInstrumentLogService::SetOxidationMode(records_test::kMode);
    CTOCInstrumentLogStruct entry;
    // Differs from the session's user on purpose: were the name taken from the payload, the stored
    // entry would show it.
    entry.m_strUserID = _T("someone-else");
    entry.eLogType = INST_LOG_OPERATOR;
    entry.m_strComment = _T("Changed the acid");
    CTOCRequestPacket request;
    request.m_strService = _T("CORE");
    request.m_strCommand = _T("AddInstrumentLog");
    request.SetData(&entry);
    // The type code is set by hand next to the record, so the two have to be kept in step.
    request.m_nPayloadType = TOC_DT_INSTRUMENT_LOG;
    CTOCResponsePacket response;
    const SessionView session{_T("admin"), device_host_test::kAllRights, false};
    CUserEndController::GetInstance()->ProcessSerializedRequest(request, response, &session);
    // The entry lives on this function's stack, so it is taken out of the packet again before
    // either of them goes out of scope.
    request.SetData(nullptr);
    EXPECT_EQ(0, response.m_nResultCode) << response.m_strErrorText.ToUtf8();
    CTOCInstrumentLogService::InstrumentLogList stored;
    // The range is wide enough to take in an entry stamped with the present time, whatever the
    // clock of the machine says within these years.
    COleDateTime first(2000, 1, 1, 0, 0, 0), last(2999, 1, 1, 0, 0, 0);
    CString error;
    ASSERT_EQ(0, CTOCInstrumentLogService::GetInstance()->GetLog(_T(""), INST_LOG_OPERATOR, stored, first,
                                                                 last, error))
        << error.ToUtf8();
    ASSERT_EQ(1, stored.GetCount());
    EXPECT_EQ("admin", stored.GetHead()->m_strUserID.ToUtf8());
    // The list holds plain pointers, and the records read into it are deleted here.
    while (!stored.IsEmpty())
        delete stored.RemoveHead();
    // The mode is a static setting of the service and would otherwise carry over into later tests.
    CTOCInstrumentLogService::SetOxidationMode(OXIDATION_MODE_NONE);
}

// Adds a database on disk for the solids page to the dispatching fixture, so that a test can
// compare what the command answered with what was stored.
class SolidsPageTest : public DispatchTest {
protected:
    void SetUp() override {
        DispatchTest::SetUp();
        MakeDatabaseFolders(records_test::kMode);
        CCnfgSolidsService::SetOxidationMode(records_test::kMode);
    }

    // The two shared objects are released while the base fixture is still set up. The service's
    // static mode is put back last, so that the next test starts without one.
    void TearDown() override {
        CSolidsModule::Release();
        CUnnamedActiveConfigHandler::Release();
        DispatchTest::TearDown();
        CCnfgSolidsService::m_stcOxidationMode = OXIDATION_MODE_NONE;
    }

    // Sends the page with the flag as the command's first argument. The packet points at the
    // caller's page during the call and is detached from it before returning, since the page
    // belongs to the caller.
    static CTOCResponsePacket SetPage(CTOCCnfgSolids& page, LPCTSTR flag) {
        CTOCRequestPacket request;
        request.m_strService = _T("CORE");
        request.m_strCommand = _T("SetSolidsCnfg");
        request.m_strArg1 = flag;
        request.SetData(&page);
        request.m_nPayloadType = TOC_DT_CNFG_SOLIDS;
        CTOCResponsePacket response;
        const SessionView session{_T("admin"), device_host_test::kAllRights, false};
        CUserEndController::GetInstance()->ProcessSerializedRequest(request, response, &session);
        request.SetData(nullptr);
        return response;
    }

    // Reads the page back through the service instead of trusting the answer, because the command
    // can report a failure although the page was stored.
    static int StoredStandbyTemperature() {
        CTOCCnfgSolids stored;
        CString error;
        EXPECT_EQ(0, CCnfgSolidsService::GetInstance()->GetCnfgSolids(_T("test"), &stored, error))
            << error.ToUtf8();
        return stored.nStandbyTemp;
    }
};

// The page is stored either way; with flag(Key1) it then goes to the solids
// module's registers, whose failure (no module answers here) is the
// command's result.
TEST_F(SolidsPageTest, OnlyTheFlagSendsThePageToTheModule) {
    struct Case {
        LPCTSTR flag;
        int temperature;
        int result;
        const char* error;
    };
    // Each round uses its own temperature, so a page that was not stored would show the value of
    // the round before: 640 instead of 645, for example. In the third round the answer is -1 and
    // yet 650 must be found, which proves that the page is stored even when sending it to the
    // module fails.
    for (const Case c : {Case{_T("0"), 640, 0, ""}, Case{_T(""), 645, 0, ""},
                         Case{_T("1"), 650, -1, "Unable to communicate with Solids Module."}}) {
        SCOPED_TRACE(CString(c.flag).ToUtf8());
        CTOCCnfgSolids page;
        page.nStandbyTemp = c.temperature;
        const CTOCResponsePacket response = SetPage(page, c.flag);
        EXPECT_EQ(c.result, response.m_nResultCode);
        EXPECT_EQ(c.error, response.m_strErrorText.ToUtf8());
        EXPECT_EQ(c.temperature, StoredStandbyTemperature());
    }
}

} // namespace
