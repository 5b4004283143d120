// Byte forms of scalars, strings and counts, and the load-side checks.
#include "platform/core/archive.h"
#include "platform/core/cstring.h"
#include "platform/core/exceptions.h"
#include "platform/core/mem_file.h"
#include "platform/core/tests/archive_test_support.h"

#include <gtest/gtest.h>

#include <string>

using namespace archive_test;

namespace {

// A C++ bool would otherwise widen silently to a four-byte integer.
template <typename T>
concept Storable = requires(CArchive& ar, T value) {
    ar << value;
};
template <typename T>
concept Loadable = requires(CArchive& ar, T& value) {
    ar >> value;
};
// The positive check shows that the concepts can be met at all; without it, the bool check would
// also pass if they rejected every type.
static_assert(Storable<LONG> && Loadable<LONG>);
static_assert(!Storable<bool> && !Loadable<bool>);

// Compares the stored bytes with the expected image, then loads those same bytes. The caller
// compares the returned value, so both directions are tested.
template <typename T> T RoundTrip(T value, const Bytes& expected) {
    const Bytes bytes = Store([&](CArchive& ar) { ar << value; });
    EXPECT_EQ(bytes, expected);
    T loaded{};
    Load(bytes, [&](CArchive& ar) { ar >> loaded; });
    return loaded;
}

// Cycles through A to Z, so a lost or shifted code unit shows up in a comparison. Length 28 ends
// in "AB".
CString Repeat(int length) {
    std::u16string text;
    for (int i = 0; i < length; ++i) {
        text.push_back(static_cast<char16_t>(u'A' + i % 26));
    }
    return CString(std::move(text));
}

// Copies the code units in the host's byte order, which matches the stored form on a little-endian
// device.
Bytes Utf16Bytes(const CString& text) {
    const auto* data = reinterpret_cast<const BYTE*>(text.Utf16().data());
    return Bytes(data, data + text.Utf16().size() * 2);
}

} // namespace

// Negative integers appear in two's complement and floating values as their IEEE bit patterns:
// 1.5f is 0x3FC00000, stored lowest byte first.
TEST(ArchiveFormat, ScalarsAreLittleEndianOfTheirWidth) {
    EXPECT_EQ(RoundTrip<BYTE>(0xA5, Hex("A5")), 0xA5);
    EXPECT_EQ(RoundTrip<WORD>(0x1234, Hex("34 12")), 0x1234);
    EXPECT_EQ(RoundTrip<SHORT>(-2, Hex("FE FF")), -2);
    EXPECT_EQ(RoundTrip<LONG>(-2, Hex("FE FF FF FF")), -2);
    EXPECT_EQ(RoundTrip<int>(84, Hex("54 00 00 00")), 84);
    EXPECT_EQ(RoundTrip<DWORD>(0x89ABCDEF, Hex("EF CD AB 89")), 0x89ABCDEFu);
    EXPECT_EQ(RoundTrip<LONGLONG>(-3, Hex("FD FF FF FF FF FF FF FF")), -3);
    EXPECT_EQ(RoundTrip<ULONGLONG>(0x0102030405060708, Hex("08 07 06 05 04 03 02 01")), 0x0102030405060708u);
    EXPECT_EQ(RoundTrip<float>(1.5f, Hex("00 00 C0 3F")), 1.5f);
    EXPECT_EQ(RoundTrip<double>(-2.0, Hex("00 00 00 00 00 00 00 C0")), -2.0);
}

