// Automatic start-up and shut-down: the scheduler's timers and threads over a
// simulated week on a fast device clock, with the test thread standing in for
// the host program's application thread (and the core's answers to 0x464 and
// 0x46E). The clock jumps from one scheduled time to the next and runs fast
// around each; every message is checked against the device time it came at.
#include "local_records/settings/auto_startup_scheduler.h"
#include "local_records/settings/unnamed_config_services.h"
#include "platform/os/host_path.h"
#include "platform/os/thread.h"
#include "settings_test_support.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

namespace settings_test {
namespace {

using Scheduler = CTOCAutoStartupScheduler;
constexpr UINT kStartup = Scheduler::kStartupMessage;
constexpr UINT kShutdown = Scheduler::kShutdownMessage;

// Each scheduled time is approached from kLead seconds before: the timer
// service passes once a second of device time, and its first pass after the
// jump takes the jump in (a step that long is no passing of the time) well
// before the time comes. A message may come up to kWatch seconds late. At
// the crossing scale both are 0.3 s on the host: the margins for the
// threads' scheduling.
constexpr double kLead = 30;
constexpr double kWatch = 30;
constexpr double kCrossingScale = 100;
constexpr double kSecond = 1.0 / (24 * 60 * 60);

struct Posted {
    UINT message;
    COleDateTime local;
    std::int64_t unix;
};

COleDateTime DeviceNow() {
    return COleDateTime(platform::Clock::GetLocalTime());
}

// Monday 4 March 2024 plus days, at the time of day.
COleDateTime Day(int days, int hour, int minute) {
    return COleDateTime(2024, 3, 4, hour, minute, 0) + COleDateTimeSpan(static_cast<LONG>(days), 0, 0, 0);
}

class AutoStartupTest : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        m_savedTime = DeviceNow();
        m_savedTick = platform::Clock::GetTickCount();
        platform::EnsureMessageQueue();
        Scheduler::SetApplicationThreadId(platform::CurrentThreadId());
        platform::Clock::SetScaleForTesting(kCrossingScale);
    }

    void TearDown() override {
        Scheduler::Release();
        Scheduler::SetApplicationThreadId(0);
        DropQueuedMessages();
        const DWORD elapsed = platform::Clock::GetTickCount() - m_savedTick;
        platform::Clock::SetScaleForTesting(1);
        SetDeviceTime(COleDateTime(m_savedTime.m_dt + elapsed / 1000.0 * kSecond));
        SettingsTest::TearDown();
    }

    static Scheduler& Instance() { return *Scheduler::GetInstance(); }

    // The messages the thread has been posted and not taken yet.
    static void DropQueuedMessages() {
        platform::Message ignored;
        while (platform::PeekMessage(ignored)) {
        }
    }

    static void SetDeviceTime(const COleDateTime& time) {
        platform::SystemTime parts;
        ASSERT_TRUE(time.GetAsSystemTime(parts));
        ASSERT_TRUE(platform::Clock::SetLocalTime(parts));
    }

    // The page with everything off; times are 12-hour with their AM/PM field.
    static CTOCCnfgAutoStartup Page() {
        CTOCCnfgAutoStartup page;
        page.bEnableStartup = FALSE;
        page.bEnableShutdown = FALSE;
        page.bShutdownAtTime = FALSE;
        page.bShutdownOnInactivity = FALSE;
        return page;
    }

    static void SetStartup(CTOCCnfgAutoStartup& page, Occurrence days, int hour, int minute, INT amPm) {
        page.bEnableStartup = TRUE;
        page.nWakeupOccurrence = days;
        page.ctspWakeupTime = CTimeSpanExt(hour, minute, 0);
        page.nWakeupAMPM = amPm;
    }

    static void Program(CTOCCnfgAutoStartup& page) {
        Instance().ScheduleShutdown(page);
        Instance().ScheduleStartup(page);
    }

    // Takes the thread's messages until the device clock reaches `until`, or
    // until `enough` messages came.
    void PumpUntil(const COleDateTime& until, const std::function<void(UINT)>& react = {},
                   std::size_t enough = SIZE_MAX) {
        // About a host millisecond per wait, whatever the scale.
        const DWORD wait = static_cast<DWORD>(platform::Clock::Scale());
        while (DeviceNow() < until && m_posted.size() < enough) {
            if (!platform::WaitForMessage(wait)) {
                continue;
            }
            platform::Message message;
            while (platform::PeekMessage(message)) {
                m_posted.push_back({message.message, DeviceNow(), platform::Clock::UnixTime()});
                if (react) {
                    react(message.message);
                }
            }
        }
    }

