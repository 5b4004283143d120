// The solids module driver against the simulated module: the furnace with
// its thermocouple offset, the purge-bag order, the output read-modify-write,
// loader states, error texts and the door, the refresh and the cache, the
// connection test, and every failure's code and text.
#include <algorithm>
#include <functional>
#include <thread>

#include "analyzer_engine/peripherals/solids_module.h"
#include "analyzer_engine/tests/board_test_support.h"
#include "shared_types/records/sample_intro_settings.h"

namespace engine_test {
namespace {

// Each test calls the driver singleton through Module() while the fixture's simulated module
// answers on the bus. It then compares what reached the module with what the caller got back: the
// recorded requests, the registers, the returned codes and texts, and the captured trace lines.
// The transcript keeps growing, so a test clears it just before the call whose requests it counts.
// Failures are produced in two ways, by silencing the module, which ends in a bus timeout, or by
// taking the bus away with SetLocalModbus(nullptr), which gives -100.
constexpr int kModule = 0x13;

class SolidsModuleTest : public ModuleDriverTest<CSolidsModule, kModule> {
protected:
    static CSolidsModule& Module() { return *CSolidsModule::GetInstance(); }

    // Changes a copy of the held solids settings and hands it back through the update call, so the
    // change takes the handler's own path. An ASSERT that fails in here leaves only this helper,
    // and the calling test goes on.
    static void SetThermocoupleOffset(int offset) {
        CUnnamedActiveConfigHandler* snapshot = CUnnamedActiveConfigHandler::GetInstance();
        CString error;
        auto* held = dynamic_cast<CTOCCnfgSolids*>(snapshot->GetUnnamedConfigStruct(UCT_CnfgSolids, error));
        ASSERT_NE(held, nullptr);
        CTOCCnfgSolids settings(*held);
        settings.nThermoCoupleOffset = offset;
        ASSERT_EQ(0, snapshot->UpdateUnnamedConfigStruct(&settings, UCT_CnfgSolids, error));
    }

    // Polls the loader state until `done` holds or a minute of platform time passes.
    int LoaderStateOnce(const std::function<bool(int state)>& done) {
        // The unsigned difference from this start stays right even when the tick count wraps past
        // zero.
        const DWORD start = platform::Clock::GetTickCount();
        int state = 0;
        Module().GetLoaderMoveState(state);
        while (!done(state) && platform::Clock::GetTickCount() - start < 60000) {
            platform::Clock::Sleep(200);
            Module().GetLoaderMoveState(state);
        }
        // After a minute without success this is simply the last state read, so callers compare
        // the result and don't take the return as success.
        return state;
    }

    // Matches one whole trace line, its closing newline included; where the line stands among the
    // others does not matter.
    static bool Traced(const std::string& line) {
        return std::find(Traces().begin(), Traces().end(), line) != Traces().end();
    }

