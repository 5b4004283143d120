#pragma once

// One peak log of the application folder (CO2 or N2, detail or summary): a
// UTF-8 text file, as the debug log, that service staff read beside it.
// Writes from the detector reader's thread and the detection's thread are
// serialised by the log's own lock, also while the file is kept open.
#include <optional>

#include "platform/core/cstring.h"
#include "platform/os/critical_section.h"
#include "platform/os/file.h"

class PeakLogFile {
public:
    // The device path of the log, asked at each use since the application
    // folder follows the INI settings.
    using PathSource = CString (*)();
    explicit PeakLogFile(PathSource path);
    PeakLogFile(const PeakLogFile&) = delete;
    PeakLogFile& operator=(const PeakLogFile&) = delete;

    // The four logs of the device.
    static PeakLogFile& CO2Details();
    static PeakLogFile& CO2Summary();
    static PeakLogFile& N2Details();
    static PeakLogFile& N2Summary();

    // At core start: 1 when "UsePeakDetectionLogs" is off (nothing touched).
    // Otherwise empties (or creates) both files: 0; a folder or a read-only
    // file in the way gives -2 or -3 and switches the peak logs off in the
    // in-memory settings (the detail log's result is returned when it failed;
    // a failed summary log returns at once).
    static int InitializePair(PeakLogFile& details, PeakLogFile& summary);

    // Opens for appending (closing first when open): 0, -1 missing, -2 a
    // folder, -3 read-only, -4 the open failed.
    int Open();
    // Closes when open; 0.
    int Close();
    bool IsOpen() const;
    // Writes the text to the open file: 0, -1 when not open or not written.
    int Write(const CString& text);
    // Open, write, close as one step under the lock: 0 or the failing
    // step's result.
    int Append(const CString& text);

private:
    // 0 when emptied or created, -2 a folder, -3 read-only, -4 not created.
    int Truncate();

    mutable CCriticalSection m_lock;
    PathSource m_path;
    std::optional<platform::File> m_file;
};
