// The status record's slot rules, change stamps and narrowed values.
#include "shared_types/status/status_struct.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// An id that is neither of the two slots nor SM_NONE. It is kept apart from SM_NONE because the
// two can give different results on reading, as GetStateType shows.
constexpr StateMachineID kOtherId = static_cast<StateMachineID>(7);

// Writes a value for one id (42 stands for it) and reads both slots back
// (0 where the slot kept its default).
struct SlotOperation {
    // Must match the name in the kRules entry at the same position, since the two tables are
    // paired by index.
    const char* name;
    std::function<void(CTOCStatusStruct&, StateMachineID)> write;
    // Gives 42 or 0 for each operation, whatever the type of the field. Where the result is
    // compared with 42 first, as for ActvSmplType, a default other than 0 still comes out as 0.
    std::function<int(const CTOCStatusStruct&, StateMachineID)> read;
};

// Brings the text fields to the same two results as the numbers, so one pair of expectations
// serves them all.
int Written(const CString& text) {
    return text == CString(u"w") ? 42 : 0;
}

std::vector<SlotOperation> Operations() {
    using R = CTOCStatusStruct;
    using Id = StateMachineID;
    // Spans count in seconds, so this one reads back as 42 from GetTotalSeconds. The lambdas
    // capture it by value because they are called after this function has returned, when a
    // reference to the local would dangle.
    const CTimeSpanExt span(CTimeSpan(42));
    return {
        {"CurRepl", [](R& r, Id id) { r.SetCurRepl(42, id); },
         [](const R& r, Id id) { return r.GetCurRepl(id); }},
        {"CurSmpl", [](R& r, Id id) { r.SetCurSmpl(42, id); },
         [](const R& r, Id id) { return r.GetCurSmpl(id); }},
        {"TotRepl", [](R& r, Id id) { r.SetTotRepl(42, id); },
         [](const R& r, Id id) { return r.GetTotRepl(id); }},
        {"StateMsg", [](R& r, Id id) { r.SetStateMsg(u"w", MSG_TYPE_ERROR, id); },
         [](const R& r, Id id) { return Written(r.GetStateMsg(id)); }},
        {"StateMsgType", [](R& r, Id id) { r.SetStateMsg(u"", static_cast<MessageType>(42), id); },
         [](const R& r, Id id) { return static_cast<int>(r.GetStateMsgType(id)); }},
        {"TmRemainingForSt", [span](R& r, Id id) { r.SetTmRemainingForSt(span, id); },
         [](const R& r, Id id) { return static_cast<int>(r.GetTmRemainingForSt(id).GetTotalSeconds()); }},
        {"TotTmForSt", [span](R& r, Id id) { r.SetTotTmForSt(span, id); },
         [](const R& r, Id id) { return static_cast<int>(r.GetTotTmForSt(id).GetTotalSeconds()); }},
        {"TmRemainingForSmpl", [span](R& r, Id id) { r.SetTmRemainingForSmpl(span, id); },
         [](const R& r, Id id) { return static_cast<int>(r.GetTmRemaningForSmpl(id).GetTotalSeconds()); }},
        {"TotTmForSmpl", [span](R& r, Id id) { r.SetTotTmForSmpl(span, id); },
         [](const R& r, Id id) { return static_cast<int>(r.GetTotTmForSmpl(id).GetTotalSeconds()); }},
        {"TmRemainingForRepl", [span](R& r, Id id) { r.SetTmRemainingForRepl(span, id); },
         [](const R& r, Id id) { return static_cast<int>(r.GetTmRemainingForRepl(id).GetTotalSeconds()); }},
        {"TotTmForRepl", [span](R& r, Id id) { r.SetTotTmForRepl(span, id); },
         [](const R& r, Id id) { return static_cast<int>(r.GetTotTmForRepl(id).GetTotalSeconds()); }},
        {"ActvSmplType", [](R& r, Id id) { r.SetActvSmplType(static_cast<SmplType>(42), id); },
         [](const R& r, Id id) { return r.GetActvSmplType(id) == 42 ? 42 : 0; }},
        {"CurrentState", [](R& r, Id id) { r.SetCurrentState(static_cast<STATES_ENUM>(42), id); },
         [](const R& r, Id id) { return static_cast<int>(r.GetCurrentState(id)); }},
        {"CurrentAnaMode", [](R& r, Id id) { r.SetCurrentAnaMode(static_cast<AnalysisMode>(42), id); },
         [](const R& r, Id id) { return r.GetCurrentAnaMode(id) == 42 ? 42 : 0; }},
        {"CurrentStatePausable", [](R& r, Id id) { r.SetCurrentStatePausable(42, id); },
         [](const R& r, Id id) { return r.IsCurrentStatePausable(id); }},
        {"MethodName", [](R& r, Id id) { r.SetMethodName(u"w", id); },
         [](const R& r, Id id) { return Written(r.GetMethodName(id)); }},
        {"ChamberUsedBySM", [](R& r, Id id) { r.SetChamberUsedBySM(42, id); },
         [](const R& r, Id id) { return r.GetChamberUsedBySM(id); }},
        {"DtldStateMsg", [](R& r, Id id) { r.SetDtldStateMsg(u"w", id); },
         [](const R& r, Id id) { return Written(r.GetDtldStateMessage(id)); }},
        {"StateType", [](R& r, Id id) { r.SetStateType(static_cast<StateType>(42), id); },
         [](const R& r, Id id) { return static_cast<int>(r.GetStateType(id)); }},
        {"StateImage",
         [](R& r, Id id) {
             CStateImage image;
             // The chamber takes 12 instead of the usual 42, and the reader below translates 12
             // back to 42. Both places must change together.
             image.SetImageChamber(static_cast<CStateImage::StateImageChamber>(12));
             r.SetStateImageForStateMacine(id, image);
         },
         [](const R& r, Id id) {
             return r.GetStateImageForStateMacine(id).GetImageChamber() == 12 ? 42 : 0;
         }},
    };
}

