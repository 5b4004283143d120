// The network settings in the registry: reading them as one record, checking
// every value before any is written, and the DHCP choice's unused addresses.
#include "local_records/settings/network_service.h"
#include "settings_test_support.h"

#include <functional>
#include <string>
#include <vector>

// The settings held by the service, and its setting of one from a short key.
class NetworkServiceTestAccess {
public:
    // Passes on the service's own return code: 0 when the key is known, -1 when it is not.
    static int Populate(CNetworkService& service, LPCTSTR key, LPCTSTR value) {
        return service.PopulateVariables(key, value);
    }
    // Every value held, as text, in the record's order.
    static std::vector<std::string> Held(const CNetworkService& service) {
        // Reads what the service holds in memory, not the registry, so a change made by Populate
        // is visible without an update. The order of the returned texts must match the Field enum
        // in ShortKeysSetOneValueEach, which indexes into them.
        CNetworkSettings settings;
        service.FillNetworkInfo(settings);
        return {std::to_string(settings.dwEnableDHCP),
                settings.strIPAddress.ToUtf8(),
                settings.strDefaultGateway.ToUtf8(),
                settings.strSubnetMask.ToUtf8(),
                settings.strDNS.ToUtf8(),
                settings.strWINS.ToUtf8(),
                settings.strDeviceName.ToUtf8(),
                std::to_string(settings.nCRSLPort),
                std::to_string(settings.nLLSLPort)};
    }
};

namespace settings_test {
namespace {

constexpr LPCTSTR kUser = _T("operator");
constexpr const char* kTcpIp = "Comm\\SMSC91181\\Parms\\TcpIp";
constexpr const char* kPorts = "Software\\QXC\\QXCTOC\\Ports";

// Seeds the adapter's values and the device name in the registry before each test, but not the
// ports key. Tests change the settings through the service and then look at the registry directly
// with Stored, StoredDhcp and Snapshot, so that a wrong write cannot be hidden by an equally wrong
// read.
class NetworkTest : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        platform::RegistryKey tcpIp;
        ASSERT_EQ(0, platform::Registry::CreateKey(platform::RegistryRoot::LocalMachine, kTcpIp, tcpIp));
        // DHCP starts off, with all five addresses present. The service does not create missing
        // adapter values, so an update needs them to exist already.
        ASSERT_EQ(0, tcpIp.SetDword("EnableDHCP", 0));
        for (const auto& [name, value] : {std::pair{"IpAddress", "10.0.0.5"},
                                          {"DefaultGateway", "10.0.0.1"},
                                          {"Subnetmask", "255.255.255.0"},
                                          {"DNS", "10.0.0.2"},
                                          {"WINS", "10.0.0.3"}}) {
            ASSERT_EQ(0, tcpIp.SetString(name, value));
        }
        platform::RegistryKey ident;
        ASSERT_EQ(0, platform::Registry::CreateKey(platform::RegistryRoot::LocalMachine, "Ident", ident));
        ASSERT_EQ(0, ident.SetString("Name", "QXC-01"));
        // The mode must be set before Service is first called, since GetInstance returns null
        // without one and Service dereferences the pointer.
        CNetworkService::SetOxidationMode(OXIDATION_MODE_WET_CHEMISTRY);
    }

    void TearDown() override {
        // The service is released before the base fixture is torn down, so the next test starts
        // with a new instance and none of the values held by this one.
        CNetworkService::Release();
        SettingsTest::TearDown();
    }

    static CNetworkService& Service() { return *CNetworkService::GetInstance(); }

    // Returns "<missing>" when either the key or the value cannot be read. This keeps an absent
    // value apart from one stored as an empty string, which is what an empty DNS entry becomes
    // under DHCP.
    static std::string Stored(const char* subKey, const char* name) {
        platform::RegistryKey key;
        std::string text;
        if (platform::Registry::OpenKey(platform::RegistryRoot::LocalMachine, subKey, key) != 0 ||
            key.QueryString(name, text) != 0) {
            return "<missing>";
        }
        return text;
    }

    static DWORD StoredDhcp() {
        platform::RegistryKey key;
        // The starting value is neither 0 nor 1, so it cannot be mistaken for a stored DHCP
        // choice.
        DWORD value = 0xFFFF;
        platform::Registry::OpenKey(platform::RegistryRoot::LocalMachine, kTcpIp, key);
        key.QueryDword("EnableDHCP", value);
        return value;
    }

