// The analog outputs against the simulated external I/O module at 0x14.
#include <mutex>

#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/bus/analog_data_output.h"
#include "analyzer_engine/bus/ext_io_module.h"
#include "analyzer_engine/run_context/active_config_handler.h"
#include "analyzer_engine/tests/bus_test_support.h"
#include "shared_types/records/active_sequence.h"

namespace engine_test {
namespace {

constexpr int kModule = CExtIOModule::kSlave;

class AnalogOutputTest : public BusTest {
protected:
    void SetUp() override {
        BusTest::SetUp();
        CExtIOModule::SetLocalModbus(&Bus());
        CCoreInterface::SetRunLogService([this](const CString& text, RunLogType) {
            std::lock_guard lock(m_runLogLock);
            m_runLog.push_back(text.ToUtf8());
        });
    }

    void TearDown() override {
        // The run log lambda captures this, so it is withdrawn before the fixture goes away. The
        // drivers are released and unbound before BusTest tears down the bus.
        CCoreInterface::SetRunLogService(nullptr);
        CAnalogDataOutput::Release();
        CActiveConfigHandler::Release();
        CExtIOModule::Release();
        CExtIOModule::SetLocalModbus(nullptr);
        BusTest::TearDown();
    }

    void Activate() { CActiveConfigHandler::GetInstance()->SetActiveConfig(&m_config); }

    std::vector<std::string> RunLog() {
        std::lock_guard lock(m_runLogLock);
        return m_runLog;
    }

