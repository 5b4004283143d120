/*
 * Manages the single settings object and fills it by loading the INI file, then applying its keys.
 */
#include "shared_types/settings/toc_q750_ini_config.h"

CTOCQ750IniConfig* CTOCQ750IniConfig::ms_pInstance = nullptr;

CTOCQ750IniConfig* CTOCQ750IniConfig::GetInstance() {
    if (ms_pInstance == nullptr) {
        ms_pInstance = new CTOCQ750IniConfig();
    }
    return ms_pInstance;
}

void CTOCQ750IniConfig::Destroy() {
    delete ms_pInstance;
    // Reset so that the next GetInstance builds a new object; pointers handed out earlier are no
    // longer valid.
    ms_pInstance = nullptr;
}

int CTOCQ750IniConfig::Initialize() {
    if (IniFileReader.Load(IniFilePath) != 0) {
        return -1;
    }
    // The reading's -1 (a required key missing) and -2 (empty) move one down.
    const int result = PopulateMemberVariables();
    return result == 0 ? 0 : result - 1;
}

CString CTOCQ750IniConfig::GetRootDirectoryPath() const {
    return RootDirectoryPath;
}
