/*
 * Moves the network settings between the registry, a set of cached members and the
 * CNetworkSettings record. Reading and updating both work on a copy of the service object and
 * assign it back only at the end, so a failed call leaves the cache as it was. An update is
 * normalised and checked completely before the first registry write, and the network is restarted
 * after the last. Ports are cached as text, as the registry holds them, and become numbers only in
 * the record.
 */
#include "local_records/settings/network_service.h"

#include "local_records/settings/record_file_frame.h"
#include "platform/core/number_parse.h"
#include "platform/os/win_error.h"
#include "shared_types/util/toc_gen_util.h"

#include <array>
#include <utility>

namespace {

constexpr UINT kReadFailed = 95;       // "Error retreiving key %s from registry"
constexpr UINT kReadSucceeded = 127;   // "Network settings successfully updated"
constexpr UINT kEnableDHCP = 114;      // "Enable DHCP"
// The name used when reading the flag fails; a failed write uses kEnableDHCP.
constexpr UINT kEnableDHCPRead = 2473; // "EnableDHCP"
constexpr int kHighestPort = 65535;

void Trace(LPCTSTR text) {
    CRegistryServices::WriteToDebugFile(text);
}

// A text value read into a member, with its name in the failure text and
// the traces around the read.
struct ReadValue {
    const CString& subKey;
    LPCTSTR valueName;
    UINT readName;
    LPCTSTR getting;
    LPCTSTR got;
    // Points into the working copy of GetNetworkSettings, which must outlive the table. Its
    // address also tells which value is being read.
    CString* member;
};

// A value written from a member (the DHCP flag when there is none), with
// its name in the failure text.
struct WriteValue {
    // Must stay a reference: UpdateNetworkSettings compares its address to recognise the ports'
    // key, and a copied string would never match.
    const CString& subKey;
    LPCTSTR valueName;
    UINT writeName;
    CString* member;
};

// Four decimal numbers of 0 to 255 joined by dots, without leading zeros
// (which some readers take for octal).
bool IsDottedQuad(const CString& text) {
    if (TOCGenUtil::ValidateIPAddress(text) != 0) {
        return false;
    }
    for (int i = 0; i + 1 < text.GetLength(); ++i) {
        const bool partStart = i == 0 || text[i - 1] == u'.';
        if (partStart && text[i] == u'0' && text[i + 1] != u'.') {
            return false;
        }
    }
    return true;
}

bool IsPort(int port) {
    return port >= 1 && port <= kHighestPort;
}

} // namespace

// Copies the record into the cached members without checking anything; PrepareUpdate does the
// checks afterwards. Port 2001 becomes the text "2001".
void CNetworkService::ParseNetworkInfo(const CNetworkSettings& settings) {
    m_dwEnableDHCP = settings.dwEnableDHCP;
    m_strIPAddress = settings.strIPAddress;
    m_strDefaultGateway = settings.strDefaultGateway;
    m_strSubnetMask = settings.strSubnetMask;
    m_strDNS = settings.strDNS;
    m_strWINS = settings.strWINS;
    m_strDeviceName = settings.strDeviceName;
    m_strCRSLPort.Format(_T("%d"), settings.nCRSLPort);
    m_strLLSLPort.Format(_T("%d"), settings.nLLSLPort);
}

void CNetworkService::FillNetworkInfo(CNetworkSettings& settings) const {
    // Resets the record first, so no field keeps a value from an earlier use.
    settings.Initialize();
    settings.dwEnableDHCP = m_dwEnableDHCP;
    settings.strIPAddress = m_strIPAddress;
    settings.strDefaultGateway = m_strDefaultGateway;
    settings.strSubnetMask = m_strSubnetMask;
    settings.strDNS = m_strDNS;
    settings.strWINS = m_strWINS;
    settings.strDeviceName = m_strDeviceName;
    // A port text that is empty or has no leading number becomes 0.
    settings.nCRSLPort = _wtoi(m_strCRSLPort.GetString());
    settings.nLLSLPort = _wtoi(m_strLLSLPort.GetString());
}

// Sets one cached member from a named text. Names match without regard to case, and an unknown
// name returns -1 and changes nothing. Neither addresses nor ports are checked here.
int CNetworkService::PopulateVariables(const CString& key, const CString& value) {
    if (key.CompareNoCase(_T("EnDHCP")) == 0) {
        // "Y" or "y" turns DHCP on; any other text, including "1" or "Yes", turns it off.
        m_dwEnableDHCP = value.CompareNoCase(_T("Y")) == 0 ? 1 : 0;
        return 0;
    }
    // These names differ in part from the registry value names used below: "IpAddr" here is
    // "IpAddress" there.
    const std::array<std::pair<LPCTSTR, CString*>, 8> texts{{
        {_T("IpAddr"), &m_strIPAddress},
        {_T("DefGateway"), &m_strDefaultGateway},
        {_T("SubnetMask"), &m_strSubnetMask},
        {_T("DNS"), &m_strDNS},
        {_T("WINS"), &m_strWINS},
        {_T("MacName"), &m_strDeviceName},
        {_T("CRSL"), &m_strCRSLPort},
        {_T("LLSL"), &m_strLLSLPort},
    }};
    for (const auto& [name, member] : texts) {
        if (key.CompareNoCase(name) == 0) {
            *member = value;
            return 0;
        }
    }
    return -1;
}

