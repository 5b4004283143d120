// Feeds arbitrary bytes to the INI settings reader as the settings file:
// any line lengths, breaks, comments and 8-bit bytes.
#include "fuzz_root.h"
#include "shared_types/settings/ini_file_reader.h"

#include <cstdint>
#include <fstream>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& root = fuzz_root::Root();
    std::ofstream(root + "/fuzz.ini", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    CIniFileReader reader{2048};
    if (reader.Load(_T("\\fuzz.ini")) != 0) {
        std::abort(); // the file was just written
    }
    CString value;
    int number = 0;
    double real = 0.0;
    for (const char* key : {"FileRWTime", "a", "", "TOCIniSettings"}) {
        reader.GetValue(CString(key), value);
        reader.GetInt(CString(key), number);
        reader.GetDouble(CString(key), real);
    }
    return 0;
}
