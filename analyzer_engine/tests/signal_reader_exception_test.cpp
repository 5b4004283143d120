// An exception in a reader's body ends that reader (while polling is still
// on) and leaves its exception file and the extended error of thread
// exceptions. The exception is made by a run log that throws on the read
// failure's entry, which the reader raises from its own thread.
#include <algorithm>
#include <filesystem>
#include <mutex>
#include <regex>
#include <stdexcept>

#include "analyzer_engine/tests/signal_reader_test_support.h"

namespace engine_test {
namespace {

using ReaderExceptionTest = SignalReaderTest;

TEST_F(ReaderExceptionTest, AnExceptionEndsTheReaderWithItsFileAndExtendedError) {
    struct Case {
        bool tnb;
        UINT failureText;
        UINT exceptionText;
        const char* file;
        const char* threadName;
    };
    const Case cases[] = {
        {false, 2222, 4229, R"(NDIRBufferReaderThreadException-\d{14}\.txt)",
         "CBufferedSignalHandler::NDIRBufferReaderThreadProc \n\t{ThreadID - ["},
        {true, 2219, 4227, R"(TNbBufferReaderThreadException-\d{14}\.txt)",
         "CBufferedSignalHandler::TNbBufferReaderThreadProc \n\t{ThreadID - ["},
    };
    const std::filesystem::path folder = Host("NAND_FLASH/qxctoc/Database/C");
    std::filesystem::create_directories(folder);
    SetOxidationMode(OXIDATION_MODE_COMBUSTION);
    UseTNbModule(true);
    ShortenReplyWait();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        CSystemErrorHandler::ClearAllSystemErrors();
        std::mutex lock;
        std::vector<std::string> entries;
        const std::string failure = Text(c.failureText);
        CCoreInterface::SetRunLogService([&](const CString& text, RunLogType) {
            std::lock_guard guard(lock);
            entries.push_back(text.ToUtf8());
            if (entries.back() == failure) {
                throw std::runtime_error("run log unavailable");
            }
        });
        const int address = c.tnb ? kTNb : kCO2;
        CountingTrace(address);
        m_sim->Step(5.0);
        ASSERT_EQ(0, c.tnb ? Readers().StartTNbPolling() : Readers().StartNDIRPolling());
        ASSERT_EQ(0, c.tnb ? Readers().WaitTillTNbThreadInitialized(60000)
                           : Readers().WaitTillNDIRThreadInitialized(60000));
        Module(address).FailReadsFrom(0, 1);
        // The read fails once all its attempts have waited out their time.
        const std::string exception = Text(c.exceptionText);
        ASSERT_TRUE(WaitFor([&] {
            std::lock_guard guard(lock);
            return std::find(entries.begin(), entries.end(), exception) != entries.end();
        }));

        // Polling stays on: the reader has ended by itself when the stop wait
        // finds it gone (a running one would keep the wait to its 30 s).
        EXPECT_EQ(0, c.tnb ? Readers().WaitTillTNbThreadTerminated(0)
                           : Readers().WaitTillNDIRThreadTerminated(0));
        EXPECT_TRUE(CSystemErrorHandler::IsExtendedSystemErrorSet(CSystemErrorHandler::kThreadException));
        {
            std::lock_guard guard(lock);
            const auto thrown = std::find(entries.begin(), entries.end(), failure);
            ASSERT_NE(entries.end(), thrown);
            EXPECT_NE(entries.end(), std::find(thrown, entries.end(), exception));
        }
        int files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (std::regex_match(entry.path().filename().string(), std::regex(c.file))) {
                ++files;
                EXPECT_EQ(0u, ReadText(entry.path()).find(c.threadName));
            }
        }
        EXPECT_EQ(1, files);
        Readers().StopPolling();
        CCoreInterface::SetRunLogService(nullptr);
    }
}

} // namespace
} // namespace engine_test
