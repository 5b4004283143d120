// Run printing on a simulated printer at the far end of COM2 (a
// pseudo-terminal): whether a run start, a sample and a calibration print by
// the configuration's printer setting, the units they print in, and what
// happens without a printer or with the CRDS analyser on the shared port.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/run_context/active_config_handler.h"
#include "analyzer_engine/run_context/unnamed_active_config_handler.h"
#include "analyzer_engine/tests/engine_test_support.h"
#include "platform/os/registry.h"
#include "report_printer/printer_service.h"
#include "report_printer/serial_printer.h"
#include "shared_types/records/method.h"
#include "shared_types/records/named_config.h"
#include "shared_types/records/replicate.h"
#include "shared_types/records/result.h"
#include "shared_types/records/system_settings.h"
#include "sim/instrument/lines/secondary_line.h"

namespace engine_test {
namespace {

using HR = CTOCHardwareResource;

// Ids that the tests pass to Text() for the expected string. The first is looked for in the run
// log, the other two in the error argument of the sample and calibration prints.
constexpr UINT kNoPrinterPortText = 266;
constexpr UINT kNoPrinterText = 9602;
constexpr UINT kCrdsText = 4241;

// Fixture that sets up the configuration, preferences and run log but leaves COM2 without a far
// end. A test that needs paper calls AttachPrinter() first.
class PrintingTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        platform::Registry::ReloadForTesting();
        std::filesystem::create_directories(Host("NAND_FLASH/QXCTOC"));
        Settings().PrinterLinePacing = 1;
        // Must name the same port as the "COM2:" that AttachPrinter() opens.
        CPrinterService::SetPrinterPort(2);
        // The callback captures this fixture, so TearDown has to remove it before the fixture is
        // destroyed. The lock guards m_runLog against a line logged from another thread while a
        // test reads it.
        CCoreInterface::SetRunLogService([this](const CString& text, RunLogType) {
            std::lock_guard lock(m_logLock);
            m_runLog.push_back(text.ToUtf8());
        });
        // 1 is the value that prints. The tests also try 0 and 2, and both leave printing off.
        m_config.bUseAttachedPrinter = 1;
        m_config.syringeSizeActive = SYRINGE_2_5ML;
        m_config.siActvIntroDevice = SI_XYZ_AS;
        Activate();
        // These units reach the paper: the wet calibration is expected in ppb because of the
        // concentration unit set here.
        Preferences().volUnit = VOL_UNIT_UL;
        Preferences().concUnit = CONC_UNIT_PPB;
        HR::SetOxidationMode(1);
    }

    // The printer service is released while the simulated line still exists, so the port's user
    // goes before its far end does. The active configuration is set to null because the handler
    // was given the address of m_config, which dies with the fixture.
    void TearDown() override {
        CPrinterService::Release();
        CPrinterService::SetSecondaryPort(SECONDARY_PORT_NONE);
        m_line.reset();
        CCoreInterface::SetRunLogService(nullptr);
        CActiveConfigHandler::GetInstance()->SetActiveConfig(nullptr);
        HR::SetOxidationMode(0);
        platform::Registry::ReloadForTesting();
        EngineTest::TearDown();
    }

    // Called again after each change to m_config, so that a test does not depend on the handler
    // noticing a field edited in place.
    void Activate() { CActiveConfigHandler::GetInstance()->SetActiveConfig(&m_config); }

    static CTOCCnfgPreferences& Preferences() {
        CString error;
        return *dynamic_cast<CTOCCnfgPreferences*>(
            CUnnamedActiveConfigHandler::GetInstance()->GetUnnamedConfigStruct(UCT_CnfgPreferences, error));
    }

    // The printer on COM2.
    void AttachPrinter() {
        m_line = std::make_unique<sim::SecondaryLine>("COM2:", "printer");
        std::string error;
        ASSERT_EQ(0, m_line->Start(error)) << error;
    }

    // What the printer put on paper during `print`.
    std::string PaperOf(const std::function<void()>& print) {
        // Needs the line from AttachPrinter(); without it m_line is null.
        sim::SimulatedPrinter& printer = m_line->Printer();
        // Cleared first, so that neither the text nor the empty end marker of an earlier call
        // counts for this one.
        printer.Clear();
        print();
        // When the print created no serial printer there is nothing to wait for, and the paper is
        // read at once.
        if (CSerialPrinter* serial = CSerialPrinter::GetInstance()) {
            // An empty transmission marks the end and leaves nothing on the paper.
            EXPECT_EQ(0, serial->Print(u"", 0));
            // Waits for at most 5000 sleeps of 2 ms, about 10 s. Running out of time is no failure
            // here; the paper as it stands goes back to the caller, whose expectations then
            // decide.
            for (int i = 0; i < 5000; ++i) {
                const auto sent = printer.Transmissions();
                // The marker was sent last, so once it is the latest transmission everything
                // printed before it has arrived.
                if (!sent.empty() && sent.back().bytes.empty()) {
                    break;
                }
                platform::Clock::Sleep(2);
            }
        }
        return printer.Paper();
    }

    std::vector<std::string> RunLog() {
        // Returns a copy made under the lock, so the caller can compare it while more lines may
        // still arrive.
        std::lock_guard lock(m_logLock);
        return m_runLog;
    }

