// The syringe pump's own rules beside the shared life cycle: the sizes each
// mode offers and the one chosen from the fitted syringe, speeds that no
// step carries, the question when another size is picked with changes, and
// volumes in millilitres.
#include "operator_panel/config_dialogs/syringe_pump_dlg.h"
#include "operator_panel/config_dialogs/tests/dialog_session.h"
#include "operator_panel/widgets/combo/data_combo.h"
#include "shared_types/records/enums.h"

#include <string>

namespace {

using config_testing::PanelDriver;
using config_testing::Press;
using config_testing::Reply;
using config_testing::TextOf;
using Dialog = CCnfgAdvSyringePumpDlg;

// Opens the syringe pump dialog with a chosen syringe fitted and checks what it offers, asks and
// stores. SetUp gives the device the default syringe list, which a test may replace before it
// calls Open. Open applies the device state, then fits the syringe and waits until the panel knows
// it, because the dialog chooses its size from that status. Scripts change values through Pick and
// Type; picking another size with changes pending raises the question below, so AnswerQuestion has
// to be called before such a pick. Afterwards the lists sent and the boxes raised are compared.
const CString kQuestion =
    _T("[N.02.0338] Current syringe pump data has been changed.\n\rDo you want to save the changes ?.");

CTOCCnfgSyringePumpHeader DefaultList() {
    CTOCCnfgSyringePumpHeader list;
    CTOCCnfgSyringePumpHeader::CreateDefaultSyringes(list);
    return list;
}

// Returns a pointer into the given list, so it is good only as long as that list lives. With
// duplicates the first entry wins, and a size that is missing gives nullptr; the tests use the
// result unchecked and so must ask for sizes the list holds.
CTOCCnfgSyringePump* EntryOf(CTOCCnfgSyringePumpHeader& list, SyringeSize size) {
    // GetNext returns the entry and moves the position on, which is why the loop has no step of
    // its own.
    for (POSITION at = list.lstSyringePumps.GetHeadPosition(); at != nullptr;) {
        CTOCCnfgSyringePump* pump = list.lstSyringePumps.GetNext(at);
        if (pump->syringesizePump == size)
            return pump;
    }
    return nullptr;
}

class SyringePumpTest : public config_testing::DialogFixture {
protected:
    // The base goes first, so that the device is ready when the record attaches to it. Storing the
    // default list here lets a test that needs nothing special go straight to Open.
    void SetUp() override {
        config_testing::DialogFixture::SetUp();
        m_record = std::make_unique<config_testing::RecordDevice<CTOCCnfgSyringePumpHeader>>(
            Device(), _T("FindAllSyringePumps"), _T("UpdateSyringePumps"), 16);
        m_record->SetStored(DefaultList());
    }
    // Changes the device's status and waits until the panel has taken it over. Without the wait,
    // the dialog could open with the size of an earlier case still in force.
    void Fit(PanelDriver& panel, SyringeSize size) {
        Device().ChangeStatus([size](CTOCStatusStruct& status) { status.SetActiveSyringeSize(size); });
        ASSERT_TRUE(panel.WaitUntil([&] { return GetGlobalStatus().GetActiveSyringeSize() == size; }));
    }
    // Opens the dialog with `size` fitted and the device in `state`.
    INT_PTR Open(SyringeSize size, const std::function<void(PanelDriver&, Dialog&)>& script,
                 const config_testing::DeviceState& state = {}) {
        INT_PTR result = -2;
        InPanel([&](PanelDriver& panel) {
            // State first, then the syringe, then the empty log: boxes raised on the way to the
            // dialog do not count among its own.
            config_testing::ApplyState(Device(), panel, state);
            Fit(panel, size);
            platform::ui::ClearMessageBoxLog();
            result = config_testing::RunDialog<Dialog>(
                panel, [] { return Dialog().DoModal(); }, [&](Dialog& dialog) { script(panel, dialog); });
        });
        return result;
    }
    // Keeps the order of the list and its duplicates, so a comparison also finds an item that is
    // out of place or offered twice.
    static std::vector<CString> Items(PanelDriver& panel, Dialog& dialog, UINT id) {
        std::vector<CString> items;
        panel.OnGui([&] {
            auto* list = static_cast<CComboBox*>(dialog.GetDlgItem(id));
            for (int i = 0; i < list->GetCount(); ++i) {
                CString text;
                list->GetLBText(i, text);
                items.push_back(text);
            }
        });
        return items;
    }
    // An empty text means that nothing is chosen; the tests rely on this for a fitted size that
    // the dialog does not know.
    static CString Chosen(PanelDriver& panel, Dialog& dialog, UINT id) {
        CString text;
        panel.OnGui([&] { text = ComboGetSelectedText(*static_cast<CComboBox*>(dialog.GetDlgItem(id))); });
        return text;
    }
    // Picks the item as a tap on the open list does.
    static void Pick(PanelDriver& panel, Dialog& dialog, UINT id, const CString& item) {
        // The item must match a full text in the list. FindStringExact gives -1 for one that is
        // missing, and SetCurSel(-1) then clears the selection. The notice has to be sent
        // separately, as SetCurSel sends none.
        panel.OnGui([&] {
            auto* list = static_cast<CComboBox*>(dialog.GetDlgItem(id));
            list->SetCurSel(list->FindStringExact(-1, item));
        });
        Press(panel, dialog, id, CBN_SELENDOK);
    }
    // Gives the answer to the question about changes and the first button to other boxes, so an
    // error report is not answered with a button it lacks. The script stays in force until it is
    // replaced: one call with IDYES serves two picks in a row.
    static void AnswerQuestion(int answer) {
        platform::ui::SetMessageBoxScript([answer](const platform::ui::MessageBoxRecord& box) {
            return std::optional<int>(
                box.text == kQuestion ? answer : platform::ui::MessageBoxButtons(box.type).front());
        });
    }
    static BOOL Modified(PanelDriver& panel, Dialog& dialog) {
        BOOL modified = FALSE;
        panel.OnGui([&] { modified = dialog.IsModified(); });
        return modified;
    }

