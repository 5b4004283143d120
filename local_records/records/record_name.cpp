#include "local_records/records/record_name.h"

#include "platform/os/host_path.h"
#include "shared_types/util/toc_gen_util.h"

namespace record_name {
namespace {

// Separators, the drive and stream mark, wildcards and the other characters
// the device's file names refuse.
constexpr char16_t kRefusedCharacters[] = u"\\/:*?\"<>|";

bool IsRefusedCharacter(char16_t ch) {
    if (ch < 0x20 || ch == 0x7F) {
        return true;
    }
    for (const char16_t refused : kRefusedCharacters) {
        if (refused != 0 && ch == refused) {
            return true;
        }
    }
    return false;
}

} // namespace

bool IsSafeRecordName(const CString& name) {
    if (name.IsEmpty() || name.GetLength() > kMaxLength || name.Find(_T("..")) >= 0) {
        return false;
    }
    for (int index = 0; index < name.GetLength(); ++index) {
        if (IsRefusedCharacter(name[index])) {
            return false;
        }
    }
    const std::string utf8 = name.ToUtf8();
    return utf8.size() <= static_cast<std::size_t>(kMaxUtf8Bytes) && !platform::HostPath::IsTemporaryName(utf8);
}

namespace {

int Refuse(const CString& kind, CString& error) {
    // The format is our own table's text, never the refused name.
    error.Format(TOCGenUtil::LoadStringW(kRefusedText).GetString(), kind, kMaxLength);
    return kRefused;
}

} // namespace

int CheckRecordName(const CString& name, const CString& kind, CString& error) {
    return IsSafeRecordName(name) ? 0 : Refuse(kind, error);
}

int CheckFileName(const CString& name, const CString& kind, CString& error) {
    CString trimmed = name;
    trimmed.Trim();
    return trimmed == name && IsSafeRecordName(name) ? 0 : Refuse(kind, error);
}

} // namespace record_name