    // A complete, valid static record. Apart from the DHCP flag, its values all differ from the
    // seeded ones, so a field that was not written shows up in a comparison.
    static CNetworkSettings Static() {
        CNetworkSettings settings;
        settings.dwEnableDHCP = 0;
        settings.strIPAddress = _T("192.168.1.20");
        settings.strDefaultGateway = _T("192.168.1.1");
        settings.strSubnetMask = _T("255.255.0.0");
        settings.strDNS = _T("192.168.1.2");
        settings.strWINS = _T("192.168.1.3");
        settings.strDeviceName = _T("QXC-02");
        settings.nCRSLPort = 3001;
        settings.nLLSLPort = 3002;
        return settings;
    }

    // Every stored value, to see that a refused update changed nothing.
    static std::vector<std::string> Snapshot() {
        // The order is DHCP flag, device name, the five adapter addresses, then the two ports.
        // Expected lists in the tests rely on it, and it differs from the order used by
        // NetworkServiceTestAccess::Held.
        std::vector<std::string> values{std::to_string(StoredDhcp()), Stored("Ident", "Name")};
        for (const char* name : {"IpAddress", "DefaultGateway", "Subnetmask", "DNS", "WINS"}) {
            values.push_back(Stored(kTcpIp, name));
        }
        values.push_back(Stored(kPorts, "CRSL"));
        values.push_back(Stored(kPorts, "LLSL"));
        return values;
    }
};

TEST_F(NetworkTest, NeedsAnOxidationMode) {
    // SetUp has set a mode but created no instance, so setting none here still takes effect on the
    // first GetInstance.
    CNetworkService::SetOxidationMode(OXIDATION_MODE_NONE);
    EXPECT_EQ(nullptr, CNetworkService::GetInstance());
}

TEST_F(NetworkTest, GetReadsTheRegistryWithoutThePortsKey) {
    CNetworkSettings settings;
    CString error;
    ASSERT_EQ(0, Service().GetNetworkSettings(kUser, &settings, error));
    // A successful get also fills in the text, so a non-empty error does not mean failure; only
    // the return code does.
    EXPECT_EQ("[N.01.0022] Network settings successfully updated", error.ToUtf8());
    EXPECT_EQ(0u, settings.dwEnableDHCP);
    EXPECT_EQ("10.0.0.5", settings.strIPAddress.ToUtf8());
    EXPECT_EQ("10.0.0.1", settings.strDefaultGateway.ToUtf8());
    EXPECT_EQ("255.255.255.0", settings.strSubnetMask.ToUtf8());
    EXPECT_EQ("10.0.0.2", settings.strDNS.ToUtf8());
    EXPECT_EQ("10.0.0.3", settings.strWINS.ToUtf8());
    EXPECT_EQ("QXC-01", settings.strDeviceName.ToUtf8());
    // The fixture creates no ports key, and its absence is not an error: both ports read as 0. A
    // missing adapter value, in contrast, makes the whole get fail.
    EXPECT_EQ(0, settings.nCRSLPort);
    EXPECT_EQ(0, settings.nLLSLPort);
}

TEST_F(NetworkTest, GetStopsAtTheFirstValueItCannotRead) {
    platform::RegistryKey tcpIp;
    ASSERT_EQ(0, platform::Registry::OpenKey(platform::RegistryRoot::LocalMachine, kTcpIp, tcpIp));
    ASSERT_EQ(0, tcpIp.DeleteValue("Subnetmask"));
    // The record is filled with other values beforehand, so that a partial copy would be visible.
    // The caller's record is filled only once the whole read has succeeded.
    CNetworkSettings settings = Static();
    CString error;
    EXPECT_EQ(-1, Service().GetNetworkSettings(kUser, &settings, error));
    EXPECT_EQ("[E.01.0076] Error retreiving key Subnetmask from registry", error.ToUtf8());
    EXPECT_EQ("192.168.1.20", settings.strIPAddress.ToUtf8()) << "the record is untouched";
}

