// The cursor while the loaded sequence is edited: it stays on its row, hands
// out an inserted High row next, and under concurrent edits never hands out
// a replicate out of order or a row twice.
#include <atomic>
#include <map>
#include <thread>

#include "analyzer_engine/tests/run_edit_support.h"

namespace active_seq_test {
namespace {

TEST_F(RunEditTest, TheCursorKeepsItsRowAndTakesTheHighRowNext) {
    CTOCActiveSequence held = Layout("S S S", m_plain);
    held.lstRows.GetAt(held.lstRows.FindIndex(1))->usReps = 2;
    LoadHeld(held);
    CTOCActiveSequenceRow row;
    int replicate = 0;
    ASSERT_EQ(0, Handler().GetSampleRowAndReplToProcess(row, replicate));
    ASSERT_EQ(0, Handler().GetSampleRowAndReplToProcess(row, replicate));
    ASSERT_EQ(2, row.nSeqRowID);
    CString error;
    ASSERT_EQ(0, Add({NewRow(SMPL_TYPE_SAMPLE, m_plain, 20)}, PRIORITY_HIGH, error)) << error.ToUtf8();
    ASSERT_EQ(0, Remove({4}, error)) << error.ToUtf8();

    std::vector<std::string> taken;
    while (Handler().GetSampleRowAndReplToProcess(row, replicate) == 0) {
        taken.push_back(std::to_string(row.nSeqRowID) + "@" + std::to_string(row.nVialNum) + "/" +
                        std::to_string(replicate));
    }
    EXPECT_EQ((std::vector<std::string>{"2@2/2", "3@20/1"}), taken);
}

TEST_F(RunEditTest, ConcurrentEditsNeverDisturbTheCursor) {
    std::string layout;
    for (int i = 0; i < 40; ++i) {
        layout += i == 0 ? "S" : " S";
    }
    CTOCActiveSequence held = Layout(layout, m_plain);
    for (POSITION position = held.lstRows.GetHeadPosition(); position != nullptr;) {
        held.lstRows.GetNext(position)->usReps = 3;
    }
    LoadHeld(held);

    std::atomic<bool> done{false};
    std::thread editor([&] {
        for (int i = 0; i < 15; ++i) {
            CString error;
            EXPECT_EQ(0, Add({NewRow(SMPL_TYPE_SAMPLE, m_plain, 500 + i)}, PRIORITY_HIGH, error))
                << error.ToUtf8();
            // The last row is one that has not run yet (or the request is
            // refused with 777 when the cursor got there first).
            const int last = Handler().GetTotalSamples();
            const int removed = Remove({last}, error);
            EXPECT_TRUE(removed == 0 || removed == 777) << removed << " " << error.ToUtf8();
        }
        done = true;
    });
    // Each row is handed out with replicates 1, 2, 3 in turn, and never again
    // once the next row has started.
    std::map<std::string, int> lastReplicate;
    std::string current;
    int calls = 0;
    while (!done.load() || calls < 200) {
        CTOCActiveSequenceRow row;
        int replicate = 0;
        const int result = Handler().GetSampleRowAndReplToProcess(row, replicate);
        ++calls;
        if (result == -2) {
            break;
        }
        if (result != 0) {
            ADD_FAILURE() << "cursor answered " << result;
            break;
        }
        const std::string key = row.strSmplID.ToUtf8() + "#" + std::to_string(row.nVialNum);
        if (key != current && lastReplicate.count(key) != 0) {
            ADD_FAILURE() << key << " handed out again";
            break;
        }
        current = key;
        if (lastReplicate[key] + 1 != replicate) {
            ADD_FAILURE() << key << " replicate " << replicate << " after " << lastReplicate[key];
            break;
        }
        lastReplicate[key] = replicate;
    }
    editor.join();
}

} // namespace
} // namespace active_seq_test
