// External I/O and the at-line autosampler against the fake device: what
// opening reads, the valve masks the radios can show, analog outputs checked
// before they are sent, and relays read back after each change.
#include "operator_panel/maintenance/external_io/maint_at_line_dlg.h"
#include "operator_panel/maintenance/tests/maint_test_support.h"
#include "platform/ui/message_box.h"

#include <map>
#include <vector>

namespace {

using maint_testing::Checked;
using maint_testing::Tap;
using maint_testing::TextOf;
using panel_testing::Reply;

// Radio ids in the order of the mask's bits: for the first eight, index n stands for mask 1 << n,
// so mask 4 is kValves[2], id 1278, and mask 128 is kValves[7], id 1283. The last id, 1352, has no
// bit; it is the radio for mask 0. Inserting an id in the middle would break this pairing.
constexpr UINT kValves[] = {1276, 1277, 1278, 1279, 1280, 1281, 1282, 1283, 1352};
// Edit ids in output order: index i is analog output i + 1. The first id lies apart from the other
// three, so an id can't be worked out from the output number.
constexpr UINT kAnalogEdits[] = {1350, 1295, 1296, 1297};

// Puts the texts into the reply's out values from index 0 up. The failure cases pass an empty
// list, which leaves out untouched and sends just the result code and error text.
Reply Answer(std::initializer_list<const TCHAR*> out, int result = 0, const CString& error = CString()) {
    Reply reply = Reply::Result(result, error);
    int i = 0;
    for (const TCHAR* text : out)
        reply.out[i++] = text;
    return reply;
}

// Scripts the device's valve answers and turns radios and requests into lists that compare in one
// step. The exchange counter belongs to the fixture, and googletest builds a new fixture for each
// test, so each script starts at its first reply.
class AtLineTest : public panel_testing::PanelFixture {
protected:
    // The device's valve mask: what each exchange answers, in turn (the last repeats).
    void ValveAnswers(std::vector<Reply> replies) {
        // The handler keeps its own copy of the replies, because it is called long after this
        // function has returned.
        Device().On(_T("ExchangeAtLineValveMask"), [this, replies](const CTOCRequestPacket&) {
            // The opening read takes index 0 and each later exchange the next one. With 7 replies,
            // an eighth exchange has index 7, which min() brings back to 6, the last. The list
            // needs at least one reply: size() - 1 is unsigned and would wrap on an empty one.
            const std::size_t i = m_valveExchanges++;
            return std::optional<Reply>(replies[std::min(i, replies.size() - 1)]);
        });
    }
    CMaintAtLineDlg* Open(panel_testing::PanelDriver& panel, COperatorPanelDlg& main) {
        return maint_testing::OpenScreen<CMaintAtLineDlg>(panel, main, 1167);
    }
    // The valve radios checked, by id.
    static std::vector<UINT> CheckedValves(panel_testing::PanelDriver& panel, CWnd* dialog) {
        // Collected in kValves order, so a test can compare with a plain list. An empty result
        // means that no radio is checked, not even "all off".
        std::vector<UINT> checked;
        for (const UINT id : kValves)
            if (Checked(panel, dialog, id))
                checked.push_back(id);
        return checked;
    }
    // Joins the two arguments with a bar so that an empty one still shows: a read of the mask
    // gives "|", setting mask 2 gives "2|", and output 3 set to 75 gives "3|75".
    std::vector<CString> Sent(const CString& command) {
        std::vector<CString> sent;
        for (const auto& request : Device().RequestsOf(command))
            sent.push_back(request.m_strArg1 + _T("|") + request.m_strArg2);
        return sent;
    }