// Which slot a write with an id lands in: 1, 2, or 0 for none; and what a
// read with an id other than 1 and 2 gives: the second slot's value, or the
// neutral value.
struct SlotRule {
    const char* name;
    // Applies to writes with kOtherId and with SM_NONE alike. With 2 such a write overwrites the
    // second slot; with 0 both slots stay as they were.
    int slotOfOtherId;
    // Describes reading only and need not agree with the write rule.
    bool otherIdReadsSecondSlot;
};

// Same order as Operations(). StateType is the mixed case: a write with another id is dropped, yet
// a read with kOtherId gives the second slot. A new operation needs an entry in both tables.
const SlotRule kRules[] = {
    {"CurRepl", 2, true},
    {"CurSmpl", 2, true},
    {"TotRepl", 2, true},
    {"StateMsg", 2, true},
    {"StateMsgType", 2, true},
    {"TmRemainingForSt", 2, true},
    {"TotTmForSt", 2, true},
    {"TmRemainingForSmpl", 2, true},
    {"TotTmForSmpl", 2, true},
    {"TmRemainingForRepl", 2, true},
    {"TotTmForRepl", 2, true},
    {"ActvSmplType", 2, true},
    {"CurrentState", 2, true},
    {"CurrentAnaMode", 2, true},
    {"CurrentStatePausable", 2, true},
    {"MethodName", 2, true},
    {"ChamberUsedBySM", 0, false},
    {"DtldStateMsg", 0, false},
    {"StateType", 0, true},
    {"StateImage", 0, false},
};