    TOCConfigStruct m_config;
    std::mutex m_runLogLock;
    std::vector<std::string> m_runLog;
};

TEST_F(AnalogOutputTest, PercentagesOfFullScale) {
    struct Case {
        int percent;
        int result;
        int count; // -1: refused
    };
    const Case cases[] = {{50, 0, 32767}, {100, 0, 65535}, {0, 0, 0}, {101, -1, -1}, {-1, -1, -1}};
    CAnalogDataOutput& output = *CAnalogDataOutput::GetInstance();
    for (const Case& c : cases) {
        // 1234 is a marker that a refused call must leave standing. Accepted values are truncated:
        // 50 gives 65535 x 0.5 = 32767.5, written as 32767.
        m_sim->SetRegister(kModule, 4, 1234);
        CString text;
        EXPECT_EQ(c.result, output.SetAnalogOutPcnt(1, c.percent, text)) << c.percent;
        EXPECT_EQ(c.count < 0 ? 1234 : c.count, m_sim->GetRegister(kModule, 4)) << c.percent;
        if (c.count < 0) {
            EXPECT_EQ(Text(2645), text.ToUtf8());
        }
    }
    // Reading back must not truncate, or a written percentage would come back one lower: 32767 is
    // 49.9992 % and has to read as 50, 655 is 0.9995 % and has to read as 1.
    for (const auto& [count, percent] : {std::pair{32767, 50}, {655, 1}, {65535, 100}}) {
        m_sim->SetRegister(kModule, 6, static_cast<WORD>(count));
        int read = -1;
        CString text;
        EXPECT_EQ(0, output.GetAnalogOutPcnt(3, read, text));
        EXPECT_EQ(percent, read) << count;
    }
}

TEST_F(AnalogOutputTest, ResultsAreScaledOntoTheirLines) {
    struct Case {
        double concentration;
        int count;
    };
    // 4 mA is 13107, 20 mA 65535: 13107 + c / 10 x 52428 + 0.5, truncated.
    const Case cases[] = {{5.0, 39321}, {12.0, 65535}, {-1.0, 13107}, {0.0, 13107}, {2.5, 26214}};
    // With limits 0 to 10, 2.5 gives 13107 + 0.25 x 52428 + 0.5 = 26214.5, sent as 26214. Values
    // beyond the limits are held at the ends, so 12.0 gives 65535.
    m_config.outputFrequencyOutput = OUTPUT_ONCE_PER_REPLICATE;
    m_config.bAnalogOutputLine2 = TRUE;
    m_config.outputDataFormatLine2 = FORMAT_CONC_TOC;
    m_config.dMinRenge2 = 0.0;
    m_config.dMaxRenge2 = 10.0;
    Activate();
    CTOCActiveSequenceRow row;
    CAnalogDataOutput& output = *CAnalogDataOutput::GetInstance();
    for (const Case& c : cases) {
        EXPECT_EQ(0, output.SetReplConc(row, CAnalogDataOutput::kTOC, c.concentration)) << c.concentration;
        EXPECT_EQ(c.count, m_sim->GetRegister(kModule, 5)) << c.concentration;
    }
    // Another result kind leaves the line alone.
    EXPECT_EQ(0, output.SetReplConc(row, CAnalogDataOutput::kTC, 1.0));
    // 26214 is left over from the last case, 2.5, so an unwanted write of 1.0 would show.
    EXPECT_EQ(26214, m_sim->GetRegister(kModule, 5));
    // Once per sample is not once per replicate.
    EXPECT_EQ(1, output.SetSmplConc(row, CAnalogDataOutput::kTOC, 1.0));
    EXPECT_EQ(26214, m_sim->GetRegister(kModule, 5));
}

TEST_F(AnalogOutputTest, ResultOutputsReportEveryLine) {
    m_config.outputFrequencyOutput = OUTPUT_ONCE_PER_REPLICATE;
    m_config.siActvIntroDevice = SI_ATLINE_AS;
    m_config.bAnalogOutputLine1 = TRUE; // QC #2 of the at-line sampler
    m_config.outputDataFormatLine1 = FORMAT_CONC_QC2;
    m_config.dMinRenge1 = 0.0;
    m_config.dMaxRenge1 = 10.0;
    m_config.bAnalogOutputLine3 = TRUE; // the result kind, limits equal
    m_config.outputDataFormatLine3 = FORMAT_CONC_TOC;
    m_config.dMinRenge3 = m_config.dMaxRenge3 = 5.0;
    m_config.bAnalogOutputLine4 = TRUE; // another kind
    m_config.outputDataFormatLine4 = FORMAT_CONC_TC;
    Activate();
    CTOCActiveSequenceRow row;
    row.smplType = static_cast<SmplType>(3); // "QC #2"
    m_sim->SetRegister(kModule, 6, 777);
    CAnalogDataOutput& output = *CAnalogDataOutput::GetInstance();
    EXPECT_EQ(-1, output.SetReplConc(row, CAnalogDataOutput::kTOC, 5.0));
    EXPECT_EQ(39321, m_sim->GetRegister(kModule, 4));
    EXPECT_EQ(777, m_sim->GetRegister(kModule, 6));
    ASSERT_EQ(1u, RunLog().size());
    EXPECT_NE(std::string::npos, RunLog()[0].find("line 3")) << RunLog()[0];

    // Without the equal limits every matching line is written and the result is 0.
    m_config.bAnalogOutputLine3 = FALSE;
    Activate();
    EXPECT_EQ(0, output.SetReplConc(row, CAnalogDataOutput::kTOC, 10.0));
    EXPECT_EQ(65535, m_sim->GetRegister(kModule, 4));
    // A failed write is reported.
    m_sim->ReplyException(kModule, 4);
    EXPECT_EQ(-1, output.SetReplConc(row, CAnalogDataOutput::kTOC, 1.0));
    m_sim->ClearFaults();

    // Without a configuration SetReplConc and ResetOutputs fail with -1, but SetSmplConc still
    // answers 1.
    CActiveConfigHandler::GetInstance()->SetActiveConfig(nullptr);
    EXPECT_EQ(-1, output.SetReplConc(row, CAnalogDataOutput::kTOC, 1.0));
    EXPECT_EQ(1, output.SetSmplConc(row, CAnalogDataOutput::kTOC, 1.0));
    EXPECT_EQ(-1, output.ResetOutputs());
}

TEST_F(AnalogOutputTest, TheRestLevelGoesToTheUsedLines) {
    m_config.bAnalogOutputLine1 = TRUE;
    m_config.bAnalogOutputLine4 = TRUE;
    Activate();
    // The preset 1 differs from the rest level, so a write to an unused line would show.
    for (int reg = 4; reg <= 7; ++reg) {
        m_sim->SetRegister(kModule, static_cast<std::uint16_t>(reg), 1);
    }
    EXPECT_EQ(0, CAnalogDataOutput::GetInstance()->ResetOutputs());
    // 65535 x 0.05 x 2.0 = 6553.5, truncated.
    EXPECT_EQ(6553, m_sim->GetRegister(kModule, 4));
    EXPECT_EQ(1, m_sim->GetRegister(kModule, 5));
    EXPECT_EQ(1, m_sim->GetRegister(kModule, 6));
    EXPECT_EQ(6553, m_sim->GetRegister(kModule, 7));
}

} // namespace
} // namespace engine_test