    // Taken from the bus class itself, so the expectations follow its wording.
    static std::string Timeout() { return CModbus::GetErrorText(ModbusError::TimeOut).ToUtf8(); }
};

// The offset is taken off when a setpoint is written and added back when the temperature is read,
// so callers see one scale while the module works in its own.
TEST_F(SolidsModuleTest, FurnaceTemperaturesCarryTheThermocoupleOffset) {
    SetThermocoupleOffset(5);
    CString error;
    m_sim->ClearTranscript();
    // With the offset of 5 the three calls give 900 - 5 = 895, 3 - 5 = -2, which is held at 0, and
    // 99995, which is held at 65535.
    ASSERT_EQ(0, Module().SetTCFurnaceTemp(900, error));
    ASSERT_EQ(0, Module().SetTCFurnaceTemp(3, error));
    ASSERT_EQ(0, Module().SetTCFurnaceTemp(100000, error));
    const std::vector<Request> writes = ModuleRequests(kWrite);
    ASSERT_EQ(3u, writes.size());
    EXPECT_EQ(6, writes[0].reg);
    EXPECT_EQ(895, writes[0].value);
    EXPECT_EQ(0, writes[1].value);
    EXPECT_EQ(65535, writes[2].value) << "held at the register's top, not wrapped";
    EXPECT_TRUE(Traced("SolidsModule:: Set TC Furnace temp = 895  [Success]\n"));

    // Replaces the 65535 left by the call above with a setpoint the simulated furnace can settle
    // at.
    ASSERT_EQ(0, Module().SetTCFurnaceTemp(900, error));
    EXPECT_EQ(895.0, m_sim->Output("solids.furnace.setpoint"));
    m_sim->Step(5000);
    int temperature = 0;
    ASSERT_EQ(0, Module().GetTCFurnaceTemp(temperature, error));
    // The module reports 895 and the driver adds the 5 back.
    EXPECT_EQ(900, temperature);
    SolidsModuleInfo info;
    Module().GetCachedModuleInfo(info);
    // A single temperature read also updates the cache, with the corrected value.
    EXPECT_EQ(900, info.wTCTemp);
}

// The arguments come as fill, squeeze, cycles, but the registers are written as squeeze (12), fill
// (13), cycles (14). Each value is checked just before its own write, so a refusal leaves the
// earlier writes in place.
TEST_F(SolidsModuleTest, PurgeBagSettingsGoSqueezeFillCyclesAndStopAtTheFirstRefusal) {
    CString error;
    m_sim->ClearTranscript();
    ASSERT_EQ(0, Module().SetPurgeBagConfig(30, 10, 3, error));
    const std::vector<Request> writes = ModuleRequests(kWrite);
    ASSERT_EQ(3u, writes.size());
    EXPECT_EQ(12, writes[0].reg);
    EXPECT_EQ(10, writes[0].value);
    EXPECT_EQ(13, writes[1].reg);
    EXPECT_EQ(30, writes[1].value);
    EXPECT_EQ(14, writes[2].reg);
    EXPECT_EQ(3, writes[2].value);

    struct Case {
        int fill, squeeze, cycles;
        int result;
        UINT text;
        std::size_t written; // writes before the refusal
    };
    const Case cases[] = {
        {30, -1, 3, -18, 4082, 0},
        {-1, 10, 3, -19, 4083, 1},
        {30, 10, 0, -20, 4084, 2},
    };
    // A bad squeeze time stops before any write, a bad fill time after the squeeze time went out,
    // and a bad cycle count after both times. That gives 0, 1 and 2 writes.
    for (const Case& c : cases) {
        m_sim->ClearTranscript();
        // Emptied so that the text compared below can't be left over from the case before.
        error.Empty();
        EXPECT_EQ(c.result, Module().SetPurgeBagConfig(c.fill, c.squeeze, c.cycles, error)) << c.result;
        EXPECT_EQ(Text(c.text), error.ToUtf8());
        EXPECT_EQ(c.written, ModuleRequests(kWrite).size()) << c.result;
    }
    // The loop compares against the same text lookup, so one text is spelled out here to pin its
    // code and wording.
    EXPECT_EQ("[E.02.0014] Invalid Squeeze time specified for Solids Module\n", Text(4082));
}

// An argument of -1 leaves its output as it is, 0 switches it off, and another value switches it
// on if its low 16 bits are not zero. The seven arguments stand for bits 0 to 6 in order.
TEST_F(SolidsModuleTest, OutputsChangeOnlyTheRequestedBits) {
    CString error;
    // A jog leaves the loader off every position, so the status holds the outputs alone.
    ASSERT_EQ(0, Module().SetLoaderCommand(4, error));
    LoaderStateOnce([](int state) { return state == 0; });
    m_sim->SetRegister(kModule, 3, 0x05);
    WORD status = 0;
    ASSERT_EQ(0, Module().GetStatusMask(status, error));
    // The outputs of register 3 appear in the high byte of the status word, so 0x05 reads as
    // 0x0500.
    ASSERT_EQ(0x0500, status);

    struct Case {
        int outputs[7];
        int written;
    };
    const Case cases[] = {
        {{-1, -1, -1, 1, -1, -1, -1}, 0x0D},
        {{0, -1, -1, -1, -1, 2, 0x10000}, 0x2C}, // only the low 16 bits count
        {{-1, -1, -1, -1, -1, -1, -1}, 0x2C},
    };
    // The cases build on each other. From 0x05 the first sets bit 3 and gives 0x0D; the second
    // clears bit 0 and sets bit 5, giving 0x2C, while 0x10000 counts as 0 for bit 6. The third
    // changes nothing.
    for (const Case& c : cases) {
        m_sim->ClearTranscript();
        const int* o = c.outputs;
        ASSERT_EQ(0, Module().SetIOCommand(error, o[0], o[1], o[2], o[3], o[4], o[5], o[6]));
        const std::vector<Request> writes = ModuleRequests(kWrite);
        // One write goes out even when no output changes.
        ASSERT_EQ(1u, writes.size());
        EXPECT_EQ(3, writes[0].reg);
        EXPECT_EQ(c.written, writes[0].value);
    }
    EXPECT_TRUE(Traced("SolidsModule:: IO Command = 2c  [Success]\n"));
    int out[7] = {};
    ASSERT_EQ(0, Module().GetStatusMask(status, error));
    Module().GetOutputStates(out[0], out[1], out[2], out[3], out[4], out[5], out[6]);
    // 0x2C is bits 2, 3 and 5.
    EXPECT_EQ(std::vector<int>({0, 0, 1, 1, 0, 1, 0}), std::vector<int>(std::begin(out), std::end(out)));

    // The new mask needs the present outputs. When that read fails nothing may be written, or the
    // outputs not named in the call would be overwritten with guesses.
    m_sim->Silence(kModule);
    m_sim->ClearTranscript();
    EXPECT_EQ(-1, Module().SetIOCommand(error, 1, -1, -1, -1, -1, -1, -1));
    EXPECT_EQ(Timeout(), error.ToUtf8());
    EXPECT_TRUE(ModuleRequests(kWrite).empty());
    EXPECT_TRUE(Traced("SolidsModule:: IO Command = 0  [" + Timeout() + "]\n"));
}

// Two threads switch different bits of the same register. If another thread could get in between
// the read and the write of one call, it would put back an old value of the other's bit.
TEST_F(SolidsModuleTest, ConcurrentOutputChangesLoseNoBits) {
    m_sim->SetRegister(kModule, 3, 0);
    auto toggle = [](int output) {
        CString error;
        for (int i = 0; i < 6; ++i) {
            // Goes 0, 1, 0, 1, 0, 1, so both outputs must be on at the end.
            const int on = i % 2; // ends on
            EXPECT_EQ(0, output == 0 ? Module().SetIOCommand(error, on, -1, -1, -1, -1, -1, -1)
                                     : Module().SetIOCommand(error, -1, -1, -1, -1, -1, on, -1));
        }
    };
    // Gets the driver before the threads start, so that its creation on first use is no part of
    // the race.
    Module();
    // The traces' collector is for one thread.
    TOCGenUtil::SetWriteToDebugFileFuntionPtr(nullptr);
    std::thread first(toggle, 0);
    std::thread second(toggle, 5);
    first.join();
    second.join();
    // Put back only after both threads have been joined.
    TOCGenUtil::SetWriteToDebugFileFuntionPtr(&CaptureTrace);
    // Bit 0 from the first thread and bit 5 from the second: 0x01 + 0x20.
    EXPECT_EQ(0x21, m_sim->GetRegister(kModule, 3));
}

// The state is 1 while the loader moves, 2 while only the macro runs and 0 at rest. The return
// value is 1 for both busy states and 0 at rest, so the two have to be checked separately.
TEST_F(SolidsModuleTest, LoaderStatesFollowTheModule) {
    CString error;
    // The flush (18 s) outlasts the move (5 s).
    ASSERT_EQ(0, Module().SetPurgeBagConfig(3, 3, 3, error));
    ASSERT_EQ(0, Module().SetLoaderCommand(3, error));
    int state = 0;
    EXPECT_EQ(1, Module().GetLoaderMoveState(state));
    EXPECT_EQ(1, state);
    ASSERT_EQ(0, Module().RunMacroCommands(1, error));
    WORD status = 0;
    ASSERT_EQ(0, Module().GetStatusMask(status, error));
    // Both busy bits are set at once here, which is what makes the order of precedence visible
    // below.
    EXPECT_EQ(0x0006, status & 0x0006);
    EXPECT_EQ(1, Module().GetLoaderMoveState(state));
    EXPECT_EQ(1, state) << "a moving loader wins over a running macro";

    // The move ends first, and the flush still running shows as state 2.
    EXPECT_EQ(2, LoaderStateOnce([](int s) { return s != 1; }));
    EXPECT_EQ(1, Module().GetLoaderMoveState(state));
    int position = 0;
    Module().GetLoaderPosition(position);
    EXPECT_EQ(3, position);
    EXPECT_EQ(0, LoaderStateOnce([](int s) { return s == 0; }));
    EXPECT_EQ(0, Module().GetLoaderMoveState(state));
}

// The mask text lists the set bits from the lowest up, each text followed by a newline; 0x0041 is
// bits 0 and 6.
TEST_F(SolidsModuleTest, ErrorBitsHaveTheirTextsAndBit6IsTheDoor) {
    EXPECT_EQ(Text(4116) + "\n" + Text(4242) + "\n", CSolidsModule::GetErrorMaskText(0x0041).ToUtf8());
    EXPECT_EQ("[E.02.0001] Solids Loader- TIC Position not Calibrated", Text(4116));
    EXPECT_EQ("[E.02.0006] Solids Furnace Thermocouple A/D error ",
              CSolidsModule::GetErrorBitText(5).ToUtf8());
    EXPECT_EQ("[E.02.0022] Sample door is not in the closed position. ",
              CSolidsModule::GetErrorBitText(6).ToUtf8());
    EXPECT_TRUE(CSolidsModule::GetErrorBitText(7).IsEmpty());
    EXPECT_TRUE(CSolidsModule::GetErrorBitText(-1).IsEmpty());
    // Bits 7 to 15 have no text and add nothing, not even an empty line.
    EXPECT_EQ(CSolidsModule::GetErrorMaskText(0x7F).ToUtf8(),
              CSolidsModule::GetErrorMaskText(0xFFFF).ToUtf8());

    m_sim->SetRegister(kModule, 5, 0x0041);
    int open = -1;
    EXPECT_EQ(0, Module().IsDoorOpen(open));
    EXPECT_EQ(1, open);
    // Another error bit alone must not count as an open door.
    m_sim->SetRegister(kModule, 5, 0x0001);
    EXPECT_EQ(0, Module().IsDoorOpen(open));
    EXPECT_EQ(0, open);
}

TEST_F(SolidsModuleTest, RefreshReadsTheErrorMaskOnlyWhileAnErrorIsPending) {
    SetThermocoupleOffset(-10);
    m_sim->SetRegister(kModule, 5, 0x0040);
    CString error;
    SolidsModuleInfo info;
    ASSERT_EQ(0, Module().GetModuleInfo(info, error));
    EXPECT_EQ(0x0011, info.wStatusMask) << "an error pending, the loader at Home";
    EXPECT_EQ(0x0040, info.wErrorMask);
    EXPECT_EQ(('B' << 8) | '1', info.nFirmwareVersion) << "read when the driver was made";
    EXPECT_EQ(15, info.wTCTemp) << "the ambient 25 less the offset of 10";
    EXPECT_EQ(25, info.wAuxTemp);

    // With the error register at 0 the status no longer reports a pending error, so the refresh
    // has no reason to read register 5.
    m_sim->SetRegister(kModule, 5, 0);
    m_sim->ClearTranscript();
    ASSERT_EQ(0, Module().RefreshModuleInfo(error));
    for (const Request& read : ModuleRequests(kRead)) {
        EXPECT_NE(5, read.reg);
    }
    Module().GetCachedModuleInfo(info);
    // The skipped read must still clear the cached mask; otherwise the old 0x0040 would stay.
    EXPECT_EQ(0, info.wErrorMask);
}

// A zero byte ends the text: 0x4100 gives one character, and 0x0041 gives none because its high
// byte comes first. Blanks are kept.
TEST_F(SolidsModuleTest, FirmwareTextIsTwoCharactersHighByteFirst) {
    const std::pair<WORD, const char*> cases[] = {
        {0x4132, "A2"}, {0x4100, "A"}, {0x0041, ""}, {0x2020, "  "}};
    for (const auto& [word, text] : cases) {
        m_sim->SetRegister(kModule, 1, word);
        CString version;
        CString error;
        ASSERT_EQ(0, Module().GetFirmwareVersion(version, error));
        EXPECT_EQ(text, version.ToUtf8()) << word;
    }
}

// A silent module counts as absent, with 0, only after at least five seconds of platform time;
// without a bus the answer is -100.
TEST_F(SolidsModuleTest, ConnectionTestAnswersWaitsOutASilentModuleAndNeedsABus) {
    EXPECT_EQ(1, CSolidsModule::IsConnected());
    m_sim->Silence(kModule);
    const DWORD start = platform::Clock::GetTickCount();
    EXPECT_EQ(0, CSolidsModule::IsConnected());
    EXPECT_GE(platform::Clock::GetTickCount() - start, 5000u);
    CSolidsModule::SetLocalModbus(nullptr);
    EXPECT_EQ(-100, CSolidsModule::IsConnected());
}

// Runs the same table twice, first with a silent module and then without a bus. In the first pass
// the code depends on the operation, in the second it is -100 throughout.
TEST_F(SolidsModuleTest, EveryOperationGivesItsCodeAndTheBusText) {
    using Operation = std::function<int(CSolidsModule&, CString&)>;
    struct Case {
        const char* name;
        Operation operation;
        int failure; // with a silent module
    };
    WORD word = 0;
    DWORD dword = 0;
    int value = 0;
    const Case cases[] = {
        {"status", [&](CSolidsModule& m, CString& e) { return m.GetStatusMask(word, e); }, -1},
        {"firmware", [&](CSolidsModule& m, CString& e) { return m.ReadFirmwareVersion(dword, e); }, -1},
        {"loader", [](CSolidsModule& m, CString& e) { return m.SetLoaderCommand(3, e); }, -4},
        {"outputs", [](CSolidsModule& m, CString& e) { return m.SetIOCommand(e, 1, -1, -1, -1, -1, -1, -1); },
         -1},
        {"macro", [](CSolidsModule& m, CString& e) { return m.RunMacroCommands(1, e); }, -6},
        {"errors", [&](CSolidsModule& m, CString& e) { return m.GetErrorMask(word, e); }, -7},
        {"furnace set", [](CSolidsModule& m, CString& e) { return m.SetTCFurnaceTemp(800, e); }, -8},
        {"furnace", [&](CSolidsModule& m, CString& e) { return m.GetTCFurnaceTemp(value, e); }, -1},
        {"aux", [&](CSolidsModule& m, CString& e) { return m.GetAuxTemp(value, e); }, -1},
        {"squeeze", [](CSolidsModule& m, CString& e) { return m.SetPurgeBagSqueezeTime(5, e); }, -14},
        {"fill", [](CSolidsModule& m, CString& e) { return m.SetPurgeBagFillTime(5, e); }, -15},
        {"cycles", [](CSolidsModule& m, CString& e) { return m.SetPurgeBagFlushCycle(2, e); }, -16},
        {"refresh", [](CSolidsModule& m, CString& e) { return m.RefreshModuleInfo(e); }, -1},
    };
    // Fetched while the module still answers, because the driver reads the firmware version when
    // it is made.
    CSolidsModule& module = Module();
    // Each operation in the table runs into a timeout, so the full reply wait would add up.
    ShortenReplyWait();
    m_sim->Silence(kModule);
    for (const Case& c : cases) {
        CString error;
        EXPECT_EQ(c.failure, c.operation(module, error)) << c.name;
        EXPECT_EQ(Timeout(), error.ToUtf8()) << c.name;
    }
    EXPECT_TRUE(Traced("CSolidsModule::SetPurgeBagFlushCycle = 2 [" + Timeout() + "]\n"));
    EXPECT_TRUE(Traced("SolidsModule:: Loader Command = 3  [" + Timeout() + "]\n"));
    // Rows 7 and 8 are the furnace and aux reads; a row put in above them shifts these indexes.
    // The 77 shows that the 0 was really stored.
    for (const Operation& read : {cases[7].operation, cases[8].operation}) {
        CString error;
        value = 77;
        read(module, error);
        EXPECT_EQ(0, value) << "a failed temperature read gives 0";
    }
    int state = 5;
    EXPECT_EQ(-1, module.GetLoaderMoveState(state));
    EXPECT_EQ(0, state);
    SolidsModuleInfo info;
    info.wAuxTemp = 1234;
    CString error;
    EXPECT_EQ(-1, module.GetModuleInfo(info, error));
    EXPECT_EQ(1234, info.wAuxTemp) << "a failed refresh leaves the snapshot alone";

    CSolidsModule::SetLocalModbus(nullptr);
    // Drops the lines traced by the silent pass, so the check for an empty trace covers only the
    // calls without a bus.
    engine_test::ClearTraces();
    for (const Case& c : cases) {
        error.Empty();
        EXPECT_EQ(-100, c.operation(module, error)) << c.name;
        EXPECT_EQ("[E.02.0010] Fails to communicate with Modbus\n", error.ToUtf8()) << c.name;
    }
    EXPECT_EQ(-100, module.SetPurgeBagConfig(1, 1, 1, error));
    EXPECT_TRUE(Traces().empty()) << "nothing is traced without a bus";
}

} // namespace
} // namespace engine_test
