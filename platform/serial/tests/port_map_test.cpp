/*
 * Checks how port names reduce to registry value names, and how port mappings are stored, found
 * and removed under those names. The name cases need no registry. The others run in a temporary
 * root and reload the registry before and after each test, so a mapping made in one test does not
 * carry into the next.
 */
#include "platform/serial/port_map.h"

#include <gtest/gtest.h>

#include "platform/os/registry.h"
#include "platform/os/tests/temp_root.h"
#include "platform/os/win_error.h"

namespace platform {
namespace {

TEST(SerialPortValueName, StripsDevicePrefixAndColon) {
    const struct {
        const char* portName;
        const char* valueName;
    } cases[] = {
        {"COM1:", "COM1"}, {"\\\\.\\COM1", "COM1"}, {"\\\\.\\COM12:", "COM12"},
        {"COM3", "COM3"},  {"com2:", "com2"},       {":", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SerialPortValueName(c.portName), c.valueName) << c.portName;
    }
}

class PortMapTest : public testing::TempRootTest {
protected:
    // The reloads nest inside the root's lifetime: the root is set up before the first one and
    // torn down after the second.
    void SetUp() override {
        TempRootTest::SetUp();
        Registry::ReloadForTesting();
    }
    void TearDown() override {
        Registry::ReloadForTesting();
        TempRootTest::TearDown();
    }
};

TEST_F(PortMapTest, EntryIsAStringValueNamedAfterThePort) {
    ASSERT_EQ(SetSerialPortMapping("COM1:", "/dev/pts/7"), ERROR_SUCCESS);

    // Read where the system's own tools would look for it.
    RegistryKey key;
    ASSERT_EQ(Registry::OpenKey(RegistryRoot::LocalMachine, "Software\\QXC\\QXCTOC\\SerialPorts", key),
              ERROR_SUCCESS);
    // REG_NONE is a value the query must replace, so the REG_SZ seen below can only come from the
    // stored entry. The null data pointer asks for type and size alone.
    DWORD type = REG_NONE;
    DWORD size = 0;
    ASSERT_EQ(key.QueryValue("COM1", &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    std::string path;
    ASSERT_EQ(key.QueryString("COM1", path), ERROR_SUCCESS);
    EXPECT_EQ(path, "/dev/pts/7");

    // Every spelling of the name finds it, letter case ignored.
    for (const char* name : {"COM1:", "\\\\.\\COM1", "com1"}) {
        std::string found;
        EXPECT_EQ(QuerySerialPortMapping(name, found), ERROR_SUCCESS) << name;
        EXPECT_EQ(found, "/dev/pts/7") << name;
    }
}

TEST_F(PortMapTest, RemovedOrUnknownNamesAreNotFound) {
    std::string found;
    EXPECT_EQ(QuerySerialPortMapping("COM1:", found), ERROR_FILE_NOT_FOUND); // no key yet
    ASSERT_EQ(SetSerialPortMapping("\\\\.\\COM2", "/dev/ttyS1"), ERROR_SUCCESS);
    EXPECT_EQ(QuerySerialPortMapping("COM1:", found), ERROR_FILE_NOT_FOUND);

    // Set as "\\.\COM2" and removed as "COM2:": both reduce to the value name COM2.
    EXPECT_EQ(RemoveSerialPortMapping("COM2:"), ERROR_SUCCESS);
    EXPECT_EQ(QuerySerialPortMapping("COM2:", found), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RemoveSerialPortMapping("COM2:"), ERROR_FILE_NOT_FOUND);

    // ":" reduces to an empty value name, which cannot name a port.
    EXPECT_EQ(SetSerialPortMapping(":", "/dev/ttyS1"), ERROR_INVALID_NAME);
}

} // namespace
} // namespace platform
