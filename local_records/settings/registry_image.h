#pragma once

// The persistent registry image kept on the raw flash device "FSH1:": a
// registry text of bracketed key lines and entry lines ("name"=value) behind
// a 32-bit little-endian length at byte 0x80000, in a region of 256 KiB. The
// model holds keys and entries in the order of their first appearance, names
// and values exactly as written (quotes kept). On the host the device is the
// image file <root>/FSH1.img, which must exist and hold the whole region: it
// is never created here.
//
// Writing replaces the whole device file atomically (the new image is written
// beside the old one and then switched in), so a failed or interrupted write
// leaves the previous image. Callers serialise the image operations.
#include "platform/core/cstring.h"
#include "platform/os/wintypes.h"

#include <string>
#include <string_view>
#include <vector>

class RegistryEntry {
public:
    RegistryEntry(CString name, CString value) : m_strName(name), m_strValue(value) {}

    CString m_strName;  // with its double quotes
    CString m_strValue; // a quoted value keeps its quotes
};

class RegistryKey {
public:
    explicit RegistryKey(CString key) : m_strKey(key) {}

    CString m_strKey; // the whole key line, "[" to "]"
    std::vector<RegistryEntry> m_entries;
};

class RegistryImage {
public:
    static constexpr DWORD kImageOffset = 0x80000;
    static constexpr DWORD kRegionSize = 0x40000;
    // The device must hold the whole region.
    static constexpr DWORD kDeviceSize = kImageOffset + kRegionSize;
    static constexpr DWORD kMinImageText = 1701;
    static constexpr DWORD kMaxImageText = kRegionSize - 4;

    RegistryImage() = default;
    virtual ~RegistryImage() = default;
    RegistryImage(const RegistryImage&) = delete;
    RegistryImage& operator=(const RegistryImage&) = delete;

    // 0 read and parsed; -1 the device cannot be opened; -2 it does not hold
    // the region; -3 the length cannot be read; -4 a length below
    // kMinImageText, a short read or a text the grammar rejects (the model is
    // then empty); -10 a length above kMaxImageText. A failure before parsing
    // keeps the model as it was.
    int ReadOnBoardFile();

    // 0 written; -1 nothing was read yet, the model is empty or the device
    // cannot be opened; -2 the device does not hold the region; -3 a write
    // failed; -4 the model's text does not fit the region or would not read
    // back as the same model (a key or name that the grammar cannot hold).
    // A text shorter than kMinImageText is padded with blanks, which the
    // reader skips. Only a complete image replaces the old one.
    int WriteToOnBoardFile();

    // True and the value set when the key holds the entry.
    bool GetEntryValue(CString key, CString name, CString& value) const;
    // Adds the key and entry when missing, else replaces the value. Always true.
    bool SetKeyEntry(CString key, CString name, CString value);
    // Removes the entry, and the key once it has no entries left.
    void DeleteKeyEntry(CString key, CString name);

    // Parses an image text into keys; false (keys empty) when it is rejected.
    static bool Parse(std::string_view text, std::vector<RegistryKey>& keys);

private:
    // The image text of the model; false when a character does not fit in
    // one byte.
    bool BuildText(std::string& text) const;
    int WriteDevice(const std::string& text) const;

    DWORD mFileSize = 0;
    bool m_bLoaded = false;
    std::vector<RegistryKey> m_keys;
};
