#pragma once

// The system's end of a simulated line in the tests: a serial port opened by
// its device name through the registry, with helpers to send a frame and
// read a reply up to its terminator.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/os/clock.h"
#include "platform/serial/serial_port.h"

namespace sim::testing {

class LineClient {
public:
    explicit LineClient(std::string_view portName) {
        EXPECT_TRUE(m_port.Open(portName)) << "cannot open " << portName;
        platform::COMMTIMEOUTS timeouts;
        // Each read waits up to 100 ms for its first byte.
        timeouts.ReadIntervalTimeout = platform::MAXDWORD;
        timeouts.ReadTotalTimeoutMultiplier = platform::MAXDWORD;
        timeouts.ReadTotalTimeoutConstant = 100;
        EXPECT_TRUE(m_port.SetCommTimeouts(timeouts));
    }

    void Send(std::string_view bytes) {
        DWORD written = 0;
        ASSERT_TRUE(m_port.WriteFile(bytes.data(), static_cast<DWORD>(bytes.size()), &written));
        ASSERT_EQ(written, bytes.size());
    }

    // What arrives up to and including `terminator`, or what arrived when
    // ms of platform time passed without it.
    std::string ReadUntil(std::string_view terminator, DWORD ms = 5000) {
        std::string reply;
        const DWORD start = platform::Clock::GetTickCount();
        while (!reply.ends_with(terminator) && platform::Clock::GetTickCount() - start < ms) {
            char byte;
            DWORD read = 0;
            if (!m_port.ReadFile(&byte, 1, &read))
                break;
            if (read == 1)
                reply.push_back(byte);
        }
        return reply;
    }

    // The next `count` bytes, or fewer when ms of platform time passed.
    std::string ReadCount(std::size_t count, DWORD ms = 5000) {
        std::string bytes;
        const DWORD start = platform::Clock::GetTickCount();
        while (bytes.size() < count && platform::Clock::GetTickCount() - start < ms) {
            char byte;
            DWORD read = 0;
            if (!m_port.ReadFile(&byte, 1, &read))
                break;
            if (read == 1)
                bytes.push_back(byte);
        }
        return bytes;
    }

    // Sends a request and reads its reply.
    std::string Exchange(std::string_view request, std::string_view terminator = "\r\n") {
        Send(request);
        return ReadUntil(terminator);
    }

    platform::SerialPort& Port() { return m_port; }

private:
    platform::SerialPort m_port;
};

} // namespace sim::testing
