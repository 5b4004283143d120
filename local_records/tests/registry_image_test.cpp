// The persistent registry image on "FSH1:", a device image file under the
// flash-store root: reading and parsing, the model's changes, writing back,
// and the length limits both ways.
#include "local_records/settings/registry_image.h"
#include "local_records/settings/registry_services.h"
#include "settings_test_support.h"

namespace settings_test {
namespace {

constexpr std::size_t kOffset = RegistryImage::kImageOffset;
constexpr BYTE kErased = 0xFF;

const std::string kThreeLines = "[K]\r\n\"A\"=\"x y\"\r\n\"B\"=dword:00000001\r\n";

// The tests write the device file byte by byte instead of through the class under test, so reader
// and writer are each checked against a layout fixed here: a four-byte length at the image offset,
// then the text.
class RegistryImageTest : public SettingsTest {
protected:
    std::filesystem::path Device() const { return m_root / "FSH1.img"; }

    // An erased device with the text in its image region; the length field
    // says `length` (the text's own length when not given).
    void MakeDevice(const std::string& text, std::optional<DWORD> length = std::nullopt,
                    std::size_t size = RegistryImage::kDeviceSize) const {
        // The size must leave room for the offset, the four length bytes and the whole text,
        // because the copy below does not check it.
        Bytes bytes(size, kErased);
        const DWORD n = length.value_or(static_cast<DWORD>(text.size()));
        // The length is stored with its lowest byte first: 1701 is 0x6A5 and becomes A5 06 00 00.
        for (int i = 0; i < 4; ++i) {
            bytes[kOffset + static_cast<std::size_t>(i)] = static_cast<BYTE>(n >> (8 * i));
        }
        std::copy(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(kOffset + 4));
        WriteFile(Device(), bytes);
    }

    // The text padded with blanks to the reader's least length.
    static std::string Padded(std::string text) {
        // The larger of the two lengths is used, so a text that is already long enough is not cut.
        // The three lines take 36 bytes; the rest is blanks.
        text.resize(std::max<std::size_t>(text.size(), RegistryImage::kMinImageText), ' ');
        return text;
    }

    // The length field and text that the device holds now.
    std::string StoredText() const {
        const Bytes bytes = ReadFile(Device());
        // The top byte is widened before the shift, since a byte promotes to a signed int and a
        // value of 0x80 or more shifted by 24 would not fit in it. The other shifts stay within an
        // int.
        const DWORD n = bytes[kOffset] | bytes[kOffset + 1] << 8 | bytes[kOffset + 2] << 16 |
                        static_cast<DWORD>(bytes[kOffset + 3]) << 24;
        return std::string(bytes.begin() + kOffset + 4,
                           bytes.begin() + static_cast<std::ptrdiff_t>(kOffset + 4 + n));
    }

    static CString Value(const RegistryImage& image, LPCTSTR key, LPCTSTR name) {
        // The image leaves the value alone when it finds no entry, so the preset marker tells a
        // missing entry from an empty one.
        CString value(_T("<none>"));
        image.GetEntryValue(key, name, value);
        return value;
    }