TEST_F(NetworkTest, StaticUpdateWritesTheRecordAndKeepsItsWins) {
    CNetworkSettings settings = Static();
    // A successful update clears the text passed in, unlike a successful get, which sets one.
    CString error(_T("stale"));
    ASSERT_EQ(0, Service().UpdateNetworkSettings(kUser, &settings, error)) << error.ToUtf8();
    EXPECT_TRUE(error.IsEmpty());
    EXPECT_EQ((std::vector<std::string>{"0", "QXC-02", "192.168.1.20", "192.168.1.1", "255.255.0.0",
                                        "192.168.1.2", "192.168.1.3", "3001", "3002"}),
              Snapshot());
    // The record read back must equal the one stored, ports included; the update has created the
    // ports key that SetUp left out.
    CNetworkSettings read;
    ASSERT_EQ(0, Service().GetNetworkSettings(kUser, &read, error));
    EXPECT_TRUE(read == settings);

    // An empty WINS entry is written as no address.
    settings.strWINS.Empty();
    ASSERT_EQ(0, Service().UpdateNetworkSettings(kUser, &settings, error));
    EXPECT_EQ("0.0.0.0", Stored(kTcpIp, "WINS"));
}

TEST_F(NetworkTest, DhcpUpdateClearsTheAddressesItAssigns) {
    // Flag 1 takes the DHCP path and 5 the static path, although both are non-zero.
    for (const DWORD flag : {1u, 5u}) {
        CNetworkSettings settings = Static();
        settings.dwEnableDHCP = flag;
        settings.strDNS.Empty();
        CString error;
        ASSERT_EQ(0, Service().UpdateNetworkSettings(kUser, &settings, error)) << error.ToUtf8();
        if (flag == 1) {
            EXPECT_EQ((std::vector<std::string>{"1", "QXC-02", "0.0.0.0", "0.0.0.0", "0.0.0.0", "",
                                                "192.168.1.3", "3001", "3002"}),
                      Snapshot());
        } else {
            // Any flag but 1 is a static address, and is stored as 0 so that
            // the adapter does not read it as DHCP on.
            EXPECT_EQ("0", Snapshot()[0]);
            EXPECT_EQ("192.168.1.20", Stored(kTcpIp, "IpAddress"));
        }
    }
}

TEST_F(NetworkTest, InvalidValuesAreRefusedBeforeAnyWrite) {
    // Taken before any update, so it holds the seeded values and "<missing>" for both ports. A
    // refused update must not even create the ports key.
    const std::vector<std::string> before = Snapshot();
    // Each change spoils one thing in an otherwise valid record, so a refusal can only come from
    // that change. The addresses cover too few and too many parts, a part above 255, a leading
    // zero, a leading space, letters and an empty part.
    const std::vector<std::function<void(CNetworkSettings&)>> changes{
        [](CNetworkSettings& s) { s.strIPAddress = _T("192.168.1"); },
        [](CNetworkSettings& s) { s.strIPAddress = _T("192.168.1.256"); },
        [](CNetworkSettings& s) { s.strIPAddress = _T("1.2.3.4.5"); },
        [](CNetworkSettings& s) { s.strIPAddress = _T("01.2.3.4"); },
        [](CNetworkSettings& s) { s.strIPAddress = _T(" 1.2.3.4"); },
        [](CNetworkSettings& s) { s.strIPAddress = _T("a.b.c.d"); },
        [](CNetworkSettings& s) { s.strIPAddress.Empty(); },
        [](CNetworkSettings& s) { s.strSubnetMask.Empty(); },
        [](CNetworkSettings& s) { s.strDefaultGateway = _T("1.2..3"); },
        [](CNetworkSettings& s) { s.strWINS = _T("1.2.3"); },
        [](CNetworkSettings& s) {
            // The DNS entry is checked under DHCP as well, because it is still written then. The
            // ports tried below, 0 and 65536, lie just outside the range 1 to 65535, and a device
            // name of blanks counts as empty.
            s.dwEnableDHCP = 1;
            s.strDNS = _T("300.1.1.1");
        },
        [](CNetworkSettings& s) { s.nCRSLPort = 0; },
        [](CNetworkSettings& s) { s.nLLSLPort = 65536; },
        [](CNetworkSettings& s) { s.strDeviceName = _T("  "); },
    };
    for (std::size_t i = 0; i < changes.size(); ++i) {
        CNetworkSettings settings = Static();
        changes[i](settings);
        CString error;
        EXPECT_EQ(-1, Service().UpdateNetworkSettings(kUser, &settings, error)) << "case " << i;
        EXPECT_FALSE(error.IsEmpty()) << "case " << i;
        // The comparison runs after each refusal, so the first case that writes something is named
        // by its index.
        EXPECT_EQ(before, Snapshot()) << "case " << i;
    }
}