TEST(ArchiveFormat, StringLengthsAndTheirEscapes) {
    struct Case {
        int length;
        Bytes prefix;
    };
    // FF FE FF marks a UTF-16 string, and its length follows in the narrowest field that can hold
    // it. One byte serves up to 254, as FF there announces a 16-bit length. That field stops at
    // 65533, because FFFE is the wide-string mark and FFFF announces 32 bits. So 70000, or
    // 0x11170, ends in 70 11 01 00.
    const Case cases[] = {
        {0, Hex("FF FE FF 00")},
        {254, Hex("FF FE FF FE")},
        {255, Hex("FF FE FF FF FF 00")},
        {65533, Hex("FF FE FF FF FD FF")},
        {65534, Hex("FF FE FF FF FF FF FE FF 00 00")},
        {70000, Hex("FF FE FF FF FF FF 70 11 01 00")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const CString text = Repeat(c.length);
        EXPECT_EQ(RoundTrip(text, Concat({c.prefix, Utf16Bytes(text)})), text);
    }
    EXPECT_EQ(RoundTrip(CString(u"abc"), Hex("FF FE FF 03 61 00 62 00 63 00")), CString(u"abc"));
    // Code units, not characters: a surrogate pair counts two.
    EXPECT_EQ(RoundTrip(CString(u"\U0001F600"), Hex("FF FE FF 02 3D D8 00 DE")), CString(u"\U0001F600"));
}

TEST(ArchiveFormat, EightBitStringsLoadThroughWindows1252) {
    struct Case {
        Bytes bytes;
        CString expected;
    };
    // Without the wide mark, the length counts single bytes: FF 2C 01 gives 0x012C = 300, and FF
    // FF FF leads to a 32-bit length of 5. Byte 80 becomes the euro sign, while 8D, which has no
    // character in the code page, keeps its value as U+008D.
    const Case cases[] = {
        {Hex("03 61 E9 63"), CString(u"a\u00E9c")},
        {Hex("00"), CString()},
        {Hex("04 80 8D 9F A0"), CString(u"\u20AC\u008D\u0178\u00A0")},
        {Concat({Hex("FF 2C 01"), Bytes(300, 'x')}), CString(std::u16string(300, u'x'))},
        {Concat({Hex("FF FF FF 05 00 00 00"), Text8("hello")}), CString(u"hello")},
    };
    for (const Case& c : cases) {
        // Starts with text so that the zero-length case shows that loading replaces the old
        // content.
        CString loaded(u"old");
        Load(c.bytes, [&](CArchive& ar) { ar >> loaded; });
        EXPECT_EQ(loaded, c.expected);
    }
}

TEST(ArchiveFormat, CountsEscapeFrom65535) {
    struct Case {
        DWORD count;
        Bytes bytes;
    };
    // FFFF is the escape to a 32-bit count, so 65535 itself needs the long form and 65534 is the
    // last short one.
    const Case cases[] = {
        {0, Hex("00 00")},
        {65534, Hex("FE FF")},
        {65535, Hex("FF FF FF FF 00 00")},
        {70000, Hex("FF FF 70 11 01 00")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        const Bytes bytes = Store([&](CArchive& ar) { ar.WriteCount(c.count); });
        EXPECT_EQ(bytes, c.bytes);
        // An honest count is followed by at least one byte per element.
        DWORD loaded = 0;
        Load(Concat({bytes, Bytes(c.count, 0)}), [&](CArchive& ar) { loaded = ar.ReadCount(); });
        EXPECT_EQ(loaded, c.count);
    }
}

TEST(ArchiveFormat, MalformedInputRaisesBeforeAllocating) {
    CString text;
    const auto readString = [&](CArchive& ar) { ar >> text; };
    const auto readCount = [](CArchive& ar) { ar.ReadCount(); };
    const auto readLong = [](CArchive& ar) {
        LONG value = 0;
        ar >> value;
    };
    EXPECT_EQ(CauseOfLoad(Hex("01 02 03"), readLong), CArchiveException::endOfFile);
    // Three code units need six bytes, but only four follow.
    EXPECT_EQ(CauseOfLoad(Hex("FF FE FF 03 61 00 62 00"), readString), CArchiveException::endOfFile);
    // The lengths here are 0x7FFFFFFE and, on the next line, 0xFFFFFFFF code units. Doubled to
    // bytes, the first no longer fits a signed 32-bit integer and the second no longer fits an
    // unsigned one, so a narrow size calculation could miss the shortage.
    EXPECT_EQ(CauseOfLoad(Hex("FF FE FF FF FF FF FE FF FF 7F"), readString), CArchiveException::endOfFile);
    EXPECT_EQ(CauseOfLoad(Hex("FF FE FF FF FF FF FF FF FF FF"), readString), CArchiveException::endOfFile);
    EXPECT_EQ(CauseOfLoad(Hex("FF FF FF FF FF FF 7F 41"), readString), CArchiveException::endOfFile);
    // The input ends inside the 16-bit field that follows the FF escape.
    EXPECT_EQ(CauseOfLoad(Hex("FF FE"), readString), CArchiveException::endOfFile);
    EXPECT_EQ(CauseOfLoad(Hex("03 00 01 02"), readCount), CArchiveException::endOfFile);
    // The escaped count is 0x0FFFFFFF with a single byte behind it, so ReadCount has to refuse the
    // count itself, before any element is read.
    EXPECT_EQ(CauseOfLoad(Hex("FF FF FF FF FF 0F 00"), readCount), CArchiveException::endOfFile);
}

TEST(ArchiveFormat, WrongDirectionRaises) {
    CMemFile file;
    CArchive storing(&file, CArchive::store);
    LONG value = 0;
    try {
        storing >> value;
        FAIL() << "read from a storing archive";
    } catch (const CArchiveException& e) {
        // The cause names what the archive can do, not what was tried: reading from a storing
        // archive gives writeOnly, and writing to a loading one gives readOnly.
        EXPECT_EQ(e.m_cause, CArchiveException::writeOnly);
    }
    EXPECT_EQ(CauseOfLoad(Hex("00"), [](CArchive& ar) { ar << LONG{1}; }), CArchiveException::readOnly);
    EXPECT_TRUE(storing.IsStoring());
    EXPECT_FALSE(storing.IsLoading());
    EXPECT_EQ(storing.GetFile(), &file);
}

TEST(ArchiveFormat, SmallBuffersCarryLargeImages) {
    const CString text = Repeat(5000);
    const auto write = [&](CArchive& ar) {
        for (int i = 0; i < 50; ++i) {
            ar << LONG{i} << text << 0.25;
        }
    };
    // Each round writes 4 + 6 + 10,000 + 8 = 10,018 bytes, so single strings far exceed the 16
    // passed here. The next line requires the same image as with the default.
    const Bytes bytes = Store(write, 16);
    EXPECT_EQ(bytes, Store(write));
    Load(
        bytes,
        [&](CArchive& ar) {
            for (int i = 0; i < 50; ++i) {
                LONG number = -1;
                CString loaded;
                double fraction = 0;
                ar >> number >> loaded >> fraction;
                // ASSERT returns from the lambda at the first mismatch, so one misplaced byte does
                // not report a failure for each later round.
                ASSERT_EQ(number, i);
                ASSERT_EQ(loaded, text);
                ASSERT_EQ(fraction, 0.25);
            }
        },
        16);
}

TEST(ArchiveFormat, FlushOnLoadLeavesTheFileJustAfterWhatWasRead) {
    Bytes bytes = Hex("01 00 00 00 02 00 00 00 03 00 00 00");
    // The file works directly in bytes, which therefore has to outlive it.
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    LONG first = 0;
    ar >> first;
    ar.Close();
    EXPECT_EQ(first, 1);
    // One LONG was read, so the position must be 4 and not 12, even if the archive had fetched
    // more of the file in advance.
    EXPECT_EQ(file.GetPosition(), 4u);
    EXPECT_EQ(ar.GetFile(), nullptr);
}

TEST(ArchiveFormat, DestructorFlushesUnlessAnExceptionUnwinds) {
    CMemFile file;
    {
        // The inner block ends the archive's life before the file is examined, since the
        // destructor is what writes the pending bytes.
        CArchive ar(&file, CArchive::store);
        ar << LONG{7};
    }
    EXPECT_EQ(FileBytes(file), Hex("07 00 00 00"));

    CMemFile abandoned;
    try {
        CArchive ar(&abandoned, CArchive::store);
        ar << LONG{7};
        throw CArchiveException(CArchiveException::genericException);
    } catch (const CArchiveException&) {
    }
    // The LONG was still pending when the exception destroyed the archive, so a half-built image
    // leaves nothing in the file.
    EXPECT_EQ(abandoned.GetLength(), 0u);
}
