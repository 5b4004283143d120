// The external I/O module, the at-line valves and the output relays by
// purpose against the simulated module at 0x14 and main board.
#include "analyzer_engine/bus/at_line_valve_handler.h"
#include "analyzer_engine/bus/ext_io_module.h"
#include "analyzer_engine/bus/output_relays_handler.h"
#include "analyzer_engine/run_context/active_config_handler.h"
#include "analyzer_engine/tests/board_test_support.h"

namespace engine_test {
namespace {

// Tests how relays and valves are switched on two boards. Expansion relays and stream valves have
// registers in the external module, while the built-in relays are bits in control register 0 of
// the main board, so the fixture binds both drivers. COutputRelaysHandler picks relays by purpose
// from the active configuration, which Activate has to set first. The checks compare simulator
// registers with decoded requests, showing both the final state and whether a transfer was tried
// at all.
constexpr int kModule = CExtIOModule::kSlave;
constexpr int kRelays = CExtIOModule::kRelayRegister;
constexpr int kValves = CExtIOModule::kAtLineValveRegister;
constexpr WORD kBuiltIn1 = 0x10;
constexpr WORD kBuiltIn2 = 0x20;
constexpr WORD kInput1 = 0x4;
constexpr WORD kInput2 = 0x8;

class ExtIOTest : public BoardTest {
protected:
    void SetUp() override {
        BoardTest::SetUp();
        Board();
        CExtIOModule::SetLocalModbus(&Bus());
        m_config.bExpansionOutputExternalRelay3 = FALSE;
        m_sim->ClearTranscript();
    }

    void TearDown() override {
        COutputRelaysHandler::Release();
        CAtLineValveHandler::Release();
        CActiveConfigHandler::Release();
        CExtIOModule::Release();
        CExtIOModule::SetLocalModbus(nullptr);
        BoardTest::TearDown();
    }

    static CExtIOModule& Module() { return *CExtIOModule::GetInstance(); }

    void Activate() { CActiveConfigHandler::GetInstance()->SetActiveConfig(&m_config); }

    // Values written to one register of the module since the transcript was
    // cleared.
    std::vector<int> WritesTo(int reg) const {
        // Repeated attempts appear as separate values, so a match with a one-element vector also
        // proves that the write went out once.
        std::vector<int> values;
        for (const Request& request : Requests()) {
            if (request.slave == kModule && request.function == kWrite && request.reg == reg) {
                values.push_back(request.value);
            }
        }
        return values;
    }

    std::size_t ModuleRequests() const {
        std::size_t count = 0;
        for (const Request& request : Requests()) {
            count += request.slave == kModule ? 1 : 0;
        }
        return count;
    }

    WORD Control() const { return m_sim->GetRegister(kMainBoard, 0); }

