// The session's small rules as tables: the command line, the registry's
// ports, the rights and running-sequence checks and where a GUI thread's
// exception file goes.
#include "operator_panel/shell/command_line.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/test_support/panel_fixture.h"
#include "platform/os/registry.h"
#include "platform/ui/message_box.h"

#include <filesystem>

namespace {

using SessionStateTest = panel_testing::PanelFixture;

// Each row is one command line, already split into arguments, with the fields it must give. What a
// row leaves out keeps its default: an empty name, flag 0, ports 2001 and 2002. The two ports fall
// back separately, so "-PC3000" alone gives 3000 with 2002.
TEST(CommandLineTest, NameLocalFlagAndPortsWithTheirDefaults) {
    const struct {
        std::vector<std::string> arguments;
        const TCHAR* name;
        int local;
        int commandPort;
        int lifeLinePort;
    } rows[] = {
        {{"h:Device", "-S", "-PC2011", "-PL2012"}, _T("Device"), 1, 2011, 2012},
        {{"h:Device", "-s"}, _T("Device"), 1, 2001, 2002},
        {{"h:Lab"}, _T("Lab"), 0, 2001, 2002},
        {{"-S", "-PC3000"}, _T(""), 1, 3000, 2002},
        // Ports outside 1 to 65535 count as missing.
        {{"h:Device", "-S", "-PC0", "-PL65536"}, _T("Device"), 1, 2001, 2002},
        {{"h:Device", "-S", "-PC65535", "-PL1"}, _T("Device"), 1, 65535, 1},
        {{"h:Device", "-S", "-PCx", "-PL-5"}, _T("Device"), 1, 2001, 2002},
    };
    for (const auto& row : rows) {
        // A new object for each row, so that no port or flag of the row before can pass for a
        // default.
        CPanelCommandLineInfo info;
        info.ParseCommandLine(row.arguments);
        SCOPED_TRACE(row.arguments.front());
        EXPECT_EQ(info.m_strConnectionName, CString(row.name));
        EXPECT_EQ(info.m_nLocal, row.local);
        EXPECT_EQ(info.m_nCommandPort, row.commandPort);
        EXPECT_EQ(info.m_nLifeLinePort, row.lifeLinePort);
    }
}

// One missing or out-of-range port spoils the pair: the call returns -1 and gives both defaults,
// even where the other value was good. "3001" with "70000" therefore ends as 2001 and 2002, not as
// 3001 and 2002.
TEST_F(SessionStateTest, TheRegistrysPortsCountOnlyBothTogether) {
    const struct {
        const char* command; // null: no value
        const char* lifeLine;
        int result;
        USHORT commandPort;
        USHORT lifeLinePort;
    } rows[] = {
        {"3001", "3002", 0, 3001, 3002},   {"3001", nullptr, -1, 2001, 2002},
        {nullptr, "3002", -1, 2001, 2002}, {nullptr, nullptr, -1, 2001, 2002},
        {"0", "3002", -1, 2001, 2002},     {"3001", "70000", -1, 2001, 2002},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.command != nullptr ? row.command : "none");
        // Values of the row before must go first. Without this the second row would still find
        // "3002" under LLSL and count as a full pair.
        platform::Registry::DeleteKey(platform::RegistryRoot::LocalMachine, "Software\\QXC\\QXCTOC\\Ports");
        platform::RegistryKey key;
        ASSERT_EQ(platform::Registry::CreateKey(platform::RegistryRoot::LocalMachine,
                                                "Software\\QXC\\QXCTOC\\Ports", key),
                  0);
        // A null column leaves the value out of the key altogether, which is a different case from
        // "0", a value that is there but out of range.
        if (row.command != nullptr) {
            key.SetString("CRSL", row.command);
        }
        if (row.lifeLine != nullptr) {
            key.SetString("LLSL", row.lifeLine);
        }
        // No row expects 0, so the defaults must have been written by the call itself, also when
        // it returns -1.
        USHORT command = 0, lifeLine = 0;
        EXPECT_EQ(ReadPortsFromRegistry(command, lifeLine), row.result);
        EXPECT_EQ(command, row.commandPort);
        EXPECT_EQ(lifeLine, row.lifeLinePort);
    }
}

