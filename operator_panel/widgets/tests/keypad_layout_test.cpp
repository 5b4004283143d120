// Where the keypad's keys go, what they read and their colours: the
// rectangles of both kinds at their shown sizes against the layout's
// integer arithmetic, computed here row by row.
#include "operator_panel/widgets/keypad/keypad_keys.h"

#include <gtest/gtest.h>

#include <map>

namespace {

std::map<UINT, CRect> Places(bool numeric, int width, int height) {
    std::map<UINT, CRect> places;
    for (const KeyPlace& key : LayOutKeys(numeric, width, height))
        places[key.id] = key.place;
    return places;
}

CRect At(int x, int y, int width, int height) {
    return CRect(x, y, x + width, y + height);
}

TEST(KeypadLayoutTest, NumericKeysAtTheirRowsAndColumns) {
    // W 475, H 180: g = 475/6 + 6 = 85, d = 36, x0 = (475 - 425 - 32)/2 = 9,
    // y0 = (180 - 144 - 21)/2 = 7; columns 93 apart, rows 43.
    const auto places = Places(true, 475, 180);
    ASSERT_EQ(places.size(), 20U);
    EXPECT_EQ(places.at(31449), At(9, 7, 85, 36));    // "1"
    EXPECT_EQ(places.at(31448), At(381, 50, 85, 36)); // "0", row 1 column 4
    EXPECT_EQ(places.at(kTabKey), At(9, 93, 85, 36));
    EXPECT_EQ(places.at(31487), At(288, 93, 85, 36)); // "."
    EXPECT_EQ(places.at(31492), At(381, 93, 85, 36)); // "-"
    EXPECT_EQ(places.at(kExitKey), At(9, 136, 85, 36));
    EXPECT_EQ(places.at(kEndKey), At(381, 136, 85, 36));
    // A hidden keypad's empty client area gives keys of no height.
    for (const auto& [id, place] : Places(true, 0, 0))
        EXPECT_EQ(place.Height(), 0) << id;
}

TEST(KeypadLayoutTest, AlphanumericKeysAtTheirRowsAndColumns) {
    // W 475, H 275: a = 43, d = 34, x0 = (475 - 430 - 27)/2 = 9,
    // y0 = (275 - 238 - 18)/2 = 9; rows 37 apart; 1.5a = 64.
    const auto places = Places(false, 475, 275);
    ASSERT_EQ(places.size(), 61U);
    EXPECT_EQ(places.at(31449), At(9, 9, 43, 34));
    EXPECT_EQ(places.at(31448), At(9 + 9 * 46, 9, 43, 34));
    EXPECT_EQ(places.at(31458), At(9, 46, 43, 34));
    EXPECT_EQ(places.at(31477), At(9 + 9 * 46, 83, 43, 34));
    EXPECT_EQ(places.at(31487), At(9 + 9 * 46, 120, 43, 34));
    // Row 4 from x4 = (475 - 387 - 24)/2 = 32.
    EXPECT_EQ(places.at(31488), At(32, 157, 43, 34));
    EXPECT_EQ(places.at(31494), At(32 + 6 * 46, 157, 43, 34));
    // Row 5: Tab 9 (67 wide), Space 79 (184), Enter 266 (67), Lt. 336, Dn. 382, Rt. 428.
    EXPECT_EQ(places.at(kTabKey), At(9, 194, 67, 34));
    EXPECT_EQ(places.at(kSpaceKey), At(79, 194, 184, 34));
    EXPECT_EQ(places.at(kEnterKey), At(266, 194, 67, 34));
    EXPECT_EQ(places.at(kLeftKey), At(336, 194, 43, 34));
    EXPECT_EQ(places.at(kDownKey), At(382, 194, 43, 34));
    EXPECT_EQ(places.at(kRightKey), At(428, 194, 43, 34));
    EXPECT_EQ(places.at(kUpKey), At(382, 157, 43, 34));
    // Row 6 outward from Lt.: Home 336, End 403, Backspace 247, Del 201,
    // Caps Lock 134, the layout key 45, Exit from 9 to 42.
    EXPECT_EQ(places.at(kHomeKey), At(336, 231, 64, 34));
    EXPECT_EQ(places.at(kEndKey), At(403, 231, 64, 34));
    EXPECT_EQ(places.at(kBackspaceKey), At(247, 231, 86, 34));
    EXPECT_EQ(places.at(kDeleteKey), At(201, 231, 43, 34));
    EXPECT_EQ(places.at(kCapsLockKey), At(134, 231, 64, 34));
    EXPECT_EQ(places.at(kLayoutKey), At(45, 231, 86, 34));
    EXPECT_EQ(places.at(kExitKey), CRect(9, 231, 42, 265));
}

TEST(KeypadLayoutTest, CaptionsFollowTheLayoutAndCapsLock) {
    const auto captions = [](bool qwerty, bool caps) {
        std::map<UINT, CString> all;
        for (const auto& [id, caption] : CharacterKeyCaptions(qwerty, caps))
            all[id] = caption;
        return all;
    };
    const auto qwerty = captions(true, false);
    EXPECT_EQ(qwerty.at(31458), CString(u"q"));
    EXPECT_EQ(qwerty.at(31477), CString(u"'"));
    EXPECT_EQ(qwerty.at(31478), CString(u"z"));
    EXPECT_EQ(qwerty.at(31484), CString(u"m"));
    EXPECT_EQ(qwerty.at(31448), CString(u"0"));
    EXPECT_EQ(qwerty.at(31494), CString(u"`"));
    EXPECT_EQ(qwerty.at(kLayoutKey), CString(u"Alphabetical"));
    const auto alphabetical = captions(false, false);
    EXPECT_EQ(alphabetical.at(31477), CString(u"t"));
    EXPECT_EQ(alphabetical.at(31483), CString(u"z"));
    EXPECT_EQ(alphabetical.at(31484), CString(u"'"));
    EXPECT_EQ(alphabetical.at(kLayoutKey), CString(u"QWERTY"));
    const auto shifted = captions(true, true);
    EXPECT_EQ(shifted.at(31455), CString(u"&&")) << "shown as one ampersand";
    EXPECT_EQ(shifted.at(31448), CString(u")"));
    EXPECT_EQ(shifted.at(31449), CString(u"!"));
    EXPECT_EQ(shifted.at(31458), CString(u"Q"));
    EXPECT_EQ(shifted.at(31477), CString(u"\""));
    EXPECT_EQ(shifted.at(31485), CString(u":"));
    EXPECT_EQ(shifted.at(31494), CString(u"~"));
    // Every character key has one caption in each state.
    EXPECT_EQ(qwerty.size(), 48U);
    EXPECT_EQ(shifted.size(), 48U);
}

TEST(KeypadLayoutTest, KeyColoursFollowTheLayout) {
    EXPECT_EQ(KeyColourOf(31477, true), KeyColour::Function) << "the quote key";
    EXPECT_EQ(KeyColourOf(31477, false), KeyColour::Letter) << "t";
    EXPECT_EQ(KeyColourOf(31484, true), KeyColour::Letter) << "m";
    EXPECT_EQ(KeyColourOf(31484, false), KeyColour::Function);
    EXPECT_EQ(KeyColourOf(kSpaceKey, true), KeyColour::Letter);
    EXPECT_EQ(KeyColourOf(31448, true), KeyColour::Function);
    EXPECT_EQ(KeyColourOf(kUpKey, true), KeyColour::Function);
    EXPECT_EQ(KeyColourOf(kExitKey, true), KeyColour::Exit);
    EXPECT_EQ(KeyColourOf(kLayoutKey, true), KeyColour::Plain);
}

} // namespace
