// Registered message numbers: one number per name in every process of a
// root, two names never on one number, letter case ignored. The second
// process is this test program run again for the child test alone.
#include "platform/os/tests/scoped_temp_root.h"
#include "platform/ui/registered_message.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr const char* kNamesVariable = "QXCTOC_TEST_MESSAGE_NAMES";
constexpr const char* kOutVariable = "QXCTOC_TEST_MESSAGE_OUT";
// The child's root is set in its test, not by QXCTOC_ROOT: the numbers its
// start-up registers must come from the same table as this process's did.
constexpr const char* kRootVariable = "QXCTOC_TEST_MESSAGE_ROOT";

std::u16string Wide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

std::vector<std::string> SplitNames(const std::string& joined) {
    std::vector<std::string> names;
    std::istringstream in(joined);
    for (std::string name; std::getline(in, name, ',');)
        names.push_back(name);
    return names;
}

// Runs this program's child test in another process with the names, the
// root and an answer file; the numbers it got, in the order of `names`.
std::vector<UINT> NumbersOfAnotherProcess(const std::vector<std::string>& names, const std::string& root) {
    std::string joined;
    for (const std::string& name : names)
        joined += (joined.empty() ? "" : ",") + name;
    const std::string out = root + "/child_numbers.txt";
    std::vector<std::string> environment;
    // Without this run's test selection (shards, output): the child runs
    // its one test.
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (std::string(*entry).rfind("GTEST_", 0) != 0)
            environment.emplace_back(*entry);
    environment.push_back(std::string(kRootVariable) + "=" + root);
    environment.push_back(std::string(kNamesVariable) + "=" + joined);
    environment.push_back(std::string(kOutVariable) + "=" + out);
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string program = "/proc/self/exe";
    std::string filter = "--gtest_filter=RegisteredMessageChild.*";
    char* argv[] = {program.data(), filter.data(), nullptr};
    pid_t child = 0;
    if (posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, argv, envp.data()) != 0)
        return {};
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    std::vector<UINT> numbers;
    std::ifstream in(out);
    for (UINT number = 0; in >> number;)
        numbers.push_back(number);
    return numbers;
}

// The child's side: registers the names it is given last first, then
// writes their numbers in the order given.
TEST(RegisteredMessageChild, RegistersTheNamesItIsGiven) {
    const char* joined = std::getenv(kNamesVariable);
    const char* out = std::getenv(kOutVariable);
    const char* root = std::getenv(kRootVariable);
    if (joined == nullptr || out == nullptr || root == nullptr)
        GTEST_SKIP() << "run by RegisteredMessageTest only";
    platform::HostPath::SetRootForTesting(root);
    const std::vector<std::string> names = SplitNames(joined);
    std::vector<UINT> numbers(names.size());
    for (std::size_t i = names.size(); i-- > 0;)
        numbers[i] = RegisterWindowMessage(Wide(names[i]).c_str());
    platform::HostPath::SetRootForTesting("");
    std::ofstream file(out);
    for (UINT number : numbers)
        file << number << "\n";
    ASSERT_TRUE(file.good());
}

TEST(RegisteredMessageTest, EveryProcessGetsOneNumberPerNameAndNamesNeverShareOne) {
    platform::testing::ScopedTempRoot root("qxctoc-ui-messages");
    ASSERT_TRUE(root.Ok());
    // The first two once met on one number, and each process then moved the
    // later of them on: two processes registering them in different orders
    // disagreed.
    std::vector<std::string> names = {"QXCTOC_TEST_PAIR_98", "QXCTOC_TEST_PAIR_946"};
    for (int i = 0; i < 40; ++i)
        names.push_back("QXCTOC_TEST_NAME_" + std::to_string(i));

    const std::vector<UINT> theirs = NumbersOfAnotherProcess(names, root.Path().string());
    ASSERT_EQ(names.size(), theirs.size());

    std::set<UINT> distinct;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const UINT ours = RegisterWindowMessage(Wide(names[i]).c_str());
        EXPECT_EQ(theirs[i], ours) << names[i];
        EXPECT_GE(ours, 0xC000u);
        EXPECT_LE(ours, 0xFFFFu);
        distinct.insert(ours);
    }
    EXPECT_EQ(names.size(), distinct.size());

    // Letter case does not make another name; asking again gives the same.
    EXPECT_EQ(theirs[2], RegisterWindowMessage(u"qxctoc_test_name_0"));
    EXPECT_EQ(theirs[0], RegisterWindowMessage(u"QXCTOC_TEST_PAIR_98"));
    EXPECT_EQ(0u, RegisterWindowMessage(u""));
    EXPECT_EQ(0u, RegisterWindowMessage(nullptr));
}

// A table from another root (or one that lost entries) never makes this
// process give a number it already gave another name.
TEST(RegisteredMessageTest, ANewTableNeverGivesANumberThisProcessHoldsForAnotherName) {
    UINT held = 0;
    {
        platform::testing::ScopedTempRoot first("qxctoc-ui-messages");
        ASSERT_TRUE(first.Ok());
        held = RegisterWindowMessage(u"QXCTOC_TEST_HELD_FIRST");
    }
    platform::testing::ScopedTempRoot second("qxctoc-ui-messages");
    ASSERT_TRUE(second.Ok());
    const UINT other = RegisterWindowMessage(u"QXCTOC_TEST_HELD_SECOND");
    EXPECT_NE(0u, other);
    EXPECT_NE(held, other);
    EXPECT_EQ(held, RegisterWindowMessage(u"QXCTOC_TEST_HELD_FIRST"));
}

} // namespace