    // An image read from a device holding the three lines.
    void LoadThreeLines(RegistryImage& image) const {
        MakeDevice(Padded(kThreeLines));
        // A failed assertion here leaves this helper, not the test that called it.
        ASSERT_EQ(0, image.ReadOnBoardFile());
    }
};

TEST_F(RegistryImageTest, RoundTripKeepsQuotesAndWritesFourBlanksBeforeEntries) {
    RegistryImage image;
    LoadThreeLines(image);
    EXPECT_EQ("\"x y\"", Value(image, _T("[K]"), _T("\"A\"")).ToUtf8());
    EXPECT_EQ("dword:00000001", Value(image, _T("[K]"), _T("\"B\"")).ToUtf8());
    EXPECT_EQ("<none>", Value(image, _T("[k]"), _T("\"A\"")).ToUtf8()) << "keys are compared with their case";

    // The snapshot is taken before the write, so the comparison below can cover the bytes on both
    // sides of the text.
    const Bytes before = ReadFile(Device());
    ASSERT_EQ(0, image.WriteToOnBoardFile());
    // Each entry line gains four blanks, which takes the text from 36 to 44 bytes; it is still
    // padded to the least length so that it can be read again.
    const std::string written = "[K]\r\n    \"A\"=\"x y\"\r\n    \"B\"=dword:00000001\r\n";
    EXPECT_EQ(Padded(written), StoredText());
    // Everything outside the new text is as it was.
    const Bytes after = ReadFile(Device());
    ASSERT_EQ(before.size(), after.size());
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + kOffset, after.begin()));
    // The changed region ends after the padding, not after the 44 bytes of text.
    const std::size_t end = kOffset + 4 + RegistryImage::kMinImageText;
    EXPECT_TRUE(std::equal(before.begin() + static_cast<std::ptrdiff_t>(end), before.end(),
                           after.begin() + static_cast<std::ptrdiff_t>(end)));
    // A write must not leave a temporary file next to the device.
    for (const auto& entry : std::filesystem::directory_iterator(m_root)) {
        EXPECT_FALSE(platform::HostPath::IsTemporaryName(entry.path().filename().string()));
    }

    // A fresh image reads the result, which shows that the blanks before the entries do not become
    // part of the names.
    RegistryImage again;
    ASSERT_EQ(0, again.ReadOnBoardFile());
    EXPECT_EQ("\"x y\"", Value(again, _T("[K]"), _T("\"A\"")).ToUtf8());
}

TEST_F(RegistryImageTest, GrammarOfTheText) {
    // The text packs several rules together: a comment line, an entry before the first key, a
    // name, "=" and value spread over two lines with blanks, an unquoted value ended by a blank,
    // "@" as a name, and a key that appears twice.
    const std::string text = "; a comment line\r\n"
                             "\"Early\"=1\r\n"
                             "[HKEY_LOCAL_MACHINE\\Comm\\My Key]\r\n"
                             "  \"Path\" \r\n = \\Windows\\x.dll  stray\r\n"
                             "@=\"default value\"\r\n"
                             "[Second]\r\n\"A\"=1\r\n"
                             "[HKEY_LOCAL_MACHINE\\Comm\\My Key]\r\n\"Path\"=replaced\r\n\"More\"=2\r\n";
    MakeDevice(Padded(text));
    RegistryImage image;
    ASSERT_EQ(0, image.ReadOnBoardFile());
    // An entry that comes before the first key belongs to the empty key.
    EXPECT_EQ("1", Value(image, _T(""), _T("\"Early\"")).ToUtf8());
    const LPCTSTR key = _T("[HKEY_LOCAL_MACHINE\\Comm\\My Key]");
    // A repeated key is merged into the first one: "Path" takes the later value and "More" is
    // added.
    EXPECT_EQ("replaced", Value(image, key, _T("\"Path\"")).ToUtf8());
    EXPECT_EQ("2", Value(image, key, _T("\"More\"")).ToUtf8());
    // The word after an unquoted value is dropped and does not become an entry.
    EXPECT_EQ("<none>", Value(image, key, _T("\"stray\"")).ToUtf8());
    // "@" is kept under the quoted name "Default".
    EXPECT_EQ("\"default value\"", Value(image, key, _T("\"Default\"")).ToUtf8());

    // The repeated key is written once, where it first appeared.
    ASSERT_EQ(0, image.WriteToOnBoardFile());
    // The empty key is written as an empty line before its entry. "Path" keeps its first position
    // with its new value, and the default entry is written by name and not as "@".
    EXPECT_EQ(Padded("\r\n    \"Early\"=1\r\n"
                     "[HKEY_LOCAL_MACHINE\\Comm\\My Key]\r\n    \"Path\"=replaced\r\n"
                     "    \"Default\"=\"default value\"\r\n    \"More\"=2\r\n"
                     "[Second]\r\n    \"A\"=1\r\n"),
              StoredText());
}

