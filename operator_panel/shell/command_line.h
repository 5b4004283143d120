#pragma once

// What the panel is started with: "h:<name>" (required), "-S" for the
// device's own link on the ports "-PC<port>" and "-PL<port>", or else the PC
// ports of the registry. A port outside 1 to 65535 counts as missing.
#include "platform/core/cstring.h"

#include <string>
#include <vector>

class CPanelCommandLineInfo {
public:
    static constexpr int kDefaultCommandPort = 2001;
    static constexpr int kDefaultLifeLinePort = 2002;

    // One argument, its flag character removed when `isFlag`.
    void ParseParam(const CString& text, BOOL isFlag, BOOL isLast);
    // Every argument after the program's name, as the framework hands them.
    void ParseCommandLine(const std::vector<std::string>& arguments);

    CString m_strConnectionName;
    int m_nLocal = 0;
    int m_nCommandPort = kDefaultCommandPort;
    int m_nLifeLinePort = kDefaultLifeLinePort;
};

// The PC ports of the registry ("CRSL" and "LLSL" under
// "Software\QXC\QXCTOC\Ports"): 0 when both were read, else -1 with the
// defaults 2001 and 2002.
int ReadPortsFromRegistry(USHORT& commandPort, USHORT& lifeLinePort);