    std::atomic<std::size_t> m_valveExchanges{0};
};

TEST_F(AtLineTest, OpeningReadsValvesOutputsAndRelays) {
    // Mask 4 has only bit 2 set, which is kValves[2].
    ValveAnswers({Answer({_T("4")})});
    // The last text isn't a number, to show that such a value appears as "--" while its neighbours
    // are still drawn.
    Device().Answer(_T("GetAnalogOutputValues"), Answer({_T("0"), _T("55"), _T("100"), _T("x7")}));
    // Mask 5 is bits 0 and 2, and bit n belongs to relay #(n + 3), so relays #3 and #5 are on. Ids
    // 1358 to 1361 are the "on" radios and 1354 to 1357 the "off" radios, in the same relay order.
    Device().Answer(_T("GetOutputRelayMask"), Answer({_T("5")}));
    RunLoggedIn([&](panel_testing::PanelDriver& panel, COperatorPanelDlg& main) {
        CMaintAtLineDlg* dialog = Open(panel, main);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(CheckedValves(panel, dialog), std::vector<UINT>{1278}) << "Std #2";
        EXPECT_EQ(TextOf(panel, dialog, kAnalogEdits[0]), CString(_T("0")));
        EXPECT_EQ(TextOf(panel, dialog, kAnalogEdits[1]), CString(_T("55")));
        EXPECT_EQ(TextOf(panel, dialog, kAnalogEdits[2]), CString(_T("100")));
        EXPECT_EQ(TextOf(panel, dialog, kAnalogEdits[3]), CString(_T("--"))) << "not a number";
        // Relays #3 and #5 on, #4 and #6 off.
        const std::vector<bool> on = {Checked(panel, dialog, 1358), Checked(panel, dialog, 1359),
                                      Checked(panel, dialog, 1360), Checked(panel, dialog, 1361)};
        const std::vector<bool> off = {Checked(panel, dialog, 1354), Checked(panel, dialog, 1355),
                                       Checked(panel, dialog, 1356), Checked(panel, dialog, 1357)};
        EXPECT_EQ(on, (std::vector<bool>{true, false, true, false}));
        EXPECT_EQ(off, (std::vector<bool>{false, true, false, true}));
    });
    EXPECT_EQ(Sent(_T("ExchangeAtLineValveMask")), std::vector<CString>{_T("|")}) << "a read sends no mask";
}

TEST_F(AtLineTest, TheValveRadiosShowOneOpenValveOrNone) {
    struct Case {
        const char* name;
        UINT tapped;
        Reply reply;
        CString sent;
        std::vector<UINT> checked;
        CString box;
    };
    // The reply's result tells which half of the exchange failed: 1 the setting, 2 the reading, 3
    // both, each with its own message. An empty error text is replaced by the general E.02.0007
    // text. Mask 3 is no failure: bits 0 and 1 are two open valves, which one radio can't show, so
    // none is checked and no box appears.
    const std::vector<Case> cases = {
        {"QC #4", 1283, Answer({_T("128")}), _T("128|"), {1283}, CString()},
        {"all off", 1352, Answer({_T("0")}), _T("0|"), {1352}, CString()},
        {"two valves open", 1276, Answer({_T("3")}), _T("1|"), {}, CString()},
        {"setting failed",
         1277,
         Answer({}, 1, _T("Valve stuck")),
         _T("2|"),
         {},
         _T("[E.02.0225] Unable to set At-Line Autosampler valve\n\rReason(s)\n\r\n\rValve stuck")},
        {"reading failed",
         1277,
         Answer({}, 2),
         _T("2|"),
         {},
         _T("[E.02.0226] Unable to retrive At-Line Autosampler valve\n\rReason(s)\n\r\n\r[E.02.0007] An ")
         _T("unexpected ")
         _T("error has occured.\nThe system will not be able to process the operation requested.")},
        {"both failed",
         1277,
         Answer({}, 3, _T("Board gone")),
         _T("2|"),
         {},
         _T("[E.02.0227] Unable to set and retrive At-Line Autosampler valve\n\rReason(s)\n\r\n\rBoard ")
         _T("gone")},
    };
    // The first reply serves the read made on opening, so case i is answered by replies[i + 1].
    std::vector<Reply> replies = {Answer({_T("0")})};
    for (const Case& test : cases)
        replies.push_back(test.reply);
    ValveAnswers(replies);
    RunLoggedIn([&](panel_testing::PanelDriver& panel, COperatorPanelDlg& main) {
        CMaintAtLineDlg* dialog = Open(panel, main);
        ASSERT_NE(dialog, nullptr);
        // The cases share one open screen, so each starts from the radios the case before it left.
        // Their order must match the order of the replies.
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const Case& test = cases[i];
            SCOPED_TRACE(test.name);
            platform::ui::ClearMessageBoxLog();
            Tap(panel, dialog, test.tapped);
            // The opening read is request 1, so case i brings the total to i + 2.
            ASSERT_TRUE(Device().WaitForRequests(_T("ExchangeAtLineValveMask"), i + 2));
            // The result of this wait is dropped on purpose: it only gives the radios time to
            // change, and the comparison below then reports both lists if they differ.
            panel.WaitUntil([&] { return CheckedValves(panel, dialog) == test.checked; }, 3000);
            EXPECT_EQ(Sent(_T("ExchangeAtLineValveMask")).back(), test.sent);
            EXPECT_EQ(CheckedValves(panel, dialog), test.checked);
            // A box may come up later than the radios change, so an expected one is waited for
            // before the texts are compared.
            if (!test.box.IsEmpty()) {
                ASSERT_TRUE(panel.WaitUntil([&] { return !BoxTexts().empty(); }));
            }
            EXPECT_EQ(BoxTexts(),
                      test.box.IsEmpty() ? std::vector<CString>{} : std::vector<CString>{test.box});
        }
    });
}

TEST_F(AtLineTest, AValveChangeWithoutTheRightKeepsTheOldMask) {
    // Mask 16 is bit 4, kValves[4], so radio 1280 is the one that must be checked again at the
    // end.
    ValveAnswers({Answer({_T("16")})});
    RunLoggedIn([&](panel_testing::PanelDriver& panel, COperatorPanelDlg& main) {
        CMaintAtLineDlg* dialog = Open(panel, main);
        ASSERT_NE(dialog, nullptr);
        // The right taken away while the screen is open.
        panel.OnGui([&] { SetCurrentUserRights(0x7FFFFFFFu & ~0x400000u); });
        platform::ui::ClearMessageBoxLog();
        // The radio is checked by hand first, so the final wait for 1280 can only succeed if the
        // screen really puts the old mask back.
        panel.OnGui([&] { dialog->CheckDlgButton(1276, BST_CHECKED); });
        Tap(panel, dialog, 1276);
        ASSERT_TRUE(panel.WaitUntil([&] { return !BoxTexts().empty(); }));
        EXPECT_EQ(BoxTexts()[0],
                  CString(_T("[E.02.0180] You are not authorized to perform system maintenace. ")));
        EXPECT_TRUE(panel.WaitUntil([&] { return CheckedValves(panel, dialog) == std::vector<UINT>{1280}; }));
    });
    EXPECT_EQ(Device().RequestsOf(_T("ExchangeAtLineValveMask")).size(), 1u) << "the opening read only";
}

