// Heaters, valves and fans against the fake device: the set points fetched
// and set, the banks and temperatures of the life line, single valves, and
// the manual drain and rinse on a fast clock.
#include "operator_panel/maintenance/fvh/maint_fvh_dlg.h"
#include "operator_panel/maintenance/tests/maint_test_support.h"
#include "platform/os/clock.h"
#include "platform/ui/message_box.h"
#include "platform/ui/render.h"
#include "platform/ui/testing/goldens.h"
#include "shared_types/protocol/data_type.h"
#include "shared_types/records/enums.h"

#include <QImage>
#include <algorithm>
#include <mutex>
#include <vector>

namespace {

using maint_testing::Checked;
using maint_testing::Tap;
using maint_testing::TapRadio;
using maint_testing::TextOf;
using panel_testing::Reply;

// Exercises the heaters, valves and fans screen from both sides: taps and typed values go in, and
// the requests at the fake device, the control states and the message boxes are compared with what
// is expected. Set points travel as one record in both directions, while valve, drain and rinse
// commands carry up to five text arguments. Live values take another path, through status records
// that redraw the valve banks and temperatures. The drain and rinse tests measure durations in
// platform time, so the clock scale is set before the panel starts and put back when the test
// ends.
enum : UINT {
    kTicSet = 1073,
    kTocSet = 1079,
    kTcSet = 1080,
    kPocSet = 1081,
    kSetNow = 1092,
    kDrainC1 = 1383,
    kDrainC2 = 1384,
    kDrainStatus = 1386,
    kRinseC1 = 1387,
    kRinseC2 = 1388,
    kRinseStatus = 1390,
};

// Bank A row n: Off 1116+n, On 1124+n; bank B row n: Off 1210+n, On 1202+n.
constexpr UINT AOff(int row) {
    return 1116 + row;
}
constexpr UINT AOn(int row) {
    return 1124 + row;
}
// The banks are laid out in opposite order: in bank A a row's On is 8 above its Off, in bank B it
// is 8 below. The ranges touch, as BOn(8) is 1210 and BOff(1) is 1211, so rows must stay within 1
// to 8.
constexpr UINT BOff(int row) {
    return 1210 + row;
}
constexpr UINT BOn(int row) {
    return 1202 + row;
}

// The last two values have no named field and travel in wReserved1 and wReserved2. The payload
// type must name the record kind, as the reply carries the two separately.
Reply Setpoints(WORD tic, WORD toc, WORD tc, WORD poc, WORD tnb, WORD ir) {
    auto record = std::make_shared<CTOCHeaterTemp>();
    record->wChamber1Temp = tic;
    record->wChamber2Temp = toc;
    record->wTCFurnaceTemp = tc;
    record->wPOCFurnaceTemp = poc;
    record->wReserved1 = tnb;
    record->wReserved2 = ir;
    Reply reply;
    reply.payload = record;
    reply.payloadType = TOC_DT_HEATER_TEMP;
    return reply;
}

// The answer to a drain or rinse start: "0" in the first output and the duration in milliseconds,
// as text, in the second. "5000" is thus five seconds of platform time.
Reply Started(const CString& duration) {
    Reply reply;
    reply.out[0] = _T("0");
    reply.out[1] = duration;
    return reply;
}

// Platform time runs fast while a test needs whole seconds of it.
class FastClock {
public:
    // The old scale is saved in the initializer, which runs before the body replaces it.
    explicit FastClock(double scale) : m_scale(platform::Clock::Scale()) {
        platform::Clock::SetScaleForTesting(scale);
    }
    // Runs also when a failed ASSERT leaves the test early, so a fast clock does not carry over
    // into the next test.
    ~FastClock() { platform::Clock::SetScaleForTesting(m_scale); }

private:
    double m_scale;
};

class FvhDlgTest : public panel_testing::PanelFixture {
protected:
    CMaintFVHDlg* Open(panel_testing::PanelDriver& panel, COperatorPanelDlg& main) {
        return maint_testing::OpenScreen<CMaintFVHDlg>(panel, main, 1027);
    }
    // The platform tick of each request of the command, in turn.
    void RecordTicks(const CString& command, const Reply& reply) {
        Device().On(command, [this, reply](const CTOCRequestPacket&) {
            const std::lock_guard<std::mutex> lock(m_lock);
            m_ticks.push_back(platform::Clock::GetTickCount());
            return std::optional<Reply>(reply);
        });
    }
    // Returns a copy made under the lock, so the caller can index it while further requests are
    // being recorded.
    std::vector<DWORD> Ticks() {
        const std::lock_guard<std::mutex> lock(m_lock);
        return m_ticks;
    }
    // The list has five entries even when a command uses fewer, so expected values must spell out
    // the empty ones.
    static std::vector<CString> Arguments(const CTOCRequestPacket& request) {
        return {request.m_strArg1, request.m_strArg2, request.m_strArg3, request.m_strArg4,
                request.m_strArg5};
    }

private:
    std::mutex m_lock;
    std::vector<DWORD> m_ticks;
};

TEST_F(FvhDlgTest, ShowsTheDevicesSetpointsAndSetsThemOnceValid) {
    // The second chamber gets the record's invalid marker, so one field starts without a usable
    // value while the other three shown are valid.
    Device().Answer(_T("GetSetpoints"), Setpoints(120, CTOCHeaterTemp::ms_wINVALID_TEMP, 700, 200, 50, 45));
    CTOCHeaterTemp sent;
    Device().On(_T("SetTemperatures"), [&sent](const CTOCRequestPacket& request) {
        // A payload of another type leaves `sent` at its defaults, and the comparison at the end
        // of the test then fails.
        if (const auto* record = dynamic_cast<const CTOCHeaterTemp*>(request.GetData()); record != nullptr)
            sent = *record;
        return std::optional<Reply>(Reply::Result(0));
    });
    RunLoggedIn([&](panel_testing::PanelDriver& panel, COperatorPanelDlg& main) {
        CMaintFVHDlg* dialog = Open(panel, main);
        ASSERT_NE(dialog, nullptr);
        const auto fetched = Device().RequestsOf(_T("GetSetpoints"));
        ASSERT_EQ(fetched.size(), 1u);
        // Five empty strings: the fetch is sent without arguments.
        EXPECT_EQ(Arguments(fetched[0]), std::vector<CString>(5));
        EXPECT_EQ(TextOf(panel, dialog, kTicSet), CString(_T("120")));
        EXPECT_EQ(TextOf(panel, dialog, kTocSet), CString(_T("---")));
        EXPECT_EQ(TextOf(panel, dialog, kTcSet), CString(_T("700")));
        EXPECT_EQ(TextOf(panel, dialog, kPocSet), CString(_T("200")));

        // The device's "no value" fails the range check: nothing is sent.
        platform::ui::ClearMessageBoxLog();
        // One bad field holds back the whole record: the other three fields are valid, yet the tap
        // gives only a message and no request.
        Tap(panel, dialog, kSetNow);
        ASSERT_TRUE(panel.WaitUntil([&] { return !BoxTexts().empty(); }));
        EXPECT_EQ(BoxTexts(),
                  std::vector<CString>{_T("[E.02.0173] Could not set heater.\r\nReason(s):\n\rSet TOC ")
                                       _T("should be a numeric value between 0 and 200.")});
        EXPECT_TRUE(Device().RequestsOf(_T("SetTemperatures")).empty());

        // 150 lies within the 0 to 200 range named in the message, so the second tap passes the
        // check and sends.
        panel.Type(dialog, kTocSet, _T("150"));
        Tap(panel, dialog, kSetNow);
        ASSERT_TRUE(Device().WaitForRequests(_T("SetTemperatures")));
    });
    EXPECT_EQ(Device().RequestsOf(_T("SetTemperatures"))[0].m_nPayloadType, TOC_DT_HEATER_TEMP);
    // The typed 150 takes the second place and the rest goes back as fetched. That includes 50 and
    // 45, which the user did not edit and which would be lost if the panel built its record from
    // the four set point fields alone.
    const std::vector<WORD> expected = {120, 150, 700, 200, 50, 45};
    EXPECT_EQ((std::vector<WORD>{sent.wChamber1Temp, sent.wChamber2Temp, sent.wTCFurnaceTemp,
                                 sent.wPOCFurnaceTemp, sent.wReserved1, sent.wReserved2}),
              expected);
}

TEST_F(FvhDlgTest, LooksAsItsGoldenWithValvesOnAndHeatersWarm) {
    Device().Answer(_T("GetSetpoints"), Setpoints(98, 98, 680, 180, 40, 40));
    RunLoggedIn([&](panel_testing::PanelDriver& panel, COperatorPanelDlg& main) {
        CMaintFVHDlg* dialog = Open(panel, main);
        ASSERT_NE(dialog, nullptr);
        maint_testing::Status(
            Device(), panel,
            [](CTOCStatusStruct& status) {
                // Bit n-1 stands for row n: 0x05 turns on A1 and A3, and 0x82 turns on B2 and B8.
                status.SetBitMaskForVlvA(0x05);
                status.SetBitMaskForVlvB(0x82);
                status.SetTmpForChamber1(97);
                status.SetTmpForChamber2(95);
                status.SetTmpForTC(679);
                status.SetTmpForPOC(181);
                status.SetTmpForTNb(39);
                status.SetTmpForIR(41);
            },
            [](const CTOCStatusStruct& status) { return status.GetTmpForIR() == 41; });
        // The picture is taken after the panel has settled and on the GUI thread, so that it does
        // not catch a window halfway through its redraw.
        Settle(panel);
        QImage picture;
        panel.OnGui([&] { picture = GrabWindow(*dialog); });
        ui_testing::GoldenFolder(MAINT_GOLDEN_DIR).ExpectPng("heaters_valves_fans_wet.png", picture);
    });
}

TEST_F(FvhDlgTest, AFailedFetchShowsTheDefaultsAndEveryRunFetchesAgain) {
    Device().Answer(_T("GetSetpoints"), Reply::Result(-2, _T("No heater board")));
    RunLoggedIn([&](panel_testing::PanelDriver& panel, COperatorPanelDlg& main) {
        // The second run opens the same dialog object again. It must not rely on what the first
        // run fetched, so the request count has to equal the run number.
        for (int run = 1; run <= 2; ++run) {
            platform::ui::ClearMessageBoxLog();
            CMaintFVHDlg* dialog = Open(panel, main);
            ASSERT_NE(dialog, nullptr);
            ASSERT_TRUE(panel.WaitUntil([&] { return !BoxTexts().empty(); }));
            EXPECT_EQ(BoxTexts()[0],
                      CString(_T("[W.02.0178] Unable to retrieve Heater setpoints.\n\rReason(s):\n\r")
                              _T("\n\rNo heater board\n\r\n\rDisplaying default values.")));
            // These values come from the panel itself, since the device's reply held an error and
            // no record.
            EXPECT_EQ(TextOf(panel, dialog, kTicSet), CString(_T("98")));
            EXPECT_EQ(TextOf(panel, dialog, kTocSet), CString(_T("98")));
            EXPECT_EQ(TextOf(panel, dialog, kTcSet), CString(_T("680")));
            EXPECT_EQ(TextOf(panel, dialog, kPocSet), CString(_T("180")));
            EXPECT_EQ(Device().RequestsOf(_T("GetSetpoints")).size(), static_cast<std::size_t>(run));
            EXPECT_EQ(maint_testing::Page()->GetFVHDlg(), dialog) << "the page keeps one dialog";
            panel.Click(dialog, IDCANCEL);
            // The window must be gone before the next run opens it, as the dialog object is
            // reused.
            ASSERT_TRUE(panel.WaitUntil([&] { return dialog->GetSafeHwnd() == nullptr; }));
        }
    });
}

TEST_F(FvhDlgTest, TheLifeLineDrawsTheBanksAndTemperatures) {
    RunLoggedIn([&](panel_testing::PanelDriver& panel, COperatorPanelDlg& main) {
        CMaintFVHDlg* dialog = Open(panel, main);
        ASSERT_NE(dialog, nullptr);
        maint_testing::Status(
            Device(), panel,
            [](CTOCStatusStruct& status) {
                // 0x05 is binary 101, so A1 and A3 are on and A2 is off; 0x80 is bit 7, so B8 is
                // on and B1 is off.
                status.SetBitMaskForVlvA(0x05);
                status.SetBitMaskForVlvB(0x80);
                status.SetTmpForTC(651);
                status.SetTmpForChamber1(95);
                status.SetTmpForPOC(181);
            },
            [](const CTOCStatusStruct& status) { return status.GetTmpForTC() == 651; });
        // Both radios of a row are checked, because a redraw that set one without clearing the
        // other would pass a test of On alone.
        EXPECT_TRUE(Checked(panel, dialog, AOn(1)));
        EXPECT_FALSE(Checked(panel, dialog, AOff(1)));
        EXPECT_FALSE(Checked(panel, dialog, AOn(2)));
        EXPECT_TRUE(Checked(panel, dialog, AOff(2)));
        EXPECT_TRUE(Checked(panel, dialog, AOn(3)));
        EXPECT_TRUE(Checked(panel, dialog, BOn(8)));
        EXPECT_TRUE(Checked(panel, dialog, BOff(1)));
        EXPECT_EQ(TextOf(panel, dialog, 1075), CString(_T("651")));
        EXPECT_EQ(TextOf(panel, dialog, 1072), CString(_T("95")));
        EXPECT_EQ(TextOf(panel, dialog, 1076), CString(_T("181")));
    });
}

TEST_F(FvhDlgTest, AValveRowFollowsTheOutcomeOfItsChange) {
    // `sent` is both the expected request and the key by which the device's handler finds its
    // case, so no two cases may share the same arguments. An empty `box` means that no message may
    // appear.
    struct Case {
        const char* name;
        UINT radio;
        Reply reply;
        std::vector<CString> sent;
        bool onAfter;
        CString box;
    };
    const std::vector<Case> cases = {
        {"A2 on", AOn(2), Reply::Result(0), {_T("A"), _T("2"), _T("1"), _T(""), _T("")}, true, CString()},
        {"EFC disabled (B7 on)",
         BOn(7),
         Reply::Result(0),
         {_T("B"), _T("7"), _T("1"), _T(""), _T("")},
         true,
         CString()},
        {"A5 on refused",
         AOn(5),
         Reply::Result(-5, _T("Board busy")),
         {_T("A"), _T("5"), _T("1"), _T(""), _T("")},
         false,
         _T("[E.02.0047] Unable to change Valve status.\n\rReason(s):\n\rBoard busy")},
    };
    Device().Answer(_T("GetSetpoints"), Setpoints(98, 98, 680, 180, 40, 40));
    // A change the device makes shows in its next status records too, which redraw the banks.
    // Each request is answered as its own case says: a tap's handler may still wait for its
    // answer while the next case begins.
    Device().On(_T("SetValve"), [this, &cases](const CTOCRequestPacket& request) {
        const auto current = std::find_if(cases.begin(), cases.end(), [&](const Case& test) {
            return Arguments(request) == test.sent;
        });
        // Arguments that match no case are refused, so a wrong request cannot pass as one of the
        // successes.
        if (current == cases.end())
            return std::optional<Reply>(Reply::Result(-1));
        if (current->reply.result == 0) {
            // Turns the row digit into its mask bit: "7" minus '1' is 6, giving 0x40. Only the
            // first character is read, which is enough for rows 1 to 8.
            const DWORD bit = 1u << (request.m_strArg2.GetAt(0) - _T('1'));
            const bool on = request.m_strArg3 == _T("1");
            // The status changes before the answer is returned. Otherwise a record with the old
            // mask could redraw the row as off after the panel had accepted the change. A refused
            // case skips this, so its mask stays as it was.
            Device().ChangeStatus([&](CTOCStatusStruct& status) {
                const bool bankA = request.m_strArg1 == _T("A");
                const DWORD mask = bankA ? status.GetBitMaskForVlvA() : status.GetBitMaskForVlvB();
                // Works on the current mask, so valves changed by earlier cases keep their state.
                const DWORD changed = on ? mask | bit : mask & ~bit;
                bankA ? status.SetBitMaskForVlvA(changed) : status.SetBitMaskForVlvB(changed);
            });
        }
        return std::optional<Reply>(current->reply);
    });
    RunLoggedIn([&](panel_testing::PanelDriver& panel, COperatorPanelDlg& main) {
        CMaintFVHDlg* dialog = Open(panel, main);
        ASSERT_NE(dialog, nullptr);
        for (const Case& test : cases) {
            SCOPED_TRACE(test.name);
            platform::ui::ClearMessageBoxLog();
            const std::size_t before = Device().RequestsOf(_T("SetValve")).size();
            TapRadio(panel, dialog, test.radio);
            ASSERT_TRUE(Device().WaitForRequests(_T("SetValve"), before + 1));
            // Finds the Off radio of the same row. 1203 is BOn(1), the lowest id in bank B, so
            // A2's 1126 gives 1118 and B7's 1209 gives 1217. It holds for On radios, which is what
            // the cases tap.
            const UINT partner = test.radio >= 1203 ? test.radio + 8 : test.radio - 8;
            const std::vector<CString> boxes =
                test.box.IsEmpty() ? std::vector<CString>{} : std::vector<CString>{test.box};
            // A refusal's row is put back once its box is answered; the banks' redraw from
            // the next status record may put it back sooner.
            EXPECT_TRUE(panel.WaitUntil([&] {
                return (dialog->IsDlgButtonChecked(static_cast<int>(test.radio)) == BST_CHECKED) ==
                           test.onAfter &&
                       (dialog->IsDlgButtonChecked(static_cast<int>(partner)) == BST_CHECKED) != test.onAfter &&
                       BoxTexts() == boxes && platform::ui::UnansweredMessageBoxes() == 0;
            }));
            EXPECT_EQ(Arguments(Device().RequestsOf(_T("SetValve")).back()), test.sent);
            EXPECT_EQ(BoxTexts(), boxes);
        }
    });
}

TEST_F(FvhDlgTest, ADrainRunsItsDurationThenStops) {
    // Fast, but not so fast that the bound on the stop's lateness (3 s) shrinks to the time a
    // loaded host may hold the panel's thread.
    const FastClock fast(5);
    RecordTicks(_T("ManualDrain"), Started(_T("5000")));
    RunLoggedIn([&](panel_testing::PanelDriver& panel, COperatorPanelDlg& main) {
        CMaintFVHDlg* dialog = Open(panel, main);
        ASSERT_NE(dialog, nullptr);
        Tap(panel, dialog, kDrainC2);
        ASSERT_TRUE(Device().WaitForRequests(_T("ManualDrain"), 1));
        ASSERT_TRUE(
            panel.WaitUntil([&] { return TextOf(panel, dialog, kDrainStatus) == _T("Draining C2 ..."); }));
        // Each flag starts at the opposite of what is expected, so a reading that did not happen
        // would fail the test.
        bool closeEnabled = true, radioEnabled = true, rinseEnabled = false;
        panel.OnGui([&] {
            closeEnabled = dialog->GetDlgItem(IDCANCEL)->IsWindowEnabled();
            radioEnabled = dialog->GetDlgItem(static_cast<int>(AOn(1)))->IsWindowEnabled();
            rinseEnabled = dialog->GetDlgItem(kRinseC1)->IsWindowEnabled();
        });
        // While a drain runs, the dialog cannot be closed and the valve radios are locked, but a
        // rinse can still be started.
        EXPECT_FALSE(closeEnabled);
        EXPECT_FALSE(radioEnabled);
        EXPECT_TRUE(rinseEnabled);
        // The panel sends the second request by itself when the duration is over; the test taps
        // nothing more. The status text returns to idle after it.
        ASSERT_TRUE(Device().WaitForRequests(_T("ManualDrain"), 2));
        ASSERT_TRUE(
            panel.WaitUntil([&] { return TextOf(panel, dialog, kDrainStatus) == _T("Drain Status"); }));
        panel.OnGui([&] { closeEnabled = dialog->GetDlgItem(IDCANCEL)->IsWindowEnabled(); });
        EXPECT_TRUE(closeEnabled);
    });
    const auto requests = Device().RequestsOf(_T("ManualDrain"));
    ASSERT_EQ(requests.size(), 2u);
    // The first argument is the chamber and the second tells start from stop: "2","1" begins the
    // drain of C2 and "2","0" ends it.
    EXPECT_EQ(Arguments(requests[0]), (std::vector<CString>{_T("2"), _T("1"), _T(""), _T(""), _T("")}));
    EXPECT_EQ(Arguments(requests[1]), (std::vector<CString>{_T("2"), _T("0"), _T(""), _T(""), _T("")}));
    const auto ticks = Ticks();
    // Polled in whole seconds: the stop follows the first poll past D.
    EXPECT_GE(ticks[1] - ticks[0], 5000u);
    EXPECT_LT(ticks[1] - ticks[0], 5000u + 3000u);
}

TEST_F(FvhDlgTest, AFailedDrainStartSendsNoStop) {
    const FastClock fast(20);
    // The refusal carries no text, so the message box falls back on the panel's general error as
    // its reason.
    Device().Answer(_T("ManualDrain"), Reply::Result(-3));
    RunLoggedIn([&](panel_testing::PanelDriver& panel, COperatorPanelDlg& main) {
        CMaintFVHDlg* dialog = Open(panel, main);
        ASSERT_NE(dialog, nullptr);
        platform::ui::ClearMessageBoxLog();
        Tap(panel, dialog, kDrainC1);
        ASSERT_TRUE(panel.WaitUntil([&] { return !BoxTexts().empty(); }));
        EXPECT_EQ(
            BoxTexts()[0],
            CString(_T("[E.02.0230] Unable to perform C1 Manual Drain.\n\rReason(s):\n\r\n\r[E.02.0007] An ")
                    _T("unexpected error has occured.\nThe system will not be able to process the operation ")
                    _T("requested. ")));
        // A second's polling later still nothing else was sent, and Close works.
        platform::Clock::Sleep(3000);
        panel.Click(dialog, IDCANCEL);
        ASSERT_TRUE(panel.WaitUntil([&] { return dialog->GetSafeHwnd() == nullptr; }));
    });
    // The one request is the refused start. A stop is sent only for a drain that began.
    EXPECT_EQ(Device().RequestsOf(_T("ManualDrain")).size(), 1u);
}

TEST_F(FvhDlgTest, ARinseFollowsTheDeviceAfterFivePollsAndEndsOnAStaleFlag) {
    // Fast, but with the margins of the upper bounds still longer than a loaded host's pause.
    const FastClock fast(5);
    struct Case {
        const char* name;
        int flag;      // the device's manual-rinse status throughout
        DWORD atLeast; // platform ms from the request to the idle text
        DWORD below;
    };
    // Five polls and the closing second; or the duration, the margin of 30 s and the closing second.
    // The upper bounds allow for this test's own polling, which at the fast clock takes a platform
    // second or more on a loaded host, and still tell the two endings apart.
    const std::vector<Case> cases = {{"the device is done at once", 0, 5000, 15000},
                                     {"the flag never clears", 1, 2000 + 30000, 2000 + 30000 + 4000}};
    RecordTicks(_T("ManualRinse"), Started(_T("2000")));
    RunLoggedIn([&](panel_testing::PanelDriver& panel, COperatorPanelDlg& main) {
        CMaintFVHDlg* dialog = Open(panel, main);
        ASSERT_NE(dialog, nullptr);
        for (const Case& test : cases) {
            SCOPED_TRACE(test.name);
            // The flag is set and seen by the panel before the tap, so the first poll does not
            // work with the value left by the previous case.
            maint_testing::Status(
                Device(), panel, [&](CTOCStatusStruct& status) { status.SetManualRinseStatus(test.flag); },
                [&](const CTOCStatusStruct& status) { return status.GetManualRinseStatus() == test.flag; });
            const std::size_t before = Ticks().size();
            Tap(panel, dialog, kRinseC2);
            // The running text must be seen first. The idle text also stands there before the
            // rinse begins, so waiting for it straight away could succeed at once.
            ASSERT_TRUE(
                panel.WaitUntil([&] { return TextOf(panel, dialog, kRinseStatus) == _T("Rinsing C2..."); }));
            // Given a long limit of its own, since the second case needs more than 32 s of
            // platform time before the text returns.
            ASSERT_TRUE(panel.WaitUntil(
                [&] { return TextOf(panel, dialog, kRinseStatus) == _T("Rinse Status"); }, 60000));
            const DWORD ended = platform::Clock::GetTickCount();
            const auto ticks = Ticks();
            // One request for each rinse: unlike a drain, it is not followed by a stop command.
            ASSERT_EQ(ticks.size(), before + 1);
            // Measured from the arrival of the request at the device, not from the tap, so the
            // time the panel takes to send it does not count.
            EXPECT_GE(ended - ticks.back(), test.atLeast);
            EXPECT_LT(ended - ticks.back(), test.below);
        }
    });
    for (const auto& request : Device().RequestsOf(_T("ManualRinse")))
        EXPECT_EQ(Arguments(request), (std::vector<CString>{_T("2"), _T(""), _T(""), _T(""), _T("")}));
}

TEST_F(FvhDlgTest, InCombustionTheTcChamberIsNeverRinsed) {
    // The mode is set before the panel starts, so the dialog already finds it when it is opened.
    Device().SetOxidationMode(OXIDATION_MODE_COMBUSTION);
    RunLoggedIn([&](panel_testing::PanelDriver& panel, COperatorPanelDlg& main) {
        CMaintFVHDlg* dialog = Open(panel, main);
        ASSERT_NE(dialog, nullptr);
        bool rinseTcShown = true;
        CString drainTc;
        panel.OnGui([&] {
            rinseTcShown = dialog->GetDlgItem(kRinseC2)->IsWindowVisible();
            dialog->GetDlgItemText(kDrainC2, drainTc);
        });
        // The second chamber's rinse button is hidden in this mode, while its drain button stays
        // in use under the label "Drain TC".
        EXPECT_FALSE(rinseTcShown);
        EXPECT_EQ(drainTc, CString(_T("Drain TC")));
        // The tap goes to the hidden button on purpose: hiding it is not enough, the handler
        // itself must also send no rinse.
        Tap(panel, dialog, kRinseC2);
        // Close waits for the worker, which ends at once.
        ASSERT_TRUE(panel.WaitUntil([&] {
            // Close is posted again on each poll, because a single one could arrive while the
            // worker still runs and be ignored. The handle is checked first, as there is no window
            // to post to once the dialog has closed.
            if (dialog->GetSafeHwnd() != nullptr)
                dialog->PostMessage(WM_COMMAND, IDCANCEL, 0);
            return dialog->GetSafeHwnd() == nullptr;
        }));
    });
    EXPECT_TRUE(Device().RequestsOf(_T("ManualRinse")).empty());
}

} // namespace
