// The bus against a peer that the test plays by hand on a pseudo-terminal,
// for replies no well-behaved device sends.
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "analyzer_engine/tests/engine_test_support.h"
#include "platform/serial/pty_pair.h"

namespace engine_test {
namespace {

// Answers every request (the bytes up to CR) with the next scripted reply,
// each written in one piece.
class HandPlayedPeer {
public:
    explicit HandPlayedPeer(std::vector<std::string> replies) : m_replies(std::move(replies)) {
        m_thread = std::thread([this] { Run(); });
    }
    ~HandPlayedPeer() {
        m_stop = true;
        m_thread.join();
    }
    const std::string& SlavePath() const { return m_pty.SlavePath(); }

private:
    void Run() {
        std::size_t next = 0;
        std::string pending;
        while (!m_stop) {
            pollfd fd{m_pty.MasterFd(), POLLIN, 0};
            if (::poll(&fd, 1, 10) <= 0) {
                continue;
            }
            char byte = 0;
            if (::read(m_pty.MasterFd(), &byte, 1) != 1) {
                continue;
            }
            if (byte == '\n' && pending.empty()) {
                continue; // the LF of a Modbus request
            }
            pending += byte;
            if (byte == '\r' && next < m_replies.size()) {
                const std::string& reply = m_replies[next++];
                if (::write(m_pty.MasterFd(), reply.data(), reply.size()) < 0) {
                    return;
                }
                pending.clear();
            }
        }
    }

    platform::PtyPair m_pty;
    std::vector<std::string> m_replies;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

class BusPortTest : public EngineTest {
protected:
    void SetModbusPort(int port) {
        CString error;
        auto* settings = static_cast<CDeviceConfigOtherSettings*>(
            CUnnamedActiveConfigHandler::GetInstance()->GetUnnamedConfigStruct(DeviceConfigOtherSettings,
                                                                               error));
        settings->nModbusPort = port;
    }
    void Connect(const HandPlayedPeer& peer) {
        ASSERT_EQ(0, platform::SetSerialPortMapping("COM1:", peer.SlavePath()));
        ASSERT_TRUE(CLocalModbus::GetInstance()->IsPortOpen());
    }
};

TEST_F(BusPortTest, PortOutsideOneToEightStaysClosed) {
    for (int port : {0, 9, 300}) {
        SCOPED_TRACE(port);
        SetModbusPort(port);
        CLocalModbus& bus = *CLocalModbus::GetInstance();
        EXPECT_FALSE(bus.IsPortOpen());
        WORD value = 7;
        EXPECT_EQ(10, bus.ReadSingleRegister(5, 0, value));
        EXPECT_EQ(0, value);
        EXPECT_EQ(10, bus.WriteSingleRegister(5, 0, 1));
        BYTE reply[CLocalModbus::kTextReplySize] = {};
        EXPECT_EQ(0, bus.SendCommand(_T("/1ZR\r"), reply));
        CLocalModbus::Release();
    }
}

TEST_F(BusPortTest, UntrustedRepliesStayWithinTheirBuffers) {
    // A Modbus reply never ending in CR LF overflows the 1024-byte buffer;
    // a text reply of 300 bytes with a NUL is cut to 256 bytes.
    std::string text(299, 'z');
    text[10] = '\0';
    text += '\r';
    HandPlayedPeer peer({std::string(1500, '0'), text});
    Connect(peer);
    CWordArray words;
    EXPECT_EQ(9, CLocalModbus::GetInstance()->ReadOutputRegisters(5, 0, 1, words, 1));
    BYTE reply[CLocalModbus::kTextReplySize + 8];
    std::memset(reply, 0xEE, sizeof reply);
    EXPECT_EQ(1, CLocalModbus::GetInstance()->SendCommand(_T("/1?\r"), reply));
    EXPECT_EQ(0, std::memcmp(reply, text.data(), CLocalModbus::kTextReplySize));
    EXPECT_EQ(0xEE, reply[CLocalModbus::kTextReplySize]);
}

} // namespace
} // namespace engine_test
