// Lays out a flash store for DeviceHost the first time it runs there, as the
// factory leaves a device: the database folders of both oxidation modes with
// the local groups and the factory records (syringe pumps, the active
// configuration "DefaultConfig", the default SST and clean-up methods, every
// other settings page at its defaults, an active audit policy), the
// PC ports and the network adapter's settings, the instrument identifier and
// an administrator in each mode's database. What exists already is left as it is; the administrator is made
// only in a database without a users file yet.
//
//   flash_layout --root DIR [--crsl PORT --llsl PORT] [--instrument-id ID]
//
// The PC ports (2001 and 2002 by default) are entered only when the registry
// has none yet, the identifier (QX-0001 by default) only when the device has
// none. The INI settings, when already in place, give the speed limits that
// the factory records keep to. The public half of the update key comes from
// $QXCTOC_UPDATE_PUBLIC_KEY (64 hex digits); without it no program or update
// from a stick or card ever runs.
// The administrator's password comes from $QXCTOC_ADMIN_PASSWORD (never from
// the command line, where other users of the host could read it); without
// it a password is generated and printed once, on the line
// "administrator admin password ...".
// The panel's administrative access code and service password come from
// $QXCTOC_ADMIN_ACCESS_CODE and $QXCTOC_SERVICE_PASSWORD; without them they
// are generated and printed once ("service code AdminAccessCode ..."). Only
// their hashes are stored, and stored ones are kept.
#include <sodium.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "device_host/program/factory_defaults.h"
#include "device_host/program/factory_records.h"
#include "local_records/credentials/service_codes.h"
#include "local_records/records/local_user_service.h"
#include "local_records/settings/device_ini_configs.h"
#include "local_records/settings/network_service.h"
#include "local_records/settings/record_file_frame.h"
#include "local_records/settings/registry_services.h"
#include "platform/os/host_path.h"
#include "shared_types/records/users.h"
#include "shared_types/settings/toc_q750_ini_config.h"
#include "shared_types/util/toc_gen_util.h"
#include "tools/common/update_manifest.h"

