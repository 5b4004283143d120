// The program's own steps: launching the panel and the data-transfer window.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "analyzer_engine/run_context/life_line_data_handler.h"
#include "device_host/analyzer_engine_starter.h"
#include "device_host/device_host_app.h"
#include "device_host/dts_controller_wnd.h"
#include "device_host_test_support.h"
#include "shared_types/status/status_struct.h"
#include "uplink/dts_configuration.h"
#include "uplink/dts_sender.h"

namespace {

using device_host_test::DeviceHostTest;
using device_host_test::kWaitMs;

class AppTest : public DeviceHostTest {
protected:
    void TearDown() override {
        CTOCDTSSender::Disconnect();
        CAnalyzerEngineStarter::Release();
        CTOCStatusStruct* status = CLifeLineDataHandler::GetInstance()->GetStatusStruct();
        status->SetDtldStatusMsg(CString());
        status->SetRSXConnectStatus(0);
        DeviceHostTest::TearDown();
    }

    // A stand-in panel that writes its arguments, one per line.
    std::filesystem::path InstallStubGui() {
        MakeFolder("NAND_FLASH/qxctoc");
        const std::filesystem::path program = Host("NAND_FLASH/qxctoc/OperatorPanel.exe");
        const std::filesystem::path written = Host("arguments.txt");
        std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << written.string() << ".part'\nmv '"
                               << written.string() << ".part' '" << written.string() << "'\n";
        chmod(program.c_str(), 0755);
        return written;
    }
};

TEST_F(AppTest, ThePanelGetsItsArgumentsWithoutAShell) {
    // Without the INI's ports the panel's defaults go on the command line.
    CTOCQ750IniConfig::GetInstance()->CommandResponseServerPortForHostGUI = 0;
    CTOCQ750IniConfig::GetInstance()->LifeLineServerPortForHostGUI = 1999;
    EXPECT_EQ("h:Device -S -PC2011 -PL2012", CDeviceHostApp::GuiArguments().ToUtf8());
    const std::filesystem::path written = InstallStubGui();
    CDeviceHostApp app;
    app.LaunchGUI();
    for (int round = 0; round < 2000 && !std::filesystem::exists(written); ++round) {
        platform::Event(true, false).Wait(5);
    }
    std::ifstream file(written);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_EQ("h:Device\n-S\n-PC2011\n-PL2012\n", text.str());
}

TEST_F(AppTest, AMissingPanelIsReportedAndTheDeviceGoesOn) {
    CDeviceHostApp app;
    app.LaunchGUI();
    EXPECT_TRUE(device_host_test::Traced("[E.01.0010] Failed to Launch UI. "));
}

// The retry timer reconnects to the RSX PC and then clears the warning that
// named it; another timer changes nothing.
TEST_F(AppTest, TheRetryTimerReconnectsToTheRsxPc) {
    CTOCDTSConfiguration* transfer = CTOCDTSConfiguration::GetInstance();
    transfer->SetDTSEnabled(1);
    CTOCStatusStruct* status = CLifeLineDataHandler::GetInstance()->GetStatusStruct();
    CString warning;
    warning.Format(TOCGenUtil::LoadStringW(443).GetString(), transfer->GetRSXIPAddress(),
                   transfer->GetRSXLPort());
    status->SetDtldStatusMsg(_T("Detail(s):\n") + warning);
    ASSERT_FALSE(CTOCDTSSender::IsConnected());

    CDTSControllerWnd window;
    window.OnTimer(4);
    EXPECT_EQ(0, status->GetRSXConnectStatus());
    window.OnTimer(3);
    ASSERT_TRUE(CAnalyzerEngineStarter::GetInstance()->WaitForDTSInitialization(kWaitMs));
    EXPECT_TRUE(CTOCDTSSender::IsConnected());
    // Whether that timer already found the connection up depends on how fast
    // it came; the warning is set again so that the next timer must clear it.
    status->SetDtldStatusMsg(_T("Detail(s):\n") + warning);
    window.OnTimer(3);
    EXPECT_EQ(1, status->GetRSXConnectStatus());
    EXPECT_TRUE(status->GetDtldStatusMsg().IsEmpty());
    platform::KillTimer(window.Handle(), 3);
}

} // namespace
