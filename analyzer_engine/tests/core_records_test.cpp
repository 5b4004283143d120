// The commands on what the analyser is using: the refusals while a run is
// active, the active items' own rules and the marking of methods in use.
#include <gtest/gtest.h>

#include "analyzer_engine/state_machine/state_machine1.h"
#include "analyzer_engine/tests/active_configuration_support.h"
#include "analyzer_engine/tests/core_test_support.h"

namespace engine_test {
namespace {

// Checks which commands the core refuses because of the active configuration, the active sequence
// or a running machine. SetUp stores the configuration, three methods and a two-row sequence, and
// also places the configuration and the sequence in their in-memory handlers, because the commands
// are tested against both forms. Running is simulated by setting the status of machine 1, with no
// run started. "Cal" and "Plain" are used by the sequence, while "Spare" is the counter-example
// that no row uses.
class CoreRecordsTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        m_config.Initialize(kMode);
        m_config.strName = _T("Bench");
        m_config.siActvIntroDevice = SI_MANUAL_SYRINGE;
        StoreActiveConfiguration(m_root, m_config);
        CActiveConfigHandler::GetInstance()->SetActiveConfig(&m_config);
        // Only these three methods are stored. The name "Other" in the second row has no method
        // behind it.
        for (LPCTSTR name : {_T("Cal"), _T("Plain"), _T("Spare")}) {
            TOCMethodStruct method;
            method.Initialize(kMode);
            method.strName = name;
            StoreMethod(method);
        }
        // A standard row with "Cal", a sample row with "Plain" as its
        // second alternate.
        m_sequence.strSeqNm = _T("Loaded");
        AddRow(SMPL_TYPE_STANDARD, _T("Cal"), _T(""));
        AddRow(SMPL_TYPE_SAMPLE, _T("Other"), _T("Plain"));
        CString error;
        // This stores the sequence through the service and the handler call below holds it in
        // memory. They can be changed separately: the marking test removes the stored one only.
        ASSERT_EQ(0, CActiveService::GetInstance()->SetActiveSequence(_T("tester"), &m_sequence, error))
            << error.ToUtf8();
        CActiveSeqHandler::GetInstance()->SetActiveSequence(&m_sequence);
    }

    void TearDown() override {
        // The instance may be null here, hence the check; the status goes back to idle before the
        // controller is released.
        if (CStateMachineController1* controller = CStateMachineController1::GetInstance()) {
            controller->GetStateMachine(1)->SetRunStatus(SM_IDLE);
        }
        CStateMachineController1::Release();
        ReleaseConfigurationServices();
        CoreTest::TearDown();
    }

    void AddRow(SmplType type, LPCTSTR primary, LPCTSTR second) {
        auto* row = new CTOCActiveSequenceRow;
        // Numbered from the list length before the row is added, so the first row gets 1 and the
        // second 2, and the vial number follows.
        row->nSeqRowID = static_cast<INT>(m_sequence.lstRows.GetCount()) + 1;
        row->nVialNum = row->nSeqRowID;
        row->usReps = 1;
        row->smplType = type;
        row->strPrimaryMthNm = primary;
        row->strAltMthNm2 = second;
        m_sequence.lstRows.AddTail(row);
    }

    // Sets the run status directly, so the refusals can be tested without machine threads doing
    // any work.
    static void SetRunning(bool running) {
        CStateMachineController1::GetInstance()->GetStateMachine(1)->SetRunStatus(running ? SM_RUNNING : SM_IDLE);
    }

    // A fixture member, so the address handed to the handler and to the update command stays valid
    // through each test and its TearDown.
    TOCConfigStruct m_config;
    CTOCActiveSequence m_sequence;
};