    // Held by pointer because it is made in SetUp, after the base fixture. It has to outlive Open,
    // as the tests read Sent() from it afterwards.
    std::unique_ptr<config_testing::RecordDevice<CTOCCnfgSyringePumpHeader>> m_record;
};

// Runs both oxidation modes over one stored list with two extra entries, an unknown size and a
// second 25 mL, and opens the dialog once for each fitted syringe.
TEST_F(SyringePumpTest, EachModeOffersItsSizesAndChoosesTheOneFitted) {
    // An unknown size is never offered; a duplicate is offered twice.
    CTOCCnfgSyringePumpHeader stored = DefaultList();
    // A copy of a valid entry with only the size changed, so it is the size alone that keeps it
    // off the list.
    auto* unknown = new CTOCCnfgSyringePump(*EntryOf(stored, SYRINGE_1ML));
    unknown->syringesizePump = static_cast<SyringeSize>(3000);
    stored.lstSyringePumps.AddTail(unknown);
    stored.lstSyringePumps.AddTail(new CTOCCnfgSyringePump(*EntryOf(stored, SYRINGE_25ML)));
    m_record->SetStored(stored);
    struct Case {
        int mode;
        SyringeSize fitted;
        CString chosen; // empty: none
    };
    // The seven default sizes without the 500 microlitre one leave six, and the second 25 mL makes
    // seven items.
    const std::vector<CString> wet{_T("0.10 mL"), _T("1 mL"),  _T("2.5 mL"), _T("5 mL"),
                                   _T("10 mL"),   _T("25 mL"), _T("25 mL")};
    // Combustion also leaves out 0.10 mL and both 25 mL entries, so four sizes remain.
    const std::vector<CString> combustion{_T("1 mL"), _T("2.5 mL"), _T("5 mL"), _T("10 mL")};
    for (const int mode : {OXIDATION_MODE_WET_CHEMISTRY, OXIDATION_MODE_COMBUSTION}) {
        // Set before the session starts, so that the panel works in this mode from the beginning.
        Device().SetOxidationMode(mode);
        const bool isWet = mode == OXIDATION_MODE_WET_CHEMISTRY;
        // A fitted size that is not offered leads to one that is: 500 microlitres gives 1 mL in
        // both modes, and under combustion 25 mL gives 5 mL and 100 microlitres gives 1 mL. The
        // unknown size 2000 leaves nothing chosen.
        const std::vector<Case> cases =
            isWet ? std::vector<Case>{{mode, SYRINGE_500UL, _T("1 mL")},
                                      {mode, SYRINGE_5ML, _T("5 mL")},
                                      {mode, static_cast<SyringeSize>(2000), CString()}}
                  : std::vector<Case>{{mode, SYRINGE_500UL, _T("1 mL")},
                                      {mode, SYRINGE_25ML, _T("5 mL")},
                                      {mode, SYRINGE_2_5ML, _T("2.5 mL")},
                                      {mode, SYRINGE_100UL, _T("1 mL")}};
        // The cases of one mode share a session, and Open changes the fitted syringe between them.
        InOneSession([&] {
            for (const Case& test : cases) {
                SCOPED_TRACE(std::to_string(mode) + " fitted " + std::to_string(test.fitted));
                Open(test.fitted, [&](PanelDriver& panel, Dialog& dialog) {
                    EXPECT_EQ(Items(panel, dialog, Dialog::kSizeId), isWet ? wet : combustion);
                    EXPECT_EQ(Chosen(panel, dialog, Dialog::kSizeId), test.chosen);
                    // Fields that belong to a size are enabled and filled only when a size is
                    // chosen; otherwise they are disabled and empty.
                    const bool shown = !test.chosen.IsEmpty();
                    EXPECT_EQ(config_testing::Enabled(panel, dialog, Dialog::kLoopId), shown);
                    EXPECT_EQ(config_testing::Enabled(panel, dialog, Dialog::kSampleAspirateId), shown);
                    EXPECT_EQ(TextOf(panel, dialog, Dialog::kLoopId).IsEmpty(), !shown);
                    EXPECT_EQ(Chosen(panel, dialog, Dialog::kSampleAspirateId).IsEmpty(), !shown);
                    // The general settings stay, whatever is chosen.
                    EXPECT_TRUE(config_testing::Enabled(panel, dialog, Dialog::kBubbleStepsId));
                    EXPECT_EQ(TextOf(panel, dialog, Dialog::kBubbleStepsId), CString(_T("192")));
                    // Choosing a size on opening is not a change by the operator, even where it
                    // differs from the fitted one.
                    EXPECT_FALSE(Modified(panel, dialog));
                    Press(panel, dialog, IDCANCEL);
                });
            }
        });
    }
    EXPECT_TRUE(m_record->Sent().empty());
}

// The odd speed belongs to one entry and one field: it must survive a store of something else and
// must not show up in other lists or at other sizes.
TEST_F(SyringePumpTest, ASpeedNoStepCarriesIsShownAndStoredUnchanged) {
    CTOCCnfgSyringePumpHeader stored = DefaultList();
    EntryOf(stored, SYRINGE_1ML)->sSmplAspirateSpeedpct = 15;
    m_record->SetStored(stored);
    Open(SYRINGE_1ML, [&](PanelDriver& panel, Dialog& dialog) {
        EXPECT_EQ(Chosen(panel, dialog, Dialog::kSampleAspirateId), CString(_T("15")));
        // The other speed list keeps its twelve plain steps; 15 is not among them.
        EXPECT_EQ(Items(panel, dialog, Dialog::kSampleDispenseId),
                  (std::vector<CString>{_T("2"), _T("5"), _T("10"), _T("20"), _T("30"), _T("40"), _T("50"),
                                        _T("60"), _T("70"), _T("80"), _T("90"), _T("100")}));
        panel.Type(&dialog, Dialog::kBacklashStepsId, _T("60"));
        // Save stores and leaves the dialog open without pending changes, so the pick of another
        // size below raises no question.
        Press(panel, dialog, Dialog::kSaveId);
        EXPECT_FALSE(Modified(panel, dialog));
        // Another size shows the plain steps again.
        Pick(panel, dialog, Dialog::kSizeId, _T("2.5 mL"));
        // Twelve again: the extra 15 does not stay in the list once a size with a plain speed is
        // shown.
        EXPECT_EQ(Items(panel, dialog, Dialog::kSampleAspirateId).size(), 12u);
        EXPECT_EQ(Chosen(panel, dialog, Dialog::kSampleAspirateId), CString(_T("80")));
        Press(panel, dialog, IDCANCEL);
    });
    ASSERT_EQ(m_record->Sent().size(), 1u);
    // A local copy, because EntryOf needs a list it may hand out changeable pointers to.
    CTOCCnfgSyringePumpHeader sent = m_record->Sent()[0];
    EXPECT_EQ(sent.nBacklashSteps, 60);
    EXPECT_EQ(EntryOf(sent, SYRINGE_1ML)->sSmplAspirateSpeedpct, 15);
    EXPECT_TRUE(BoxTexts().empty());
}

// Takes the question through No, through Yes with a store that succeeds, and through Yes with a
// store that fails, in one opening. The edits build on each other, so the order of the steps
// matters.
TEST_F(SyringePumpTest, PickingAnotherSizeWithChangesAsksWhetherToStoreThemFirst) {
    // One reply for each of the first two stores: the first succeeds, the second fails. The third,
    // made by Save, finds the queue used up and succeeds.
    m_record->QueueStoreReplies({Reply(), Reply::Result(-1, _T("Flash store full."))});
    const INT_PTR result = Open(SYRINGE_1ML, [&](PanelDriver& panel, Dialog& dialog) {
        // "No" drops the change.
        Pick(panel, dialog, Dialog::kSampleAspirateId, _T("50"));
        EXPECT_TRUE(Modified(panel, dialog));
        AnswerQuestion(IDNO);
        Pick(panel, dialog, Dialog::kSizeId, _T("2.5 mL"));
        EXPECT_FALSE(Modified(panel, dialog));
        // Nothing is pending after the No, so going back asks nothing. The 80 that appears instead
        // of 50 shows that the change was really dropped.
        Pick(panel, dialog, Dialog::kSizeId, _T("1 mL"));
        EXPECT_EQ(Chosen(panel, dialog, Dialog::kSampleAspirateId), CString(_T("80")));
        // "Yes" stores the whole list with the change, then shows the size picked.
        Pick(panel, dialog, Dialog::kSampleDispenseId, _T("60"));
        AnswerQuestion(IDYES);
        Pick(panel, dialog, Dialog::kSizeId, _T("5 mL"));
        // The 60 belonged to the 1 mL entry; the 5 mL one shows its own 80.
        EXPECT_EQ(Chosen(panel, dialog, Dialog::kSampleDispenseId), CString(_T("80")));
        EXPECT_FALSE(Modified(panel, dialog));
        // A store that fails keeps the size and its change; Save then stores it.
        panel.Type(&dialog, Dialog::kLoopId, _T("7.5"));
        // The answer is still Yes, but this store gets the queued failure, so the dialog returns
        // the list to 5 mL instead of moving on to 10 mL.
        Pick(panel, dialog, Dialog::kSizeId, _T("10 mL"));
        EXPECT_EQ(Chosen(panel, dialog, Dialog::kSizeId), CString(_T("5 mL")));
        EXPECT_EQ(TextOf(panel, dialog, Dialog::kLoopId), CString(_T("7.5")));
        EXPECT_TRUE(Modified(panel, dialog));
        // Shows that the kept change can be stored without being typed again.
        Press(panel, dialog, Dialog::kSaveId);
        EXPECT_FALSE(Modified(panel, dialog));
        Press(panel, dialog, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    // The failed store counts as well, since the device received it before refusing: Yes, the
    // failed Yes, then Save.
    ASSERT_EQ(m_record->Sent().size(), 3u);
    CTOCCnfgSyringePumpHeader first = m_record->Sent()[0];
    EXPECT_EQ(first.lstSyringePumps.GetCount(), 7);
    EXPECT_EQ(EntryOf(first, SYRINGE_1ML)->sSmplDispenseSpeedpct, 60);
    // Still 80 in the stored list, so the 50 answered with No has not slipped in with the later
    // change.
    EXPECT_EQ(EntryOf(first, SYRINGE_1ML)->sSmplAspirateSpeedpct, 80);
    // Sizes the mode hides go back as fetched, in microlitres.
    EXPECT_DOUBLE_EQ(EntryOf(first, SYRINGE_500UL)->dSyringeLoopVol, 1500);
    CTOCCnfgSyringePumpHeader last = m_record->Sent()[2];
    // 7.5 mL typed is 7500 microlitres in the record.
    EXPECT_DOUBLE_EQ(EntryOf(last, SYRINGE_5ML)->dSyringeLoopVol, 7500);
    // The list from Save still carries the speed stored by the earlier Yes, so later stores build
    // on it rather than on the list first fetched.
    EXPECT_EQ(EntryOf(last, SYRINGE_1ML)->sSmplDispenseSpeedpct, 60);
    const std::vector<CString> boxes = BoxTexts();
    // One question each for the No, the Yes and the Yes whose store failed; the pick back to 1 mL
    // and Save raised none.
    EXPECT_EQ(std::count(boxes.begin(), boxes.end(), kQuestion), 3);
    EXPECT_EQ(boxes.back(), CString(_T("[E.02.0013] Unable to update Syringe Pump configuration.\n\r")
                                    _T("Reason(s):\n\rFlash store full.")));
}

// Both typed values lie beyond their upper limits, 26.5 over 26 and 11 over 10. Save must refuse
// them together, with the volume limit given in the unit shown.
TEST_F(SyringePumpTest, MillilitresShowTheVolumesWithTheirRangesAndLabels) {
    Open(SYRINGE_1ML, [&](PanelDriver& panel, Dialog& dialog) {
        EXPECT_EQ(TextOf(panel, dialog, Dialog::kLoopId), CString(_T("2.000")));
        // The two labels are reached by their control numbers. Their texts are compared exactly,
        // including the blank at the end of the second.
        EXPECT_EQ(TextOf(panel, dialog, 1243), CString(_T("Syringe Loop Volume(mL)")));
        EXPECT_EQ(TextOf(panel, dialog, 1239), CString(_T("Volume to Acid Bottle (mL) ")));
        panel.Type(&dialog, Dialog::kLoopId, _T("26.5"));
        panel.Type(&dialog, Dialog::kDelayId, _T("11"));
        Press(panel, dialog, Dialog::kSaveId);
        // A refused Save leaves the changes pending, so the operator can correct them.
        EXPECT_TRUE(Modified(panel, dialog));
        Press(panel, dialog, IDCANCEL);
    });
    EXPECT_TRUE(m_record->Sent().empty());
    ASSERT_FALSE(BoxTexts().empty());
    // Both reasons stand in one box, the volume first. A store refused by the dialog itself says
    // "Unable to save", while one that fails at the device says "Unable to update".
    EXPECT_EQ(BoxTexts()[0],
              CString(_T("[E.02.0019] Unable to save Syringe Pump configuration.\r\nReason(s):")
                      _T("\n\rSyringe Loop Volume(mL) should be a numeric value between 0 and 26.")
                      _T("\n\rDelay after Aspirate/Dispense (Seconds) should be a numeric value ")
                      _T("between 0 and 10.")));
}

// While the activity is blocked the values can still be edited, which leaves the question as a
// second way to a store. Answering Yes must meet the same refusal.
TEST_F(SyringePumpTest, WhileTheGuardRefusesSaveIsDisabledAndYesReportsTheRefusal) {
    config_testing::DeviceState blocked;
    // Bit 13 of the mask stands for activity 13, the one asked about in the script.
    blocked.activities = 1ull << 13;
    CString reason;
    Open(
        SYRINGE_1ML,
        [&](PanelDriver& panel, Dialog& dialog) {
            // Called for its text: the panel's own reason is fetched here, so the expected message
            // below need not repeat its wording.
            panel.OnGui([&] { CanPerformActivity(13, reason); });
            EXPECT_FALSE(config_testing::Enabled(panel, dialog, Dialog::kSaveId));
            Pick(panel, dialog, Dialog::kSampleAspirateId, _T("50"));
            AnswerQuestion(IDYES);
            Pick(panel, dialog, Dialog::kSizeId, _T("2.5 mL"));
            // The refused store keeps both the size and the changed speed, just as a store that
            // fails at the device does.
            EXPECT_EQ(Chosen(panel, dialog, Dialog::kSizeId), CString(_T("1 mL")));
            EXPECT_EQ(Chosen(panel, dialog, Dialog::kSampleAspirateId), CString(_T("50")));
            Press(panel, dialog, IDCANCEL);
        },
        blocked);
    EXPECT_TRUE(m_record->Sent().empty());
    // Exactly two boxes, the question and then the refusal; nothing reached the device.
    EXPECT_EQ(BoxTexts(), (std::vector<CString>{kQuestion, _T("[E.02.0019] Unable to save Syringe Pump ")
                                                           _T("configuration.\r\nReason(s):") +
                                                               reason}));
}

// The panel keeps one command connection for its session and makes no new
// one: once the device has closed it, a store fails as sent to nobody, and
// the dialog keeps the operator's values to store again.
TEST_F(SyringePumpTest, AfterTheDeviceClosedTheConnectionAStoreFailsAndKeepsTheValues) {
    // The connection is closed in answer to the fetch, so the dialog opens on defaults and the
    // later Save has no connection to use.
    m_record->FailFetch(Reply::Failing(panel_testing::Fault::close));
    Open(SYRINGE_1ML, [&](PanelDriver& panel, Dialog& dialog) {
        panel.Type(&dialog, Dialog::kBacklashStepsId, _T("60"));
        Press(panel, dialog, Dialog::kSaveId);
        // The typed 60 stays in its field and stays marked as a change after the failed store.
        EXPECT_TRUE(Modified(panel, dialog));
        EXPECT_EQ(TextOf(panel, dialog, Dialog::kBacklashStepsId), CString(_T("60")));
        Press(panel, dialog, IDCANCEL);
    });
    // Empty, unlike after a store the device refuses: this one did not arrive at all.
    EXPECT_TRUE(m_record->Sent().empty());
    const CString noAnswer = _T("[E.02.0423] Failed to receive response from the device.");
    // The same reason appears twice, first under the failed fetch with its hint about default
    // values, then under the failed store. The line breaks differ between the two texts and are
    // compared as well.
    EXPECT_EQ(
        BoxTexts(),
        (std::vector<CString>{
            _T("[W.02.0017] Unable to retrieve Syringe Pump configuration.\nReason(s):\n\r") + noAnswer +
                _T("\nDefault Values will be shown which can be modified and saved."),
            _T("[E.02.0013] Unable to update Syringe Pump configuration.\n\rReason(s):\n\r") + noAnswer}));
}

} // namespace
