#pragma once

// A fresh flash store with the device's texts, and serial lines on
// pseudo-terminal pairs entered as "COMn:" in the registry, each with the
// simulated instrument's secondary line and its printer on the far end.
#include <gtest/gtest.h>

#include "platform/os/clock.h"
#include "platform/os/registry.h"
#include "platform/os/tests/temp_root.h"
#include "shared_types/settings/toc_q750_ini_config.h"
#include "shared_types/util/toc_gen_util.h"
#include "sim/instrument/lines/secondary_line.h"
#include "sim/instrument/printer/simulated_printer.h"

#include <map>
#include <memory>
#include <string>

namespace printer_test {

class LineTest : public platform::testing::TempRootTest {
protected:
    void SetUp() override {
        TempRootTest::SetUp();
        platform::Registry::ReloadForTesting();
        ASSERT_EQ(0, TOCGenUtil::SetResourceModule("device_host_text"));
        MakeFolder("NAND_FLASH/QXCTOC");
    }

    void TearDown() override {
        m_lines.clear();
        CTOCQ750IniConfig::Destroy();
        platform::Registry::ReloadForTesting();
        TempRootTest::TearDown();
    }

    // A line on COM<port> with a simulated printer at its far end.
    sim::SimulatedPrinter& AddLine(int port) {
        auto line = std::make_unique<sim::SecondaryLine>("COM" + std::to_string(port) + ":", "printer");
        std::string error;
        EXPECT_EQ(line->Start(error), 0) << error;
        sim::SimulatedPrinter& printer = line->Printer();
        m_lines[port] = std::move(line);
        return printer;
    }

    sim::SecondaryLine& Peer(int port) { return *m_lines.at(port); }

    std::string Mirror() const { return ReadHost("NAND_FLASH/QXCTOC/PrintData.prn"); }

    // Waits (bounded) until the printer has taken `count` transmissions.
    static bool WaitForTransmissions(const sim::SimulatedPrinter& printer, size_t count) {
        for (int i = 0; i < 5000 && printer.Transmissions().size() < count; ++i) {
            platform::Clock::Sleep(2);
        }
        return printer.Transmissions().size() >= count;
    }

private:
    std::map<int, std::unique_ptr<sim::SecondaryLine>> m_lines;
};

} // namespace printer_test
