// The solids module's maintenance commands on the simulated instrument: the
// door and loader rules, the macro thread that ends activity 46 on every path
// and leaves its error in the status record, and the detector module's
// valves.
#include <gtest/gtest.h>

#include "analyzer_engine/tests/core_maint_test_support.h"
#include "shared_types/status/status_struct.h"
#include "sim/instrument/boards/solids_module_board.h"

namespace engine_test {
namespace {

class CoreMaintSolidsTest : public CoreMaintTest {
protected:
    void SetUp() override {
        CoreMaintTest::SetUp();
        ActivateConfig(SI_SOLIDS);
    }

    sim::SolidsModuleBoard& SimModule() {
        return dynamic_cast<sim::SolidsModuleBoard&>(*m_sim->Simulator().Bank(kSolids));
    }
};

TEST_F(CoreMaintSolidsTest, LoaderCommandsFollowTheDoorAndPositionRules) {
    SimModule().SetDoorOpen(true);
    struct Case {
        int command;
        int result;
        std::vector<int> written; // to the loader register
        bool refused;             // activity 46 released with text 4242
    };
    // The loader rests at home (position 1); the door is read for commands
    // 1 to 5 only.
    const Case cases[] = {{1, 0, {}, false}, {3, -1, {}, true}, {7, 0, {7}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        Hold(46);
        m_sim->ClearTranscript();
        CString error;
        EXPECT_EQ(c.result, CCoreInterface::SetMaintSolidsModuleLoaderPosition(c.command, error));
        EXPECT_EQ(c.written, Writes(kSolids, CSolidsModule::kLoaderRegister));
        EXPECT_EQ(c.refused ? Text(4242) : "", error.ToUtf8());
        EXPECT_EQ(!c.refused, Running(46));
        CString ignored;
        CCoreInterface::ResetActivityToController(46, ignored);
    }
    SimModule().SetDoorOpen(false);
    m_sim->ClearTranscript();
    CString error;
    EXPECT_EQ(0, CCoreInterface::SetMaintSolidsModuleLoaderPosition(3, error)) << error.ToUtf8();
    EXPECT_EQ(std::vector<int>{3}, Writes(kSolids, CSolidsModule::kLoaderRegister));
}

TEST_F(CoreMaintSolidsTest, MacroThreadReleasesItsActivityOnEveryPath) {
    SimModule().SetDoorOpen(true);
    // Macros 2 to 6 need the closed door: refused at once.
    Hold(46);
    CString error;
    EXPECT_EQ(-1, CCoreInterface::SolidsRunMacro(2, error));
    EXPECT_EQ(Text(4242), error.ToUtf8());
    EXPECT_FALSE(Running(46));

    // A number without a macro runs nothing and clears the macro error.
    Status().SetSolidMacroErrMsg(_T("earlier"));
    Hold(46);
    EXPECT_EQ(0, CCoreInterface::SolidsRunMacro(7, error));
    EXPECT_TRUE(WaitFor([] { return !Running(46); }));
    EXPECT_EQ("", Status().GetSolidMacroErrMsg().ToUtf8());
}

TEST_F(CoreMaintSolidsTest, AFailedMacroLeavesItsErrorInTheStatusRecord) {
    Hold(46);
    CString error;
    ASSERT_EQ(0, CCoreInterface::SolidsRunMacro(2, error)) << error.ToUtf8();
    // The bag flush holds each step for its purge time; the module stops
    // answering meanwhile.
    m_sim->Silence(kSolids);
    EXPECT_TRUE(WaitFor([] { return !Running(46); }, 1200000));
    EXPECT_NE("", Status().GetSolidMacroErrMsg().ToUtf8());

    // Without an answering module the macro is refused.
    Hold(46);
    EXPECT_EQ(-1, CCoreInterface::SolidsRunMacro(1, error));
    EXPECT_EQ(Text(4143), error.ToUtf8());
    EXPECT_FALSE(Running(46));
}

TEST_F(CoreMaintSolidsTest, DetectorValvesByNumber) {
    CString error;
    EXPECT_EQ(-1, CCoreInterface::SetMaintSkateOkapiDetectorValveState(2, 1, error));
    ASSERT_EQ(0, CCoreInterface::SetMaintSkateOkapiDetectorValveState(1, 1, error)) << error.ToUtf8();
    int first = -1;
    int second = -1;
    ASSERT_EQ(0, CSignalDataHandler::GetInstance()->GetDetectorValveStates(first, second, error)) << error.ToUtf8();
    EXPECT_EQ(0, first);
    EXPECT_EQ(1, second);
}

} // namespace
} // namespace engine_test
