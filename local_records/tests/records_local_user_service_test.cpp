// Local users and groups, and logins: local ones against the users file,
// global ones through the simulated RSX PC.
#include "local_records/credentials/login_throttle.h"
#include "local_records/credentials/password_hash.h"
#include "platform/os/clock.h"
#include "user_services_test_support.h"

#include <algorithm>
#include <filesystem>
#include <thread>

namespace {

using settings_test::Text;
using ::testing::HasSubstr;
using ::testing::Not;

// The two groups differ in the administration right, which the last-administrator test relies on,
// and both values are distinct so that a login can be traced to its group.
constexpr DWORD kAdminRights = CLocalUserService::kAdministrationRight | TOCQ750_AUDIT_MONITOR_START_RUN;
constexpr DWORD kOperatorRights = TOCQ750_AUDIT_MONITOR_START_RUN | TOCQ750_AUDIT_MONITOR_HOLD_RUN;

// The UTF-16 bytes of a text as an archive stores them.
std::vector<BYTE> Utf16Bytes(const CString& text) {
    std::vector<BYTE> bytes;
    for (const char16_t unit : text.Utf16()) {
        // Low byte first, so the result can be searched for in the raw file.
        bytes.push_back(static_cast<BYTE>(unit & 0xFF));
        bytes.push_back(static_cast<BYTE>(unit >> 8));
    }
    return bytes;
}

// An empty needle would always be found, so callers pass a real text.
bool Contains(const std::vector<BYTE>& haystack, const std::vector<BYTE>& needle) {
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

// Gives each test the two groups but no users file. Users are made through the service, and
// StoredUsers and UsersFile look past it at what was really written.
class LocalUserServiceTest : public user_test::UserServicesTest {
protected:
    void SetUp() override {
        UserServicesTest::SetUp();
        StoreGroups({{_T("Admins"), kAdminRights}, {_T("Operators"), kOperatorRights}});
    }

    // Returns the service's code and drops the error text. The group is not checked on creation: a
    // user may name one that does not exist, which LoginMatrix uses.
    static int Create(LPCTSTR name, LPCTSTR password, LPCTSTR group, BOOL enabled = TRUE) {
        CTOCLocalUser user;
        user.m_strUserID = name;
        user.m_strPassword = password;
        user.m_strGroupID = group;
        user.m_bEnabled = enabled;
        CString error;
        return Users().CreateUser(_T("admin"), &user, error);
    }

    static int Login(LPCTSTR name, LPCTSTR password, unsigned int* rights = nullptr,
                     CString* text = nullptr) {
        // A marker no group grants, so a test can tell untouched rights from rights set to zero.
        unsigned int granted = 0xDEAD;
        CString error;
        const int result = Users().ValidateLocalUser(name, password, granted, error);
        if (rights != nullptr) {
            *rights = granted;
        }
        if (text != nullptr) {
            *text = error;
        }
        return result;
    }

    std::vector<BYTE> UsersFile() const { return ReadFile(Host(Db("LocalUsers/LocalUsers.usr"))); }

    // The users file as stored, hashes included.
    static CTOCLocalUsersHeader StoredUsers() {
        // Loads the record file directly, because the service blanks the password field in the
        // records it hands out.
        CTOCLocalUsersHeader users;
        CString error;
        // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_EQ(0,
                  record_file::Load(DbDevicePath(_T("\\LocalUsers\\LocalUsers.usr")), nullptr, users, error));
        return users;
    }

    // Logins made at once, each on its own thread: the results in any order.
    static std::vector<int> LoginsAtOnce(int count, LPCTSTR name, LPCTSTR password) {
        // Sized before any thread starts: each thread writes its own element, so no lock is needed
        // and no reallocation moves the elements.
        std::vector<int> results(static_cast<std::size_t>(count));
        std::vector<std::thread> threads;
        for (int i = 0; i < count; ++i) {
            // The index is captured by value because the loop changes it while threads run; the
            // rest is captured by reference and outlives them through the joins below.
            threads.emplace_back([&, i] {
                unsigned int rights = 0;
                CString error;
                results[static_cast<std::size_t>(i)] =
                    Users().ValidateLocalUser(name, password, rights, error);
            });
        }
        for (std::thread& thread : threads) {
            // A thread still joinable when destroyed ends the program, and the results are
            // complete only after the last join.
            thread.join();
        }
        return results;
    }

    // Moves forward from the present tick, so successive calls add up.
    static void MoveClock(DWORD ms) {
        platform::Clock::SetTickForTesting(platform::Clock::GetTickCount() + ms);
    }
};

TEST_F(LocalUserServiceTest, LoginMatrix) {
    // The group is given in another letter case than the stored "Admins"; the login below must
    // still find its rights.
    ASSERT_EQ(0, Create(_T("alice"), _T("Secret-1"), _T("admins")));
    ASSERT_EQ(0, Create(_T("bob"), _T("bobpw"), _T("Operators"), FALSE));
    ASSERT_EQ(0, Create(_T("carol"), _T("carolpw"), _T("Nobody")));

    struct Case {
        LPCTSTR name;
        LPCTSTR password;
        int result;
        UINT text;
    };
    // The order of the checks shows here: name, then password, then enabled flag, then group. A
    // caller without the password learns nothing about the account being disabled.
    const Case cases[] = {
        {_T("zed"), _T("x"), -1, 207},          // unknown user
        {_T("alice"), _T("Secret-2"), -3, 208}, // wrong password
        {_T("alice"), _T("SECRET-1"), -3, 208}, // letter case counts in passwords
        {_T("alice"), _T(""), -3, 208},         // empty password
        {_T("bob"), _T("wrong"), -3, 208},      // the password comes before the enabled flag
        {_T("bob"), _T("bobpw"), -4, 209},      // disabled
        {_T("carol"), _T("carolpw"), -5, 210},  // group missing
    };
    for (const Case& c : cases) {
        unsigned int rights = 0;
        CString error;
        EXPECT_EQ(c.result, Login(c.name, c.password, &rights, &error))
            << CString(c.name) << " " << CString(c.password);
        EXPECT_EQ(Text(c.text), error.ToUtf8()) << CString(c.name);
        // Login replaces the zero above with its marker, so 0xDEAD here means the service left the
        // rights alone.
        EXPECT_EQ(0xDEADu, rights) << "rights are set only on success";
    }
    CString error;
    // A blank name has its own code, apart from the -1 of an unknown user.
    EXPECT_EQ(-2, Login(_T(""), _T("x"), nullptr, &error));
    EXPECT_THAT(error.ToUtf8(), HasSubstr("Local User name cannot be blank."));

    unsigned int rights = 0;
    // User names ignore letter case, unlike passwords.
    EXPECT_EQ(0, Login(_T("ALICE"), _T("Secret-1"), &rights));
    EXPECT_EQ(kAdminRights, rights);

    // Every refused login is in the audit trail, never with a password.
    const std::vector<CTOCAuditLog> audit = AuditEntries();
    // Seven cases and the blank name make 8 entries; the successful login adds none.
    ASSERT_EQ(std::size(cases) + 1, audit.size());
    // Entry 1 is the second case, alice with the wrong password.
    EXPECT_EQ("alice", audit[1].m_strUserID.ToUtf8());
    EXPECT_THAT(audit[1].m_strDescription.ToUtf8(), HasSubstr("Invalid password has been provided"));
    for (const CTOCAuditLog& entry : audit) {
        // The last text is the start of an encoded Argon2 hash, so a logged hash would be caught
        // as well as a logged password.
        for (const char* secret : {"Secret-1", "Secret-2", "bobpw", "carolpw", "$argon2"}) {
            EXPECT_THAT(entry.m_strDescription.ToUtf8(), Not(HasSubstr(secret)));
        }
    }
}

TEST_F(LocalUserServiceTest, RepeatedFailuresLockTheUserOutForAGrowingDelay) {
    ASSERT_EQ(0, Create(_T("alice"), _T("right"), _T("Admins")));
    ASSERT_EQ(0, Create(_T("dave"), _T("davepw"), _T("Operators")));
    // Each of the free attempts still gets the plain wrong-password answer; the lock shows with
    // the next login.
    for (int attempt = 0; attempt < LoginThrottle::kFreeAttempts; ++attempt) {
        EXPECT_EQ(-3, Login(_T("alice"), _T("guess")));
    }
    CString error;
    // While locked, even the right password is refused, and another spelling of the name does not
    // get round the count.
    EXPECT_EQ(CLocalUserService::kLockedOut, Login(_T("Alice"), _T("right"), nullptr, &error));
    EXPECT_THAT(error.ToUtf8(), HasSubstr("locked out"));
    EXPECT_EQ(0, Login(_T("dave"), _T("davepw"))) << "other users are not affected";

    // Margins of seconds: a login hashes its password, which takes real time
    // on a loaded machine while the clock runs on.
    MoveClock(LoginThrottle::kFirstDelayMs - 10000);
    // Ten seconds short of the delay the lock still holds. This refused login does not lengthen
    // it, as the next step shows.
    EXPECT_EQ(CLocalUserService::kLockedOut, Login(_T("alice"), _T("right")));
    // Together with the move above this is the first delay plus 1 ms, so the next login is checked
    // again.
    MoveClock(10001);
    // One more failure after the delay locks again, for twice as long.
    EXPECT_EQ(-3, Login(_T("alice"), _T("guess")));
    // The lock now lasts twice the first delay. One delay plus 1000 ms is still inside it; the
    // further full delay below brings the total past it.
    MoveClock(LoginThrottle::kFirstDelayMs + 1000);
    EXPECT_EQ(CLocalUserService::kLockedOut, Login(_T("alice"), _T("right")));
    MoveClock(LoginThrottle::kFirstDelayMs);
    EXPECT_EQ(0, Login(_T("alice"), _T("right")));

    // A success starts the count again.
    EXPECT_EQ(-3, Login(_T("alice"), _T("guess")));
    // Without the reset by the earlier success, the single failure just before would have locked
    // the user again.
    EXPECT_EQ(0, Login(_T("alice"), _T("right")));
    // The free attempts (5), two refusals under the first lock, the failure after it, the refusal
    // under the second lock and the last failure: 10 entries. The successful logins add none.
    EXPECT_EQ(5u + 2u + 1u + 1u + 1u, AuditEntries().size());
}

// A guess counts from the moment it is made: guesses made together cannot
// all be checked while the first checks still run.
TEST_F(LocalUserServiceTest, GuessesMadeAtOnceAreCountedBeforeTheyAreChecked) {
    ASSERT_EQ(0, Create(_T("alice"), _T("right"), _T("Admins")));
    // Well above the number of free attempts, so that some guesses must be turned away.
    constexpr int kGuesses = 24;
    const std::vector<int> results = LoginsAtOnce(kGuesses, _T("alice"), _T("guess"));
    // Exactly the free attempts reach the password check, however the threads are scheduled: with
    // 5 free, 19 of the 24 are locked out.
    EXPECT_EQ(LoginThrottle::kFreeAttempts, std::count(results.begin(), results.end(), -3));
    EXPECT_EQ(kGuesses - LoginThrottle::kFreeAttempts,
              std::count(results.begin(), results.end(), CLocalUserService::kLockedOut));

    // Right passwords made together all pass: each waits for the ones under
    // way rather than being taken for a guess.
    MoveClock(LoginThrottle::kFirstDelayMs);
    const std::vector<int> right = LoginsAtOnce(kGuesses, _T("alice"), _T("right"));
    EXPECT_EQ(kGuesses, std::count(right.begin(), right.end(), 0));
}

TEST_F(LocalUserServiceTest, PasswordsAreStoredAsHashesAndNeverHandedOut) {
    ASSERT_EQ(0, Create(_T("alice"), _T("Pa55-word"), _T("Admins")));
    // Searches the raw bytes, so the password would be found in whatever field it had been
    // written.
    EXPECT_FALSE(Contains(UsersFile(), Utf16Bytes(_T("Pa55-word"))));
    // An exact match: any group, other or execute permission fails the test.
    EXPECT_EQ(std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
              std::filesystem::status(Host(Db("LocalUsers/LocalUsers.usr"))).permissions())
        << "the users file is its user's only";
    const CTOCLocalUsersHeader stored = StoredUsers();
    ASSERT_EQ(1, stored.m_list.GetCount());
    const CString hash = stored.m_list.GetHead()->m_strPassword;
    EXPECT_TRUE(password_hash::IsHash(hash));
    EXPECT_TRUE(password_hash::Verify(hash, _T("Pa55-word")));
    // Only the first letter's case differs.
    EXPECT_FALSE(password_hash::Verify(hash, _T("pa55-word")));

    CString error;
    CTOCLocalUsersHeader all;
    ASSERT_EQ(0, Users().FindAllUsers(&all, error));
    ASSERT_EQ(1, all.m_list.GetCount());
    // The hash too is withheld, not just the plain password, from the list and from the single
    // lookup below.
    EXPECT_TRUE(all.m_list.GetHead()->m_strPassword.IsEmpty());
    CTOCLocalUser found;
    ASSERT_EQ(0, Users().FindUserByName(_T("ALICE"), &found, error));
    // The lookup ignores letter case but returns the name as it was stored.
    EXPECT_EQ("alice", found.m_strUserID.ToUtf8());
    EXPECT_TRUE(found.m_strPassword.IsEmpty());
    EXPECT_EQ("Admins", found.m_strGroupID.ToUtf8());

    // The record as a client got it goes back with an empty password: kept.
    found.m_bMustChangePassword = TRUE;
    ASSERT_EQ(0, Users().UpdateUser(_T("admin"), _T("alice"), &found, error));
    // The very same hash text, so the empty password was neither hashed nor stored.
    EXPECT_EQ(hash, StoredUsers().m_list.GetHead()->m_strPassword);
    EXPECT_EQ(0, Login(_T("alice"), _T("Pa55-word")));
    // A new password replaces it.
    found.m_strPassword = _T("n3w-Pass");
    ASSERT_EQ(0, Users().UpdateUser(_T("admin"), _T("alice"), &found, error));
    // Replacement is complete: the old password stops working as soon as the update returns.
    EXPECT_EQ(-3, Login(_T("alice"), _T("Pa55-word")));
    EXPECT_EQ(0, Login(_T("alice"), _T("n3w-Pass")));
    EXPECT_FALSE(Contains(UsersFile(), Utf16Bytes(_T("n3w-Pass"))));
    // The flag set in the first update survives the second, because the same record was sent both
    // times.
    EXPECT_TRUE(StoredUsers().m_list.GetHead()->m_bMustChangePassword);
}

TEST_F(LocalUserServiceTest, PlainPasswordsOfAnOlderFileAreHashedWhenRead) {
    // Built by hand and stored without the service, which would have hashed the passwords.
    CTOCLocalUsersHeader older;
    for (LPCTSTR name : {_T("alice"), _T("bob")}) {
        auto* user = new CTOCLocalUser();
        user->m_strUserID = name;
        user->m_strPassword = CString(name) + _T("-plain");
        user->m_strGroupID = _T("Operators");
        user->m_bEnabled = TRUE;
        older.m_list.AddTail(user);
    }
    StoreList(_T("\\LocalUsers\\LocalUsers.usr"), older);
    // Proves that the search finds a plain password in this file; otherwise the later checks for
    // its absence would mean nothing.
    ASSERT_TRUE(Contains(UsersFile(), Utf16Bytes(_T("alice-plain"))));

    CTOCLocalUsersHeader listed;
    CString error;
    // Listing the users is enough to rewrite the file; no login or update is needed.
    ASSERT_EQ(0, Users().FindAllUsers(&listed, error));
    EXPECT_TRUE(listed.m_list.GetHead()->m_strPassword.IsEmpty());
    const std::vector<BYTE> rewritten = UsersFile();
    EXPECT_FALSE(Contains(rewritten, Utf16Bytes(_T("alice-plain"))));
    // Both users are converted by the one read, not just the first.
    EXPECT_FALSE(Contains(rewritten, Utf16Bytes(_T("bob-plain"))));
    const CTOCLocalUsersHeader stored = StoredUsers();
    ASSERT_EQ(2, stored.m_list.GetCount());
    // The tail is bob, the second user added.
    EXPECT_TRUE(password_hash::IsHash(stored.m_list.GetTail()->m_strPassword));

    unsigned int rights = 0;
    // The hash was made from the old plain password, so users log in as before, and letter case
    // counts from then on.
    EXPECT_EQ(0, Login(_T("bob"), _T("bob-plain"), &rights));
    EXPECT_EQ(kOperatorRights, rights);
    EXPECT_EQ(-3, Login(_T("alice"), _T("ALICE-PLAIN")));
}

TEST_F(LocalUserServiceTest, CreateUpdateDeleteAndTheirRefusals) {
    CString error;
    CTOCLocalUser user;
    // Blanks around the name are cut in place, so the caller's record holds the stored name
    // afterwards.
    user.m_strUserID = _T("  erin ");
    user.m_strPassword = _T("pw");
    user.m_strGroupID = _T("Operators");
    ASSERT_EQ(0, Users().CreateUser(_T("admin"), &user, error));
    EXPECT_EQ("erin", user.m_strUserID.ToUtf8()) << "trimmed in the caller's record";

    struct Case {
        LPCTSTR name;
        int result;
    };
    // The names are trimmed before they are checked: " ERIN" becomes a duplicate of erin whatever
    // its case, and three blanks count as an empty name. A control character or a slash gives -23.
    for (const Case& c :
         {Case{_T(" ERIN"), -3}, Case{_T("   "), -1}, Case{_T("bad\nname"), -23}, Case{_T("a/b"), -23}}) {
        CTOCLocalUser other;
        other.m_strUserID = c.name;
        EXPECT_EQ(c.result, Users().CreateUser(_T("admin"), &other, error)) << CString(c.name);
    }
    // The record that was just stored is itself a duplicate now.
    EXPECT_EQ(-3, Users().CreateUser(_T("admin"), &user, error));
    EXPECT_EQ(Text(5), error.ToUtf8());
    EXPECT_EQ(-2, Users().CreateUser(_T("admin"), nullptr, error));
    EXPECT_EQ("[E.01.0025] Empty Local User data structure supplied.", error.ToUtf8());

    // The record's name no longer matches the user it is sent for. An update cannot rename, and
    // this is reported as -16, before or instead of the -15 of an unknown user.
    user.m_strUserID = _T("frank");
    EXPECT_EQ(-16, Users().UpdateUser(_T("admin"), _T("erin"), &user, error));
    EXPECT_EQ(Text(83), error.ToUtf8());
    EXPECT_EQ(-15, Users().UpdateUser(_T("admin"), _T("frank"), &user, error));
    EXPECT_EQ(-15, Users().DeleteUser(_T("admin"), _T("frank"), error));
    EXPECT_EQ(-1, Users().DeleteUser(_T("admin"), _T(""), error));

    // Deletion finds the user in any letter case too.
    ASSERT_EQ(0, Users().DeleteUser(_T("admin"), _T("Erin"), error));
    CTOCLocalUser found;
    EXPECT_EQ(-15, Users().FindUserByName(_T("erin"), &found, error));
    EXPECT_EQ(Text(6), error.ToUtf8());
    CTOCLocalUsersHeader all;
    // The file still exists without users, so this is success with an empty list; a missing file
    // gives -15 instead.
    EXPECT_EQ(0, Users().FindAllUsers(&all, error));
    EXPECT_TRUE(all.m_list.IsEmpty());

    unsigned int rights = 0;
    // A group name of blanks is empty after trimming.
    EXPECT_EQ(-1, Users().GetUserGrpPermission(_T("  "), rights, error));
    EXPECT_EQ("[E.01.0024] Group ID name cannot be blank.", error.ToUtf8());
    EXPECT_EQ(0, Users().GetUserGrpPermission(_T(" operators "), rights, error));
    EXPECT_EQ(kOperatorRights, rights);
    CTOCLocalGroupHeader groups;
    EXPECT_EQ(0, Users().FindAllGroups(&groups, error));
    EXPECT_EQ(2, groups.m_list.GetCount());
}

TEST_F(LocalUserServiceTest, MissingFolderAndMissingOrDamagedFile) {
    CString error;
    CTOCLocalUsersHeader all;
    // Listing reports the missing file, while a login treats it as an unknown user, so the person
    // logging in gets the usual text.
    EXPECT_EQ(-15, Users().FindAllUsers(&all, error));
    EXPECT_EQ(-1, Login(_T("alice"), _T("x"), nullptr, &error)) << "no users file";
    EXPECT_EQ(Text(207), error.ToUtf8());

    ASSERT_EQ(0, Create(_T("alice"), _T("pw"), _T("Admins")));
    // A damaged file is not mistaken for an empty one: listing gives -17, and a login fails with
    // -2 and the same error text, not with "unknown user".
    CutShort("LocalUsers/LocalUsers.usr", 3);
    EXPECT_EQ(-17, Users().FindAllUsers(&all, error));
    EXPECT_EQ(Text(89), error.ToUtf8());
    EXPECT_EQ(-2, Login(_T("alice"), _T("pw"), nullptr, &error));
    EXPECT_EQ(Text(89), error.ToUtf8());

    std::filesystem::remove_all(Host(Db("LocalUsers")));
    // A missing folder has a code of its own, and users and groups name their own database in the
    // text.
    EXPECT_EQ(-19, Users().FindAllUsers(&all, error));
    EXPECT_EQ("[E.01.0068] Invalid Local User database path.", error.ToUtf8());
    CTOCLocalGroupHeader groups;
    EXPECT_EQ(-19, Users().FindAllGroups(&groups, error));
    EXPECT_EQ("[E.01.0068] Invalid Local Group database path.", error.ToUtf8());
    // Creating a user does not bring the folder back.
    EXPECT_EQ(-19, Create(_T("bob"), _T("pw"), _T("Admins")));
}

TEST_F(LocalUserServiceTest, TheLastEnabledAdministratorStays) {
    ASSERT_EQ(0, Create(_T("alice"), _T("pw"), _T("Admins")));
    ASSERT_EQ(0, Create(_T("olive"), _T("pw"), _T("Operators")));
    // Holds the administration right but is disabled, so she does not count as a remaining
    // administrator.
    ASSERT_EQ(0, Create(_T("dora"), _T("pw"), _T("Admins"), FALSE));
    CString error;
    CTOCLocalUser alice;
    ASSERT_EQ(0, Users().FindUserByName(_T("alice"), &alice, error));

    // Three ways of losing the last administrator are refused alike: deleting her, disabling her
    // and moving her to a group without the right.
    EXPECT_EQ(CLocalUserService::kLastAdministrator, Users().DeleteUser(_T("admin"), _T("alice"), error));
    EXPECT_EQ(Text(9141), error.ToUtf8());
    // Each attempt starts from a fresh copy of the stored record, so just one property differs.
    CTOCLocalUser disabled(alice);
    disabled.m_bEnabled = FALSE;
    EXPECT_EQ(CLocalUserService::kLastAdministrator,
              Users().UpdateUser(_T("admin"), _T("alice"), &disabled, error));
    CTOCLocalUser demoted(alice);
    demoted.m_strGroupID = _T("Operators");
    EXPECT_EQ(CLocalUserService::kLastAdministrator,
              Users().UpdateUser(_T("admin"), _T("alice"), &demoted, error));
    EXPECT_EQ(0, Login(_T("alice"), _T("pw"))) << "nothing changed";
    // The rule guards administrators only; an operator can be deleted at any time.
    EXPECT_EQ(0, Users().DeleteUser(_T("admin"), _T("olive"), error));

    // Once another administrator is enabled, alice may go.
    CTOCLocalUser dora;
    ASSERT_EQ(0, Users().FindUserByName(_T("dora"), &dora, error));
    // The record came back with an empty password, so this update keeps the stored hash, and the
    // login at the end still works.
    dora.m_bEnabled = TRUE;
    ASSERT_EQ(0, Users().UpdateUser(_T("admin"), _T("dora"), &dora, error));
    EXPECT_EQ(0, Users().DeleteUser(_T("admin"), _T("alice"), error));
    EXPECT_EQ(0, Login(_T("dora"), _T("pw")));
}

TEST_F(LocalUserServiceTest, GlobalLoginThroughTheRsxPc) {
    m_pc.AddUser(_T("gina"), {_T("Global-pw"), kOperatorRights});
    // The password is right but the rights hold undefined bits, which makes the PC's answer
    // unusable.
    m_pc.AddUser(_T("hank"), {_T("hankpw"), 0x80000001u});
    unsigned int rights = 0;
    CString error;
    EXPECT_EQ(0, Users().ValidateGlobalUser(_T("gina"), _T("Global-pw"), rights, error));
    EXPECT_EQ(kOperatorRights, rights);
    // The connection is closed again once the answer is in.
    EXPECT_FALSE(CTOCDTSCommandSender::IsConnected());
    const std::vector<rsx_pc::ReceivedPacket> received = m_pc.Received();
    ASSERT_EQ(1u, received.size());
    EXPECT_EQ("COMMAND", received[0].requestType.ToUtf8());
    EXPECT_EQ("ValidateGlobalUser", received[0].requestSubType.ToUtf8());
    // The name and the password travel as the first two arguments of the command.
    EXPECT_EQ("gina", received[0].arguments[0].ToUtf8());
    EXPECT_EQ("Global-pw", received[0].arguments[1].ToUtf8());
    EXPECT_EQ(0, received[0].dataType);

    // Cleared because the successful login above filled it; it must stay zero through the
    // refusals.
    rights = 0;
    EXPECT_EQ(-3, Users().ValidateGlobalUser(_T("gina"), _T("global-pw"), rights, error));
    // The text comes from the PC's answer, not from the local text table.
    EXPECT_EQ("Invalid password", error.ToUtf8());
    EXPECT_EQ(0u, rights);
    EXPECT_EQ(CLocalUserService::kInvalidRsxAnswer,
              Users().ValidateGlobalUser(_T("hank"), _T("hankpw"), rights, error));
    EXPECT_EQ(0u, rights) << "rights with undefined bits are refused";

    // The PC closes the connection instead of answering, which is told apart from a PC that cannot
    // be reached, -103 below.
    m_pc.Script({rsx_pc::Reaction::Of(rsx_pc::Reaction::Kind::Close)});
    EXPECT_EQ(-111, Users().ValidateGlobalUser(_T("gina"), _T("Global-pw"), rights, error));
    EXPECT_EQ(Text(212), error.ToUtf8());

    m_pc.Stop();
    EXPECT_EQ(-103, Users().ValidateGlobalUser(_T("gina"), _T("Global-pw"), rights, error));
    EXPECT_EQ(Text(211), error.ToUtf8());
    // Wrong password, unusable rights, closed connection and unreachable PC: 4 refusals. The
    // success is not audited.
    EXPECT_EQ(4u, AuditEntries().size());
}

TEST_F(LocalUserServiceTest, RefusedGlobalLoginsLockTheNameOutWithoutAskingThePc) {
    m_pc.AddUser(_T("gina"), {_T("Global-pw"), kOperatorRights});
    unsigned int rights = 0;
    CString error;
    // These refusals come from the PC, yet they are counted on this side.
    for (int attempt = 0; attempt < LoginThrottle::kFreeAttempts; ++attempt) {
        EXPECT_EQ(-3, Users().ValidateGlobalUser(_T("gina"), _T("guess"), rights, error));
    }
    EXPECT_EQ(CLocalUserService::kLockedOut,
              Users().ValidateGlobalUser(_T("GINA"), _T("Global-pw"), rights, error));
    // The refused login above sent nothing, or the count would be one higher.
    EXPECT_EQ(std::size_t{LoginThrottle::kFreeAttempts}, m_pc.ReceivedCount());
    MoveClock(LoginThrottle::kFirstDelayMs);
    // This name is checked by the PC again once the delay has passed, and the right password
    // succeeds.
    EXPECT_EQ(0, Users().ValidateGlobalUser(_T("gina"), _T("Global-pw"), rights, error));
}

} // namespace
