#pragma once

// Helpers for the archive tests: store into bytes, load from bytes, and
// spell expected bytes in hexadecimal.
#include "platform/core/archive.h"
#include "platform/core/exceptions.h"
#include "platform/core/mem_file.h"

#include <cstdio>
#include <functional>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace archive_test {

using Bytes = std::vector<BYTE>;

// "FF FE 0a" -> {0xFF, 0xFE, 0x0A}.
inline Bytes Hex(std::string_view text) {
    Bytes bytes;
    unsigned value = 0;
    int digits = 0;
    for (const char ch : text) {
        if (ch == ' ') {
            continue;
        }
        value = value * 16 + static_cast<unsigned>(ch <= '9' ? ch - '0' : (ch | 0x20) - 'a' + 10);
        if (++digits == 2) {
            bytes.push_back(static_cast<BYTE>(value));
            value = 0;
            digits = 0;
        }
    }
    return bytes;
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

inline Bytes Text8(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

inline Bytes FileBytes(CFile& file) {
    Bytes bytes(static_cast<std::size_t>(file.GetLength()));
    file.SeekToBegin();
    file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

template <typename Write> Bytes Store(Write&& write, int bufSize = 4096) {
    CMemFile file;
    CArchive ar(&file, CArchive::store, bufSize);
    write(ar);
    ar.Close();
    return FileBytes(file);
}

// Loads from a copy of the bytes attached in place, as received messages are.
template <typename Read> void Load(const Bytes& bytes, Read&& read, int bufSize = 4096) {
    Bytes copy = bytes;
    CMemFile file(copy.data(), static_cast<UINT>(copy.size()));
    CArchive ar(&file, CArchive::load, bufSize);
    read(ar);
}

// The cause of the archive exception that loading the bytes raises, or
// CArchiveException::none when they load.
inline int CauseOfLoad(const Bytes& bytes, const std::function<void(CArchive&)>& read) {
    try {
        Load(bytes, read);
    } catch (const CArchiveException& e) {
        return e.m_cause;
    }
    return CArchiveException::none;
}

} // namespace archive_test