TEST(StatusOperationsTest, SlotRules) {
    const std::vector<SlotOperation> operations = Operations();
    // Stops the test if the tables differ in length, because the loop uses one index for both and
    // would otherwise run past the end of the shorter one.
    ASSERT_EQ(std::size(kRules), operations.size());
    for (std::size_t i = 0; i < operations.size(); ++i) {
        const SlotOperation& op = operations[i];
        const SlotRule& rule = kRules[i];
        ASSERT_STREQ(rule.name, op.name);
        SCOPED_TRACE(op.name);
        // Each id gets a fresh record, so a value left by the previous write can't hide one that
        // landed in the wrong slot.
        for (StateMachineID id : {SM_FIRST, SM_SECOND, kOtherId, SM_NONE}) {
            CTOCStatusStruct record;
            op.write(record, id);
            // For CurRepl with kOtherId the slot is 2, so the first slot must read 0 and the
            // second 42. For ChamberUsedBySM the same id gives slot 0, and both must read 0.
            const int slot = id == SM_FIRST ? 1 : id == SM_SECOND ? 2 : rule.slotOfOtherId;
            EXPECT_EQ(slot == 1 ? 42 : 0, op.read(record, SM_FIRST)) << "id " << id;
            EXPECT_EQ(slot == 2 ? 42 : 0, op.read(record, SM_SECOND)) << "id " << id;
        }
        // Only the second slot is written, so 42 can come from nowhere else. The read uses
        // kOtherId because SM_NONE is a case of its own for StateType.
        CTOCStatusStruct record;
        op.write(record, SM_SECOND);
        EXPECT_EQ(rule.otherIdReadsSecondSlot ? 42 : 0, op.read(record, kOtherId));
    }
}

TEST(StatusOperationsTest, StrictOperationsWithAnotherId) {
    CTOCStatusStruct record;
    record.SetDtldStateMsg(u"one", SM_FIRST);
    record.SetDtldStateMsg(u"two", SM_SECOND);
    // The unknown id is reported with -1 and neither text changes. Setting a text that is already
    // there, as in the next line, still counts as success and returns 0.
    EXPECT_EQ(-1, record.SetDtldStateMsg(u"three", static_cast<StateMachineID>(3)));
    EXPECT_EQ(0, record.SetDtldStateMsg(u"one", SM_FIRST));
    EXPECT_EQ(CString(u"one"), record.GetDtldStateMessage(SM_FIRST));
    EXPECT_EQ(CString(u"two"), record.GetDtldStateMessage(SM_SECOND));
    EXPECT_TRUE(record.GetDtldStateMessage(static_cast<StateMachineID>(3)).IsEmpty());

    EXPECT_EQ(0, record.SetStateType(static_cast<StateType>(4), SM_FIRST));
    EXPECT_EQ(0, record.SetStateType(static_cast<StateType>(5), SM_SECOND));
    // Returns 0 although nothing is stored: the read with kOtherId below gives 5 from the second
    // slot, not 6. The return value therefore doesn't tell a caller whether the type was taken
    // over.
    EXPECT_EQ(0, record.SetStateType(static_cast<StateType>(6), kOtherId));
    // Unlike kOtherId, SM_NONE does not read the second slot, which holds 5 at this point.
    EXPECT_EQ(0, record.GetStateType(SM_NONE));
    EXPECT_EQ(5, record.GetStateType(kOtherId));

    // Gives the first slot a picture that differs from the default, so the SM_NONE read below
    // would show TNB_FLOW if it handed out that slot.
    CStateImage changed;
    changed.SetImageTNb(CStateImage::TNB_FLOW);
    record.SetStateImageForStateMacine(SM_FIRST, changed);
    // Has to be created before the read below, since the comparison of the counters rests on the
    // order in which the two pictures were made.
    const CStateImage fresh;
    const CStateImage none = record.GetStateImageForStateMacine(SM_NONE);
    EXPECT_EQ(CStateImage::TNB_DEFAULT, none.GetImageTNb());
    // A new default picture: its counter is newer than one made before it.
    EXPECT_GT(none.GetImageChangeCtr(), fresh.GetImageChangeCtr());
}