int CNetworkService::GetNetworkSettings(LPCTSTR, CNetworkSettings* settings, CString& error) {
    Trace(_T("Getting network settings.......\n"));
    error.Empty();
    // Read into a copy: the cached values change only when every value was read.
    CNetworkService read(*this);
    Trace(_T("Getting DHCP .......\n"));
    // The flag is read through a numeric member, so it stands apart from the table of texts that
    // follows.
    if (CRegistryServices::QueryFromRegistry(ms_hkLocalMachine, ms_strComm90001TcpIPSubkey, _T("EnableDHCP"),
                                             read.m_dwEnableDHCP) != 0) {
        error = record_text::Format(kReadFailed, record_text::Load(kEnableDHCPRead));
        return -1;
    }
    Trace(_T("DHCP read successfully.\n"));

    // Read in this order, and the first failure ends the call. The number in each row is the text
    // id of the name shown in the error.
    const std::array<ReadValue, 6> values{{
        {ms_strComm90001TcpIPSubkey, _T("IpAddress"), 2735, _T("Getting IP Address ......\n"),
         _T("IP Address read successfully.\n"), &read.m_strIPAddress},
        {ms_strComm90001TcpIPSubkey, _T("DefaultGateway"), 116, _T("Getting Default Gateway ......\n"),
         _T("Default Gateway read successfully.\n"), &read.m_strDefaultGateway},
        {ms_strComm90001TcpIPSubkey, _T("Subnetmask"), 2411, _T("Getting Subnetmask ......\n"),
         _T("Subnetmask read successfully.\n"), &read.m_strSubnetMask},
        {ms_strComm90001TcpIPSubkey, _T("DNS"), 118, _T("Getting DNS ......\n"),
         _T("DNS read successfully.\n"), &read.m_strDNS},
        {ms_strComm90001TcpIPSubkey, _T("WINS"), 119, _T("Getting WINS ......\n"),
         _T("WINS read successfully.\n"), &read.m_strWINS},
        {ms_strIdentificationSubkey, _T("Name"), 2677, _T("Getting Identification name ......\n"),
         _T("Identification name read successfully.\n"), &read.m_strDeviceName},
    }};
    for (const ReadValue& value : values) {
        Trace(value.getting);
        if (CRegistryServices::QueryFromRegistry(ms_hkLocalMachine, value.subKey, value.valueName,
                                                 *value.member) != 0) {
            error = record_text::Format(kReadFailed, record_text::Load(value.readName));
            // Only a failed IP address also traces its error text and the system's last error
            // code.
            if (value.member == &read.m_strIPAddress) {
                Trace(error.GetString());
                CString lastError;
                lastError.Format(_T("Last Error Value is %d."), static_cast<int>(platform::GetLastError()));
                Trace(lastError.GetString());
            }
            return -1;
        }
        Trace(value.got);
    }

    Trace(_T("Getting CRSL and LLSL ports ......\n"));
    // A port that cannot be read keeps the text last read or written.
    const bool crsl = CRegistryServices::QueryFromRegistry(ms_hkLocalMachine, ms_strQXCTOCSubkey, _T("CRSL"),
                                                           read.m_strCRSLPort) == 0;
    // The two ports are read independently, so one may be refreshed while the other keeps its old
    // text. Neither can fail the call, unlike the values above.
    const bool llsl = CRegistryServices::QueryFromRegistry(ms_hkLocalMachine, ms_strQXCTOCSubkey, _T("LLSL"),
                                                           read.m_strLLSLPort) == 0;
    Trace(crsl && llsl ? _T("CRSL and LLSL ports read successfully.\n")
                       : _T("Failed to retrieve from Registry.\n"));

    *this = read;
    // The error text is filled on success too, so callers must judge by the return value and not
    // by an empty text.
    error = record_text::Load(kReadSucceeded);
    Trace(_T("Network Data has been read successfully. Creating Network Information structure.\n"));
    // Comes after the assignment above, because the record is filled from this object's members.
    FillNetworkInfo(*settings);
    return 0;
}

