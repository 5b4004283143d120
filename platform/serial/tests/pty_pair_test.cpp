/*
 * Drives a pseudo-terminal pair from both ends and checks that bytes pass unchanged, that the peer
 * survives a device-side close, and that a move carries the pair along. The fixture maps "COM1:"
 * to the pair's device path, so a SerialPort plays the device while the test reads and writes the
 * master descriptor as the peer.
 */
#include "platform/serial/pty_pair.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <utility>

#include "serial_fixture.h"

namespace platform {
namespace {

using PtyPairTest = testing::SerialFixture;

TEST_F(PtyPairTest, AllByteValuesCrossBothWaysUnchanged) {
    SerialPort port;
    OpenBounded(port);
    const std::string bytes = AllByteValues();

    // Device to peer: no CR/LF translation, no XON/XOFF swallowed.
    DWORD written = 0;
    ASSERT_TRUE(port.WriteFile(bytes.data(), static_cast<DWORD>(bytes.size()), &written));
    EXPECT_EQ(written, bytes.size());
    EXPECT_EQ(MasterRead(bytes.size()), bytes);

    // Peer to device: nothing is echoed back to the peer.
    MasterWrite(bytes);
    std::string received(bytes.size(), '\0');
    DWORD read = 0;
    ASSERT_TRUE(port.ReadFile(received.data(), static_cast<DWORD>(received.size()), &read));
    EXPECT_EQ(read, bytes.size());
    EXPECT_EQ(received, bytes);
    // An empty result means that 200 ms of platform time passed without an echoed byte.
    EXPECT_EQ(MasterRead(1, 200), "");
}

TEST_F(PtyPairTest, DeviceSideReopeningDoesNotHangUpThePeer) {
    // The port is local to the loop body, so rounds two and three open a device that was closed
    // before.
    for (int round = 0; round < 3; ++round) {
        SerialPort port;
        OpenBounded(port);
        MasterWrite("ping");
        char buffer[4] = {};
        DWORD read = 0;
        ASSERT_TRUE(port.ReadFile(buffer, sizeof buffer, &read));
        EXPECT_EQ(std::string(buffer, read), "ping");
        DWORD written = 0;
        ASSERT_TRUE(port.WriteFile("pong", 4, &written));
        EXPECT_EQ(MasterRead(4), "pong");
        ASSERT_TRUE(port.Close());
        EXPECT_FALSE(MasterHungUp()) << round;
    }
}

TEST_F(PtyPairTest, MovedPairKeepsTheLineAndTheSourceIsEmpty) {
    const std::string path = m_pty.SlavePath();
    PtyPair moved(std::move(m_pty));
    EXPECT_EQ(m_pty.MasterFd(), -1);
    EXPECT_TRUE(m_pty.SlavePath().empty());
    ASSERT_EQ(moved.SlavePath(), path);

    const int device = ::open(path.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(device, 0);
    // One byte without a newline reaches the blocking read only if the line is not in canonical
    // mode. No SerialPort has set up this line, so the pair itself must have done so.
    ASSERT_EQ(::write(moved.MasterFd(), "x", 1), 1);
    char byte = 0;
    EXPECT_EQ(::read(device, &byte, 1), 1);
    EXPECT_EQ(byte, 'x');
    ::close(device);

    // Covers move assignment as well, and gives the fixture back its pair.
    m_pty = std::move(moved);
    EXPECT_EQ(m_pty.SlavePath(), path);
}

} // namespace
} // namespace platform
