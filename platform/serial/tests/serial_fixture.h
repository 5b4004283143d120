#pragma once

// A temporary flash-store root whose registry maps "COM1:" to the device side
// of a fresh pseudo-terminal pair, and helpers for the peer's side.
#include <gtest/gtest.h>

#include <cerrno>
#include <poll.h>
#include <string>
#include <unistd.h>

#include "platform/os/clock.h"
#include "platform/os/registry.h"
#include "platform/os/tests/temp_root.h"
#include "platform/serial/pty_pair.h"
#include "platform/serial/serial_port.h"

namespace platform::testing {

class SerialFixture : public TempRootTest {
protected:
    void SetUp() override {
        TempRootTest::SetUp();
        Registry::ReloadForTesting();
        ASSERT_EQ(SetSerialPortMapping("COM1:", m_pty.SlavePath()), ERROR_SUCCESS);
    }

    void TearDown() override {
        Clock::SetScaleForTesting(1.0);
        Registry::ReloadForTesting();
        TempRootTest::TearDown();
    }

    void MasterWrite(const std::string& bytes) const {
        ASSERT_EQ(::write(m_pty.MasterFd(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // Reads from the peer's side until `count` bytes have come or `limitMs`
    // of platform time has passed.
    std::string MasterRead(std::size_t count, DWORD limitMs = 10000) const {
        std::string got;
        const DWORD start = Clock::GetTickCount();
        while (got.size() < count && Clock::GetTickCount() - start < limitMs) {
            pollfd entry{m_pty.MasterFd(), POLLIN, 0};
            if (::poll(&entry, 1, 0) == 1 && (entry.revents & POLLIN) != 0) {
                char buffer[4096];
                const ssize_t n =
                    ::read(m_pty.MasterFd(), buffer, std::min(sizeof buffer, count - got.size()));
                if (n > 0) {
                    got.append(buffer, static_cast<std::size_t>(n));
                }
                continue;
            }
            Clock::Sleep(1);
        }
        return got;
    }

    // Whether the peer's side sees a hang-up now.
    bool MasterHungUp() const {
        pollfd entry{m_pty.MasterFd(), POLLIN, 0};
        return ::poll(&entry, 1, 0) == 1 && (entry.revents & (POLLHUP | POLLERR)) != 0;
    }

    // Waits (bounded) until the port's input queue holds `count` bytes.
    static DWORD WaitForInput(SerialPort& port, DWORD count) {
        COMSTAT stat;
        const DWORD start = Clock::GetTickCount();
        while (port.ClearCommError(nullptr, &stat) && stat.cbInQue < count &&
               Clock::GetTickCount() - start < 10000) {
            Clock::Sleep(1);
        }
        return stat.cbInQue;
    }

    // Opens "COM1:" with waits bounded (10 s of platform time), so that a
    // fault fails the test instead of hanging it.
    static void OpenBounded(SerialPort& port) {
        ASSERT_TRUE(port.Open("COM1:"));
        COMMTIMEOUTS limits;
        limits.ReadTotalTimeoutConstant = 10000;
        limits.WriteTotalTimeoutConstant = 10000;
        ASSERT_TRUE(port.SetCommTimeouts(limits));
    }

    static std::string AllByteValues() {
        std::string bytes;
        for (int value = 0; value < 256; ++value) {
            bytes.push_back(static_cast<char>(value));
        }
        return bytes;
    }

    PtyPair m_pty;
};

} // namespace platform::testing
