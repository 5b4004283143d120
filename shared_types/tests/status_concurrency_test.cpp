// The device's status record is written by several threads while the
// life-line handler archives it; every answer must hold whole values.
#include "shared_types/status/status_struct.h"
#include "shared_types/tests/status_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// A text of one repeated letter, long enough that a torn copy would show.
CString Uniform(int round) {
    return CString(static_cast<TCHAR>(u'A' + round % 26), 300);
}

bool IsUniform(const CString& text) {
    for (int i = 1; i < text.GetLength(); ++i) {
        if (text.GetAt(i) != text.GetAt(0)) {
            return false;
        }
    }
    return true;
}

TEST(StatusConcurrencyTest, ArchivingReaderSeesWholeTextsAndMatchingPairs) {
    CTOCStatusStruct shared;
    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    writers.emplace_back([&] {
        for (int round = 0; !stop; ++round) {
            // Text and type are one step: the type names the letter.
            shared.SetStatusMsg(Uniform(round), static_cast<MessageType>(round % 26));
            shared.SetStateMsg(Uniform(round), static_cast<MessageType>(round % 26), SM_SECOND);
        }
    });
    writers.emplace_back([&] {
        for (int round = 0; !stop; ++round) {
            shared.SetLastSysErrMsg(Uniform(round));
            shared.UpdateSysErrChangeCtr(0);
            shared.SetCurRepl(round, SM_FIRST);
        }
    });
    writers.emplace_back([&] {
        for (int round = 0; !stop; ++round) {
            // The poller fills a group of fields as one under the record's lock.
            CSingleLock lock(&shared.GetLock(), TRUE);
            shared.SetTmpForChamber1(static_cast<WORD>(round));
            shared.SetTmpForChamber2(static_cast<WORD>(round));
            shared.SetOngoingActivityMask(1ULL << (round % 61));
        }
    });

    for (int answer = 0; answer < 300; ++answer) {
        const record_test::Bytes image = status_test::StoreImage(shared);
        CTOCStatusStruct panel;
        status_test::LoadImage(panel, image);
        ASSERT_TRUE(IsUniform(panel.GetStatusMsg()));
        ASSERT_TRUE(IsUniform(panel.GetStateMsg(SM_SECOND)));
        ASSERT_TRUE(IsUniform(panel.GetLastSysErrMsg()));
        if (!panel.GetStatusMsg().IsEmpty()) {
            ASSERT_EQ(panel.GetStatusMsg().GetAt(0) - u'A', panel.GetStatusMsgType());
        }
        if (!panel.GetStateMsg(SM_SECOND).IsEmpty()) {
            ASSERT_EQ(panel.GetStateMsg(SM_SECOND).GetAt(0) - u'A', panel.GetStateMsgType(SM_SECOND));
        }
        ASSERT_EQ(panel.GetTmpForChamber1(), panel.GetTmpForChamber2());
        // A copy is taken as one snapshot too.
        const CTOCStatusStruct copy(shared);
        ASSERT_EQ(copy.GetTmpForChamber1(), copy.GetTmpForChamber2());
    }
    stop = true;
    for (std::thread& writer : writers) {
        writer.join();
    }
}

} // namespace
