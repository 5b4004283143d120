// Sessions and rights on the command-response ports, over real sockets.
#include <regex>

#include "analyzer_engine/run_context/life_line_data_handler.h"
#include "device_host/command_response_handler.h"
#include "device_host/texts.h"
#include "device_host_test_support.h"
#include "shared_types/records/system_settings.h"
#include "shared_types/settings/toc_q750_ini_config.h"
#include "shared_types/status/activity_controller.h"

namespace {

using device_host_test::DeviceHostTest;
using pc_client::Session;

// Gives the UTF-8 form of a device text, so that a test compares an answer with the resource
// itself and not with a copy of its wording. With `what`, the text serves as a format pattern; it
// is loaded a second time for that, because `text` is the destination and must not also be the
// source. Without `what`, any placeholder in the text stays as it is.
std::string Text(UINT id, const char* what = nullptr) {
    CString text = TOCGenUtil::LoadStringW(id);
    if (what != nullptr) {
        text.Format(TOCGenUtil::LoadStringW(id).GetString(), CString(what));
    }
    return text.ToUtf8();
}

class SessionTest : public DeviceHostTest {
protected:
    void SetUp() override {
        DeviceHostTest::SetUp();
        StartListeners();
    }

    // Logs `user` in on a connection of the panel (host) or of a PC.
    void LogIn(Session& session, LPCTSTR user, LPCTSTR password, bool pc) {
        // `pc` picks the port and the login type together, so the two cannot disagree. A failed
        // assertion leaves only this helper, and the calling test goes on.
        pc ? ConnectPc(session) : ConnectHost(session);
        ASSERT_EQ(0, session.LogIn(user, password, pc ? pc_client::kRemoteLogin : 1));
    }
};

TEST_F(SessionTest, BeforeRegistrationOnlyTheLoginRequestsPass) {
    Session session;
    ConnectHost(session);
    CTOCResponsePacket answer;
    // The request itself succeeds, since a refusal is an ordinary answer: true means that an
    // answer came, and the result code says what the device decided.
    ASSERT_TRUE(session.Core(_T("GetSystemInfo"), {}, answer));
    EXPECT_EQ(-1, answer.m_nResultCode);
    EXPECT_EQ(Text(device_text::kNotRegistered, "GetSystemInfo"), answer.m_strErrorText.ToUtf8());

    // The name is compared without regard to case.
    CTOCResponsePacket authenticated;
    ASSERT_TRUE(session.Core(_T("authenticatedevice"), {_T(""), _T("0"), _T("84")}, authenticated));
    EXPECT_EQ(0, authenticated.m_nResultCode);
    EXPECT_EQ(Text(device_text::kAuthenticated), authenticated.m_strErrorText.ToUtf8());
    EXPECT_EQ("1", authenticated.m_strResult3.ToUtf8());

    // Registration is only for the user validated on this connection.
    CTOCResponsePacket registered;
    // Authenticating the device is not enough: no ValidateLocalUser has run on this connection, so
    // even the existing user "admin" gets no token and no login is counted.
    ASSERT_TRUE(session.Core(_T("RegisterUser"), {_T("admin"), _T("1")}, registered));
    EXPECT_EQ(-1, registered.m_nResultCode);
    EXPECT_TRUE(registered.m_strResult5.IsEmpty());
    EXPECT_TRUE(Counters().empty());
}

TEST_F(SessionTest, RegistrationGivesARandomTokenAndCountsTheLogin) {
    Session pc, panel;
    LogIn(pc, _T("admin"), _T("Secret-1"), true);
    LogIn(panel, _T("admin"), _T("Secret-1"), false);
    const std::regex token("SID-[0-9a-f]{32}");
    EXPECT_TRUE(std::regex_match(pc.Token().ToUtf8(), token)) << pc.Token().ToUtf8();
    EXPECT_TRUE(std::regex_match(panel.Token().ToUtf8(), token));
    EXPECT_NE(pc.Token().ToUtf8(), panel.Token().ToUtf8());
    // The entries stand in the order of the logins: the PC's gives 40, the panel's 39.
    EXPECT_EQ((std::vector<int>{40, 39}), Counters());

    // A second registration answers the session's token again, uncounted.
    CTOCResponsePacket again;
    // No new validation is needed here, as the connection is already registered for this user. The
    // count of two below is still the two logins from above.
    ASSERT_TRUE(pc.Core(_T("RegisterUser"), {_T("admin"), _T("3")}, again));
    EXPECT_EQ(0, again.m_nResultCode);
    EXPECT_EQ(pc.Token().ToUtf8(), again.m_strResult5.ToUtf8());
    EXPECT_EQ(2u, Counters().size());
}

TEST_F(SessionTest, EveryRequestMustCarryTheTokenAndTheSessionsUser) {
    Session session;
    LogIn(session, _T("admin"), _T("Secret-1"), true);
    const CString token = session.Token();
    CString otherCase = token;
    otherCase.MakeUpper();
    // One token is missing and one differs only in case, so the comparison must be exact, unlike
    // that of command and user names. Upper case changes the token only if it holds a letter from
    // a to f; all 32 digits being decimal has a chance of (10/16)^32, about 3 in 10 million.
    for (const CString& wrong : {CString(), otherCase}) {
        session.SetToken(wrong);
        CTOCResponsePacket answer;
        ASSERT_TRUE(session.Core(_T("GetSystemInfo"), {}, answer));
        EXPECT_EQ(-1, answer.m_nResultCode);
        EXPECT_EQ(Text(device_text::kInvalidSession), answer.m_strErrorText.ToUtf8());
    }
    // With the right token back, the user's name is the only thing wrong, so the answer must be
    // the foreign-user text and not the invalid-session one.
    session.SetToken(token);
    session.SetUser(_T("op"));
    CTOCResponsePacket foreign;
    ASSERT_TRUE(session.Core(_T("GetSystemInfo"), {}, foreign));
    EXPECT_EQ(-1, foreign.m_nResultCode);
    EXPECT_EQ(Text(device_text::kForeignUser, "op"), foreign.m_strErrorText.ToUtf8());
    session.SetUser(_T("ADMIN"));
    CTOCResponsePacket own;
    ASSERT_TRUE(session.Core(_T("GetSystemInfo"), {}, own));
    // The payload type is checked because it shows that the request got past the session checks
    // and was carried out.
    EXPECT_EQ(TOC_DT_SYSTEM_INFO, own.m_nPayloadType);
}

TEST_F(SessionTest, AUserSwitchNeedsAValidationOnTheConnectionAndTakesThatUsersRights) {
    Session session;
    LogIn(session, _T("admin"), _T("Secret-1"), false);
    CTOCResponsePacket refused;
    // Being logged in as admin does not help: the switch needs the password of "op" to have been
    // validated on this same connection.
    ASSERT_TRUE(session.Core(_T("SwitchUser"), {_T("op"), _T("1")}, refused));
    EXPECT_EQ(-1, refused.m_nResultCode);
    EXPECT_EQ(Text(device_text::kUserNotValidated, "op"), refused.m_strErrorText.ToUtf8());

    CTOCResponsePacket validated;
    ASSERT_TRUE(session.Core(_T("ValidateLocalUser"), {_T("op"), _T("Secret-2")}, validated));
    ASSERT_EQ(0, validated.m_nResultCode);
    CTOCResponsePacket switched;
    ASSERT_TRUE(session.Core(_T("SwitchUser"), {_T("op"), _T("1")}, switched));
    EXPECT_EQ(0, switched.m_nResultCode);
    // The first 39 is the panel login; the other two entries come from the steps after it.
    EXPECT_EQ((std::vector<int>{39, 39, 41}), Counters());

    // From here the session belongs to "op", so requests must carry that name. With "admin" still
    // set, ClearLog would be refused as a foreign user's request and the test would not reach the
    // rights check.
    session.SetUser(_T("op"));
    CTOCResponsePacket cleared;
    ASSERT_TRUE(session.Core(_T("ClearLog"), {}, cleared));
    EXPECT_EQ(-1, cleared.m_nResultCode);
    EXPECT_EQ(Text(device_text::kNoRight, "ClearLog"), cleared.m_strErrorText.ToUtf8());
}

// What the panel checks itself, the device checks for a PC; what the panel
// checks none of (a shut-down) a PC may do only with the system settings right.
TEST_F(SessionTest, TheSessionsRightsDecide) {
    // Both sessions log in as the same user, so a difference in the answers can come only from the
    // kind of connection.
    Session panel, pc;
    LogIn(panel, _T("op"), _T("Secret-2"), false);
    LogIn(pc, _T("op"), _T("Secret-2"), true);
    struct Case {
        Session* session;
        LPCTSTR command;
    };
    // No payload is passed, yet SetAutoStartupCnfg answers "no right" and not "bad data": rights
    // are checked before the request's content. AddRunLog is refused to the PC here and accepted
    // from the panel below.
    for (const Case& c : {Case{&pc, _T("ShutDown")}, Case{&pc, _T("AddRunLog")}, Case{&panel, _T("ClearLog")},
                          Case{&pc, _T("SetAutoStartupCnfg")}, Case{&panel, _T("DeleteLocalUser")}}) {
        CTOCResponsePacket answer;
        ASSERT_TRUE(c.session->Core(c.command, {_T("x")}, answer));
        EXPECT_EQ(-1, answer.m_nResultCode) << CString(c.command).ToUtf8();
        EXPECT_EQ(Text(device_text::kNoRight, CString(c.command).ToUtf8().c_str()),
                  answer.m_strErrorText.ToUtf8());
    }
    // The panel's own session adds run-log entries unchecked.
    CTOCResponsePacket logged;
    ASSERT_TRUE(panel.Core(_T("AddRunLog"), {_T("note"), _T("0")}, logged));
    EXPECT_EQ(0, logged.m_nResultCode);
}

TEST_F(SessionTest, APayloadOfAnotherClassIsBadData) {
    Session session;
    LogIn(session, _T("admin"), _T("Secret-1"), true);
    CTOCCnfgPreferences wrong;
    // A missing payload and an object of the wrong class must both be refused. The login is
    // admin's, so that the rights check passes and the payload check is what answers.
    for (auto* payload : {static_cast<CObject*>(nullptr), static_cast<CObject*>(&wrong)}) {
        CTOCResponsePacket answer;
        ASSERT_TRUE(session.Core(_T("SetAutoStartupCnfg"), {}, answer, payload, TOC_DT_CNFG_PREFERENCES));
        EXPECT_EQ(-1, answer.m_nResultCode);
        EXPECT_EQ(Text(device_text::kBadData), answer.m_strErrorText.ToUtf8());
    }
}

// Guessing on a PC's connection ends it; the panel's connection stays, and
// the users service's lock-out answers there.
TEST_F(SessionTest, RepeatedFailedLoginsCloseAPcConnectionOnly) {
    Session pc, panel;
    ConnectPc(pc);
    ConnectHost(panel);
    // Each wrong guess, the last one included, still gets its answer; only the request after it
    // finds the connection closed.
    for (int attempt = 1; attempt <= CCommandResponseHandler::kMaxFailedLogins; ++attempt) {
        CTOCResponsePacket answer;
        ASSERT_TRUE(pc.Core(_T("ValidateLocalUser"), {_T("admin"), _T("wrong")}, answer));
        EXPECT_NE(0, answer.m_nResultCode);
    }
    CTOCResponsePacket none;
    EXPECT_FALSE(pc.Core(_T("AuthenticateDevice"), {_T(""), _T("0"), _T("84")}, none));

    int last = 0;
    // One guess more than a PC is allowed, hence `<=`: with a limit of 5 this would be 6 guesses.
    // All must be answered, the last with the lock-out code.
    for (int attempt = 0; attempt <= CCommandResponseHandler::kMaxFailedLogins; ++attempt) {
        CTOCResponsePacket answer;
        ASSERT_TRUE(panel.Core(_T("ValidateLocalUser"), {_T("op"), _T("wrong")}, answer));
        last = answer.m_nResultCode;
    }
    EXPECT_EQ(CLocalUserService::kLockedOut, last);
}

// A syringe change holds activity 36 across requests, and maintenance polling
// runs while asked for; a client that drops away leaves neither behind.
TEST_F(SessionTest, ASyringeChangeAndPollingEndWithTheirConnection) {
    const auto changing = [] {
        return CActivityController::GetInstance()->IsExecutingActivity(
                   static_cast<CActivityController::ACTIVITY_MASK>(36)) != 0;
    };
    // No carrier gas here: let the syringe's gas guard pass.
    auto& minimum = CTOCQ750IniConfig::GetInstance()->MinPressureForMaintSyringe;
    // The setting lives in a singleton that outlasts this test, so it must be put back even when
    // an assertion returns early. `value` refers to the setting itself, while `saved` is a copy
    // taken before it is set to 0.
    struct Restore {
        decltype(minimum)& value;
        const std::remove_reference_t<decltype(minimum)> saved;
        ~Restore() { value = saved; }
    } restore{minimum, minimum};
    minimum = 0;
    Session session;
    LogIn(session, _T("admin"), _T("Secret-1"), false);
    CTOCResponsePacket started;
    ASSERT_TRUE(session.Core(_T("ChangeSyringe"), {_T("1")}, started));
    ASSERT_EQ(0, started.m_nResultCode) << started.m_strErrorText.ToUtf8();
    // The change's steps keep it.
    CTOCResponsePacket step;
    // The last argument names activity 36, the one the change holds. The step must run under it
    // and leave it held, which the check of `changing()` confirms.
    ASSERT_TRUE(session.Core(_T("ManualPrime"), {_T("99"), _T(""), _T(""), _T("36")}, step));
    EXPECT_NE(std::string::npos, step.m_strErrorText.ToUtf8().find("Priming"))
        << step.m_strErrorText.ToUtf8();
    EXPECT_TRUE(changing());
    // A maintenance-polling request counts whatever the analyser answered.
    CLifeLineDataHandler* lifeLine = CLifeLineDataHandler::GetInstance();
    // Counts are compared with this starting value, so the test does not rely on the shared
    // handler starting at zero.
    const int polling = lifeLine->GetMaintDataPollingRequestCount();
    CTOCResponsePacket poll;
    ASSERT_TRUE(session.Core(_T("StartStopMaintDataPolling"), {_T("1")}, poll));
    EXPECT_EQ(polling + 1, lifeLine->GetMaintDataPollingRequestCount());
    // The connection closes with the change unfinished and polling still on, so only the device's
    // own clean-up can release them.
    session.Close();
    const auto released = [&] {
        return !changing() && lifeLine->GetMaintDataPollingRequestCount() == polling;
    };
    platform::Event never(true, false);
    // The device notices the closed connection in its own time. The event is never set, so each
    // wait is a 5 ms pause, about ten seconds in all at most; the checks after the loop show which
    // of the two was not released.
    for (int round = 0; round < 2000 && !released(); ++round) {
        never.Wait(5);
    }
    EXPECT_FALSE(changing());
    EXPECT_EQ(polling, lifeLine->GetMaintDataPollingRequestCount());
}

TEST_F(SessionTest, ARegistrationWithoutUserClosesTheConnectionUnanswered) {
    Session session;
    ConnectHost(session);
    CTOCResponsePacket answer;
    // False means that no answer came, in contrast to the refusals above, which arrive with a
    // result code of -1.
    EXPECT_FALSE(session.Core(_T("RegisterUser"), {_T(""), _T("3")}, answer));
    EXPECT_TRUE(Counters().empty());
}

// No password reaches an answer, a log or an exception file.
TEST_F(SessionTest, ThePasswordStaysOnTheDevice) {
    std::vector<std::string> logged;
    // The log service may be called from a thread other than the test's, so the list is touched
    // only under this lock.
    std::mutex logLock;
    CCoreInterface::SetRunLogService([&](const CString& text, RunLogType) {
        std::lock_guard held(logLock);
        logged.push_back(text.ToUtf8());
    });
    Session session;
    ConnectHost(session);
    CTOCResponsePacket answer;
    ASSERT_TRUE(session.Core(_T("ValidateLocalUser"), {_T("admin"), _T("Secret-1")}, answer));
    ASSERT_EQ(0, answer.m_nResultCode);
    const std::vector<std::uint8_t> bytes = pc_client::Store(answer);
    const std::string image(bytes.begin(), bytes.end());
    // The password is sought as 8-bit text and as UTF-16 with the low byte first. The second form
    // needs its length, 6 characters of 2 bytes each, because the string would otherwise end at
    // the first zero byte.
    for (const std::string& secret : {std::string("Secret-1"), std::string("S\0e\0c\0r\0e\0t\0", 12)}) {
        EXPECT_EQ(std::string::npos, image.find(secret));
    }
    std::lock_guard held(logLock);
    // Without an entry the loop below would pass without having checked anything.
    ASSERT_FALSE(logged.empty());
    for (const std::string& entry : logged) {
        EXPECT_EQ(std::string::npos, entry.find("Secret-1")) << entry;
    }
}

// The panel's login may shut the device down before anyone registered (its
// operator gave the access code there); a PC's connection may not.
TEST_F(SessionTest, OnlyThePanelsConnectionMayShutDownBeforeRegistration) {
    std::vector<std::string> logged;
    std::mutex logLock;
    CCoreInterface::SetRunLogService([&](const CString& text, RunLogType) {
        std::lock_guard held(logLock);
        logged.push_back(text.ToUtf8());
    });
    Session pc;
    ConnectPc(pc);
    CTOCResponsePacket refused;
    ASSERT_TRUE(pc.Core(_T("ShutDown"), {}, refused));
    EXPECT_EQ(-1, refused.m_nResultCode);
    EXPECT_EQ(Text(device_text::kNotRegistered, "ShutDown"), refused.m_strErrorText.ToUtf8());
    {
        // The lock is held for this check only. Kept during the panel's request, it would block
        // the log callback while the test waits for the device.
        std::lock_guard held(logLock);
        EXPECT_TRUE(logged.empty());
    }
    Session panel;
    ConnectHost(panel);
    CTOCResponsePacket taken;
    // The return value is ignored, as the shut-down may end the connection before an answer
    // arrives; the text is then empty and still differs from the refusal. The log entry is the
    // real proof.
    panel.Core(_T("shutdown"), {}, taken);
    EXPECT_NE(Text(device_text::kNotRegistered, "shutdown"), taken.m_strErrorText.ToUtf8());
    std::lock_guard held(logLock);
    // Exactly one entry is expected, so the PC's refused attempt must have logged nothing in the
    // meantime either.
    EXPECT_EQ(logged, std::vector<std::string>{Text(device_text::kShutDownAtLogin)});
}

} // namespace