    // Jumps to shortly before the time and watches it pass; a window that
    // expects a message ends with it.
    void Around(const COleDateTime& time, bool expectMessage, const std::function<void(UINT)>& react = {}) {
        SetDeviceTime(COleDateTime(time.m_dt - kLead * kSecond));
        PumpUntil(COleDateTime(time.m_dt + kWatch * kSecond), react,
                  expectMessage ? m_posted.size() + 1 : SIZE_MAX);
    }

    // The messages came in this order, each at or shortly after its time.
    void ExpectPosted(const std::vector<std::pair<UINT, COleDateTime>>& expected) const {
        std::string seen;
        for (const Posted& posted : m_posted) {
            seen += std::to_string(posted.message) + " at " +
                    TOCGenUtil::GetSTDDateTimeString(posted.local).ToUtf8() + "\n";
        }
        ASSERT_EQ(expected.size(), m_posted.size()) << seen;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(expected[i].first, m_posted[i].message) << "message " << i;
            const double late = (m_posted[i].local - expected[i].second).GetTotalSeconds();
            EXPECT_GE(late, 0) << "message " << i;
            EXPECT_LE(late, kWatch) << "message " << i;
        }
    }

    std::vector<Posted> m_posted;

private:
    COleDateTime m_savedTime;
    DWORD m_savedTick = 0;
};

TEST(AutoStartupClockTest, TwelveHourTimesBecomeTimesOfDay) {
    struct Case {
        int hour, minute, second;
        INT amPm;
        short expectedHour;
    };
    const Case cases[] = {
        {12, 30, 0, AMPM_AM, 0}, {12, 30, 0, AMPM_PM, 12}, {7, 15, 0, AMPM_PM, 19},   {7, 15, 0, AMPM_AM, 7},
        {0, 0, 0, AMPM_AM, 0},   {0, 0, 0, AMPM_PM, 12},   {11, 59, 59, AMPM_PM, 23}, {13, 5, 0, AMPM_PM, 13},
        {25, 0, 0, AMPM_AM, 1}, // hours are taken modulo 24
    };
    for (const Case& c : cases) {
        const Scheduler::ClockTime time =
            Scheduler::ClockTimeOf(CTimeSpanExt(c.hour, c.minute, c.second), c.amPm);
        EXPECT_EQ(c.expectedHour, time.hour) << c.hour << ":" << c.minute << " " << c.amPm;
        EXPECT_EQ(c.minute, time.minute);
        EXPECT_EQ(c.second, time.second);
    }
}

TEST_F(AutoStartupTest, WeekOfWeekdayStartupsAndShutdownsAtTheClock) {
    CTOCCnfgAutoStartup page = Page();
    SetStartup(page, OCCURS_WEEKDAYS_ONLY, 7, 15, AMPM_PM);
    page.bEnableShutdown = TRUE;
    page.bShutdownAtTime = TRUE;
    page.ctspShutdownTime = CTimeSpanExt(8, 0, 0);
    page.nShutdownAMPM = AMPM_AM;
    SetDeviceTime(Day(0, 0, 0));
    Program(page);
    // The core's answers, on this thread: the start-up answer stops the
    // scheduler's threads from the thread that handles 0x464.
    const auto core = [&](UINT message) {
        if (message == kShutdown) {
            Instance().SetShutdownMode(1);
        } else if (message == kStartup) {
            Instance().StopThreads();
            Instance().SetShutdownMode(0);
        }
        Program(page);
    };
    // Monday to Saturday shut down at 08:00 and Monday to Friday start up at
    // 19:15; Sunday's shut-down time finds the instrument shut down already.
    std::vector<std::pair<UINT, COleDateTime>> expected;
    for (int day = 0; day < 7; ++day) {
        for (const auto& [time, message] : {std::pair{Day(day, 8, 0), day < 6 ? kShutdown : 0},
                                            std::pair{Day(day, 19, 15), day < 5 ? kStartup : 0}}) {
            Around(time, message != 0, core);
            if (message != 0) {
                expected.emplace_back(message, time);
            }
        }
    }
    ExpectPosted(expected);
}

TEST_F(AutoStartupTest, StartupDaysTimeAndModeDecideTheStartups) {
    CTOCCnfgAutoStartup page = Page();
    SetStartup(page, OCCURS_EVERY_DAY, 7, 15, AMPM_PM);
    Instance().SetShutdownMode(1);
    SetDeviceTime(Day(5, 0, 0));
    Program(page);
    Around(Day(5, 19, 15), true); // Saturday
    // A new time moves the running timer.
    SetStartup(page, OCCURS_EVERY_DAY, 6, 30, AMPM_AM);
    Program(page);
    Around(Day(6, 6, 30), true);
    Around(Day(6, 19, 15), false);
    // While the instrument runs, the start-up time passes silently.
    Instance().SetShutdownMode(0);
    Around(Day(7, 6, 30), false);
    Instance().SetShutdownMode(1);
    SetStartup(page, OCCURS_NEVER, 6, 30, AMPM_AM);
    Program(page);
    Around(Day(8, 6, 30), false);
    SetStartup(page, OCCURS_EVERY_DAY, 6, 30, AMPM_AM);
    page.bEnableStartup = FALSE;
    Program(page);
    Around(Day(9, 6, 30), false);
    ExpectPosted({{kStartup, Day(5, 19, 15)}, {kStartup, Day(6, 6, 30)}});
}