    TOCConfigStruct m_config;
};

TEST_F(ExtIOTest, PresenceFollowsHowTheModuleFails) {
    CString text;
    EXPECT_EQ(1, Module().IsInstalled(text));

    // The kind of failure decides: no answer gives 0, not installed, while an exception gives -1,
    // since something is there but faulty. SetAnalogOutput follows this with 0 and a warning, or
    // with -1.
    m_sim->Silence(kModule);
    text.Empty();
    EXPECT_EQ(0, Module().IsInstalled(text));
    EXPECT_EQ(Text(3107), text.ToUtf8());
    // A missing module is no failure for an analog line: a warning, nothing written.
    EXPECT_EQ(0, Module().SetAnalogOutput(1, 100, text));
    EXPECT_EQ(Text(3102), text.ToUtf8());

    m_sim->ClearFaults();
    m_sim->ReplyException(kModule, 4);
    text.Empty();
    EXPECT_EQ(-1, Module().IsInstalled(text));
    EXPECT_EQ(Text(3106), text.ToUtf8());
    // A module that answers wrongly is a failure of the write.
    EXPECT_EQ(-1, Module().SetAnalogOutput(1, 100, text));
    EXPECT_EQ(Text(3103) + Text(3106), text.ToUtf8());
    m_sim->ClearFaults();
    EXPECT_TRUE(WritesTo(4).empty());
}

TEST_F(ExtIOTest, ExpansionRelaysChangeOnlyTheAskedBitsOfWhatTheModuleHolds) {
    struct Case {
        WORD before;
        int r3, r4, r5, r6;
        int onlyEnabled;
        BOOL relay3Enabled;
        int written; // -1: nothing written
    };
    // Relay 3 is bit 0x1 and relay 4 bit 0x2. With 0x8 held, switching relay 4 on writes 0x8 | 0x2
    // = 0xA. With 0xF held and onlyEnabled set, relay 3 goes off, the disabled relay 4 is skipped,
    // and 0xE is written.
    const Case cases[] = {
        {0x0, 1, -1, -1, -1, 1, FALSE, -1},  // relay 3 not enabled
        {0x0, 1, -1, -1, -1, 0, FALSE, 0x1}, // every relay may be switched
        {0x8, -1, 1, -1, -1, 0, FALSE, 0xA}, // relay 6 switched elsewhere stays on
        {0xF, 0, 0, -1, -1, 1, TRUE, 0xE},   // relay 4 disabled: only relay 3 goes off
        {0x5, -1, -1, -1, -1, 0, TRUE, -1},
    };
    for (const Case& c : cases) {
        m_config.bExpansionOutputExternalRelay3 = c.relay3Enabled;
        m_config.bExpansionOutputExternalRelay4 = FALSE;
        Activate();
        m_sim->SetRegister(kModule, kRelays, c.before);
        m_sim->ClearTranscript();
        CString text;
        EXPECT_EQ(0, Module().SetOutputRelays(-1, -1, c.r3, c.r4, c.r5, c.r6, c.onlyEnabled, text))
            << c.before;
        const std::vector<int> writes = WritesTo(kRelays);
        if (c.written < 0) {
            EXPECT_TRUE(writes.empty()) << c.before;
        } else {
            EXPECT_EQ(std::vector<int>{c.written}, writes) << c.before;
        }
    }

    // A relay register that cannot be read is not overwritten with a guess.
    m_sim->ReplyException(kModule, 4);
    m_sim->ClearTranscript();
    CString text;
    // The new value is built from the old one, so a failed read must end the call before a write.
    EXPECT_EQ(-1, Module().SetOutputRelays(-1, -1, 1, -1, -1, -1, 0, text));
    EXPECT_FALSE(text.IsEmpty());
    m_sim->ClearFaults();
    EXPECT_TRUE(WritesTo(kRelays).empty());
}

TEST_F(ExtIOTest, BuiltInRelaysLiveInTheMainBoardControlRegister) {
    // Without a configuration the built-in relay is still switched.
    CString text;
    // The call returns -1 although relay 1 has been switched, so -1 does not mean that nothing
    // changed.
    EXPECT_EQ(-1, Module().SetOutputRelays(1, -1, -1, -1, -1, -1, 1, text));
    EXPECT_EQ(kBuiltIn1, Control() & (kBuiltIn1 | kBuiltIn2));

    // The board closes the inputs; the driver reads them when bound.
    const WORD control = Control();
    // The order matters: release the driver, set the inputs, bind again. The old control value is
    // carried along so that relay 1 is still on for the last check.
    CHardware::Release();
    m_sim->SetRegister(kMainBoard, 0, static_cast<WORD>(control | kInput1 | kInput2));
    Board();
    EXPECT_EQ(0, COutputRelaysHandler::GetInstance()->ResetBuiltInInputRelay(1, text));
    EXPECT_EQ(kInput2, Control() & (kInput1 | kInput2));
    EXPECT_EQ(0, COutputRelaysHandler::GetInstance()->ResetBuiltInInputRelay(0, text));
    EXPECT_EQ(0, Control() & (kInput1 | kInput2 | ~0xFFFF));
    EXPECT_EQ(kBuiltIn1, Control() & kBuiltIn1);
}

TEST_F(ExtIOTest, PurposesFireTheirRelaysAndGiveTheStrongestAction) {
    struct Case {
        const char* name;
        int purpose;
        float value;
        int builtIn; // 0 none, else the relay (1 or 2) configured for the purpose
        int builtInAction;
        bool expansion; // relay 3 configured for the purpose, limits 0 to 10, "Prompt"
        WORD control;   // built-in output bits after the call
        int relays;     // expansion register after the call
        int action;
    };
    // The limits themselves do not fire: 12.5 switches relay 3, exactly 10.0 or 0.0 does not.
    // Built-in relay 2 fires at 1.0 without limits, but gives action 0 because the purpose is 9,
    // not 3. With purpose 8 even 50.0 fires nothing, as relay 3 is set up for another purpose.
    const Case cases[] = {
        {"system error, built-in abort", 3, 0.0F, 1, ACTION_ABORT, false, kBuiltIn1, 0, 3},
        {"above the limits", 9, 12.5F, 0, 0, true, 0, 0x1, 2},
        {"inside the limits", 9, 7.5F, 0, 0, true, 0, 0, 0},
        {"on the high limit", 9, 10.0F, 0, 0, true, 0, 0, 0},
        {"on the low limit", 9, 0.0F, 0, 0, true, 0, 0, 0},
        {"built-in action counts for system errors only", 9, 1.0F, 2, ACTION_ABORT, false, kBuiltIn2, 0, 0},
        {"another purpose", 8, 50.0F, 0, 0, true, 0, 0, 0},
    };
    for (const Case& c : cases) {
        m_config = TOCConfigStruct();
        m_config.bBuiltInOutputInternalRelay1 = c.builtIn == 1;
        m_config.BuiltInOutputInternalRelay1Purpose =
            static_cast<RelayPurpose>(c.builtIn == 1 ? c.purpose : 3);
        m_config.BuiltInOutputInternalRelay1Action = static_cast<RelayAction>(c.builtInAction);
        // The built-in relay not under test still gets purpose 3 and the same action, so the
        // system error case also shows that a relay switched off in the configuration stays off.
        m_config.bBuiltInOutputInternalRelay2 = c.builtIn == 2;
        m_config.BuiltInOutputInternalRelay2Purpose =
            static_cast<RelayPurpose>(c.builtIn == 2 ? c.purpose : 3);
        m_config.BuiltInOutputInternalRelay2Action = static_cast<RelayAction>(c.builtInAction);
        m_config.bExpansionOutputExternalRelay3 = c.expansion;
        m_config.ExpansionOutputExternalRelay3Purpose = RELAY_CONC_TC;
        m_config.dExpansionOutputExternalRelay3Low = 0.0;
        m_config.dExpansionOutputExternalRelay3High = 10.0;
        m_config.ExpansionOutputExternalRelay3Action = ACTION_PROMPT;
        Activate();
        CHardware::Release();
        // The registers are zeroed between release and binding, because the driver reads the
        // control register when bound and would otherwise take over bits from the previous case.
        m_sim->SetRegister(kMainBoard, 0, 0);
        m_sim->SetRegister(kModule, kRelays, 0);
        Board();
        // -7 and the old text are markers: both must be overwritten even when no relay fires.
        int action = -7;
        CString text = _T("old");
        EXPECT_EQ(0, COutputRelaysHandler::HandlePurpose(c.purpose, c.value, action, text)) << c.name;
        EXPECT_TRUE(text.IsEmpty()) << c.name;
        EXPECT_EQ(c.action, action) << c.name;
        EXPECT_EQ(c.control, Control() & (kBuiltIn1 | kBuiltIn2)) << c.name;
        EXPECT_EQ(c.relays, m_sim->GetRegister(kModule, kRelays)) << c.name;
    }
}

TEST_F(ExtIOTest, WithoutAConfigurationNoRelayIsSwitched) {
    m_sim->ClearTranscript();
    int action = -7;
    CString text;
    // Unlike SetOutputRelays, which still switches a built-in relay, this path stops before any
    // bus traffic, sets the action to 0 and logs the reason once.
    EXPECT_EQ(-1, COutputRelaysHandler::HandlePurpose(3, 0.0F, action, text));
    EXPECT_EQ(Text(263), text.ToUtf8());
    EXPECT_EQ(0, action);
    EXPECT_EQ(0u, RequestsAfterWaitingFor(0));
    EXPECT_EQ(std::vector<std::string>{Text(263)}, RunLog());
}

TEST_F(ExtIOTest, AStreamValveIsSelectedAloneOrNotAtAll) {
    struct Case {
        int type;
        int position;
        int written; // -1: refused without a transfer
    };
    // Type 17 takes its valve from the position, counted from 2000: 2002 gives 1 << 2 = 0x04,
    // while 1999 and 2004 are out of range. The other accepted types select their valve with
    // position 0; type 0 has none.
    const Case cases[] = {
        {17, 2002, 0x04}, {17, 2000, 0x01}, {17, 1999, -1}, {17, 2004, -1}, {0, 0, -1},
        {20, 0, 0x01},    {6, 0, 0x02},     {8, 0, 0x08},   {2, 0, 0x10},   {5, 0, 0x80},
    };
    CAtLineValveHandler& handler = *CAtLineValveHandler::GetInstance();
    for (const Case& c : cases) {
        // Starting with all bits set shows that the other valves are closed: a selection merged
        // into the old value would leave 0xFF.
        m_sim->SetRegister(kModule, kValves, 0xFF);
        m_sim->ClearTranscript();
        CString text;
        EXPECT_EQ(c.written < 0 ? -1 : 0, handler.SelectValveForSampleType(c.type, text, c.position))
            << c.type;
        if (c.written < 0) {
            EXPECT_EQ(0u, ModuleRequests()) << c.type;
        } else {
            EXPECT_EQ(c.written, m_sim->GetRegister(kModule, kValves)) << c.type;
        }
    }
    EXPECT_FALSE(handler.IsAtLineSamplerConnected());
    // The second call sees the new bit, so the connection state is not kept from the first.
    m_sim->SetRegister(kModule, CExtIOModule::kStatusRegister, CExtIOModule::kAtLineAttached);
    EXPECT_TRUE(handler.IsAtLineSamplerConnected());
}

} // namespace
} // namespace engine_test
