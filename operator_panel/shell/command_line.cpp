/*
 * Reads connection settings from command-line arguments and a pair of ports from the registry.
 * ParseCommandLine strips one leading dash or slash and hands each argument to ParseParam. Both
 * sources check ports with PortOf but treat its 0 differently: an argument falls back to that
 * port's default, while the registry read fails as a whole.
 */
#include "operator_panel/shell/command_line.h"

#include "platform/core/number_parse.h"
#include "platform/os/registry.h"

namespace {

constexpr const char* kPortsKey = "Software\\QXC\\QXCTOC\\Ports";
constexpr std::size_t kMaxPortText = 200;

// A port number, or 0 when the text gives none in 1 to 65535.
int PortOf(const CString& text) {
    // Conversion stops at the first non-digit, so "80x" gives 80; "70000" is out of range and
    // gives 0.
    const long value = _wtol(text);
    return value >= 1 && value <= 65535 ? static_cast<int>(value) : 0;
}

} // namespace

void CPanelCommandLineInfo::ParseParam(const CString& text, BOOL isFlag, BOOL) {
    if (!isFlag) {
        // Only the unflagged form counts: "h:unit" sets the name to "unit", while "-h:unit" is
        // ignored.
        if (text.Left(2) == _T("h:")) {
            m_strConnectionName = text.Mid(2);
        }
        return;
    }
    if (text == _T("S") || text == _T("s")) {
        m_nLocal = 1;
    } else if (text.GetLength() >= 2 && text[0] == _T('P')) {
        // "PC5000" yields 5000; a bare "PC" leaves an empty text, hence 0 and the default.
        const int port = PortOf(text.Mid(2));
        if (text[1] == _T('C')) {
            m_nCommandPort = port != 0 ? port : kDefaultCommandPort;
        } else if (text[1] == _T('L')) {
            m_nLifeLinePort = port != 0 ? port : kDefaultLifeLinePort;
        }
    }
}

void CPanelCommandLineInfo::ParseCommandLine(const std::vector<std::string>& arguments) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const CString argument(arguments[i]);
        const bool flag = !argument.IsEmpty() && (argument[0] == _T('-') || argument[0] == _T('/'));
        ParseParam(flag ? argument.Mid(1) : argument, flag, i + 1 == arguments.size());
    }
}

int ReadPortsFromRegistry(USHORT& commandPort, USHORT& lifeLinePort) {
    // Set first, so that every failure return leaves both ports at their defaults.
    commandPort = CPanelCommandLineInfo::kDefaultCommandPort;
    lifeLinePort = CPanelCommandLineInfo::kDefaultLifeLinePort;
    platform::RegistryKey key;
    std::string commandText, lifeLineText;
    if (platform::Registry::OpenKey(platform::RegistryRoot::LocalMachine, kPortsKey, key) != 0 ||
        key.QueryString("CRSL", commandText) != 0 || key.QueryString("LLSL", lifeLineText) != 0 ||
        commandText.size() > kMaxPortText || lifeLineText.size() > kMaxPortText) {
        return -1;
    }
    const int command = PortOf(CString(commandText.c_str()));
    const int lifeLine = PortOf(CString(lifeLineText.c_str()));
    // One bad value rejects both, so a registry port is never paired with a default.
    if (command == 0 || lifeLine == 0) {
        return -1;
    }
    commandPort = static_cast<USHORT>(command);
    lifeLinePort = static_cast<USHORT>(lifeLine);
    return 0;
}
