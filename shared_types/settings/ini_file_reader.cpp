/*
 * Turns a settings file into a list of key and value pairs in file order, then answers look-ups
 * from that list. Load drives the reading: ReadLine takes bytes from a buffer that Refill tops up,
 * and ParseLine appends an entry. The numeric getters go through GetValue and pass on its result,
 * so the file is needed just during Load.
 */
#include "shared_types/settings/ini_file_reader.h"

#include "platform/core/number_parse.h"
#include "shared_types/util/toc_gen_util.h"

#include <algorithm>
#include <string>

namespace {

bool IsBreak(char ch) {
    return ch == '\r' || ch == '\n';
}

// The file is 8-bit text; each byte stands for the character of that code.
CString FromBytes(const std::string& bytes) {
    return CString(platform::SystemCodePageToUtf16(bytes));
}

} // namespace

// The floor of 2 leaves ReadLine room for at least one byte a line; with 1 it would cut empty
// lines for ever without moving on. The buffer is sized from m_capacity, which must therefore stay
// declared before it.
CIniFileReader::CIniFileReader(unsigned capacity)
    : m_capacity(std::max(capacity, 2u)), m_buffer(m_capacity) {}

int CIniFileReader::Load(CString path) {
    if (!m_file.Open(path.ToUtf8(), platform::FileAccess::Read, platform::FileShare::DenyWrite,
                     platform::FileCreation::OpenExisting)) {
        return -1;
    }
    // Cleared after the open has succeeded, so a failed open keeps the earlier entries.
    m_entries.clear();
    m_lineNumber = 0;
    m_readPosition = 0;
    m_dataEnd = 0;
    m_lastBuffer = false;
    CString line;
    while (ReadLine(line) != 0) {
        ParseLine(line);
    }
    m_file.Close();
    return 0;
}

bool CIniFileReader::Refill() {
    std::size_t count = 0;
    if (m_lastBuffer || !m_file.Read(m_buffer.data(), m_capacity, &count) || count == 0) {
        return false;
    }
    m_readPosition = 0;
    m_dataEnd = static_cast<unsigned>(count);
    // A short read marks the end, so the next call stops without reading. A file of exactly 4096
    // bytes with a capacity of 2048 takes a third read, which gets 0 bytes.
    m_lastBuffer = count < m_capacity;
    return true;
}

int CIniFileReader::ReadLine(CString& line) {
    std::string bytes;
    for (;;) {
        if (m_readPosition >= m_dataEnd && !Refill()) {
            // The end: a last line needs no break.
            if (bytes.empty()) {
                m_lineNumber = 0;
                return 0;
            }
            line = FromBytes(bytes);
            return ++m_lineNumber;
        }
        // A full line is cut before the next byte, a break included: the
        // rest (or the break alone) follows as a line of its own.
        if (bytes.size() >= m_capacity - 1) {
            ++m_lineNumber;
            m_errorText.Format(_T("m_pBuffer overflow in line %u (line length over %d chars)"),
                               static_cast<unsigned>(m_lineNumber), static_cast<int>(m_capacity));
            TOCGenUtil::WriteToDebugFile(CString(_T("Warning ! ")) + m_errorText);
            line = FromBytes(bytes);
            return m_lineNumber;
        }
        const char ch = m_buffer[m_readPosition];
        if (!IsBreak(ch)) {
            bytes.push_back(ch);
            ++m_readPosition;
            continue;
        }
        // CR LF, LF CR, CR CR and LF LF each make one break.
        if (m_readPosition + 1 < m_dataEnd && IsBreak(m_buffer[m_readPosition + 1])) {
            ++m_readPosition;
            if (bytes.empty()) {
                ++m_lineNumber;
            }
        }
        if (!bytes.empty()) {
            // The position stays on the break, which the next call passes over.
            line = FromBytes(bytes);
            return ++m_lineNumber;
        }
        ++m_readPosition;
    }
}

void CIniFileReader::ParseLine(const CString& line) {
    CString text = line;
    // The comment goes before the "=" is sought, so "//a=b" makes no entry. The first "=" splits
    // the line: "a=b=c" gives the key "a" and the value "b=c".
    const int comment = text.Find(_T("//"));
    if (comment >= 0) {
        text = text.Left(comment);
    }
    const int equals = text.Find(u'=');
    if (equals < 0) {
        return;
    }
    CIniKeyValue entry{text.Left(equals), text.Mid(equals + 1)};
    entry.key.Trim();
    entry.value.Trim();
    m_entries.push_back(std::move(entry));
}

int CIniFileReader::GetValue(CString key, CString& value) const {
    value.Empty();
    const auto found = std::find_if(m_entries.begin(), m_entries.end(), [&key](const CIniKeyValue& entry) {
        return entry.key.CompareNoCase(key) == 0;
    });
    if (found == m_entries.end()) {
        return -1;
    }
    // The search ends at the first match even if its value is empty; a later duplicate is not
    // tried.
    if (found->value.IsEmpty()) {
        return -2;
    }
    value = found->value;
    return 0;
}

int CIniFileReader::GetInt(CString key, int& number) const {
    number = 0;
    CString value;
    const int result = GetValue(key, value);
    if (result == 0) {
        number = _wtoi(value);
    }
    return result;
}

int CIniFileReader::GetFloat(CString key, float& number) const {
    number = 0.0f;
    CString value;
    const int result = GetValue(key, value);
    if (result == 0) {
        number = static_cast<float>(_wtof(value));
    }
    return result;
}

int CIniFileReader::GetDouble(CString key, double& number) const {
    number = 0.0;
    CString value;
    const int result = GetValue(key, value);
    if (result == 0) {
        number = _wtof(value);
    }
    return result;
}
