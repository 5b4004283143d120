#pragma once

// The template reports on a simulated printer at the far end of COM2 (a
// pseudo-terminal), with the shipped templates laid out in a fresh flash
// store, and the bytes of a printout compared with a golden file.
#include <gtest/gtest.h>

#include "analyzer_engine/reports/report_frame.h"
#include "analyzer_engine/reports/report_printers.h"
#include "report_printer/printer_service.h"
#include "report_printer/serial_printer.h"
#include "report_printer/tests/printer_test_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace reports_test {

inline constexpr const char* kTemplateFolder = "NAND_FLASH/QXCTOC/SerialPrintFormat";
inline constexpr const char* kUser = "analyst";
inline constexpr const char* kInstrument = "INST-0042";

// A file of the shipped templates, read as it is stored.
inline std::string ShippedTemplate(const std::string& name) {
    std::ifstream in(std::filesystem::path(REPORT_TEMPLATE_DIR) / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline size_t CountOf(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++count;
    }
    return count;
}

class ReportsTest : public printer_test::LineTest {
protected:
    void SetUp() override {
        LineTest::SetUp();
        m_printer = &AddLine(2);
        CTOCQ750IniConfig::GetInstance()->PrinterLinePacing = 1;
        CPrinterService::SetPrinterPort(2);
        MakeFolder(kTemplateFolder);
        for (const auto& entry : std::filesystem::directory_iterator(REPORT_TEMPLATE_DIR)) {
            std::filesystem::copy_file(entry.path(), Host(kTemplateFolder) / entry.path().filename());
        }
    }

    void TearDown() override {
        CPrinterService::Release();
        // A test may have moved the printer away; the next one finds the default.
        CPrinterService::SetPrinterPort(2);
        CPrinterService::SetSecondaryPort(SECONDARY_PORT_NONE);
        LineTest::TearDown();
    }

    void RemoveTemplate(const std::string& name) { std::filesystem::remove(Host(kTemplateFolder) / name); }
    void WriteTemplate(const std::string& name, const std::string& bytes) {
        WriteHost(std::string(kTemplateFolder) + "/" + name, bytes);
    }

    // The bytes that reach the printer while `print` runs (each
    // transmission with its NUL) and the result of `print`.
    std::string Bytes(const std::function<int()>& print) {
        // The service owns the serial printer that the fixture releases.
        EXPECT_NE(CPrinterService::GetInstance(), nullptr);
        m_printer->Clear();
        m_result = print();
        // An empty transmission marks the end and adds only its NUL.
        CSerialPrinter* serial = CSerialPrinter::GetInstance();
        EXPECT_NE(serial, nullptr);
        if (serial == nullptr) {
            return {};
        }
        EXPECT_EQ(serial->Print(u"", 0), 0);
        for (int i = 0; i < 5000; ++i) {
            const auto sent = m_printer->Transmissions();
            if (!sent.empty() && sent.back().bytes.empty()) {
                break;
            }
            platform::Clock::Sleep(2);
        }
        std::string bytes;
        const auto sent = m_printer->Transmissions();
        for (size_t i = 0; i + 1 < sent.size(); ++i) {
            bytes += sent[i].bytes;
            bytes += '\0';
        }
        return bytes;
    }

    // The printout as text: the NULs between transmissions dropped, the bold
    // marks shown as <b> and </b>.
    static std::string Paper(const std::string& bytes) {
        std::string paper;
        for (size_t i = 0; i < bytes.size(); ++i) {
            if (bytes[i] == '\0' || bytes[i] == '\r') {
                continue;
            }
            if (bytes[i] == '\x1B' && i + 1 < bytes.size()) {
                paper += bytes[++i] == 'E' ? "<b>" : "</b>";
                continue;
            }
            paper += bytes[i];
        }
        return paper;
    }

    // Compares with the golden file; with QXCTOC_UPDATE_GOLDEN set the file
    // is written instead (to be checked by eye before it is kept).
    static void ExpectGolden(const std::string& name, const std::string& bytes) {
        const auto path = std::filesystem::path(REPORT_GOLDEN_DIR) / name;
        if (std::getenv("QXCTOC_UPDATE_GOLDEN") != nullptr) {
            std::ofstream(path, std::ios::binary) << bytes;
            return;
        }
        std::ifstream in(path, std::ios::binary);
        ASSERT_TRUE(in.good()) << path;
        const std::string golden(std::istreambuf_iterator<char>(in), {});
        EXPECT_EQ(golden, bytes) << "printout " << name << ":\n" << Paper(bytes);
    }

    sim::SimulatedPrinter* m_printer = nullptr;
    int m_result = -99;
    CString m_error;
};

} // namespace reports_test
