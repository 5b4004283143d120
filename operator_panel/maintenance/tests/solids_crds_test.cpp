// The solids/CRDS page against the fake device: the polling around the
// page's life, the module and analyser status from the life line, the
// analyser's answers with "<CR>", set points, outputs and macros with their
// failures.
#include "operator_panel/maintenance/crds/maint_solids_crds_dlg.h"
#include "operator_panel/maintenance/tests/maint_test_support.h"
#include "platform/ui/message_box.h"
#include "shared_types/records/sample_intro_settings.h"

#include <vector>

namespace {

using maint_testing::Checked;
using maint_testing::Tap;
using maint_testing::TapRadio;
using maint_testing::TextOf;
using panel_testing::Reply;

class SolidsCrdsTest : public panel_testing::PanelFixture {
protected:
    CMaintSolidsCRDSDlg* Open(panel_testing::PanelDriver& panel, COperatorPanelDlg& main) {
        return maint_testing::OpenScreen<CMaintSolidsCRDSDlg>(panel, main, 1199);
    }
    // Sends the module's and the analyser's records in one change and waits until the panel's
    // status holds them. `split` is not part of that check, so a call that changes only the split
    // would not wait for it. A flag or `crds` of -1 stands for a value that is not known.
    void Publish(panel_testing::PanelDriver& panel, WORD error, float split, int valveFlag, int efcFlag,
                 int crds) {
        maint_testing::Status(
            Device(), panel,
            [=](CTOCStatusStruct& record) {
                RingdownUIStatusStruct ui;
                ui.wRegister4 = error;
                ui.strFirmwareVersion = _T("E2.1");
                ui.afAnalog[1] = split;
                ui.statusMask.anStatusBit[5] = valveFlag;
                ui.statusMask.anStatusBit[0] = efcFlag;
                ui.statusMask.anStatusBit[2] = 1;
                record.SetRingdownUIStruct(ui);
                RingdownCRDSStatusStruct status;
                status.nCRDSStatus = crds;
                record.SetRingdownCRDSStruct(status);
            },
            [=](const CTOCStatusStruct& record) {
                RingdownUIStatusStruct ui;
                RingdownCRDSStatusStruct status;
                record.GetRingdownUIStruct(ui);
                record.GetRingdownCRDSStruct(status);
                return ui.wRegister4 == error && ui.statusMask.anStatusBit[5] == valveFlag &&
                       ui.statusMask.anStatusBit[0] == efcFlag && status.nCRDSStatus == crds;
            });
        // The tests read the page straight after this call. The empty task queues behind the work
        // the GUI has in hand, which gives the page its turn to draw the packet.
        panel.OnGui([] {});
    }
};

TEST_F(SolidsCrdsTest, ShowsTheModuleAndTheAnalyserFromTheLifeLine) {
    RunLoggedIn([&](panel_testing::PanelDriver& panel, COperatorPanelDlg& main) {
        CMaintSolidsCRDSDlg* dialog = Open(panel, main);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(TextOf(panel, dialog, 1281), CString(_T("0")));
        Publish(panel, 255, 12.5F, 1, -1, -1);
        // The error word is shown in hex (255 as 0xff) and the split with two decimals (12.5 as
        // 12.50).
        EXPECT_EQ(TextOf(panel, dialog, 1290), CString(_T("0xff")));
        EXPECT_EQ(TextOf(panel, dialog, 1282), CString(_T("12.50")));
        EXPECT_EQ(TextOf(panel, dialog, 1173), CString(_T("E2.1")));
        EXPECT_TRUE(Checked(panel, dialog, 1278));
        EXPECT_TRUE(Checked(panel, dialog, 1279)) << "a flag of -1 shows Off";
        EXPECT_TRUE(Checked(panel, dialog, 1287));
        // -1 has every bit set, so a plain test of the bits would light all nine indicators. The
        // page must take it as no status instead.
        for (UINT id = 1294; id <= 1302; ++id)
            EXPECT_FALSE(Checked(panel, dialog, id)) << "no analyser status read";

        // A change of the flags alone still reaches the pairs.
        Publish(panel, 255, 12.5F, 0, 1, 0x2001);
        // The error word and the split are the same as before; the valve goes from 1 to 0 and the
        // other flag from -1 to 1, so both pairs must change over. 0x2001 has bits 0 and 13 set,
        // which light 1294 and 1301 and leave 1302 dark.
        EXPECT_TRUE(Checked(panel, dialog, 1277));
        EXPECT_TRUE(Checked(panel, dialog, 1280));
        EXPECT_TRUE(Checked(panel, dialog, 1294));
        EXPECT_TRUE(Checked(panel, dialog, 1301));
        EXPECT_FALSE(Checked(panel, dialog, 1302));
        panel.Click(dialog, IDCANCEL);
        ASSERT_TRUE(
            panel.WaitUntil([] { return ui_testing::FindWindowOf<CMaintSolidsCRDSDlg>() == nullptr; }));
    });
    // Read after the panel's run has ended, so the stop sent on closing is included. The joined
    // arguments "10" mean one start followed by one stop.
    const auto polling = Device().RequestsOf(_T("StartStopMaintDataPolling"));
    ASSERT_EQ(polling.size(), 2U);
    EXPECT_EQ(polling[0].m_strArg1 + polling[1].m_strArg1, CString(_T("10")));
}

TEST_F(SolidsCrdsTest, SendsCommandsAndShowsTheAnalysersAnswer) {
    // The device's handler may run on another thread than the test: the chosen answer is atomic,
    // and the list of numbers is touched only under the lock.
    std::atomic<int> answer{0};
    std::vector<int> numbers;
    std::mutex lock;
    Device().On(_T("RingdownRequestCommands"), [&](const CTOCRequestPacket& request) {
        // A request without a command record adds no number, so the comparison at the end would
        // fail for it.
        if (const auto* command = dynamic_cast<const CRingdownCRDCommand*>(request.GetData())) {
            const std::lock_guard<std::mutex> hold(lock);
            numbers.push_back(static_cast<int>(command->eCommand));
            EXPECT_EQ(command->lstArguments.GetCount(), 1);
        }
        Reply reply;
        // Read once, so a single request is answered for a single value even if the test moves on.
        const int now = answer;
        if (now == 2)
            return std::optional<Reply>(
                Reply::Result(-3, _T("Failed to receive response from Ringdown CRD Device")));
        reply.out[0] = now == 0 ? _T("0.0012;4.5\r") : _T("\r");
        return std::optional<Reply>(reply);
    });
    RunLoggedIn([&](panel_testing::PanelDriver& panel, COperatorPanelDlg& main) {
        CMaintSolidsCRDSDlg* dialog = Open(panel, main);
        ASSERT_NE(dialog, nullptr);
        panel.OnGui([&] { static_cast<CComboBox*>(dialog->GetDlgItem(1291))->SetCurSel(1); });
        // The closing CR is shown as a mark, alone too when the answer holds nothing else. A
        // failed request puts its error text in the same field. The three texts differ, so no
        // round can pass on what the round before left there.
        const CString shown[] = {_T("0.0012;4.5<CR>"), _T("<CR>"),
                                 _T("Failed to receive response from Ringdown CRD Device")};
        for (int i = 0; i < 3; ++i) {
            answer = i;
            Tap(panel, dialog, 1292);
            // The count runs over the whole test, so round i waits for i + 1 requests.
            ASSERT_TRUE(
                Device().WaitForRequests(_T("RingdownRequestCommands"), static_cast<std::size_t>(i + 1)));
            EXPECT_TRUE(panel.WaitUntil([&] { return TextOf(panel, dialog, 1293) == shown[i]; })) << i;
        }
    });
    const std::lock_guard<std::mutex> hold(lock);
    // The entry at position 1 of the list sends command number 12: the number belongs to the entry
    // and is not its position.
    EXPECT_EQ(numbers, (std::vector<int>{12, 12, 12}));
    // Only a CR that was really received gets a mark; an empty answer stays empty.
    EXPECT_EQ(CMaintSolidsCRDSDlg::ShownAnswer(CString()), CString());
}

TEST_F(SolidsCrdsTest, FailuresAreToldAndTheOutputPairsReturn) {
    Device().Answer(_T("RingdownEFCSetPoints"),
                    Reply::Result(-1, _T("Could not initiate the Ringdown Module Handler")));
    Device().Answer(_T("SetRingdownValve"), Reply::Result(-1, _T("Invalid Ringdown Command")));
    // This reply has both an output text and an error text, and its result is positive. The page
    // shows the output first and still treats the 1 as a failure, which makes two boxes.
    Reply macro = Reply::Result(1, _T("Macro aborted"));
    macro.out[0] = _T("Sniff sequence failed");
    Device().Answer(_T("RingdownCRDSMacros"), macro);
    RunLoggedIn([&](panel_testing::PanelDriver& panel, COperatorPanelDlg& main) {
        CMaintSolidsCRDSDlg* dialog = Open(panel, main);
        ASSERT_NE(dialog, nullptr);
        platform::ui::ClearMessageBoxLog();
        panel.Type(dialog, 1281, _T("45.5"));
        Tap(panel, dialog, 1276);
        ASSERT_TRUE(panel.WaitUntil([&] { return BoxTexts().size() == 1; }));
        EXPECT_EQ(BoxTexts()[0],
                  CString(_T("[E.02.0013] Unable to update Solids Ringdown.\n\rReason(s):\n\rCould ")
                          _T("not initiate the Ringdown Module Handler")));

        TapRadio(panel, dialog, 1278);
        ASSERT_TRUE(panel.WaitUntil([&] { return BoxTexts().size() == 2; }));
        EXPECT_EQ(
            BoxTexts()[1],
            CString(
                _T("[E.02.0047] Unable to change Valve status.\n\rReason(s):\n\rInvalid Ringdown Command")));
        // The tap had already moved the radio, so after the refusal the page must put the pair
        // back to show the valve as it is. Both buttons are checked, since one alone would not
        // show that the pair agrees.
        EXPECT_TRUE(
            panel.WaitUntil([&] { return Checked(panel, dialog, 1277) && !Checked(panel, dialog, 1278); }));

        Tap(panel, dialog, 1304);
        // Two boxes stand from the steps before, and the macro adds two more.
        ASSERT_TRUE(panel.WaitUntil([&] { return BoxTexts().size() == 4; }));
        EXPECT_EQ(BoxTexts()[2], CString(_T("Sniff sequence failed")));
        EXPECT_EQ(BoxTexts()[3], CString(_T("Unable to send Macro.\n\rReason(s):\n\rMacro aborted")));
    });
    const auto setPoints = Device().RequestsOf(_T("RingdownEFCSetPoints"));
    ASSERT_EQ(setPoints.size(), 1U);
    // Both set points go out in one request: the split as typed and the untouched flow as 0. A
    // single request also shows that the refusal was not followed by another try.
    EXPECT_EQ(setPoints[0].m_strArg1 + _T("|") + setPoints[0].m_strArg2, CString(_T("45.5|0")));
    const auto valve = Device().RequestsOf(_T("SetRingdownValve"));
    ASSERT_EQ(valve.size(), 1U);
    // Valve "0" and state "1", joined.
    EXPECT_EQ(valve[0].m_strArg1 + valve[0].m_strArg2, CString(_T("01")));
    EXPECT_EQ(Device().RequestsOf(_T("RingdownCRDSMacros"))[0].m_strArg1, CString(_T("0")));
}

// Set points that the activity check holds back or the device refuses are told in one box with
// the reason; a success shows nothing, and the page stays open throughout.
TEST_F(SolidsCrdsTest, SetPointsThatDoNotGoThroughAreToldOnceWithTheReason) {
    // The constant must be 64 bits wide before the shift; bit 60 does not fit a plain int.
    constexpr ULONGLONG kCrdsActivityBit = 1ULL << 60;
    const CString refused = _T("[E.02.0013] Unable to update Solids Ringdown.\n\rReason(s):\n\r");
    const CString outOfRange = refused + _T("Value out of range");
    std::atomic<bool> refuse{true};
    Device().On(_T("RingdownEFCSetPoints"), [&](const CTOCRequestPacket&) {
        return std::optional<Reply>(refuse ? Reply::Result(-1, _T("Value out of range")) : Reply::Result(0));
    });
    RunLoggedIn([&](panel_testing::PanelDriver& panel, COperatorPanelDlg& main) {
        CMaintSolidsCRDSDlg* dialog = Open(panel, main);
        ASSERT_NE(dialog, nullptr);
        platform::ui::ClearMessageBoxLog();
        // Taps are handled in order: each later box also tells that the taps before it are done.
        const auto setNow = [&](std::size_t requests, std::size_t boxes) {
            // Both counts are totals since the start of the test, not additions. A total already
            // reached lets the wait return at once.
            Tap(panel, dialog, 1276);
            EXPECT_TRUE(Device().WaitForRequests(_T("RingdownEFCSetPoints"), requests));
            EXPECT_TRUE(panel.WaitUntil([&] { return BoxTexts().size() >= boxes; }));
        };

        // Another CRDS action runs on the device: nothing is sent.
        maint_testing::Status(
            Device(), panel,
            [&](CTOCStatusStruct& record) { record.SetOngoingActivityMask(kCrdsActivityBit); },
            [&](const CTOCStatusStruct& record) {
                return record.GetOngoingActivityMask() == kCrdsActivityBit;
            });
        // Zero requests are no wait at all, so the box is what shows that the tap has been
        // handled; only then does the check for an empty request list mean anything.
        setNow(0, 1);
        EXPECT_TRUE(Device().RequestsOf(_T("RingdownEFCSetPoints")).empty());

        // The panel must have taken in the cleared mask before the next tap, or that tap would be
        // held back too.
        maint_testing::Status(
            Device(), panel, [](CTOCStatusStruct& record) { record.SetOngoingActivityMask(0); },
            [](const CTOCStatusStruct& record) { return record.GetOngoingActivityMask() == 0; });
        panel.Type(dialog, 1281, _T("12.5"));
        setNow(1, 2);

        refuse = false;
        panel.Type(dialog, 1283, _T("20"));
        // Two boxes already stand, so this does not prove the success silent. The next refusal
        // does: a box for the success would take the third place and make four in all.
        setNow(2, 2);
        refuse = true;
        setNow(3, 3);

        const std::vector<CString> boxes = BoxTexts();
        ASSERT_EQ(boxes.size(), 3U);
        // The reason for a held-back tap comes from the panel's own activity check, so only the
        // opening words and the presence of more text are compared. The device's refusals are
        // compared whole.
        EXPECT_EQ(boxes[0].Find(refused), 0) << boxes[0].ToUtf8();
        EXPECT_GT(boxes[0].GetLength(), refused.GetLength()) << "the refusal's reason follows";
        EXPECT_EQ(boxes[1], outOfRange) << boxes[1].ToUtf8();
        EXPECT_EQ(boxes[2], outOfRange) << "nothing shown for the success: " << boxes[2].ToUtf8();
        bool open = false;
        panel.OnGui([&] { open = dialog->GetSafeHwnd() != nullptr && dialog->IsWindowVisible(); });
        EXPECT_TRUE(open);
    });
    std::vector<CString> sent;
    for (const CTOCRequestPacket& request : Device().RequestsOf(_T("RingdownEFCSetPoints")))
        sent.push_back(request.m_strArg1 + _T("|") + request.m_strArg2);
    // The held-back tap left no request. The last two are equal because the fields keep their
    // values after a success, so tapping again sends the same pair.
    EXPECT_EQ(sent, (std::vector<CString>{_T("12.5|0"), _T("12.5|20"), _T("12.5|20")}));
}

} // namespace
