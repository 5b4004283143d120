// The module's server entry points and what they write into the registry.
#include "bridge_test_support.h"
#include "platform/com/loaded_modules.h"
#include "platform/com/type_library.h"
#include "platform/os/win_error.h"

namespace bridge_test {
namespace {

// Reads a key's unnamed value under ClassesRoot. A key that cannot be opened and a default that
// cannot be read both give "<missing>", so a caller tests presence and absence with the same
// string comparison.
std::string DefaultValue(const std::string& path) {
    platform::RegistryKey key;
    std::string value;
    if (platform::Registry::OpenKey(platform::RegistryRoot::ClassesRoot, path, key) !=
            platform::ERROR_SUCCESS ||
        key.QueryString("", value) != platform::ERROR_SUCCESS) {
        return "<missing>";
    }
    return value;
}

// The cast is unchecked: the type named at the call must match the exported function's real
// signature. Callers assert that the result is not null before calling through it.
template <class Function> Function* Entry(const char* name) {
    return reinterpret_cast<Function*>(platform::ServerModuleSymbol(ModulePath(), name));
}

struct ClassEntry {
    CLSID clsid;
    std::string clsidText;
    std::string name;
};

// The order matters: the type library test takes ConnectClient from index 0, ClientSocket from 1
// and ServerSocket from 2. Each CLSID and its text must be the same id, since the text builds the
// registry keys while the CLSID goes to Create.
const ClassEntry kClasses[] = {
    {CLSID_ConnectClient, "{6727026D-0F10-43FA-A12A-A3D125300DA9}", "ConnectClient"},
    {CLSID_ClientSocket, "{CDBEA107-6A3C-439E-BCD2-A2AA8ABEBC6C}", "ClientSocket"},
    {CLSID_ServerSocket, "{FD952945-3202-437A-BA0F-FD24B6235347}", "ServerSocket"},
};

// Nothing in the body registers the module, so the fixture must have done so before it runs.
TEST_F(BridgeTest, RegistrationWritesTheClassKeysAndBothProgIds) {
    // InprocServer32 is compared as plain text, so the expected path has its links and dots
    // resolved first.
    const std::string modulePath = std::filesystem::canonical(ModulePath()).string();
    for (const ClassEntry& entry : kClasses) {
        SCOPED_TRACE(entry.name);
        const std::string key = "CLSID\\" + entry.clsidText;
        const std::string independent = "SocketBridge." + entry.name;
        // For ConnectClient the two names are "SocketBridge.ConnectClient" and
        // "SocketBridge.ConnectClient.1". The class key must point to both, both must point back
        // to the class id, and CurVer leads from the first to the second.
        const std::string versioned = independent + ".1";
        EXPECT_EQ(DefaultValue(key), entry.name);
        EXPECT_EQ(DefaultValue(key + "\\InprocServer32"), modulePath);
        EXPECT_EQ(DefaultValue(key + "\\ProgID"), versioned);
        EXPECT_EQ(DefaultValue(key + "\\VersionIndependentProgID"), independent);
        EXPECT_EQ(DefaultValue(independent), entry.name);
        EXPECT_EQ(DefaultValue(independent + "\\CLSID"), entry.clsidText);
        EXPECT_EQ(DefaultValue(independent + "\\CurVer"), versioned);
        EXPECT_EQ(DefaultValue(versioned), entry.name);
        EXPECT_EQ(DefaultValue(versioned + "\\CLSID"), entry.clsidText);

        // ThreadingModel is a named value, which DefaultValue cannot read, so the key is opened
        // here.
        platform::RegistryKey server;
        std::string threading;
        ASSERT_EQ(platform::Registry::OpenKey(platform::RegistryRoot::ClassesRoot, key + "\\InprocServer32",
                                              server),
                  platform::ERROR_SUCCESS);
        EXPECT_EQ(server.QueryString("ThreadingModel", threading), platform::ERROR_SUCCESS);
        EXPECT_EQ(threading, "Both");
    }
}

// The library the module carries, read from its file; registration leaves it
// out of the registry.
TEST_F(BridgeTest, TheModuleCarriesItsTypeLibraryUnregistered) {
    const platform::TypeLibrary* library = nullptr;
    ASSERT_EQ(platform::LoadTypeLibrary(std::filesystem::canonical(ModulePath()).string(), &library), S_OK);
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(platform::GuidToString(library->id), "{4470E84B-9CAF-42F7-BEDB-880703F8D2B1}");
    EXPECT_EQ(library->majorVersion, 1);
    EXPECT_EQ(library->minorVersion, 0);
    EXPECT_STREQ(library->name, "SocketBridgeLib");
    EXPECT_STREQ(library->helpText, "SocketBridge 1.0 Type Library");
    EXPECT_EQ(DefaultValue("TypeLib\\{4470E84B-9CAF-42F7-BEDB-880703F8D2B1}"), "<missing>");

    struct Expected {
        platform::TypeKind kind;
        std::string id;
        std::string name;
        std::string helpText;
        std::string related;
    };
    // The id of IUnknown, expected as the related id of each interface; a class has the id of its
    // own interface there.
    const std::string unknown = "{00000000-0000-0000-C000-000000000046}";
    const std::string clientSocket = "{178C33F2-ACD0-4996-8BD5-613ACB73F55B}";
    const std::string serverSocket = "{F14BF141-B09C-438F-8484-72564C538054}";
    const std::string connectClient = "{AECAF98F-3014-4EA8-B1DB-8BE74547F3F8}";
    using platform::TypeKind;
    const Expected expected[] = {
        {TypeKind::Interface, clientSocket, "IClientSocket", "IClientSocket Interface", unknown},
        {TypeKind::Interface, serverSocket, "IServerSocket", "IServerSocket Interface", unknown},
        {TypeKind::Interface, connectClient, "IConnectClient", "IConnectClient Interface", unknown},
        {TypeKind::Class, kClasses[1].clsidText, "ClientSocket", "ClientSocket Class", clientSocket},
        {TypeKind::Class, kClasses[2].clsidText, "ServerSocket", "ServerSocket Class", serverSocket},
        {TypeKind::Class, kClasses[0].clsidText, "ConnectClient", "ConnectClient Class", connectClient},
    };
    // Fatal on a mismatch, because the loop indexes the library's types by the size of the
    // expected table. Entries are compared by position, so reordering the module's table fails
    // here too.
    ASSERT_EQ(library->typeCount, std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const platform::TypeDescription& type = library->types[i];
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(type.kind, expected[i].kind);
        EXPECT_EQ(platform::GuidToString(type.id), expected[i].id);
        EXPECT_EQ(type.name, expected[i].name);
        EXPECT_EQ(type.helpText, expected[i].helpText);
        EXPECT_EQ(platform::GuidToString(type.related), expected[i].related);
    }

    // Starts out non-null, so the last check proves that a failed load clears the pointer and does
    // not merely leave it alone.
    const platform::TypeLibrary* none = library;
    EXPECT_EQ(platform::LoadTypeLibrary("/nonexistent/libsocket_bridge.so", &none),
              platform::TYPE_E_CANTLOADLIBRARY);
    EXPECT_EQ(none, nullptr);
}

TEST_F(BridgeTest, UnregisteredClassesCannotBeCreated) {
    ASSERT_EQ(platform::UnregisterServer(ModulePath()), S_OK);
    for (const ClassEntry& entry : kClasses) {
        EXPECT_EQ(DefaultValue("CLSID\\" + entry.clsidText), "<missing>");
        EXPECT_EQ(DefaultValue("SocketBridge." + entry.name), "<missing>");
        EXPECT_EQ(DefaultValue("SocketBridge." + entry.name + ".1"), "<missing>");
        Ref<IUnknown> object;
        // A failed creation must also leave the reference empty, not just return the error.
        EXPECT_EQ(Create(entry.clsid, IID_IUnknown, object), REGDB_E_CLASSNOTREG);
        EXPECT_FALSE(object);
    }
    // Registering again brings them back.
    ASSERT_EQ(platform::RegisterServer(ModulePath()), S_OK);
    Ref<IConnectClient> connector;
    EXPECT_EQ(Create(CLSID_ConnectClient, IID_IConnectClient, connector), S_OK);
}

TEST_F(BridgeTest, ModuleIsInUseWhileAnyObjectLives) {
    auto* canUnloadNow = Entry<HRESULT()>("DllCanUnloadNow");
    ASSERT_NE(canUnloadNow, nullptr);
    // Holds only if no object of the module is alive yet, which makes the later S_FALSE
    // attributable to the server created below.
    EXPECT_EQ(canUnloadNow(), S_OK);
    {
        Ref<IServerSocket> server;
        ASSERT_EQ(Create(CLSID_ServerSocket, IID_IServerSocket, server), S_OK);
        // S_FALSE counts as a success code, so the exact value is compared; a SUCCEEDED test could
        // not tell the two answers apart.
        EXPECT_EQ(canUnloadNow(), S_FALSE);
    }
    // The reference went out of scope with the block, and dropping that one object must make the
    // module unloadable again.
    EXPECT_EQ(canUnloadNow(), S_OK);
}

TEST_F(BridgeTest, ClassFactoriesServeOnlyTheThreeClassesWithoutAggregation) {
    auto* getClassObject = Entry<HRESULT(REFCLSID, REFIID, void**)>("DllGetClassObject");
    ASSERT_NE(getClassObject, nullptr);
    Ref<IClassFactory> factory;
    // An interface id stands in as the class id: a well-formed GUID that names no class the module
    // serves.
    EXPECT_EQ(getClassObject(IID_IClientSocket, IID_IClassFactory, factory.out()), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_FALSE(factory);

    ASSERT_EQ(getClassObject(CLSID_ClientSocket, IID_IClassFactory, factory.out()), S_OK);
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    Ref<IClientSocket> outer;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IClientSocket, outer.out()), S_OK);
    Ref<IClientSocket> inner;
    // A non-null first argument asks for aggregation. Any live object will do as the outer one,
    // since the factory must refuse before making anything.
    EXPECT_EQ(factory->CreateInstance(outer.get(), IID_IClientSocket, inner.out()), CLASS_E_NOAGGREGATION);
    EXPECT_FALSE(inner);
    // The caller holds the only reference.
    EXPECT_EQ(outer->Release(), 0u);
    // The count has already reached zero, so the reference must give up its pointer here;
    // otherwise its destructor would release a destroyed object.
    outer.release();
}

} // namespace
} // namespace bridge_test
