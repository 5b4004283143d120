#pragma once

// Reads the INI settings file: lines of key "=" value, "//" comments to the
// end of the line, blank lines skipped, lines ending with CR, LF or any pair
// of them. Look-ups ignore the case of the key and find the first entry.
#include "platform/core/cstring.h"
#include "platform/os/file.h"

#include <list>
#include <vector>

struct CIniKeyValue {
    CString key;
    CString value;
};

class CIniFileReader {
public:
    explicit CIniFileReader(unsigned capacity);
    CIniFileReader(const CIniFileReader&) = delete;
    CIniFileReader& operator=(const CIniFileReader&) = delete;

    // 0 when the file could be opened and was read, -1 when it could not be
    // opened (the entries of an earlier load then remain).
    int Load(CString path);

    // 0 and the value; -1 no entry has the key; -2 the value is empty. The
    // value is emptied first.
    int GetValue(CString key, CString& value) const;
    // As GetValue, converting the value; the number is 0 unless found.
    int GetInt(CString key, int& number) const;
    int GetFloat(CString key, float& number) const;
    int GetDouble(CString key, double& number) const;

    // The warning of the last line that was too long and had to be split.
    const CString& GetErrorText() const { return m_errorText; }

private:
    // The next line into `line`; its line number, or 0 at the end.
    int ReadLine(CString& line);
    bool Refill();
    void ParseLine(const CString& line);

    const unsigned m_capacity; // the buffer's size, and the longest line plus one
    CString m_errorText;
    unsigned m_dataEnd = 0;
    // Lines delivered and blank lines passed; named in the overflow warning.
    int m_lineNumber = 0;
    unsigned m_readPosition = 0;
    bool m_lastBuffer = false;
    std::vector<char> m_buffer;
    platform::File m_file; // open only inside Load
    std::list<CIniKeyValue> m_entries;
};
