// The master in RTU framing against an independent RTU slave (libmodbus),
// each on its own pseudo-terminal, the two joined by a copying bridge.
#include <modbus/modbus.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>

#include "analyzer_engine/tests/bus_test_support.h"
#include "platform/serial/pty_pair.h"

namespace engine_test {
namespace {

// The slave is set to this address and the master's calls use it, so the two cannot drift apart.
constexpr int kSlave = 17;

// Copies every byte between the peer ends of two pseudo-terminals.
class Bridge {
public:
    // Starts copying at once. The descriptors stay owned by the caller and must remain open until
    // the destructor has joined the thread.
    Bridge(int a, int b) : m_thread([this, a, b] { Run(a, b); }) {}
    ~Bridge() {
        m_stop = true;
        m_thread.join();
    }

private:
    void Run(int a, int b) {
        while (!m_stop) {
            pollfd fds[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
            // The 10 ms limit bounds how long a stop request goes unnoticed when the line is idle.
            if (::poll(fds, 2, 10) <= 0) {
                continue;
            }
            for (int i = 0; i < 2; ++i) {
                // Reading an end that has no data could block the thread and hold up the other
                // direction.
                if ((fds[i].revents & POLLIN) != 0) {
                    char buffer[256];
                    const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
                    // A short or failed write ends the bridge, because going on would pass a frame
                    // with a hole in it.
                    if (got > 0 && ::write(i == 0 ? b : a, buffer, static_cast<std::size_t>(got)) != got) {
                        return;
                    }
                }
            }
        }
    }

    // Declared before the thread so that it is initialised when Run first reads it; members are
    // built in order of declaration.
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// A libmodbus RTU slave with 64 holding registers; reads past them get
// exception 2 from the library itself.
class RtuSlave {
public:
    explicit RtuSlave(const std::string& path) {
        m_context = modbus_new_rtu(path.c_str(), 9600, 'N', 8, 1);
        m_mapping = modbus_mapping_new(0, 0, 64, 0);
        // A failed step leaves the thread unstarted, which Serving() reports and the destructor
        // allows for.
        if (m_context == nullptr || m_mapping == nullptr || modbus_set_slave(m_context, kSlave) != 0 ||
            modbus_connect(m_context) != 0) {
            return;
        }
        // Makes modbus_receive give up after 100 ms. By default it waits without limit, and the
        // join in the destructor would then hang.
        modbus_set_indication_timeout(m_context, 0, 100000);
        m_mapping->tab_registers[3] = 0xCAFE;
        m_thread = std::thread([this] { Serve(); });
    }
    ~RtuSlave() {
        m_stop = true;
        // The join comes before the context and mapping are released, as Serve uses both.
        if (m_thread.joinable()) {
            m_thread.join();
        }
        if (m_context != nullptr) {
            modbus_close(m_context);
            modbus_free(m_context);
        }
        modbus_mapping_free(m_mapping);
    }
    bool Serving() const { return m_thread.joinable(); }

private:
    void Serve() {
        std::uint8_t query[MODBUS_RTU_MAX_ADU_LENGTH];
        while (!m_stop) {
            const int length = modbus_receive(m_context, query);
            // A timeout just returns to the stop check. Other errors flush the line, so that
            // leftovers of a broken frame are not taken as the start of the next request.
            if (length > 0) {
                modbus_reply(m_context, query, length, m_mapping);
            } else if (length < 0 && errno != ETIMEDOUT) {
                modbus_flush(m_context);
            }
        }
    }

    modbus_t* m_context = nullptr;
    modbus_mapping_t* m_mapping = nullptr;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

using RtuPeerTest = EngineTest;

TEST_F(RtuPeerTest, MasterInRtuModeMeetsAnIndependentSlave) {
    platform::PtyPair ours;
    platform::PtyPair theirs;
    // Declared after both pairs, so on leaving the test the slave and the bridge stop before the
    // descriptors they use are closed.
    Bridge bridge(ours.MasterFd(), theirs.MasterFd());
    RtuSlave slave(theirs.SlavePath());
    ASSERT_TRUE(slave.Serving());
    ASSERT_EQ(0, platform::SetSerialPortMapping("COM1:", ours.SlavePath()));

    CMemFile image;
    CLocalModbus& bus = *CLocalModbus::GetInstance();
    SwitchToRtu(bus, image);
    ASSERT_TRUE(bus.IsPortOpen());

    WORD value = 0;
    EXPECT_EQ(0, bus.ReadSingleRegister(kSlave, 3, value));
    EXPECT_EQ(0xCAFE, value);
    EXPECT_EQ(0, bus.WriteSingleRegister(kSlave, 5, 0x1234));
    EXPECT_EQ(0, bus.ReadSingleRegister(kSlave, 5, value));
    EXPECT_EQ(0x1234, value);
    CWordArray words;
    // Registers 2 to 5 cover the preset value in 3 and the one just written in 5, with untouched
    // zeros in 2 and 4 to expose an offset error.
    EXPECT_EQ(0, bus.ReadOutputRegisters(kSlave, 2, 4, words, 1));
    ASSERT_EQ(4, words.GetSize());
    EXPECT_EQ((std::vector<WORD>{0, 0xCAFE, 0, 0x1234}),
              (std::vector<WORD>{words[0], words[1], words[2], words[3]}));
    EXPECT_EQ(0x8002, bus.ReadOutputRegisters(kSlave, 100, 1, words, 1));

    // The stored form comes back as it was loaded.
    CMemFile again;
    {
        // Closing the archive flushes its buffer into the file; the lengths compared next would
        // otherwise miss bytes.
        CArchive ar(&again, CArchive::store);
        bus.Serialize(ar);
        ar.Close();
    }
    ASSERT_EQ(image.GetLength(), again.GetLength());
    std::vector<BYTE> expected(static_cast<std::size_t>(image.GetLength()));
    std::vector<BYTE> actual(expected.size());
    // Both files stand at their end after being written, so reading has to start from the
    // beginning again.
    image.SeekToBegin();
    again.SeekToBegin();
    image.Read(expected.data(), static_cast<UINT>(expected.size()));
    again.Read(actual.data(), static_cast<UINT>(actual.size()));
    EXPECT_EQ(expected, actual);
}

} // namespace
} // namespace engine_test
