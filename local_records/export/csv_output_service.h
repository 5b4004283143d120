#pragma once

// The real-time CSV output: result records appended to "CSVOutputFile.txt"
// (UTF-8) in the folder the active configuration names, which must lie in
// the flash store. Comma separated, LF line ends; quoted texts are made
// spreadsheet-safe, outside texts guarded against formulas.
#include "local_records/settings/service_singleton.h"
#include "platform/core/cstring.h"
#include "platform/os/wintypes.h"

#include <mutex>

class CTOCResultHeader;
class CTOCSmplResultsHeader;
class CTOCSmplReplDetails;

class CTOCCSVOutputService : public ModeGatedSingleton<CTOCCSVOutputService> {
public:
    // 0 when the active configuration can be read and has the output on; else -1.
    int IsCSVOutputEnabled(const WCHAR* user);
    int GetCSVOutputPath(const WCHAR* user, CString& path, CString& error);

    // Each: -1 without writing when the output is off; else the result of
    // appending its records in one write (0, or -1 when the file cannot be
    // opened or lies outside the flash store).
    int CreateResultHdrForCSVOutput(const WCHAR* user, CTOCResultHeader* result);
    int CreateSequenceDetailForCSVOutput(const WCHAR* user, CTOCResultHeader* result);
    int CreateSmplReplResultForCSVOutput(const WCHAR* user, CTOCSmplReplDetails* details, int);
    int CreateSmplResultHeaderForCSVOutput(const WCHAR* user, CTOCSmplResultsHeader* header,
                                           CTOCSmplReplDetails* details, int allReplicates);

private:
    friend ModeGatedSingleton;
    CTOCCSVOutputService() = default;

    int HeaderRecord(const WCHAR* user, const CTOCResultHeader* result, bool second);
    // Appends the text to the file of the output folder.
    int Write(const WCHAR* user, const CString& text);
    static int CreateFileForCSVOutput(const CString& folder, const CString& text);

    std::mutex m_lock;
};
