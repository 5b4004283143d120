// The simulated RSX PC checked with raw frames of its own wire code: frames
// that arrive split or merged, bad length fields, and the answers it builds.
#include "platform/core/archive.h"
#include "platform/core/mem_file.h"
#include "platform/os/clock.h"
#include "shared_types/protocol/envelopes.h"
#include "shared_types/protocol/rsx_request_packet.h"
#include "sim/rsx_pc/rsx_pc_simulator.h"
#include "sim/rsx_pc/wire.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace {

using rsx_pc::Reaction;

// Builds the bytes of a request with the packet class itself, without the length field; the caller
// adds that with Frame.
std::vector<std::uint8_t> RequestImage(const CString& type, const CString& subType, const CString& argument1,
                                       const CString& argument2 = CString()) {
    CTOCRSXRequestPacket packet;
    packet.m_strRequestType = type;
    packet.m_strRequestSubType = subType;
    packet.m_strArg1 = argument1;
    packet.m_strArg2 = argument2;
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    packet.Serialize(ar);
    ar.Close();
    const auto length = static_cast<std::size_t>(file.GetLength());
    std::unique_ptr<BYTE, decltype(&std::free)> bytes(file.Detach(), &std::free);
    return std::vector<std::uint8_t>(bytes.get(), bytes.get() + length);
}

// Blocks until a whole frame has arrived, then loads it with the response class, so EncodeAnswer
// is checked against the layout that class reads.
std::unique_ptr<CTOCResponsePacket> ReadAnswer(int connection) {
    std::vector<std::uint8_t> message;
    EXPECT_EQ(rsx_pc::ReadFrame(connection, message), rsx_pc::ReadResult::Message);
    auto response = std::make_unique<CTOCResponsePacket>();
    CMemFile file(message.data(), static_cast<UINT>(message.size()));
    CArchive ar(&file, CArchive::load);
    response->Serialize(ar);
    return response;
}

// Gives each test a fresh simulator on a free port and one client connection. The client's
// descriptor belongs to the fixture, which closes it itself.
class RsxPcSimulatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(simulator_.Start());
        const std::optional<int> connection = rsx_pc::ConnectToLoopback(simulator_.Port());
        ASSERT_TRUE(connection.has_value());
        connection_ = *connection;
    }
    void TearDown() override {
        close(connection_);
        simulator_.Stop();
    }

    rsx_pc::RsxPcSimulator simulator_;
    int connection_ = -1;
};

TEST_F(RsxPcSimulatorTest, DecodesFramesThatArriveSplitOrMerged) {
    // One scripted reaction for three requests: the first is rejected and the other two get the
    // default accept, so the codes -10, 0, 0 also show that the answers come in order.
    simulator_.Script({Reaction::Reject(-10, _T("duplicate"))});
    const std::vector<std::uint8_t> first = rsx_pc::Frame(RequestImage(_T("DATA"), CString(), _T("one")));
    // The first frame byte by byte, then the second and third in one write.
    for (const std::uint8_t byte : first) {
        ASSERT_TRUE(rsx_pc::WriteAll(connection_, &byte, 1));
    }
    std::vector<std::uint8_t> merged = rsx_pc::Frame(RequestImage(_T("DATA"), CString(), _T("two")));
    const std::vector<std::uint8_t> third = rsx_pc::Frame(RequestImage(_T("DATA"), CString(), _T("three")));
    // Joined into one buffer, so the simulator may receive both frames in one go and must find the
    // boundary from the length field.
    merged.insert(merged.end(), third.begin(), third.end());
    ASSERT_TRUE(rsx_pc::WriteAll(connection_, merged.data(), merged.size()));

    const auto rejected = ReadAnswer(connection_);
    EXPECT_EQ(rejected->m_nResultCode, -10);
    EXPECT_EQ(rejected->m_strErrorText, CString(_T("duplicate")));
    EXPECT_EQ(ReadAnswer(connection_)->m_nResultCode, 0);
    EXPECT_EQ(ReadAnswer(connection_)->m_nResultCode, 0);

    // No wait is needed: a request is recorded before it is answered, so after three answers all
    // three are in the record.
    const std::vector<rsx_pc::ReceivedPacket> received = simulator_.Received();
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[0].arguments[0], CString(_T("one")));
    EXPECT_EQ(received[2].arguments[0], CString(_T("three")));
    EXPECT_TRUE(received[1].headerRead);
    // Version 84 is above the highest entry of the argument table, 82, so the header reader takes
    // all seven arguments.
    EXPECT_EQ(received[1].version, 84);
    EXPECT_NE(received[1].packet, nullptr);
}

TEST_F(RsxPcSimulatorTest, ABadLengthFieldEndsTheConnection) {
    // A length of 3 is one below the smallest valid value, 4, which stands for an empty message.
    const std::uint8_t header[] = {0, 0, 0, 3};
    ASSERT_TRUE(rsx_pc::WriteAll(connection_, header, sizeof header));
    std::vector<std::uint8_t> message;
    // Serve closes without answering, so the read ends with Closed. The bad frame was counted
    // before that, and the checks below need no wait.
    EXPECT_EQ(rsx_pc::ReadFrame(connection_, message), rsx_pc::ReadResult::Closed);
    EXPECT_EQ(simulator_.BadFrames(), 1);
    EXPECT_EQ(simulator_.ReceivedCount(), 0u);
}

TEST_F(RsxPcSimulatorTest, RecordsPacketsItCannotDecode) {
    // The frame itself is valid, but its content is not: the first four bytes read as version 84,
    // and the request type then runs out of data, which makes decoding throw.
    const std::vector<std::uint8_t> frame = rsx_pc::Frame({0x54, 0, 0, 0, 0xFF});
    ASSERT_TRUE(rsx_pc::WriteAll(connection_, frame.data(), frame.size()));
    // A request that could not be decoded has an empty request type, so it is not taken for a
    // command and gets the default accept.
    EXPECT_EQ(ReadAnswer(connection_)->m_nResultCode, 0);
    const std::vector<rsx_pc::ReceivedPacket> received = simulator_.Received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_FALSE(received[0].headerRead);
    EXPECT_EQ(received[0].packet, nullptr);
    // The raw bytes are stored before decoding starts and remain complete.
    EXPECT_EQ(received[0].image.size(), 5u);
}

TEST_F(RsxPcSimulatorTest, AnswersCommandsFromItsTables) {
    simulator_.AddUser(_T("bob"), rsx_pc::GlobalUser{_T("pw"), 5});
    simulator_.SetAuditPolicy(9, 3);
    // The four cases are a known user, an unknown one, the policy query, whose first result is the
    // mask 9, and a command the simulator does not know. The password "pw" goes along each time
    // and matters only for bob.
    for (const auto& [subType, argument, code, result1] :
         {std::tuple{u"ValidateGlobalUser", u"bob", 0, u"5"},
          std::tuple{u"ValidateGlobalUser", u"eve", -1, u""},
          std::tuple{u"GetActiveGlobalAuditPolicy", u"", 0, u"9"}, std::tuple{u"Shutdown", u"", -1, u""}}) {
        const std::vector<std::uint8_t> frame =
            rsx_pc::Frame(RequestImage(_T("COMMAND"), subType, argument, _T("pw")));
        ASSERT_TRUE(rsx_pc::WriteAll(connection_, frame.data(), frame.size()));
        const auto answer = ReadAnswer(connection_);
        // The sub-type is printed on failure, since the cases share these lines.
        EXPECT_EQ(answer->m_nResultCode, code) << CString(subType);
        EXPECT_EQ(answer->m_strResult1, CString(result1)) << CString(subType);
    }
}

} // namespace
