// The CRDS commands on the simulated instrument: the secondary port taken
// from the serial printer and given back, the requests that may reach the
// analyser, and the Solids-EFC module's valve texts.
#include <gtest/gtest.h>

#include "analyzer_engine/peripherals/ringdown_crd.h"
#include "analyzer_engine/tests/core_maint_test_support.h"
#include "report_printer/printer_service.h"
#include "sim/instrument/devices/crds_analyser.h"
#include "sim/instrument/lines/secondary_line.h"

namespace engine_test {
namespace {

// Takes the CRDS link through opening, use and closing against a simulated analyser on the second
// serial line. The owner of that line is static state in CPrinterService, and the link and the
// printer compete for it: SetUp gives the printer port 2, and a forced InitializeCRDSInstrument
// takes the line over. Commands then go from the core to the analyser, whose list of received
// commands shows what was really sent. The valve test needs no link and looks at the module's
// register instead.
class CoreMaintCrdsTest : public CoreMaintTest {
protected:
    void SetUp() override {
        CoreMaintTest::SetUp();
        m_sim->SetCom2Peer("crds");
        CPrinterService::SetPrinterPort(2);
    }

    void TearDown() override {
        // Both services are released and the line is left without an owner before the base fixture
        // is taken down, because this static state would otherwise reach the next test.
        CRingdownCRD::Release();
        CPrinterService::Release();
        CPrinterService::SetSecondaryPort(SECONDARY_PORT_NONE);
        CoreMaintTest::TearDown();
    }

    std::size_t AnalyserCommands() { return m_sim->Com2Line().Crds().Commands().size(); }
};

TEST_F(CoreMaintCrdsTest, TheLinkTakesThePortFromThePrinterAndGivesItBack) {
    // The call is made for its side effect: creating the printer service on port 2 claims the
    // secondary port.
    CPrinterService::GetInstance();
    ASSERT_EQ(SECONDARY_PORT_PRINTER, CPrinterService::GetSecondaryPort());
    CString error;
    // Closing the link while the printer owns the port is refused, so this command can't take the
    // line from the printer.
    EXPECT_EQ(-1, CCoreInterface::DeInitializeCRDSInstrument(error));
    EXPECT_EQ("CRDS com port can not be DeInitialized. Serial Printer Attached with this port",
              error.ToUtf8());
    // Without the analyser in the configuration nothing happens unless forced.
    EXPECT_EQ(0, CCoreInterface::InitializeCRDSInstrument(error, 0));
    EXPECT_EQ(SECONDARY_PORT_PRINTER, CPrinterService::GetSecondaryPort());

    // The 1 forces the link open although the configuration has no analyser. The port changes
    // hands without the printer being released first.
    ASSERT_EQ(0, CCoreInterface::InitializeCRDSInstrument(error, 1));
    EXPECT_EQ("CRDS com port initialized succefully", error.ToUtf8());
    EXPECT_EQ(SECONDARY_PORT_CRDS, CPrinterService::GetSecondaryPort());
    // Opening twice is no failure and differs only in its text. The error string is filled on
    // success too, so only the result tells a failure.
    EXPECT_EQ(0, CCoreInterface::InitializeCRDSInstrument(error, 1));
    EXPECT_EQ("CRDS com port already initialized", error.ToUtf8());

    CList<CString, const CString&> none;
    CString reply;
    // A real reply shows that the line works; the owner alone would show only that the port had
    // been marked as taken.
    ASSERT_EQ(0, CCoreInterface::RingdownCRDCommandResponse(RINGDOWN_INSTR_GETSTATUS, none, reply, error))
        << error.ToUtf8();
    EXPECT_FALSE(reply.IsEmpty());

    EXPECT_EQ(0, CCoreInterface::DeInitializeCRDSInstrument(error));
    // The port ends with no owner, and the printer doesn't get it back by itself.
    EXPECT_EQ(SECONDARY_PORT_NONE, CPrinterService::GetSecondaryPort());
}

TEST_F(CoreMaintCrdsTest, OnlyTheAnalysersRequestsReachIt) {
    CString error;
    ASSERT_EQ(0, CCoreInterface::InitializeCRDSInstrument(error, 1));
    // The count is taken after the link is open, so that anything sent while opening it isn't held
    // against the refused requests.
    const std::size_t before = AnalyserCommands();
    CList<CString, const CString&> none;
    // These are the values just outside the enumeration at either end, below its first request and
    // one past its last.
    for (const int request : {-1, static_cast<int>(RINGDOWN_COMMAND_COUNT)}) {
        SCOPED_TRACE(request);
        CString reply;
        error.Empty();
        EXPECT_EQ(-1, CCoreInterface::RingdownCRDCommandResponse(
                          static_cast<RINGDOWN_COMMAND_REQUEST>(request), none, reply, error));
        EXPECT_EQ("Invalid Ringdown Command", error.ToUtf8());
    }
    EXPECT_EQ(before, AnalyserCommands());
    // The screen sends every command with one argument "1": the command word alone goes out,
    // whatever the texts.
    for (const LPCTSTR argument : {_T("1"), _T("\r_Instr_ClearErrors")}) {
        CList<CString, const CString&> one;
        one.AddTail(argument);
        CString reply;
        ASSERT_EQ(0, CCoreInterface::RingdownCRDCommandResponse(RINGDOWN_INSTR_GETSTATUS, one, reply, error))
            << error.ToUtf8();
        EXPECT_FALSE(reply.IsEmpty());
        // The second argument holds a carriage return and another command word. If it were put on
        // the line, the last command received would not be exactly "_Instr_GetStatus".
        EXPECT_EQ(m_sim->Com2Line().Crds().Commands().back(), "_Instr_GetStatus");
    }

    EXPECT_EQ(-1, CCoreInterface::SetRingdownCRDSMacros(2, error));
    EXPECT_EQ("Invalid Macro Command", error.ToUtf8());
}

TEST_F(CoreMaintCrdsTest, ValveTextsAreReadAsNumbers) {
    constexpr int kEfc = CRingdownDevice::kSlave;
    // Emptying the transcript limits the search for writes below to the three refused calls.
    m_sim->ClearTranscript();
    CString error;
    // The texts fail for different reasons: "2" is a number that the valve doesn't accept, while
    // "on" in the next call is no number at all.
    EXPECT_EQ(-1, CCoreInterface::SetRingdownValve(_T("2"), _T("1"), error));
    EXPECT_EQ(-1, CCoreInterface::SetRingdownValve(_T("0"), _T("on"), error));
    EXPECT_EQ("Bad Data", error.ToUtf8());
    EXPECT_EQ(-1, CCoreInterface::SetRingdownEFCVSOCtrl(_T(""), _T("7"), error));
    EXPECT_TRUE(Writes(kEfc, CRingdownDevice::kValveRegister).empty());

    // Blanks around the digit are accepted, so " 1 " counts as 1.
    ASSERT_EQ(0, CCoreInterface::SetRingdownValve(_T("1"), _T(" 1 "), error)) << error.ToUtf8();
    ASSERT_EQ(0, CCoreInterface::SetRingdownEFCVSOCtrl(_T(""), _T("1"), error)) << error.ToUtf8();
    // After both calls bits 1 and 2 are set and bit 0 is clear, which makes 0x6. The mask 0x7
    // keeps higher bits of the register out of the comparison.
    EXPECT_EQ(0x6, m_sim->GetRegister(kEfc, CRingdownDevice::kValveRegister) & 0x7);
}

} // namespace
} // namespace engine_test
