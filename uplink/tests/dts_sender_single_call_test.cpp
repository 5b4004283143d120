// The sender's single-call exchange of one file and the highest queue number
// of a folder, against a simulated RSX PC on loop-back.
#include "sender_test_support.h"
#include "socket_bridge/socket_bridge_interfaces.h"

#include <functional>
#include <optional>
#include <string>

// The sender's operations that no other part of the device calls.
class DTSSenderTestAccess {
public:
    static int SendReceive(const CString& path, CString& dataTypeName) {
        return CTOCDTSSender::SendReceive(path, dataTypeName);
    }
    static int GetMaxFileName(const CString& folder) {
        CString unused;
        return CTOCDTSSender::GetMaxFileName(folder, unused);
    }
    // The connection closes under the sender, as a receive that timed out
    // closes it, while the sender still counts itself connected.
    static void BreakConnection() { CTOCDTSSender::m_pRSXLSocket->Close(); }
};

namespace {

using rsx_pc::Reaction;
using uplink_test::kQueuePath;
using uplink_test::NamesIn;
using uplink_test::WriteRawFile;

class DTSSenderSingleCallTest : public uplink_test::SenderTest {
protected:
    // A raw-signal packet of the data type, its first argument `tag`.
    static void WritePacket(const CString& path, int dataType, const CString& tag) {
        CTOCRawSignalDataBuffer record;
        record.AddData(7);
        uplink_test::WritePacket(path, dataType, tag, record);
    }
};

// Each result code from its own cause. A packet that loaded always stores
// again, short of memory, so the code for a failed store (-107) has no case.
TEST_F(DTSSenderSingleCallTest, EachOutcomeHasItsCodeAndNothingIsMovedOrReported) {
    constexpr int kRawSignal = 20;
    const CString file = kQueuePath + _T("000001-20240101000000000.rpl");
    std::optional<platform::File> lock;
    struct Case {
        const char* what;
        bool connected;
        std::function<void()> prepare;
        std::optional<Reaction> reaction;
        int code;
        // The data type's name, or null when the packet never loaded.
        const char16_t* dataTypeName;
        bool stillConnected;
    };
    const Case cases[] = {
        {"not connected", false, [&] { WritePacket(file, kRawSignal, _T("1")); }, std::nullopt, -103, nullptr,
         false},
        {"no such file", true, [] {}, std::nullopt, -104, nullptr, true},
        {"locked by its writer", true,
         [&] {
             WritePacket(file, kRawSignal, _T("2"));
             lock.emplace();
             ASSERT_TRUE(lock->Open(file.ToUtf8(), platform::FileAccess::ReadWrite,
                                    platform::FileShare::Exclusive, platform::FileCreation::OpenExisting));
         },
         std::nullopt, -105, nullptr, true},
        {"no packet", true,
         [&] {
             WriteRawFile(file, {0x54, 0x00});
         },
         std::nullopt, -106, nullptr, true},
        {"a data type without a record", true, [&] { WritePacket(file, 3, _T("3")); }, std::nullopt, -106,
         nullptr, true},
        {"a broken connection", true,
         [&] {
             WritePacket(file, kRawSignal, _T("4"));
             DTSSenderTestAccess::BreakConnection();
         },
         std::nullopt, -108, u"Raw Signal Data", false},
        {"the peer hangs up", true, [&] { WritePacket(file, kRawSignal, _T("4")); },
         Reaction::Of(Reaction::Kind::Close), -110, u"Raw Signal Data", false},
        {"an unreadable answer", true, [&] { WritePacket(file, kRawSignal, _T("5")); },
         Reaction::Of(Reaction::Kind::Garbage), -109, u"Raw Signal Data", true},
        {"refused as a duplicate", true, [&] { WritePacket(file, kRawSignal, _T("6")); },
         Reaction::Reject(-10), -10, u"Raw Signal Data", true},
        {"accepted", true, [&] { WritePacket(file, kRawSignal, _T("7")); }, Reaction::Accept(), 0,
         u"Raw Signal Data", true},
    };
    CTOCDTSSender::GetInstance();
    std::size_t sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::DeleteFile(file.ToUtf8());
        if (c.connected && !CTOCDTSSender::IsConnected()) {
            Connect();
        }
        ASSERT_NO_FATAL_FAILURE(c.prepare());
        if (c.reaction) {
            simulator_.Script({*c.reaction});
        }
        const std::vector<std::string> before = NamesIn(kQueuePath);
        CString dataTypeName = _T("untouched");
        EXPECT_EQ(DTSSenderTestAccess::SendReceive(file, dataTypeName), c.code);
        EXPECT_EQ(dataTypeName, CString(c.dataTypeName != nullptr ? c.dataTypeName : u"untouched"));
        EXPECT_EQ(CTOCDTSSender::IsConnected() != FALSE, c.stillConnected);
        // Only an exchange that reached the peer shows there.
        sent += c.reaction ? 1 : 0;
        EXPECT_TRUE(simulator_.WaitForReceived(sent, 600000));
        EXPECT_EQ(simulator_.ReceivedCount(), sent);
        if (lock) {
            lock->Close();
            lock.reset();
        }
        // The file stays where it was, whatever the answer.
        EXPECT_EQ(NamesIn(kQueuePath), before);
    }
    // Nothing is reported to the data-transfer window and nothing moved.
    EXPECT_TRUE(PumpUntil([] { return true; }));
    EXPECT_TRUE(window_.messages.empty());
    EXPECT_TRUE(NamesIn(uplink_test::kBadFilesPath).empty());
}

TEST_F(DTSSenderSingleCallTest, TheHighestNumberCountsOnlyNamesLongerThanSixCharacters) {
    struct Case {
        const char* what;
        std::vector<const char*> names;
        int highest;
    };
    const Case cases[] = {
        {"empty", {}, 0},
        {"numbered files of every kind",
         {"000005-20240101000000000.aul", "000012-20240101000000000.rpl", "000007-20240101000000000.txt"},
         12},
        {"a six-character name is no queue file", {"999999", "000003-20240101000000000.aul"}, 3},
        {"names without a number", {"notes.txt", "BadFiles2", "000002-20240101000000000.rpl"}, 2},
        {"only names without a number", {"notes.txt", "x0000099"}, 0},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CString folder;
        folder.Format(_T("%scase%d\\"), kQueuePath.GetString(), ++index);
        ASSERT_TRUE(platform::CreateDirectory(folder.Left(folder.GetLength() - 1).ToUtf8()));
        for (const char* name : c.names) {
            ASSERT_NO_FATAL_FAILURE(WriteRawFile(folder + CString(name), {1}));
        }
        EXPECT_EQ(DTSSenderTestAccess::GetMaxFileName(folder), c.highest);
    }
}

} // namespace
