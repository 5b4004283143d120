#pragma once

// The sender's tests: a simulated RSX PC, and a window standing in for the
// device host's data-transfer window (it collects the sender's messages and
// on its timer reconnects and calls SendData, as the device host does).
#include "platform/core/archive.h"
#include "platform/core/file.h"
#include "platform/os/file.h"
#include "platform/os/message_window.h"
#include "shared_types/protocol/data_buffers.h"
#include "shared_types/protocol/rsx_request_packet.h"
#include "sim/rsx_pc/rsx_pc_simulator.h"
#include "uplink_test_support.h"

#include <any>
#include <chrono>
#include <functional>

namespace uplink_test {

struct PostedMessage {
    WPARAM type;
    CString text;
};

// A file of exactly these bytes.
inline void WriteRawFile(const CString& path, const std::vector<BYTE>& bytes) {
    platform::File file;
    ASSERT_TRUE(file.Open(path.ToUtf8(), platform::FileAccess::Write, platform::FileShare::Exclusive,
                          platform::FileCreation::CreateAlways));
    ASSERT_TRUE(file.Write(bytes.data(), bytes.size()));
    ASSERT_TRUE(file.Close());
}

// A "DATA" packet file of the data type with the record, its first argument
// `tag`, whether or not the data type names the record's class.
inline void WritePacket(const CString& path, int dataType, const CString& tag, CObject& record) {
    CTOCRSXRequestPacket packet;
    packet.m_strRequestType = _T("DATA");
    packet.m_nDataType = static_cast<TOCDataType>(dataType);
    packet.m_strArg1 = tag;
    packet.SetObject(&record);
    CFile file(path, CFile::modeCreate | CFile::modeWrite);
    CArchive ar(&file, CArchive::store);
    packet.Serialize(ar);
    ar.Close();
    file.Close();
}

class DataTransferWindow : public platform::MessageWindow {
public:
    void OnMessage(const platform::Message& message) override {
        if (message.message == kDTSMessage) {
            const CString* text = std::any_cast<CString>(&message.payload);
            messages.push_back({message.wParam, text != nullptr ? *text : CString()});
        } else if (message.message == WM_TIMER && message.wParam == kDTSTimerId) {
            ++timerTicks;
            platform::KillTimer(Handle(), kDTSTimerId);
            if (!CTOCDTSSender::IsConnected()) {
                CString error;
                CTOCDTSSender::ConnectToPC(_T("qxctoc"), error);
            }
            CTOCDTSSender::SendData(Handle());
        }
    }

    std::vector<PostedMessage> messages;
    int timerTicks = 0;
};

class SenderTest : public UplinkTest {
protected:
    // Seconds of platform time to wait for an answer: days, so that even at
    // the fastest clock of these tests a busy machine never gives up on one
    // by mistake.
    static constexpr UINT kAnswerAlwaysAwaited = 4000000;

    void SetUp() override {
        UplinkTest::SetUp();
        platform::Clock::SetScaleForTesting(1000);
        ASSERT_TRUE(simulator_.Start());
        CTOCDTSConfiguration* configuration = CTOCDTSConfiguration::GetInstance();
        configuration->SetRSXLPort(simulator_.Port());
        configuration->SetDTSFailedRetryInterval(1);
        configuration->SetDTSRetryPoolingTime(1);
        configuration->SetDTSReCheckFileTime(3600);
        configuration->SetDTSResponseTimeout(kAnswerAlwaysAwaited);
    }

    void TearDown() override {
        // Closing the peer first frees a worker that waits for an answer.
        simulator_.Stop();
        UplinkTest::TearDown();
    }

    // Queues raw-signal packets tagged "first" .. "first + count - 1".
    void Queue(int count, int first = 1) {
        CTOCDTSWriteBuffer* queue = CTOCDTSWriteBuffer::GetInstance();
        CTOCRawSignalDataBuffer buffer;
        buffer.AddData(7);
        for (int i = first; i < first + count; ++i) {
            CString tag;
            tag.Format(_T("%d"), i);
            CString error;
            ASSERT_EQ(queue->WriteRawSignalData(&buffer, tag, error), 0) << error;
        }
    }

    void Connect() {
        CTOCDTSSender::GetInstance();
        CString error;
        ASSERT_EQ(CTOCDTSSender::ConnectToPC(_T("qxctoc"), error), 0) << error;
    }

    // Pumps the window's messages until the condition holds, for at most
    // two minutes of host time: the tests' clock runs a thousand times and
    // more as fast, and the limit is for a loaded host, not for the sender.
    bool PumpUntil(const std::function<bool()>& condition) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        bool met = false;
        while (!(met = condition()) && std::chrono::steady_clock::now() < deadline) {
            platform::WaitForMessage(50);
            DispatchWaiting();
        }
        // The sender posts before it reports itself idle: take in what came.
        DispatchWaiting();
        return met;
    }

    static void DispatchWaiting() {
        platform::Message message;
        while (platform::PeekMessage(message)) {
            platform::DispatchMessage(message);
        }
    }

    bool Drained() { return NamesIn(kQueuePath).empty() && CTOCDTSSender::IsBusySending() == 0; }

    // The tags of the packets the RSX PC received, in order.
    std::vector<CString> ReceivedTags() const {
        std::vector<CString> tags;
        for (const rsx_pc::ReceivedPacket& packet : simulator_.Received()) {
            tags.push_back(packet.arguments[0]);
        }
        return tags;
    }

    static std::vector<CString> Tags(std::initializer_list<int> numbers) {
        std::vector<CString> tags;
        for (const int number : numbers) {
            CString tag;
            tag.Format(_T("%d"), number);
            tags.push_back(tag);
        }
        return tags;
    }

    std::vector<PostedMessage> MessagesOfType(DTSMessageType type) const {
        std::vector<PostedMessage> found;
        for (const PostedMessage& message : window_.messages) {
            if (message.type == static_cast<WPARAM>(type)) {
                found.push_back(message);
            }
        }
        return found;
    }

    rsx_pc::RsxPcSimulator simulator_;
    DataTransferWindow window_;
};

} // namespace uplink_test