TEST_F(NetworkTest, WriteThatFailsPartWayReportsFailure) {
    platform::RegistryKey tcpIp;
    ASSERT_EQ(0, platform::Registry::OpenKey(platform::RegistryRoot::LocalMachine, kTcpIp, tcpIp));
    // All the new values are valid, so they pass the checks and the failure comes only while
    // writing, when the DNS value is not there to be updated.
    ASSERT_EQ(0, tcpIp.DeleteValue("DNS"));
    CNetworkSettings settings = Static();
    CString error;
    EXPECT_EQ(-1, Service().UpdateNetworkSettings(kUser, &settings, error));
    EXPECT_EQ("[E.01.0004] Error updating key DNS to Registry", error.ToUtf8());
    EXPECT_EQ("<missing>", Stored(kTcpIp, "DNS")) << "the adapter's values are never created";
    // The failed DNS write ends the update before the ports are stored. Writes are not one
    // transaction, so this test makes no claim about the adapter values written earlier.
    EXPECT_EQ("<missing>", Stored(kPorts, "CRSL"));

    // The ports seen by a later get are not those of the failed update.
    ASSERT_EQ(0, tcpIp.SetString("DNS", "10.0.0.2"));
    CNetworkSettings read;
    ASSERT_EQ(0, Service().GetNetworkSettings(kUser, &read, error));
    // The failed update carried port 3001. Reading 0 shows that the service takes the port from
    // the registry, where the key is still absent, and not from what it was last given.
    EXPECT_EQ(0, read.nCRSLPort);
}

// Each short key sets its one value whatever the key's case; DHCP is on for
// "Y" alone; any other key changes nothing.
TEST_F(NetworkTest, ShortKeysSetOneValueEach) {
    // The enumerators are positions in the vector returned by Held, so kIp is 1 and kLlsl is 8.
    // kNone is 9, one past the end, and must not be used as an index.
    enum Field { kDhcp, kIp, kGateway, kMask, kDns, kWins, kName, kCrsl, kLlsl, kNone };
    struct Case {
        LPCTSTR key;
        LPCTSTR value;
        Field field;
        // The text expected in Held after the call; null for keys that must be rejected, where it
        // is not read.
        const char* held;
    };
    // The cases run in order on one service, so values carry over. For DHCP, "y" turns it on,
    // "Yes" turns it off, "Y" turns it on again and "N" off, so each of the four changes the held
    // value. The registry's own names, such as IpAddress, are not short keys and are rejected.
    const Case cases[] = {
        {_T("IpAddr"), _T("10.1.2.3"), kIp, "10.1.2.3"},
        {_T("defgateway"), _T("10.1.2.1"), kGateway, "10.1.2.1"},
        {_T("SUBNETMASK"), _T("255.0.0.0"), kMask, "255.0.0.0"},
        {_T("Dns"), _T("10.1.2.4"), kDns, "10.1.2.4"},
        {_T("wins"), _T("10.1.2.5"), kWins, "10.1.2.5"},
        {_T("MacName"), _T("QXC-77"), kName, "QXC-77"},
        {_T("crsl"), _T("4001"), kCrsl, "4001"},
        {_T("LLSL"), _T("4002"), kLlsl, "4002"},
        {_T("EnDHCP"), _T("y"), kDhcp, "1"},
        {_T("endhcp"), _T("Yes"), kDhcp, "0"},
        {_T("ENDHCP"), _T("Y"), kDhcp, "1"},
        {_T("EnDHCP"), _T("N"), kDhcp, "0"},
        {_T("IpAddress"), _T("10.9.9.9"), kNone, nullptr},
        {_T("Name"), _T("QXC-99"), kNone, nullptr},
        {_T("EnableDHCP"), _T("Y"), kNone, nullptr},
        {_T(""), _T(""), kNone, nullptr},
    };
    CNetworkService& service = Service();
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.key).ToUtf8());
        // The expectation starts from what is held now, with at most one entry replaced. This
        // catches a key that sets a second value by mistake as well as one that sets the wrong
        // value.
        std::vector<std::string> expected = NetworkServiceTestAccess::Held(service);
        if (c.field != kNone) {
            expected[c.field] = c.held;
        }
        EXPECT_EQ(c.field != kNone ? 0 : -1, NetworkServiceTestAccess::Populate(service, c.key, c.value));
        EXPECT_EQ(expected, NetworkServiceTestAccess::Held(service));
    }
}

} // namespace
} // namespace settings_test