namespace {

constexpr DWORD kAllRights = 0x03FFFFFF;
// Start, hold and abort runs, reset alarms, load and change the active
// sequence, clear the run log.
constexpr DWORD kOperatorRights = 0x7F;
const char* const kFolders[] = {"LocalUsers",
                                "RunLog",
                                "InstrumentLog",
                                "Maint",
                                "RawSignalData\\CO2Data",
                                "RawSignalData\\N2Data",
                                "DTSBuffer\\BadFiles",
                                "Methods",
                                "Sequences",
                                "Configs",
                                "Active",
                                "SampleID",
                                "TestResults",
                                "UnNamedConfig"};

std::string GeneratedPassword() {
    static const char kAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    std::string password;
    for (int i = 0; i < 16; ++i) {
        password += kAlphabet[randombytes_uniform(sizeof kAlphabet - 1)];
    }
    return password;
}

// False when a code cannot be stored.
bool LayOutServiceCodes() {
    for (const auto& [code, variable] :
         {std::pair{service_codes::Code::AdminAccess, "QXCTOC_ADMIN_ACCESS_CODE"},
          std::pair{service_codes::Code::ServicePassword, "QXCTOC_SERVICE_PASSWORD"}}) {
        const char* given = std::getenv(variable);
        const std::string plain = given != nullptr && *given != '\0' ? given : GeneratedPassword();
        switch (service_codes::StoreIfMissing(code, CString(plain))) {
        case service_codes::Stored::Failed:
            return false;
        case service_codes::Stored::Made:
            if (given == nullptr || *given == '\0') {
                std::printf("service code %s %s\n", service_codes::ValueName(code), plain.c_str());
            }
            break;
        case service_codes::Stored::Kept:
            break;
        }
    }
    return true;
}

bool StoreGroups(const CString& path) {
    CTOCLocalGroupHeader groups;
    for (const auto& [name, rights] :
         {std::pair{_T("Administrators"), kAllRights}, std::pair{_T("Operators"), kOperatorRights}}) {
        auto* group = new CTOCLocalGroup();
        group->m_strGroupID = name;
        group->m_dwPermissionMask = rights;
        groups.m_list.AddTail(group);
    }
    CString error;
    return record_file::Store(path, nullptr, groups, error) == 0;
}

// False when a missing value cannot be stored.
bool SetIfMissing(const CString& subKey, LPCTSTR name, CString value) {
    CString present;
    return CRegistryServices::QueryFromRegistry(HKEY_LOCAL_MACHINE, subKey, name, present) == 0 ||
           CRegistryServices::UpdateRegistry(HKEY_LOCAL_MACHINE, subKey, name, value, 1) == 0;
}

// The network adapter's settings as a new device has them: its address from
// a DHCP server, no fixed addresses. The device changes only values that
// exist, so without them no operator could set the network.
bool LayOutNetworkSettings() {
    const CString& adapter = CNetworkService::ms_strComm90001TcpIPSubkey;
    DWORD dhcp = 0;
    bool laidOut =
        CRegistryServices::QueryFromRegistry(HKEY_LOCAL_MACHINE, adapter, _T("EnableDHCP"), dhcp) == 0 ||
        CRegistryServices::UpdateRegistry(HKEY_LOCAL_MACHINE, adapter, _T("EnableDHCP"), DWORD{1}, 1) == 0;
    for (LPCTSTR name : {_T("IpAddress"), _T("DefaultGateway"), _T("Subnetmask"), _T("DNS"), _T("WINS")}) {
        laidOut = SetIfMissing(adapter, name, CNetworkService::ms_strNoAddress) && laidOut;
    }
    return laidOut;
}

// False when the variable holds no key; an installed key stays.
bool InstallUpdateKey() {
    const char* given = std::getenv("QXCTOC_UPDATE_PUBLIC_KEY");
    if (given == nullptr || *given == '\0') {
        return true;
    }
    unsigned char key[crypto_sign_PUBLICKEYBYTES];
    std::size_t length = 0;
    const std::string_view text(given);
    if (text.size() != 2 * sizeof key ||
        sodium_hex2bin(key, sizeof key, text.data(), text.size(), nullptr, &length, nullptr) != 0 ||
        length != sizeof key) {
        return false;
    }
    const auto path = platform::HostPath::Resolve(update_check::kPublicKeyPath);
    if (!path || std::filesystem::exists(*path)) {
        return path.has_value();
    }
    std::filesystem::create_directories(std::filesystem::path(*path).parent_path());
    std::ofstream(*path) << text << '\n';
    return std::filesystem::exists(*path);
}

} // namespace