TEST_F(RegistryImageTest, RejectedTextEmptiesTheModel) {
    const std::string rejected[] = {
        "[K\r\n\"A\"=1\r\n",         // no "]" before the line end
        "[K]\r\n\"A\"=\"x y\r\n",    // a quoted value without its closing quote
        "[K]\r\n\"A\r\n",            // a name without its closing quote
        "[K]\r\n\"A\" 1\r\n",        // a name without "="
        "[K]\r\n\"A\"=\"x\ty\"\r\n", // a tab inside quotes
    };
    for (const std::string& text : rejected) {
        RegistryImage image;
        // A good image is loaded first, because an emptied model could not be told from one that
        // was never filled.
        LoadThreeLines(image);
        MakeDevice(Padded(text));
        EXPECT_EQ(-4, image.ReadOnBoardFile()) << text;
        EXPECT_EQ("<none>", Value(image, _T("[K]"), _T("\"A\"")).ToUtf8()) << text;
    }
}

TEST_F(RegistryImageTest, LengthFieldLimits) {
    struct Case {
        DWORD length;
        int result;
    };
    // The pairs sit on both sides of each limit: 1701 is the least length accepted and 262140 the
    // greatest. Too short gives -4 and too long -10, also for the length field of an erased
    // device.
    const Case cases[] = {{1700, -4}, {1701, 0}, {262140, 0}, {262141, -10}, {0xFFFFFFFF, -10}};
    for (const Case& c : cases) {
        // An accepted length above 1701 gets blanks up to that length, for example 260439 of them
        // for 262140. The refused lengths get none, since they are judged by the field and not by
        // the text.
        MakeDevice(Padded(kThreeLines) +
                       std::string(c.length > 1701 && c.length <= 262140 ? c.length - 1701 : 0, ' '),
                   c.length);
        RegistryImage image;
        EXPECT_EQ(c.result, image.ReadOnBoardFile()) << c.length;
    }
    // A device too short for the region is refused; a failure before parsing
    // keeps the model.
    RegistryImage image;
    LoadThreeLines(image);
    // The field promises 5000 bytes, but the device ends 3000 bytes after it. This is noticed
    // before parsing, so the three lines loaded above are still in the model.
    MakeDevice(Padded(kThreeLines), 5000, RegistryImage::kImageOffset + 4 + 3000);
    EXPECT_EQ(-2, image.ReadOnBoardFile()) << "the device does not hold the region";
    EXPECT_EQ("\"x y\"", Value(image, _T("[K]"), _T("\"A\"")).ToUtf8());
}

TEST_F(RegistryImageTest, WriterRefusesWhatDoesNotFitOrReadBack) {
    RegistryImage image;
    LoadThreeLines(image);
    // With the second entry gone, the size of the text depends on the one value set below.
    image.DeleteKeyEntry(_T("[K]"), _T("\"B\""));
    // "[K]" CR LF and four blanks, name, "=", value, CR LF: 5 + 3 + 7 bytes around the value.
    const int largest = static_cast<int>(RegistryImage::kMaxImageText) - 15;
    // This value fills the region to the last byte, so one more character in the next attempt is
    // the smallest excess.
    image.SetKeyEntry(_T("[K]"), _T("\"A\""), CString(u'v', largest));
    ASSERT_EQ(0, image.WriteToOnBoardFile());
    EXPECT_EQ(RegistryImage::kMaxImageText, StoredText().size());

    // The four refused writes below are compared with this snapshot at the end, so none of them
    // may touch the device.
    const Bytes before = ReadFile(Device());
    image.SetKeyEntry(_T("[K]"), _T("\"A\""), CString(u'v', largest + 1));
    EXPECT_EQ(-4, image.WriteToOnBoardFile());
    // The value is short again, so the next refusal can come only from the name without quotes.
    image.SetKeyEntry(_T("[K]"), _T("\"A\""), _T("x"));
    image.SetKeyEntry(_T("[K]"), _T("unquoted"), _T("1"));
    EXPECT_EQ(-4, image.WriteToOnBoardFile()) << "an entry the reader would not find again";
    // The bad name is removed before the next case, or it would hide the reason for that refusal.
    image.DeleteKeyEntry(_T("[K]"), _T("unquoted"));
    image.SetKeyEntry(_T("[K]"), _T("\"A\""), _T("\"line\r\nbreak\""));
    EXPECT_EQ(-4, image.WriteToOnBoardFile());
    image.SetKeyEntry(_T("[K]"), _T("\"A\""), _T("\u20ac"));
    EXPECT_EQ(-4, image.WriteToOnBoardFile()) << "a character beyond one byte";
    EXPECT_EQ(before, ReadFile(Device()));
}