// Runs all refusals from one table while machine 1 counts as running, then shows two commands that
// are still allowed in the same state.
TEST_F(CoreRecordsTest, RefusedWhileARunIsActive) {
    SetRunning(true);
    struct Case {
        const char* label;
        std::function<int(CString&)> command;
        UINT text;
    };
    TOCMethodStruct plain;
    plain.Initialize(kMode);
    // The record's own name differs in case from the "Plain" given as the method name in the
    // commands.
    plain.strName = _T("PLAIN");
    CString reason;
    // The lambdas hold references to the locals above, which is fine because they are called only
    // within this test.
    const Case cases[] = {
        {"load a sequence",
         [](CString& e) { return CCoreInterface::CreateActiveSeq(_T("Any"), nullptr, e); }, 2240},
        {"unload the sequence", [](CString& e) { return CCoreInterface::UnloadActiveSeq(_T("alice"), e); }, 2252},
        {"activate a configuration",
         [](CString& e) { return CCoreInterface::CreateActiveConfig(_T("Bench"), _T("alice"), CString(), e); },
         2239},
        {"modify the active configuration (other case)",
         [this](CString& e) {
             // The stored name is "Bench"; a comparison that respects case would let this change
             // through.
             return CCoreInterface::UpdateConfig(_T("alice"), _T("BENCH"), &m_config, CString(), e);
         },
         2243},
        {"modify a method of the sequence",
         [&plain](CString& e) { return CCoreInterface::UpdateMethodAndGet(_T("alice"), _T("Plain"), &plain, e); },
         2244},
        {"minor calibration version of a method of the sequence",
         [&plain, &reason](CString& e) {
             // Both numbers are 1 here and the call is refused; the major version further down
             // passes 0 for both and is accepted during the same run.
             return CCoreInterface::SetMethodCalibVerAndGet(_T("alice"), _T("Plain"), &plain, 1, reason, 1, e);
         },
         2244},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Starts with old text, so an exact match shows that the command replaced the message
        // instead of adding to it.
        CString error = _T("old");
        EXPECT_EQ(-1, c.command(error));
        EXPECT_EQ(Text(c.text), error.ToUtf8());
    }
    CString error;
    // The run status has not been reset, so this succeeds while the machine still counts as
    // running.
    EXPECT_EQ(0, CCoreInterface::SetMethodCalibVerAndGet(_T("alice"), _T("Plain"), &plain, 0, reason, 0, error))
        << "a major version waits for no run: " << error.ToUtf8();
    TOCMethodStruct spare;
    spare.Initialize(kMode);
    spare.strName = _T("Spare");
    EXPECT_EQ(0, CCoreInterface::UpdateMethodAndGet(_T("alice"), _T("Spare"), &spare, error))
        << "a method the sequence does not use: " << error.ToUtf8();
}

// SetRunning is not called, so these refusals hold for an idle instrument too. The names are given
// in another case on purpose.
TEST_F(CoreRecordsTest, TheActiveConfigurationAndMethodsOfTheSequenceCannotBeDeletedAtAnyTime) {
    CString error;
    EXPECT_EQ(-1, CCoreInterface::DeleteConfig(_T("alice"), _T("bEnCh"), CString(), error));
    EXPECT_EQ(Text(2241), error.ToUtf8());
    EXPECT_EQ(-1, CCoreInterface::DeleteMethod(_T("alice"), _T("cal"), error));
    EXPECT_EQ(Text(2242), error.ToUtf8());

    // The current method of the run parameters is emptied with its file.
    TOCMethodStruct* current = CTOCActiveRunParamsHandler::GetInstance()->GetCurrActiveMethod();
    // Points at the shared run parameters, not a copy, so what the deletion does to them can be
    // read through it afterwards.
    ASSERT_NE(nullptr, current);
    current->strName = _T("Spare");
    // Zeroed first, so any other value after the deletion was caused by it.
    Status().SetActvMthChangeCnt(0);
    EXPECT_EQ(0, CCoreInterface::DeleteMethod(_T("alice"), _T("Spare"), error)) << error.ToUtf8();
    EXPECT_TRUE(current->strName.IsEmpty());
    EXPECT_NE(0, Status().GetActvMthChangeCnt());
}

