// The solids gas controller driver against the simulated module: set points
// in hundredths, the valve read-modify-write, the register cache, the status
// flags, the firmware text and the whole snapshot, with its failures.
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <thread>

#include "analyzer_engine/peripherals/ringdown_device.h"
#include "analyzer_engine/tests/board_test_support.h"
#include "sim/instrument/boards/solids_gas_board.h"

namespace engine_test {
namespace {

// The tests call the singleton driver and check the outcome from several sides: the return code
// and error text, the requests in the simulator's transcript, the registers of the simulated
// module and the captured trace lines. The transcript is cleared just before a call whose requests
// are counted, so earlier traffic does not blur the count. Silencing the module or failing its
// reads shows what the driver leaves untouched when a call goes wrong.
constexpr int kModule = 0x12;

class SolidsGasControllerTest : public ModuleDriverTest<CRingdownDevice, kModule> {
protected:
    static CRingdownDevice& Device() { return *CRingdownDevice::GetInstance(); }
    // The cast to a reference throws std::bad_cast if the bank at this address is another kind of
    // board, so a wrong setup ends the test at once.
    sim::SolidsGasBoard& SimModule() {
        return dynamic_cast<sim::SolidsGasBoard&>(*m_sim->Simulator().Bank(kModule));
    }

    // The whole line must match, its final newline included.
    static bool Traced(const std::string& line) {
        return std::find(Traces().begin(), Traces().end(), line) != Traces().end();
    }
};

TEST_F(SolidsGasControllerTest, SetPointsAreHundredthsTruncatedAndBounded) {
    struct Case {
        float percent;
        int written; // -1: refused, nothing sent
    };
    // NaN compares false with both bounds, so a check that only asks whether the value is below 0
    // or above 100 would let it through.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // 0.29f is stored as slightly less than 0.29, so a hundred times it lies just under 29 and
    // truncates to 28; 45.678 gives 4567, where rounding would give 4568. The range applies to the
    // percentage before truncation: -0.001 would become 0 hundredths, yet it is refused.
    const Case cases[] = {
        {0.29f, 28},   {45.678f, 4567}, {100.0f, 10000}, {0.0f, 0},      {100.01f, -1},
        {-0.001f, -1}, {-5.0f, -1},     {nan, -1},       {infinity, -1}, {-infinity, -1},
    };
    for (const Case& c : cases) {
        // Register 5 takes the split and register 7 the flow rate; both must obey the same limits
        // and scaling.
        for (const int reg : {5, 7}) {
            m_sim->ClearTranscript();
            CString error;
            const int result =
                reg == 5 ? Device().SetEFCSplit(c.percent, error) : Device().SetEFCFlowRate(c.percent, error);
            const std::vector<Request> writes = ModuleRequests(kWrite);
            if (c.written < 0) {
                EXPECT_EQ(-1, result) << c.percent;
                EXPECT_EQ("Value out of range", error.ToUtf8()) << c.percent;
                EXPECT_TRUE(Requests().empty()) << c.percent;
            } else {
                EXPECT_EQ(0, result) << c.percent;
                ASSERT_EQ(1u, writes.size()) << c.percent;
                EXPECT_EQ(reg, writes[0].reg);
                EXPECT_EQ(c.written, writes[0].value) << c.percent;
            }
        }
    }
    CString error;
    m_sim->ClearTranscript();
    EXPECT_EQ(-1, Device().SetEFCSplitNFlowrate(101.0f, 20.0f, error));
    EXPECT_TRUE(Requests().empty()) << "no flow rate after a refused split";
    ASSERT_EQ(0, Device().SetEFCSplitNFlowrate(12.5f, 20.0f, error));
    EXPECT_EQ(1250, m_sim->GetRegister(kModule, 5));
    EXPECT_EQ(2000, m_sim->GetRegister(kModule, 7));
    // The 7 matches the register of the flow rate, not the value written there, which is 2000.
    EXPECT_TRUE(Traced("CRingdownDevice:: SetRegisteValue = 7  [Success]\n"));
}

// The three arguments stand for bits 0, 1 and 2 of register 3: -1 leaves a bit alone, 0 clears it
// and another value sets it, as 7 does here. From 4, setting bit 0 gives 5, clearing bit 2 gives
// 1, and clearing bit 0 while setting bits 1 and 2 gives 6.
TEST_F(SolidsGasControllerTest, ValveChangesKeepTheOtherBits) {
    m_sim->SetRegister(kModule, 3, 0x0004);
    CString error;
    ASSERT_EQ(0, Device().SetIOCommandMask(error, 1, -1, -1));
    EXPECT_EQ(0x0005, m_sim->GetRegister(kModule, 3));
    ASSERT_EQ(0, Device().SetIOCommandMask(error, -1, -1, 0));
    EXPECT_EQ(0x0001, m_sim->GetRegister(kModule, 3));
    ASSERT_EQ(0, Device().SetIOCommandMask(error, 0, 7, 1));
    EXPECT_EQ(0x0006, m_sim->GetRegister(kModule, 3));

    m_sim->Silence(kModule);
    m_sim->ClearTranscript();
    // Without the current register value the other bits are unknown, so a failed read must end the
    // call before a write.
    EXPECT_EQ(-1, Device().SetIOCommandMask(error, 1, 1, 1));
    EXPECT_EQ(CModbus::GetErrorText(ModbusError::TimeOut).ToUtf8(), error.ToUtf8());
    EXPECT_TRUE(ModuleRequests(kWrite).empty());
}

// Each thread switches its own bit off and on three times in the same register. If the read and
// write of two calls interleaved, both could read 0, one write 1 and the other 2, and bit 0 would
// be lost. The expected 3 has both bits on.
TEST_F(SolidsGasControllerTest, ConcurrentValveChangesLoseNoBits) {
    m_sim->SetRegister(kModule, 3, 0);
    auto toggle = [](int which) {
        CString error;
        for (int i = 0; i < 6; ++i) {
            const int on = i % 2 == 0 ? 0 : 1; // ends on
            EXPECT_EQ(0, which == 0 ? Device().SetIOCommandMask(error, on, -1, -1)
                                    : Device().SetIOCommandMask(error, -1, on, -1));
        }
    };
    // The traces' collector is for one thread.
    TOCGenUtil::SetWriteToDebugFileFuntionPtr(nullptr);
    std::thread first(toggle, 0);
    std::thread second(toggle, 1);
    first.join();
    second.join();
    // The collector returns only after both joins, when no other thread of this test can trace.
    TOCGenUtil::SetWriteToDebugFileFuntionPtr(&CaptureTrace);
    EXPECT_EQ(0x0003, m_sim->GetRegister(kModule, 3));
}

TEST_F(SolidsGasControllerTest, ReadsWithoutForceAnswerFromTheCacheWhileItIsValid) {
    CString error;
    ASSERT_EQ(0, Device().SetEFCSplit(50.0f, error));
    m_sim->ClearTranscript();
    DWORD value = 0;
    ASSERT_EQ(0, Device().GetRegisterValue(5, value, error, FALSE));
    EXPECT_EQ(5000u, value);
    EXPECT_TRUE(Requests().empty()) << "a cache hit";

    // The register is changed directly in the simulator, so the driver's cache still holds 5000
    // and only a forced read can return 4000. The trace shows that value in hexadecimal, as fa0.
    m_sim->SetRegister(kModule, 5, 4000);
    ASSERT_EQ(0, Device().GetRegisterValue(5, value, error, TRUE));
    EXPECT_EQ(4000u, value);
    EXPECT_EQ(1u, ModuleRequests(kRead).size());
    EXPECT_TRUE(Traced("CRingdownDevice::GetRegisterValue = fa0 [Success]\n"));

    // A failed read leaves the entry invalid: the next plain read asks the module.
    m_sim->Silence(kModule);
    EXPECT_EQ(-1, Device().GetRegisterValue(5, value, error, TRUE));
    EXPECT_EQ(4000u, value) << "unchanged on failure";
    m_sim->Silence(kModule, false);
    m_sim->ClearTranscript();
    float percent = 0;
    // A cached answer would send no request; the one read in the transcript proves that the module
    // was asked, and 4000 hundredths come back as 40 percent.
    ASSERT_EQ(0, Device().GetEFCSplitSetpoint(percent, error, FALSE));
    EXPECT_FLOAT_EQ(40.0f, percent);
    EXPECT_EQ(1u, ModuleRequests(kRead).size());

    for (const int reg : {-1, 9, 1000}) {
        EXPECT_EQ(-1, Device().GetRegisterValue(reg, value, error, TRUE)) << reg;
        EXPECT_EQ(-1, Device().SetRegisteValue(reg, 1, error)) << reg;
        EXPECT_EQ("Value out of range", error.ToUtf8());
    }
    // 0x10000 is the first value that does not fit in a 16-bit register.
    EXPECT_EQ(-1, Device().SetRegisteValue(5, 0x10000, error));
}

TEST_F(SolidsGasControllerTest, StatusFlagsAndFirmware) {
    // 0x0200 is bit 9 alone, which appears as the last 1 in the expected list.
    m_sim->SetRegister(kModule, 2, 0x0200);
    m_sim->SetRegister(kModule, 3, 0x0004); // the flow controller on: status bit 0
    RingdownDeviceStatusMask mask;
    CString error;
    ASSERT_EQ(0, Device().GetDeviceStatusMask(mask, error));
    EXPECT_EQ(std::vector<int>({1, 0, 0, 0, 0, 0, 0, 0, 0, 1}),
              std::vector<int>(std::begin(mask.anStatusBit), std::end(mask.anStatusBit)));

    CString version;
    ASSERT_EQ(0, Device().GetFirmwareVersion(version, error, FALSE));
    EXPECT_EQ("A2", version.ToUtf8());

    m_sim->Silence(kModule);
    RingdownDeviceStatusMask untouched;
    EXPECT_EQ(-1, Device().GetDeviceStatusMask(untouched, error));
    EXPECT_EQ(-1, untouched.anStatusBit[0]) << "changed only on success";
    // The forced read has to go to the silent module, although the earlier read succeeded. Unlike
    // the status mask, the version text is emptied on failure.
    EXPECT_EQ(-1, Device().GetFirmwareVersion(version, error, TRUE));
    EXPECT_TRUE(version.IsEmpty());
}

TEST_F(SolidsGasControllerTest, TheSnapshotFollowsTheModuleOrStaysAsItWas) {
    CString error;
    ASSERT_EQ(0, Device().SetEFCSplitNFlowrate(50.0f, 30.0f, error));
    ASSERT_EQ(0, Device().SetIOCommandMask(error, 1, 0, 1));
    m_sim->SetRegister(kModule, 4, 0x0012);
    // The present values approach their set points with a time constant of 1 s.
    float split = 0;
    const DWORD start = platform::Clock::GetTickCount();
    // The reads are forced because a cached value would never move. The register counts
    // hundredths, so 49.99 is still 0.01 away and only 50.00 ends the wait early; otherwise it
    // gives up after 60 s of platform time.
    while ((Device().GetEFCSplitValue(split, error, TRUE) != 0 || std::fabs(split - 50.0f) > 0.001f) &&
           platform::Clock::GetTickCount() - start < 60000) {
        platform::Clock::Sleep(500);
    }
    // The loop watches the split alone, so the flow rate gets two more seconds to settle.
    platform::Clock::Sleep(2000);
    RingdownUIStatusStruct status;
    ASSERT_EQ(0, Device().GetUIStatus(status, error));
    EXPECT_EQ(0x0012, status.wRegister4);
    EXPECT_EQ("A2", status.strFirmwareVersion.ToUtf8());
    EXPECT_EQ(1, status.statusMask.anStatusBit[0]);
    EXPECT_EQ(1, status.statusMask.anStatusBit[5]) << "valve V0";
    EXPECT_FLOAT_EQ(50.0f, status.afAnalog[0]);
    EXPECT_FLOAT_EQ(50.0f, status.afAnalog[1]);
    EXPECT_FLOAT_EQ(30.0f, status.afAnalog[2]);
    EXPECT_FLOAT_EQ(30.0f, status.afAnalog[3]);

    SimModule().FailReads(7, true);
    RingdownUIStatusStruct kept;
    // These marks differ from what the module holds, 0x0012 and 50.0, so a snapshot copied in part
    // before the failing read would show.
    kept.wRegister4 = 0x7777;
    kept.afAnalog[0] = 1.5f;
    EXPECT_EQ(-1, Device().GetUIStatus(kept, error));
    EXPECT_EQ(0x7777, kept.wRegister4);
    EXPECT_FLOAT_EQ(1.5f, kept.afAnalog[0]);
    EXPECT_TRUE(kept.strFirmwareVersion.IsEmpty());
    EXPECT_EQ(-1, kept.statusMask.anStatusBit[0]);
}

TEST_F(SolidsGasControllerTest, WithoutABusEveryOperationFailsUntraced) {
    CRingdownDevice::SetLocalModbus(nullptr);
    using Operation = std::function<int(CRingdownDevice&, CString&)>;
    DWORD value = 0;
    float percent = 0;
    CString version;
    RingdownDeviceStatusMask mask;
    RingdownUIStatusStruct status;
    // The arguments are all within range, so -100 can come only from the absent bus and not from a
    // refused value, which returns -1.
    const Operation operations[] = {
        [&](CRingdownDevice& d, CString& e) { return d.GetRegisterValue(5, value, e, FALSE); },
        [](CRingdownDevice& d, CString& e) { return d.SetRegisteValue(5, 1, e); },
        [](CRingdownDevice& d, CString& e) { return d.SetEFCSplit(10.0f, e); },
        [](CRingdownDevice& d, CString& e) { return d.SetEFCFlowRate(10.0f, e); },
        [&](CRingdownDevice& d, CString& e) { return d.GetEFCFlowRateValue(percent, e, TRUE); },
        [](CRingdownDevice& d, CString& e) { return d.SetIOCommandMask(e, 1, -1, -1); },
        [&](CRingdownDevice& d, CString& e) { return d.GetDeviceStatusMask(mask, e); },
        [&](CRingdownDevice& d, CString& e) { return d.GetFirmwareVersion(version, e, FALSE); },
        [&](CRingdownDevice& d, CString& e) { return d.GetUIStatus(status, e); },
    };
    // Traces left by earlier calls are dropped, so the final check concerns these operations
    // alone.
    engine_test::ClearTraces();
    for (const Operation& operation : operations) {
        CString error;
        EXPECT_EQ(-100, operation(Device(), error));
        EXPECT_EQ("[E.02.0010] Fails to communicate with Modbus\n", error.ToUtf8());
    }
    EXPECT_TRUE(Traces().empty());
}

} // namespace
} // namespace engine_test