TEST_F(AutoStartupTest, InactivityShutsDownAfterTheHoursSinceTheLastProgramming) {
    CTOCCnfgAutoStartup page = Page();
    page.bEnableShutdown = TRUE;
    page.bShutdownOnInactivity = TRUE;
    page.wInactivityTimeout = 1;
    const auto until = [](std::int64_t unix) {
        return COleDateTime(DeviceNow().m_dt +
                            static_cast<double>(unix - platform::Clock::UnixTime()) * kSecond);
    };
    // The clock jumps to shortly before the hour ends; the shut-down comes at
    // its end, not before. Half an hour late it would come only from threads
    // held off the processor for 18 s at the crossing scale.
    constexpr std::int64_t kHalfHour = 1800;
    const auto awaitShutdown = [&](std::int64_t due) {
        SetDeviceTime(until(due - static_cast<std::int64_t>(kLead)));
        PumpUntil(until(due + kHalfHour), {}, m_posted.size() + 1);
    };

    const std::int64_t first = platform::Clock::UnixTime();
    Instance().ScheduleShutdown(page);
    awaitShutdown(first + 3600);
    ASSERT_EQ(1u, m_posted.size());
    EXPECT_EQ(kShutdown, m_posted[0].message);
    EXPECT_GE(m_posted[0].unix, first + 3600);
    EXPECT_LT(m_posted[0].unix, first + 3600 + kHalfHour);

    // Programming again half an hour later restarts the count.
    SetDeviceTime(until(first + 5400));
    const std::int64_t second = platform::Clock::UnixTime();
    Instance().ScheduleShutdown(page);
    awaitShutdown(second + 3600);
    ASSERT_EQ(2u, m_posted.size());
    EXPECT_GE(m_posted[1].unix, second + 3600);
    EXPECT_LT(m_posted[1].unix, second + 3600 + kHalfHour);

    // Shut down already: the next hour ends without a message.
    Instance().SetShutdownMode(1);
    Around(until(second + 7200), false);
    EXPECT_EQ(2u, m_posted.size());
}

bool Traced(const std::string& line) {
    return std::find(Traces().begin(), Traces().end(), "DEVICE:: CTOCAutoStartupScheduler::" + line + "\n") !=
           Traces().end();
}

TEST_F(AutoStartupTest, StoppingTracesItsStepsAndTouchesOnlyRunningThreads) {
    Instance();
    EXPECT_TRUE(Traced("CTOCAutoStartupScheduler - Between two sleep"));
    Traces().clear();
    Instance().StopThreads();
    const std::vector<std::string> idle{
        "DEVICE:: CTOCAutoStartupScheduler::StopThreads - BEGIN\n",
        "DEVICE:: CTOCAutoStartupScheduler::StopStartupThread - BEGIN\n",
        "DEVICE:: CTOCAutoStartupScheduler::StopThreads - Between StopStartupThread() and "
        "StopShutdownThread()\n",
        "DEVICE:: CTOCAutoStartupScheduler::StopShutdownThread - BEGIN\n",
        "DEVICE:: CTOCAutoStartupScheduler::StopThreads - END\n",
    };
    EXPECT_EQ(idle, Traces());

    // Automatic shut-down with neither the clock nor the inactivity time-out stops the shut-down thread.
    CTOCCnfgAutoStartup page = Page();
    page.bEnableShutdown = TRUE;
    page.bShutdownAtTime = TRUE;
    Instance().ScheduleShutdown(page);
    Traces().clear();
    page.bShutdownAtTime = FALSE;
    Instance().ScheduleShutdown(page);
    EXPECT_TRUE(Traced("StopShutdownThread - after WaitForSingleObject"));
    EXPECT_TRUE(Traced("StopShutdownThread - END"));
}