TEST_F(RegistryImageTest, DeletingTheLastEntryDropsTheKey) {
    RegistryImage image;
    LoadThreeLines(image);
    image.SetKeyEntry(_T("[Other]"), _T("\"C\""), _T("3"));
    // Deleting a name that is not there changes nothing, so it still takes the two deletions below
    // to empty the key.
    image.DeleteKeyEntry(_T("[K]"), _T("\"missing\""));
    image.DeleteKeyEntry(_T("[K]"), _T("\"A\""));
    image.DeleteKeyEntry(_T("[K]"), _T("\"B\""));
    ASSERT_EQ(0, image.WriteToOnBoardFile());
    // The emptied key leaves no heading behind, and the text starts with the next key.
    EXPECT_EQ(Padded("[Other]\r\n    \"C\"=3\r\n"), StoredText());
    image.DeleteKeyEntry(_T("[Other]"), _T("\"C\""));
    EXPECT_EQ(-1, image.WriteToOnBoardFile()) << "an empty model is not written";
}

TEST_F(RegistryImageTest, DeviceMustExistAndIsNeverCreated) {
    RegistryImage image;
    // Without a device both calls give -1, and neither of them creates the file.
    EXPECT_EQ(-1, image.WriteToOnBoardFile()) << "nothing read yet";
    EXPECT_EQ(-1, image.ReadOnBoardFile());
    EXPECT_FALSE(std::filesystem::exists(Device()));

    MakeDevice(Padded(kThreeLines));
    const Bytes before = ReadFile(Device());
    // Setting an entry makes the model non-empty but does not count as reading it. Writing it
    // would replace the stored text with this single entry.
    image.SetKeyEntry(_T("[K]"), _T("\"A\""), _T("1"));
    EXPECT_EQ(-1, image.WriteToOnBoardFile()) << "a model never read is not written";
    EXPECT_EQ(before, ReadFile(Device()));

    ASSERT_EQ(0, image.ReadOnBoardFile());
    // The model has been read by now, so this failure comes from the missing device alone.
    std::filesystem::remove(Device());
    EXPECT_EQ(-1, image.WriteToOnBoardFile());
    EXPECT_FALSE(std::filesystem::exists(Device()));
    // One byte less than the full device size is enough to refuse the write, with -2 in place of
    // the -1 for a missing device.
    MakeDevice(Padded(kThreeLines), std::nullopt, RegistryImage::kDeviceSize - 1);
    EXPECT_EQ(-2, image.WriteToOnBoardFile());
}

TEST_F(RegistryImageTest, RegistryServiceHoldsTheImage) {
    MakeDevice(Padded(kThreeLines));
    CRegistryServices* service = CRegistryServices::GetInstance();
    ASSERT_NE(nullptr, service);
    // The service has to read the device before it can answer; the lookup then finds the entry
    // under its quoted name, as in the image itself.
    ASSERT_EQ(0, service->ReadOnBoardFile());
    CString value;
    EXPECT_TRUE(service->GetEntryValue(_T("[K]"), _T("\"B\""), value));
    EXPECT_EQ("dword:00000001", value.ToUtf8());
}

} // namespace
} // namespace settings_test