    TOCConfigStruct m_config;
    std::unique_ptr<sim::SecondaryLine> m_line;
    std::mutex m_logLock;
    std::vector<std::string> m_runLog;
};

TEST_F(PrintingTest, RunHeaderPrintsOnlyWithThePrinterOptionButAlwaysOpensThePort) {
    AttachPrinter();
    CCoreInterface::SetActiveUserID(CString(_T("analyst")));
    std::string paper = PaperOf([] { EXPECT_EQ(0, HR::PrintRunHeader()); });
    // The leading line break pins the label to the start of a printed line.
    EXPECT_NE(std::string::npos, paper.find("\nUser ID      : analyst")) << paper;
    EXPECT_NE(std::string::npos, paper.find("2500")) << paper;
    EXPECT_TRUE(RunLog().empty());

    // 2 counts as off: nothing printed, yet the service is there (port open).
    CPrinterService::Release();
    m_config.bUseAttachedPrinter = 2;
    Activate();
    paper = PaperOf([] { EXPECT_EQ(0, HR::PrintRunHeader()); });
    EXPECT_TRUE(paper.empty()) << paper;
    EXPECT_EQ(SECONDARY_PORT_PRINTER, CPrinterService::GetSecondaryPort());
    // The user is set through a static call and TearDown does not reset it, so it is cleared here
    // to keep it out of later tests.
    CCoreInterface::SetActiveUserID(CString());
}

TEST_F(PrintingTest, WithoutAPrinterEveryPrintFailsAndSaysWhy) {
    // No line on COM2.
    EXPECT_EQ(-1, HR::PrintRunHeader());
    // PrintRunHeader has no error argument, so the run log is where its reason is found. Comparing
    // the whole vector also proves that it is logged once.
    EXPECT_EQ(std::vector<std::string>{Text(kNoPrinterPortText)}, RunLog());

    CTOCSmplResultsHeader header;
    CTOCSmplReplDetails details;
    CString error;
    EXPECT_EQ(-1, HR::PrintSampleResultHeader(header, details, SMPL_TYPE_SAMPLE, error));
    EXPECT_EQ(Text(kNoPrinterText), error.ToUtf8());
    CTOCResultHeader results;
    TOCMethodStruct method;
    // Emptied so that the text checked next can only come from the calibration print.
    error.Empty();
    EXPECT_EQ(-1, HR::PrintCalibrationResult(results, method, error));
    EXPECT_EQ(Text(kNoPrinterText), error.ToUtf8());
    // One line from the run header and one from each of the two failed prints, which therefore
    // report both in the error argument and in the run log.
    EXPECT_EQ(3u, RunLog().size());

    // Printing off: nothing is tried.
    m_config.bUseAttachedPrinter = 0;
    Activate();
    error.Empty();
    EXPECT_EQ(0, HR::PrintSampleResultHeader(header, details, SMPL_TYPE_SAMPLE, error));
    EXPECT_EQ(0, HR::PrintCalibrationResult(results, method, error));
    EXPECT_TRUE(error.IsEmpty());
    // Still the three lines from before: a print that is switched off returns 0 and logs nothing.
    EXPECT_EQ(3u, RunLog().size());
}

TEST_F(PrintingTest, SolidsCalibrationsPrintInMgcAndCrdsRefusesCalibrations) {
    AttachPrinter();
    CTOCResultHeader results;
    TOCMethodStruct method;
    auto* curve = new TOCMthCalibAnaStruct();
    curve->amaMode = static_cast<PrimaryAnalysisMode>(2);
    method.lstCalibAna.AddTail(curve);
    // The preferences say ppb; a wet calibration follows them.
    method.amActive = static_cast<AnalysisMode>(2);
    CString error;
    std::string paper = PaperOf([&] { EXPECT_EQ(0, HR::PrintCalibrationResult(results, method, error)); });
    EXPECT_NE(std::string::npos, paper.find("ppb")) << paper;
    // Only the active mode changes between the two prints. The preference still says ppb, so mgC
    // on the paper shows that the mode overrides it.
    method.amActive = static_cast<AnalysisMode>(28);
    paper = PaperOf([&] { EXPECT_EQ(0, HR::PrintCalibrationResult(results, method, error)); });
    EXPECT_NE(std::string::npos, paper.find("mgC")) << paper;
    EXPECT_EQ(std::string::npos, paper.find("ppb")) << paper;

    // With the CRDS analyser no calibration is printed, and the text says
    // why; a sample's block still is.
    m_config.bWithSolidsCRDS = 1;
    Activate();
    error.Empty();
    paper = PaperOf([&] { EXPECT_EQ(-1, HR::PrintCalibrationResult(results, method, error)); });
    EXPECT_TRUE(paper.empty());
    EXPECT_EQ(Text(kCrdsText), error.ToUtf8());
    CTOCSmplResultsHeader header;
    CTOCSmplReplDetails details;
    error.Empty();
    // The return value is left unchecked on purpose of the test's scope: what counts is that
    // something reached the paper.
    paper = PaperOf([&] { HR::PrintSampleResultHeader(header, details, SMPL_TYPE_SAMPLE, error); });
    EXPECT_FALSE(paper.empty());
}

} // namespace
} // namespace engine_test