TEST(StatusOperationsTest, ChangeStampsDifferFromOneUpdateToTheNext) {
    CTOCStatusStruct record;
    // Pairs each update with the getter of the same stamp. The lambdas refer to the local record,
    // so it is declared first and outlives them.
    const std::vector<std::pair<std::function<int()>, std::function<int()>>> stamps = {
        {[&] { return record.UpdateEOReplChangeCnt(); }, [&] { return record.GetEOReplChangeCnt(); }},
        {[&] { return record.UpdateEOSmplChangeCnt(); }, [&] { return record.GetEOSmplChangeCnt(); }},
        {[&] { return record.UpdateRunLogChangeCnt(); }, [&] { return record.GetRunLogChangeCnt(); }},
        {[&] { return record.UpdateActiveCalibChangeCnt(); },
         [&] { return record.GetActiveCalibChangeCnt(); }},
        {[&] { return record.UpdateSmplReplDataClearedChangeCnt(); },
         [&] { return record.GetSmplReplDataClearedChangeCnt(); }},
        {[&] { return record.UpdateActvMthChangeCnt(); }, [&] { return record.GetActvMthChangeCnt(); }},
        {[&] { return record.UpdateLastCalibratedMethodChangeCtr(); },
         [&] { return record.GetLastCalibratedMethodChangeCtr(); }},
        {[&] { return record.UpdateSysErrChangeCtr(0); }, [&] { return record.GetSysErrChangeCtr(); }},
    };
    // Only neighbouring values are compared. A reader may rely on a stamp changing with an update,
    // but this test doesn't promise that it grows or that an old value never returns.
    for (const auto& [update, get] : stamps) {
        int previous = get();
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(0, update());
            EXPECT_NE(previous, get());
            previous = get();
        }
    }

    // With 5 the call returns 5 and the counter reads 0. With 0 it returns 0 and produces a new
    // stamp, which must not be 0 so that the two outcomes stay distinct.
    EXPECT_EQ(5, record.UpdateSysErrChangeCtr(5));
    EXPECT_EQ(0, record.GetSysErrChangeCtr());
    EXPECT_EQ(0, record.UpdateSysErrChangeCtr(0));
    EXPECT_NE(0, record.GetSysErrChangeCtr());
}

TEST(StatusOperationsTest, CountersFlagsAndNarrowedValues) {
    CTOCStatusStruct record;
    // The first increase on a new record gives 0 and the second 1, so counting does not start from
    // 0. ResetSelfTestCounter does set 0, which differs from the state of a new record.
    record.IncreaseSelfTestCounter();
    EXPECT_EQ(0, record.GetSelfTestCounter());
    record.IncreaseSelfTestCounter();
    EXPECT_EQ(1, record.GetSelfTestCounter());
    record.ResetSelfTestCounter();
    EXPECT_EQ(0, record.GetSelfTestCounter());
    record.StartSelfTest();
    EXPECT_EQ(1, record.IsSelfTestRunning());
    record.StopSelfTest();
    EXPECT_EQ(0, record.IsSelfTestRunning());

    // Only the low 16 bits are kept: 70000 - 65536 = 4464, and -1 becomes 65535. Values outside 0
    // to 65535 wrap around without being clamped.
    record.SetSolidsModuleTCTemp(70000);
    EXPECT_EQ(4464, record.GetSolidsModuleTCTemp());
    record.SetSolidsModuleAuxTemp(-1);
    EXPECT_EQ(65535, record.GetSolidsModuleAuxTemp());

    // The button setters return the button just set, whereas SetStatusMsg below returns 0, so
    // their results can't be checked in the same way.
    EXPECT_EQ(GUI_BUTTON_TC, record.SetGUIStatusScreenButton1(GUI_BUTTON_TC));
    EXPECT_EQ(GUI_BUTTON_PRIMARY, record.SetGUIStatusScreenButton2(GUI_BUTTON_PRIMARY));
    EXPECT_EQ(GUI_BUTTON_PRIMARY, record.GetGUIStatusScreenButton2());

    EXPECT_EQ(0, record.SetStatusMsg(u"Warning...", MSG_TYPE_WARNING));
    EXPECT_EQ(CString(u"Warning..."), record.GetStatusMsg());
    EXPECT_EQ(MSG_TYPE_WARNING, record.GetStatusMsgType());
}

} // namespace
