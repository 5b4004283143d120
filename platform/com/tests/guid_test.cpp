/*
 * Checks the text form of identifiers in both directions. Formatting has to give the braced,
 * upper-case form with its zeroes kept, and parsing has to accept that form in either case and
 * nothing else. A round trip ties the two together.
 */
#include "platform/com/guid.h"

#include <gtest/gtest.h>

namespace {

// The last eight bytes span two groups: A1 2A is the fourth, the remaining six the fifth.
constexpr GUID kSample = {0x6727026D, 0x0F10, 0x43FA, {0xA1, 0x2A, 0xA3, 0xD1, 0x25, 0x30, 0x0D, 0xA9}};

TEST(GuidTest, RegistryFormIsBracedUpperCaseHexInGroups) {
    EXPECT_EQ(platform::GuidToString(kSample), "{6727026D-0F10-43FA-A12A-A3D125300DA9}");
    // Small values show the padding: 0x0A has to fill eight digits and the byte 1 has to give 01.
    constexpr GUID zeroesKept = {0x0000000A, 0x000B, 0x000C, {0, 1, 2, 3, 4, 5, 6, 7}};
    EXPECT_EQ(platform::GuidToString(zeroesKept), "{0000000A-000B-000C-0001-020304050607}");
}

TEST(GuidTest, ParsingTakesEitherCaseAndGivesTheSameIdentifier) {
    EXPECT_EQ(platform::GuidFromString("{6727026D-0F10-43FA-A12A-A3D125300DA9}"), kSample);
    EXPECT_EQ(platform::GuidFromString("{6727026d-0f10-43fa-a12a-a3d125300da9}"), kSample);
    // Bytes with the top bit set and zero bytes would expose sign extension or dropped digits.
    const GUID other = {0xFFFFFFFF, 0x8000, 0x0001, {0xFF, 0, 0x80, 0x7F, 1, 2, 3, 0xFE}};
    EXPECT_EQ(platform::GuidFromString(platform::GuidToString(other)), other);
}

TEST(GuidTest, ParsingRefusesEveryOtherForm) {
    // The moved dash, the blank and the sign keep the full 38 characters, so a length check alone
    // would not refuse them.
    for (const char* text : {
             "",
             "6727026D-0F10-43FA-A12A-A3D125300DA9",    // no braces
             "{6727026D-0F10-43FA-A12A-A3D125300DA9",   // one brace
             "{6727026D-0F10-43FA-A12A-A3D125300DA9}x", // trailing text
             "{6727026D0F10-43FA-A12A-A3D125300DA9A}",  // dash moved
             "{6727026G-0F10-43FA-A12A-A3D125300DA9}",  // not hexadecimal
             "{6727026D-0F10-43FA-A12A-A3D125300DA }",  // blank
             "{+727026D-0F10-43FA-A12A-A3D125300DA9}",  // sign
         }) {
        EXPECT_FALSE(platform::GuidFromString(text)) << text;
    }
}

} // namespace