// The right asked for is the bit 0x10, which 0x01 lacks. A refusal opens a box only if show is
// set. Without a verb, or with an id that yields no text such as 65000, the general message comes;
// otherwise the verb's text is set into message 0180, its own full stop included.
TEST_F(SessionStateTest, ARightIsHeldOrRefusedWithTheVerbWhenAsked) {
    constexpr UINT kNoVerb = static_cast<UINT>(-1);
    constexpr UINT kVerbWithText = 1451; // "Processing Operation."
    const struct {
        DWORD rights;
        BOOL show;
        UINT verb;
        BOOL held;
        const TCHAR* box; // null: none
    } rows[] = {
        {0x10, TRUE, kNoVerb, TRUE, nullptr},
        {0x01, FALSE, kNoVerb, FALSE, nullptr},
        {0x01, TRUE, kNoVerb, FALSE, _T("[E.02.0179] You are not authorized to perform this operation.")},
        {0x01, TRUE, 65000, FALSE, _T("[E.02.0179] You are not authorized to perform this operation.")},
        {0x01, TRUE, kVerbWithText, FALSE,
         _T("[E.02.0180] You are not authorized to Processing Operation.. ")},
    };
    for (const auto& row : rows) {
        // The log gathers the boxes of all rows, so it is emptied before each check.
        platform::ui::ClearMessageBoxLog();
        SetCurrentUserRights(row.rights);
        EXPECT_EQ(CheckUserRight(0x10, row.show, row.verb), row.held);
        // A null box turns into an empty list: a held right or a silent refusal must open no box
        // at all.
        EXPECT_EQ(BoxTexts(),
                  row.box == nullptr ? std::vector<CString>{} : std::vector<CString>{CString(row.box)});
    }
}

// Modes 1 and 2 both refuse, and only 0 allows. The show flag decides about the box alone, never
// about the answer: mode 1 without it is still refused.
TEST_F(SessionStateTest, ChangesWaitUntilNoSequenceRuns) {
    const CString refusal(
        _T("[E.02.0167] Unable to change Configuration since device is running a Sequence."));
    const struct {
        int operationalMode;
        BOOL show;
        BOOL allowed;
        std::vector<CString> boxes;
    } rows[] = {
        {0, TRUE, TRUE, {}}, {1, FALSE, FALSE, {}}, {1, TRUE, FALSE, {refusal}}, {2, TRUE, FALSE, {refusal}}};
    for (const auto& row : rows) {
        platform::ui::ClearMessageBoxLog();
        GetGlobalStatus().SetOperationalMode(row.operationalMode);
        EXPECT_EQ(CheckNotRunning(0, row.show), row.allowed);
        EXPECT_EQ(BoxTexts(), row.boxes);
    }
}

TEST_F(SessionStateTest, AThreadsExceptionFileGoesToTheDatabaseFolderOfTheOxidationMode) {
    const struct {
        int mode;
        const char* folder;
    } rows[] = {{1, "NAND_Flash/qxctoc/Database/W"}, {2, "NAND_Flash/qxctoc/Database/C"}};
    for (const auto& row : rows) {
        SetDeviceOxidationMode(row.mode);
        const std::filesystem::path folder = Root() / row.folder;
        // Iterating over a folder that does not exist would throw, so it is made before the log is
        // written.
        std::filesystem::create_directories(folder);
        EXPECT_EQ(WriteExceptionLog(_T("CBusyDialog::BusyThreadProc"), _T("BusyDialogThreadException")), 0);
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
        // Stops the test before names[0] is read from an empty list. Each mode has a folder of its
        // own, so a file written to the wrong one leaves this count at 0.
        ASSERT_EQ(names.size(), 1u) << row.folder;
        // rfind with position 0 can match only at the start, which makes it a prefix test.
        EXPECT_EQ(names[0].rfind("BusyDialogThreadException-", 0), 0u) << names[0];
        // The time in the name changes from run to run, so only the length is compared: 25
        // letters, a dash, 14 digits and ".txt" make 44.
        EXPECT_EQ(names[0].size(), std::string("BusyDialogThreadException-YYYYMMDDhhmmss.txt").size());
    }
}

} // namespace