int main(int argc, char** argv) {
    std::string root;
    std::string commandPort = "2001";
    std::string lifeLinePort = "2002";
    std::string instrumentId = "QX-0001";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view option = argv[i];
        (option == "--root"            ? root
         : option == "--crsl"          ? commandPort
         : option == "--llsl"          ? lifeLinePort
         : option == "--instrument-id" ? instrumentId
                                       : root) = argv[i + 1];
    }
    const char* given = std::getenv("QXCTOC_ADMIN_PASSWORD");
    std::string password = given != nullptr ? given : "";
    if (root.empty() || sodium_init() < 0) {
        std::fprintf(stderr,
                     "usage: flash_layout --root DIR [--crsl PORT --llsl PORT] [--instrument-id ID]\n");
        return 2;
    }
    platform::HostPath::SetRootForTesting(root);
    TOCGenUtil::SetResourceModule("device_host_text");
    if (!SetIfMissing(CTOCDeviceIniConfigs::ms_strQXCTOCSubkey, _T("CRSL"), CString(commandPort.c_str())) ||
        !SetIfMissing(CTOCDeviceIniConfigs::ms_strQXCTOCSubkey, _T("LLSL"), CString(lifeLinePort.c_str())) ||
        !LayOutNetworkSettings()) {
        std::fprintf(stderr, "flash_layout: the network settings cannot be stored\n");
        return 1;
    }
    CTOCDeviceIniConfigs::GetInstance()->ReadPortSettingsFromRegistry();
    if (!InstallUpdateKey()) {
        std::fprintf(stderr, "flash_layout: QXCTOC_UPDATE_PUBLIC_KEY holds no public key (64 hex digits)\n");
        return 1;
    }
    if (!LayOutServiceCodes()) {
        std::fprintf(stderr, "flash_layout: the service codes cannot be stored\n");
        return 1;
    }
    // A missing settings file leaves the limits at their defaults.
    CTOCQ750IniConfig::GetInstance()->Initialize();
    const int maxDispenseSpeed = CTOCQ750IniConfig::GetInstance()->MaximumNonSolidsDispenseSpeed;
    std::string problem;
    for (const TOCOxidationMode mode : {OXIDATION_MODE_COMBUSTION, OXIDATION_MODE_WET_CHEMISTRY}) {
        CTOCDeviceIniConfigs::GetInstance()->SetOxidationMode(mode);
        const CString database = CTOCDeviceIniConfigs::GetInstance()->GetDBPath();
        for (const char* folder : kFolders) {
            const auto host = platform::HostPath::Resolve((database + _T("\\") + CString(folder)).ToUtf8());
            if (host) {
                std::filesystem::create_directories(*host);
            }
        }
        const CString groups = database + _T("\\LocalUsers\\LocalGroups.grp");
        const auto groupsHost = platform::HostPath::Resolve(groups.ToUtf8());
        if ((!groupsHost || !std::filesystem::exists(*groupsHost)) && !StoreGroups(groups)) {
            std::fprintf(stderr, "flash_layout: the groups file cannot be written\n");
            return 1;
        }
        if (factory_records::LayOut(mode, maxDispenseSpeed, problem) != 0 ||
            factory_defaults::LayOut(mode, problem) != 0) {
            std::fprintf(stderr, "flash_layout: %s\n", problem.c_str());
            return 1;
        }
    }
    if (factory_records::AssignInstrumentId(instrumentId, problem) != 0) {
        std::fprintf(stderr, "flash_layout: %s\n", problem.c_str());
        return 1;
    }
    // The administrator of both modes, so that someone can log in whichever
    // mode the next start chooses; a mode with a users file keeps its own.
    const bool generated = password.empty();
    if (generated) {
        password = GeneratedPassword();
    }
    bool made = false;
    for (const TOCOxidationMode mode : {OXIDATION_MODE_WET_CHEMISTRY, OXIDATION_MODE_COMBUSTION}) {
        CTOCDeviceIniConfigs::GetInstance()->SetOxidationMode(mode);
        const auto users = platform::HostPath::Resolve(
            (CTOCDeviceIniConfigs::GetInstance()->GetDBPath() + _T("\\LocalUsers\\LocalUsers.usr")).ToUtf8());
        if (users && std::filesystem::exists(*users)) {
            continue;
        }
        CLocalUserService::SetOxidationMode(mode);
        CTOCLocalUser admin;
        admin.m_strUserID = _T("admin");
        admin.m_strPassword = CString(password.c_str());
        admin.m_strGroupID = _T("Administrators");
        admin.m_bEnabled = TRUE;
        CString error;
        if (CLocalUserService::GetInstance()->CreateUser(_T("flash_layout"), &admin, error) != 0) {
            std::fprintf(stderr, "flash_layout: the administrator cannot be made: %s\n",
                         error.ToUtf8().c_str());
            return 1;
        }
        CLocalUserService::Release();
        made = true;
    }
    if (made && generated) {
        std::printf("administrator admin password %s\n", password.c_str());
    } else if (made) {
        std::printf("administrator admin made\n");
    }
    return 0;
}