TEST_F(CoreRecordsTest, MethodsOfStandardRowsOfTheStoredSequenceAreMarkedInUse) {
    CMethodService::MethodKeyInfoList list;
    CString error;
    ASSERT_EQ(0, CCoreInterface::FindAllMethodKeyInfo(_T("alice"), list, METHOD_KEY_INFO_ALL, error, 1))
        << error.ToUtf8();
    std::map<std::string, int> marks;
    // Removing the heads frees each entry through the unique_ptr and also leaves the list empty
    // for the second call below.
    while (!list.IsEmpty()) {
        std::unique_ptr<CTOCMethodKeyInfo> key(list.RemoveHead());
        // bCalibrated carries more than yes or no here: 2 marks a method in use.
        marks[key->strName.ToUtf8()] = key->bCalibrated;
    }
    // "Cal" stands in a standard row and gets 2. "Plain" is used as well, but only by a sample
    // row, so it stays at 0 like the unused "Spare".
    EXPECT_EQ((std::map<std::string, int>{{"Cal", 2}, {"Plain", 0}, {"Spare", 0}}), marks);

    CString ignored;
    // Only the stored sequence goes; the test leaves the one in the handler alone, so the failure
    // below shows that the marking depends on the stored one.
    ASSERT_EQ(0, CActiveService::GetInstance()->RemoveActiveSeq(_T("tester"), ignored));
    EXPECT_LT(CCoreInterface::FindAllMethodKeyInfo(_T("alice"), list, METHOD_KEY_INFO_ALL, error, 1), 0)
        << "no stored active sequence";
    // Counts one entry per stored method. The caller has to free them although the call failed.
    EXPECT_EQ(3, list.GetCount()) << "the list is filled all the same";
    while (!list.IsEmpty()) {
        delete list.RemoveHead();
    }
}

TEST_F(CoreRecordsTest, AnyMethodColumnCountsWithoutRegardToCase) {
    // "Plain" is found in the second alternate column of row 2 and "Cal" in the primary column of
    // row 1.
    EXPECT_EQ(1, CCoreInterface::IsMethodExistsInActiveSeq(_T("pLaIn")));
    EXPECT_EQ(1, CCoreInterface::IsMethodExistsInActiveSeq(_T("CAL")));
    EXPECT_EQ(0, CCoreInterface::IsMethodExistsInActiveSeq(_T("Spare")));
    // Row 1 has an empty second alternate, so comparing names alone would report an empty name as
    // present.
    EXPECT_EQ(0, CCoreInterface::IsMethodExistsInActiveSeq(CString())) << "empty columns match nothing";
}

TEST_F(CoreRecordsTest, ActiveMethodSelectorsAndTheCleanUpMethodRule) {
    CString error;
    ASSERT_EQ(0, CActiveService::GetInstance()->SetActiveMethod(_T("tester"), _T("Cal"), error)) << error.ToUtf8();
    TOCMethodStruct method;
    method.Initialize(kMode);
    method.strName = _T("Mine");
    // The call returns 0 even though nothing was copied, so the result alone does not tell whether
    // a method was delivered.
    EXPECT_EQ(0, CCoreInterface::GetActiveMethod(_T("alice"), _T("sm1"), &method, error));
    EXPECT_EQ("Mine", method.strName.ToUtf8()) << "an unknown selector copies nothing";

    // Planted in the record that is passed in; the call has to put the stored active method in its
    // place.
    method.strName = _T("DefaultCleanUpMethod");
    EXPECT_EQ(0, CCoreInterface::GetActiveMethod(_T("alice"), _T("other"), &method, error)) << error.ToUtf8();
    EXPECT_EQ("Cal", method.strName.ToUtf8()) << "the clean-up method is never shown as the active one";

    // The call before left "Cal" in the record, so the name is reset to make sure that the next
    // "Cal" is newly delivered.
    method.strName = _T("Mine");
    EXPECT_EQ(0, CCoreInterface::GetActiveMethod(_T("alice"), CString(), &method, error)) << error.ToUtf8();
    EXPECT_EQ("Cal", method.strName.ToUtf8()) << "run parameters without calibration records: the stored one";
}

} // namespace
} // namespace engine_test