// Fills `values` with what would be written and returns 0 only when all of it is acceptable.
// Neither the registry nor this object's own members are changed, so a refusal needs no undoing.
int CNetworkService::PrepareUpdate(const CNetworkSettings& settings, CNetworkService& values,
                                   CString& error) {
    values.ParseNetworkInfo(settings);
    // Only 1 means DHCP here; the adapter must not read another value as on.
    values.m_dwEnableDHCP = settings.dwEnableDHCP == 1 ? 1 : 0;
    // With DHCP on, the addresses sent by the caller are dropped and replaced before the check, so
    // a malformed one does not refuse the update. DNS and WINS are kept and still checked.
    if (values.m_dwEnableDHCP == 1) {
        values.m_strIPAddress = ms_strNoAddress;
        values.m_strSubnetMask = ms_strNoAddress;
        values.m_strDefaultGateway = ms_strNoAddress;
    } else if (values.m_strWINS.IsEmpty()) {
        // Done only with DHCP off; with DHCP on an empty WINS stays empty, which the check below
        // allows.
        values.m_strWINS = ms_strNoAddress;
    }
    // Trimmed on a temporary copy: a name of blanks only is refused, but an accepted name keeps
    // its outer spaces.
    if (CString(values.m_strDeviceName).Trim().IsEmpty()) {
        error.Format(_T("%s cannot be blank."), record_text::Load(record_text::kMachineName));
        return -1;
    }
    // Required addresses, then those that may be left empty.
    const std::array<std::pair<const CString*, UINT>, 5> addresses{{
        {&values.m_strIPAddress, 115},
        {&values.m_strSubnetMask, 117},
        {&values.m_strDefaultGateway, 116},
        {&values.m_strDNS, 118},
        {&values.m_strWINS, 119},
    }};
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        const CString& address = *addresses[i].first;
        // The position in the table decides: the first two must be present. An empty subnet mask
        // at index 1 is refused, an empty gateway at index 2 passes. A new row has to be placed
        // accordingly.
        const bool optional = i >= 2;
        if (!(optional && address.IsEmpty()) && !IsDottedQuad(address)) {
            error.Format(_T("Invalid %s '%s': an address is four numbers from 0 to 255 joined by dots."),
                         record_text::Load(addresses[i].second), address);
            return -1;
        }
    }
    // Checks the numbers of the record, from which the port texts were formatted. 0 and 65536 are
    // both refused.
    for (const auto& [port, name] :
         {std::pair{settings.nCRSLPort, 120u}, std::pair{settings.nLLSLPort, 121u}}) {
        if (!IsPort(port)) {
            error.Format(_T("Invalid %s port %d: a port is a number from 1 to 65535."),
                         record_text::Load(name), port);
            return -1;
        }
    }
    return 0;
}

// Returns 0 when everything was written, -1 for a refused value or a failed write, and -2 when
// there is no registry service. The error text names the value concerned in the -1 cases.
int CNetworkService::UpdateNetworkSettings(LPCTSTR, CNetworkSettings* settings, CString& error) {
    error.Empty();
    CNetworkService values(*this);
    if (PrepareUpdate(*settings, values, error) != 0) {
        return -1;
    }
    // Tested before the first write, so this result means that nothing was changed.
    if (CRegistryServices::GetInstance() == nullptr) {
        error = record_text::Load(record_text::kRegistryUnavailable);
        return -2;
    }
    // Written from top to bottom. The null member in the second row selects the DHCP flag, which
    // is a number and has no text member to point to.
    const std::array<WriteValue, 9> writes{{
        {ms_strIdentificationSubkey, _T("Name"), record_text::kMachineName, &values.m_strDeviceName},
        {ms_strComm90001TcpIPSubkey, _T("EnableDHCP"), kEnableDHCP, nullptr},
        {ms_strComm90001TcpIPSubkey, _T("IpAddress"), 115, &values.m_strIPAddress},
        {ms_strComm90001TcpIPSubkey, _T("DefaultGateway"), 116, &values.m_strDefaultGateway},
        {ms_strComm90001TcpIPSubkey, _T("Subnetmask"), 117, &values.m_strSubnetMask},
        {ms_strComm90001TcpIPSubkey, _T("DNS"), 118, &values.m_strDNS},
        {ms_strComm90001TcpIPSubkey, _T("WINS"), 119, &values.m_strWINS},
        {ms_strQXCTOCSubkey, _T("CRSL"), 120, &values.m_strCRSLPort},
        {ms_strQXCTOCSubkey, _T("LLSL"), 121, &values.m_strLLSLPort},
    }};
    for (const WriteValue& value : writes) {
        // The ports' key and values are made when missing; the adapter's must exist.
        const int create = &value.subKey == &ms_strQXCTOCSubkey ? 1 : 0;
        // The two calls differ in the type of the value: the flag is passed as a number, the rest
        // as text.
        const int written =
            value.member == nullptr
                ? CRegistryServices::UpdateRegistry(ms_hkLocalMachine, value.subKey, value.valueName,
                                                    values.m_dwEnableDHCP, create)
                : CRegistryServices::UpdateRegistry(ms_hkLocalMachine, value.subKey, value.valueName,
                                                    *value.member, create);
        // The first failure ends the update before the restart and before the cache takes the new
        // values.
        if (written != 0) {
            error =
                record_text::Format(record_text::kRegistryUpdateFailed, record_text::Load(value.writeName));
            return -1;
        }
    }
    // Restarted once, after all nine values are in place, so the network does not come up with a
    // mixture of old and new settings.
    CRegistryServices::RestartNetwork();
    *this = values;
    return 0;
}