TEST_F(AutoStartupTest, CallsFromSeveralThreadsAndReleaseWhileRunning) {
    Instance();
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t) {
        callers.emplace_back([t] {
            for (int i = 0; i < 40; ++i) {
                CTOCCnfgAutoStartup page = Page();
                SetStartup(page, (i + t) % 2 == 0 ? OCCURS_EVERY_DAY : OCCURS_NEVER, 6, 0, AMPM_AM);
                page.bEnableShutdown = TRUE;
                page.bShutdownAtTime = (i + t) % 3 != 0;
                page.bShutdownOnInactivity = (i + t) % 2;
                Program(page);
                if (i % 7 == t) {
                    Instance().StopThreads();
                }
            }
        });
    }
    for (std::thread& caller : callers) {
        caller.join();
    }
    CTOCCnfgAutoStartup page = Page();
    SetStartup(page, OCCURS_EVERY_DAY, 6, 0, AMPM_AM);
    page.bEnableShutdown = TRUE;
    page.bShutdownOnInactivity = TRUE;
    Program(page);
    // Release stops both running threads before it ends the timer service.
    Scheduler::Release();
    EXPECT_TRUE(Traced("StopStartupThread - END"));
    EXPECT_TRUE(Traced("StopShutdownThread - END"));
    // What the released instance posted is not the new one's: with the clock
    // at a hundred times the host's, a slow host lets the callers' shut-down
    // times and inactivity pass.
    DropQueuedMessages();

    // A new instance schedules again.
    SetDeviceTime(Day(1, 0, 0));
    Instance().SetShutdownMode(1);
    Program(page);
    Around(Day(1, 6, 0), true);
    ExpectPosted({{kStartup, Day(1, 6, 0)}});
}

TEST_F(AutoStartupTest, PageServiceStoresWithEitherFlag) {
    StartInMode(OXIDATION_MODE_WET_CHEMISTRY);
    MakeDatabaseFolders(OXIDATION_MODE_WET_CHEMISTRY);
    ASSERT_EQ(1, CCnfgAutoStartupService::SetOxidationMode(OXIDATION_MODE_WET_CHEMISTRY));
    CCnfgAutoStartupService& service = *CCnfgAutoStartupService::GetInstance();
    CTOCCnfgAutoStartup page = Page();
    SetStartup(page, OCCURS_EVERY_DAY, 9, 45, AMPM_PM);
    CString error;
    ASSERT_EQ(0, service.UpdateCnfgAutoStartup(_T("op"), &page, true, error));
    const Bytes stored = ReadFile(HostOf(service.GetRecordFilePath()));
    ASSERT_EQ(0, service.UpdateCnfgAutoStartup(_T("op"), &page, false, error));
    EXPECT_EQ(stored, ReadFile(HostOf(service.GetRecordFilePath())));
    CTOCCnfgAutoStartup loaded;
    ASSERT_EQ(0, service.GetCnfgAutoStartup(_T("op"), &loaded, error));
    EXPECT_EQ(9 * 3600 + 45 * 60, loaded.ctspWakeupTime.GetTotalSeconds());
    EXPECT_EQ(AMPM_PM, loaded.nWakeupAMPM);
}

// What a scheduler thread leaves when an exception ends it: the exception
// file in the database folder, a file of the same name replaced.
TEST_F(AutoStartupTest, AnExceptionLeavesItsFile) {
    StartInMode(OXIDATION_MODE_WET_CHEMISTRY);
    MakeDatabaseFolders(OXIDATION_MODE_WET_CHEMISTRY);
    for (int call = 0; call < 2; ++call) {
        EXPECT_EQ(0, CTOCAutoStartupScheduler::LogExceptionFileGenerate(
                         _T("CTOCAutoStartupScheduler::StartupProc"), _T("AutoStartupSchedulerThreadException")));
    }
    const std::optional<std::string> database =
        platform::HostPath::Resolve(CTOCDeviceIniConfigs::GetInstance()->GetDBPath().ToUtf8());
    ASSERT_TRUE(database.has_value());
    char thread[16];
    std::snprintf(thread, sizeof thread, "%08x", static_cast<unsigned>(platform::CurrentThreadId()));
    const std::string head = std::string("CTOCAutoStartupScheduler::StartupProc \n\t{ThreadID - [") + thread +
                             "]} : Encountered Exception at around ";
    // Both calls within one second write one file; across a second, two.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(*database)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("AutoStartupSchedulerThreadException-", 0) != 0) {
            continue;
        }
        ++files;
        EXPECT_EQ(name.size(), std::string("AutoStartupSchedulerThreadException-YYYYMMDDhhmmss.txt").size());
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(text.substr(0, head.size()), head) << text;
        EXPECT_EQ(text.find(head, 1), std::string::npos) << "replaced, not appended: " << text;
        EXPECT_EQ(text.substr(text.size() - 2), "\n\n");
    }
    EXPECT_GE(files, 1);
    EXPECT_LE(files, 2);
}

} // namespace
} // namespace settings_test
