#pragma once

// The printer service on COM2 with a simulated printer, fast line pacing, and
// the paper of one report compared with a golden paper file.
#include "printer_test_support.h"
#include "report_printer/printer_service.h"
#include "report_printer/serial_printer.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace printer_test {

class ReportTest : public LineTest {
protected:
    void SetUp() override {
        LineTest::SetUp();
        m_printer = &AddLine(2);
        CTOCQ750IniConfig::GetInstance()->PrinterLinePacing = 1;
        CPrinterService::SetPrinterPort(2);
        m_service = CPrinterService::GetInstance();
        ASSERT_NE(m_service, nullptr);
    }
    void TearDown() override {
        CPrinterService::Release();
        CPrinterService::SetSecondaryPort(SECONDARY_PORT_NONE);
        LineTest::TearDown();
    }

    // The paper that a report leaves, once every transmission has arrived.
    std::string PaperOf(const std::function<void()>& report) {
        m_printer->Clear();
        report();
        // An empty transmission marks the end and leaves nothing on the paper.
        EXPECT_EQ(CSerialPrinter::GetInstance()->Print(u"", 0), 0);
        for (int i = 0; i < 5000; ++i) {
            const auto sent = m_printer->Transmissions();
            if (!sent.empty() && sent.back().bytes.empty()) {
                break;
            }
            platform::Clock::Sleep(2);
        }
        return m_printer->Paper();
    }

    static std::string Golden(const std::string& name) {
        const auto path = std::filesystem::path(PRINTER_GOLDEN_DIR) / name;
        std::ifstream in(path, std::ios::binary);
        EXPECT_TRUE(in.good()) << path;
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    sim::SimulatedPrinter* m_printer = nullptr;
    CPrinterService* m_service = nullptr;
};

} // namespace printer_test