TEST_F(AtLineTest, AnalogOutputsAreCheckedBeforeSendingAndReadBack) {
    // The device gives these four values on every read, whatever was set. That is how the test
    // tells a value read back (30) from the one typed (75).
    Device().Answer(_T("GetAnalogOutputValues"), Answer({_T("10"), _T("20"), _T("30"), _T("40")}));
    RunLoggedIn([&](panel_testing::PanelDriver& panel, COperatorPanelDlg& main) {
        CMaintAtLineDlg* dialog = Open(panel, main);
        ASSERT_NE(dialog, nullptr);
        // Taken before the change, so that the wait below is for a new read and not for the one
        // made on opening.
        const std::size_t reads = Device().RequestsOf(_T("GetAnalogOutputValues")).size();
        panel.Type(dialog, kAnalogEdits[2], _T("75"));
        Tap(panel, dialog, 1348);
        ASSERT_TRUE(Device().WaitForRequests(_T("GetAnalogOutputValues"), reads + 1));
        // The edit shows what the device reads back.
        EXPECT_TRUE(panel.WaitUntil([&] { return TextOf(panel, dialog, kAnalogEdits[2]) == _T("30"); }));
        EXPECT_EQ(Sent(_T("SetAnalogOutputValues")), std::vector<CString>{_T("3|75")});

        // One value just above the allowed range and one that is no number at all; both must give
        // the same message, which names the output from 1 up.
        for (const CString& typed : {CString(_T("101")), CString()}) {
            platform::ui::ClearMessageBoxLog();
            panel.Type(dialog, kAnalogEdits[0], typed);
            Tap(panel, dialog, 1346);
            ASSERT_TRUE(panel.WaitUntil([&] { return !BoxTexts().empty(); }));
            EXPECT_EQ(BoxTexts()[0],
                      CString(_T("[E.02.0347] Unable to set Analog output values\n\rReason(s)\n\r\n\r")
                              _T("Analog output #1. should be a numeric value between 0 and 100.")));
        }
    });
    EXPECT_EQ(Device().RequestsOf(_T("SetAnalogOutputValues")).size(), 1u);
}

TEST_F(AtLineTest, ARelayChangeIsReadBack) {
    // The fake relay board: the set handler changes the mask and the read handler reports it, so
    // the radios can only follow a change that was really sent and read back. Both variables are
    // captured by reference and must outlive the run.
    std::atomic<int> mask{0};
    std::atomic<bool> failing{false};
    Device().On(_T("GetOutputRelayMask"), [&mask](const CTOCRequestPacket&) {
        CString text;
        text.Format(_T("%d"), mask.load());
        return std::optional<Reply>(Answer({text.GetString()}));
    });
    Device().On(_T("SetOutputRelay"), [&mask, &failing](const CTOCRequestPacket& request) {
        if (failing)
            return std::optional<Reply>(Reply::Result(-1, _T("Relay board")));
        // The first argument is the bit number as a single digit: "2" gives 1 << 2 = 4, which is
        // relay #5.
        const int bit = 1 << (request.m_strArg1[0] - _T('0'));
        mask = request.m_strArg2 == _T("1") ? (mask | bit) : (mask & ~bit);
        return std::optional<Reply>(Reply::Result(0));
    });
    RunLoggedIn([&](panel_testing::PanelDriver& panel, COperatorPanelDlg& main) {
        CMaintAtLineDlg* dialog = Open(panel, main);
        ASSERT_NE(dialog, nullptr);
        Tap(panel, dialog, 1360); // relay #5 on
        // 1360 and 1356 are the "on" and "off" radios of the same relay, so both have to change.
        ASSERT_TRUE(
            panel.WaitUntil([&] { return Checked(panel, dialog, 1360) && !Checked(panel, dialog, 1356); }));
        EXPECT_EQ(Sent(_T("SetOutputRelay")), std::vector<CString>{_T("2|1")});

        // A failed change keeps the radios; a failed read clears them.
        failing = true;
        platform::ui::ClearMessageBoxLog();
        Tap(panel, dialog, 1356);
        ASSERT_TRUE(panel.WaitUntil([&] { return !BoxTexts().empty(); }));
        EXPECT_EQ(BoxTexts()[0],
                  CString(_T("[E.02.0353] Unable to set Output Relay.\n\rReason(s)\n\r\n\rRelay board")));
        EXPECT_TRUE(Checked(panel, dialog, 1360));
    });
}

} // namespace
