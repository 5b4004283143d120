// FactorySetup's reconcile at start and its identity services, on a
// temporary flash store.
#include "platform/os/device_hooks.h"
#include "platform/os/host_path.h"
#include "tools/factory_setup/device_identity.h"
#include "tools/factory_setup/instrument_id.h"
#include "tools/factory_setup/tests/factory_setup_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

namespace {

using factory_setup::CDeviceHostConfigGeneralService;
using factory_setup_testing::Archived;
using factory_setup_testing::IdentityDevice;

// One start state and what reconciling must make of it. In the optional fields nothing means no
// file or no value, both before and after, so a row can demand that a missing copy stays missing.
struct ReconcileCase {
    const char* name;
    std::optional<std::string> file; // bytes of the identifier file
    std::optional<std::string> registry;
    int result;
    std::optional<std::string> fileAfter;
    std::optional<std::string> registryAfter;
    std::vector<std::string> log; // after the reads
    // True just in the rows where the device name is written; a row that repairs the file alone
    // expects no rebind.
    bool rebind;
};

// GoogleTest finds this through the argument's namespace, so it has to stay beside the struct.
// Without it a failing case is printed as raw bytes.
void PrintTo(const ReconcileCase& reconcile, std::ostream* out) {
    *out << reconcile.name;
}

class ReconcileTest : public testing::TestWithParam<ReconcileCase> {};

// Sets both copies, reconciles once, then compares the return value, both copies, the log and the
// rebinds. The log is compared whole and in order, so an added or reordered log line in the
// reconcile breaks the rows here.
TEST_P(ReconcileTest, RepairsFromTheTrustedCopyOrAsksTheOperator) {
    IdentityDevice device;
    const ReconcileCase& reconcile = GetParam();
    device.SetFile(reconcile.file);
    device.SetName(reconcile.registry);
    CString error;
    EXPECT_EQ(factory_setup::ReconcileInstrumentID(CString(), error), reconcile.result);
    EXPECT_EQ(device.File(), reconcile.fileAfter);
    EXPECT_EQ(device.Name(), reconcile.registryAfter);
    EXPECT_EQ(device.Log(), reconcile.log);
    // Comparing the whole list catches a second rebind as well as a missing one.
    EXPECT_EQ(platform::AdapterRebinds(),
              reconcile.rebind ? std::vector<std::string>{"SMSC91181"} : std::vector<std::string>{});
}

// These strings are built at run time, in the order they are defined here. They have to stay above
// kCases, which copies them while it is being built.
const std::string kA123 = Archived("A123");
const std::string kB456 = Archived("B456");
const std::string kAsk = "Need to show screen to get input";

// The rows fix the order of trust. A usable device name other than the default wins and is copied
// to the file: file A123 with name B456 ends as B456 twice. If the name is missing, unreadable or
// the default in either letter case, a usable file repairs it and the adapter is rebound. If
// neither copy helps, the result is -107 and both stay as they were. The first 6 bytes of kA123
// cannot hold its four UTF-16 characters, and four bytes too many spoil a file just the same. A
// name of 100 characters is one too long to be read.
const ReconcileCase kCases[] = {
    {"BothHoldTheSameIdentifier",
     kA123,
     "A123",
     0,
     kA123,
     "A123",
     {"InstrumentID read from File = A123", "InstrumentID read from Registry = A123"},
     false},
    {"RegistryHoldsTheDefaultInAnotherCase",
     kA123,
     "qx_t3530",
     0,
     kA123,
     "A123",
     {"InstrumentID read from File = A123", "InstrumentID read from Registry = qx_t3530",
      "Trying to update Registry with value = A123", "Trying to execute ndisconfig.exe..."},
     true},
    {"RegistryWinsOverADifferentFile",
     kA123,
     "B456",
     0,
     kB456,
     "B456",
     {"InstrumentID read from File = A123", "InstrumentID read from Registry = B456",
      "Trying to update File with value = B456"},
     false},
    {"BothHoldTheDefault",
     Archived("QX_T3530"),
     "QX_T3530",
     -107,
     Archived("QX_T3530"),
     "QX_T3530",
     {"InstrumentID read from File = QX_T3530", "InstrumentID read from Registry = QX_T3530", kAsk},
     false},
    {"NoFileAndTheDefaultName",
     std::nullopt,
     "QX_T3530",
     -107,
     std::nullopt,
     "QX_T3530",
     {"Failed to read from File", "InstrumentID read from Registry = QX_T3530", kAsk},
     false},
    {"NoFileAndNoName",
     std::nullopt,
     std::nullopt,
     -107,
     std::nullopt,
     std::nullopt,
     {"Failed to read from File", "Failed to read from Registry", kAsk},
     false},
    {"NoFileAndAName",
     std::nullopt,
     "B456",
     0,
     kB456,
     "B456",
     {"Failed to read from File", "InstrumentID read from Registry = B456",
      "Trying to update File with value = B456"},
     false},
    // The name is made where there was none.
    {"AFileAndNoName",
     kA123,
     std::nullopt,
     0,
     kA123,
     "A123",
     {"InstrumentID read from File = A123", "Failed to read from Registry",
      "Trying to update Registry with value = A123", "Trying to execute ndisconfig.exe..."},
     true},
    {"TruncatedFileCountsAsNone",
     kA123.substr(0, 6),
     "QX_T3530",
     -107,
     kA123.substr(0, 6),
     "QX_T3530",
     {"Failed to read from File", "InstrumentID read from Registry = QX_T3530", kAsk},
     false},
    {"OversizedFileCountsAsNone",
     kA123 + "junk",
     "B456",
     0,
     kB456,
     "B456",
     {"Failed to read from File", "InstrumentID read from Registry = B456",
      "Trying to update File with value = B456"},
     false},
    {"NameOfAHundredCharactersCountsAsNone",
     kA123,
     std::string(100, 'N'),
     0,
     kA123,
     "A123",
     {"InstrumentID read from File = A123", "Failed to read from Registry",
      "Trying to update Registry with value = A123", "Trying to execute ndisconfig.exe..."},
     true},
};

// The row's name becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Start, ReconcileTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ReconcileCase>& info) { return info.param.name; });

// A value of another type is not overwritten: the repair fails, is
// reported, and the dialog follows.
TEST(ReconcileTest, ANameOfAnotherTypeIsReportedAndLeftAsItIs) {
    IdentityDevice device;
    device.SetFile(kA123);
    // The number cannot be read as text, so the reconcile takes the name as missing and tries to
    // write A123 from the file.
    device.SetNameAsNumber(7);
    CString error;
    // The failed repair gives -1, distinct from the -107 of a device that has no identifier at
    // all.
    EXPECT_EQ(factory_setup::ReconcileInstrumentID(CString(), error), -1);
    EXPECT_EQ(error.ToUtf8(), "Unable to write the Instrument ID as the device name in the registry.");
    // Name() gives nothing for a value that is not text; had the repair overwritten the number, it
    // would give A123 here.
    EXPECT_EQ(device.Name(), std::nullopt);
    // The log ends at the attempted update: the ndisconfig line comes only after the name has been
    // written.
    EXPECT_EQ(device.Log(),
              (std::vector<std::string>{"InstrumentID read from File = A123", "Failed to read from Registry",
                                        "Trying to update Registry with value = A123"}));
    EXPECT_TRUE(platform::AdapterRebinds().empty());
}

TEST(IdentityServices, SettingTrimsAndWritesBothCopies) {
    IdentityDevice device;
    // An old name that differs from the new one, so that the check below proves a write.
    device.SetName("OLD");
    CString error;
    // The blanks on both sides are dropped before anything is stored, so "  A123 " reaches the
    // name and the file as A123.
    EXPECT_EQ(CDeviceHostConfigGeneralService::GetInstance()->SetDeviceInstrumentID(CString(), _T("  A123 "),
                                                                                    error),
              0);
    EXPECT_EQ(device.Name(), "A123");
    EXPECT_EQ(device.File(), kA123);
    EXPECT_EQ(platform::AdapterRebinds(), std::vector<std::string>{"SMSC91181"});
}

// Setting does not skip a name that is already right, unlike the reconcile, which leaves equal
// copies alone and does not rebind.
TEST(IdentityServices, SettingTheNameTheRegistryHoldsStillRebindsAndWritesTheFile) {
    IdentityDevice device;
    // Only the name is set up; the file has to come from the call.
    device.SetName("A123");
    CString error;
    EXPECT_EQ(
        CDeviceHostConfigGeneralService::GetInstance()->SetDeviceInstrumentID(CString(), _T("A123"), error),
        0);
    EXPECT_EQ(device.File(), kA123);
    EXPECT_EQ(platform::AdapterRebinds(), std::vector<std::string>{"SMSC91181"});
}

// A file that cannot be replaced (here read-only) fails the setting before
// the device name is touched: both copies keep the identifier they agree on.
TEST(IdentityServices, AFileThatCannotBeWrittenLeavesBothCopiesAgreeing) {
    IdentityDevice device;
    device.SetFile(kA123);
    device.SetName("A123");
    // The service knows the file by its device path; changing its permissions takes the path on
    // the host.
    const auto file = platform::HostPath::Resolve(factory_setup_testing::kIdentifierFile);
    ASSERT_TRUE(file);
    // Takes away the write bits alone. The file stays readable, which the reads at the end of the
    // test depend on.
    std::filesystem::permissions(*file,
                                 std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                     std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);
    CString error;
    EXPECT_EQ(
        CDeviceHostConfigGeneralService::GetInstance()->SetDeviceInstrumentID(CString(), _T("B456"), error),
        -21);
    EXPECT_EQ(error.ToUtf8(), "[E.01.0071] Unable to Create file for Writing .");
    EXPECT_EQ(device.File(), kA123);
    EXPECT_EQ(device.Name(), "A123");
    // The rebind belongs to a written name, so a setting that fails at the file must not cause
    // one.
    EXPECT_TRUE(platform::AdapterRebinds().empty());
    CString id;
    // Getting succeeds only while both copies agree; a setting stopped halfway, with B456 in one
    // of them, would fail here.
    EXPECT_EQ(CDeviceHostConfigGeneralService::GetInstance()->GetDeviceInstrumentID(CString(), id, error), 0);
    EXPECT_EQ(id.ToUtf8(), "A123");
}

// Getting compares the two copies exactly, so a123 against A123 is an error, although the
// reconcile recognises the default name in either case.
TEST(IdentityServices, GettingComparesLetterCase) {
    IdentityDevice device;
    device.SetFile(kA123);
    device.SetName("a123");
    CString id = _T("kept");
    CString error;
    EXPECT_EQ(CDeviceHostConfigGeneralService::GetInstance()->GetDeviceInstrumentID(CString(), id, error),
              -1);
    EXPECT_EQ(error.ToUtf8(), "Inconsistent Instrument ID. The Instrument ID might have been tampered. "
                              "Contact QX Service personnel.");
    // Only the name's letter case changes, and the same call now succeeds, so the case alone
    // caused the failure.
    device.SetName("A123");
    EXPECT_EQ(CDeviceHostConfigGeneralService::GetInstance()->GetDeviceInstrumentID(CString(), id, error), 0);
    EXPECT_EQ(id.ToUtf8(), "A123");
}

// A text as typed in the dialog and its outcome. The field stored is what both copies must hold
// afterwards; nothing means the text was refused and neither copy was made.
struct SetCase {
    const char* name;
    const char* typed;
    int result;
    const char* error;
    std::optional<std::string> stored;
};

void PrintTo(const SetCase& set, std::ostream* out) {
    *out << set.name;
}

class ValidateAndSetTest : public testing::TestWithParam<SetCase> {};

// The error text is compared in accepted rows too, where it must stay empty.
TEST_P(ValidateAndSetTest, RefusesWhatIsNoIdentifierAndStoresTheRest) {
    IdentityDevice device;
    CString error;
    EXPECT_EQ(factory_setup::ValidateAndSetInstrumentID(CString(), CString(GetParam().typed), error),
              GetParam().result);
    EXPECT_EQ(error.ToUtf8(), GetParam().error);
    EXPECT_EQ(device.Name(), GetParam().stored);
    // The expected file is derived from the expected name, so the two copies cannot drift apart
    // unnoticed: a stored text must be in the file in archived form, a refused one must leave no
    // file.
    EXPECT_EQ(device.File(), GetParam().stored ? std::optional(Archived(*GetParam().stored)) : std::nullopt);
}

// Empty and BlanksOnly expect different messages, so an empty text and one of blanks alone are
// refused separately. The last two rows mark the length limit: 99 characters are stored, 100 are
// refused, which matches the 100-character name that the reconcile cannot read.
const SetCase kSetCases[] = {
    {"Identifier", "T-1000.a_b,c", 0, "", "T-1000.a_b,c"},
    {"DefaultName", "QX_T3530", -1, "QX_T3530 is not a valid InstrumentID", std::nullopt},
    {"DefaultNameInSmallLetters", "qx_t3530", -1, "qx_t3530 is not a valid InstrumentID", std::nullopt},
    {"Empty", "", -1, "InstrumentID should not be blank", std::nullopt},
    {"BlanksOnly", "   ", -1, "Instrument ID cannot be blank.", std::nullopt},
    {"NumberSign", "A#1", -1, "A#1 is not a valid InstrumentID", std::nullopt},
    {"Backslash", "A\\1", -1, "A\\1 is not a valid InstrumentID", std::nullopt},
    {"ControlCharacter", "A\t1", -1, "A\t1 is not a valid InstrumentID", std::nullopt},
    {"NinetyNineCharacters",
     "NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN", 0,
     "", std::string(99, 'N')},
    {"HundredCharacters",
     "NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN",
     -1, "InstrumentID should not be longer than 99 characters", std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Dialog, ValidateAndSetTest, testing::ValuesIn(kSetCases),
                         [](const testing::TestParamInfo<SetCase>& info) { return info.param.name; });

} // namespace
