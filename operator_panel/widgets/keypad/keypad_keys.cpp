/*
 * Computes the keypad's captions, key rectangles and colour classes from tables and id arithmetic,
 * without touching a window. CKeyPadDlg makes its buttons from the id list, sets their captions,
 * and asks for a new set of rectangles whenever its size changes. Character ids run without gaps
 * through digits, letters with the quote key, and punctuation, and the loops rely on that.
 * Switching the letter layout changes captions and colours but moves no key, so captions and
 * colours must agree on where the quote key sits.
 */
#include "operator_panel/widgets/keypad/keypad_keys.h"

namespace {

constexpr UINT kDigitZeroKey = 31448;
constexpr UINT kFirstLetterKey = 31458;
// Nineteen letters, "q" to "l", come before it: 31458 + 19.
constexpr UINT kQwertyQuoteKey = 31477;
// Follows all 26 letters: 31458 + 26.
constexpr UINT kAlphabeticalQuoteKey = 31484;
constexpr UINT kFirstPunctuationKey = 31485; // ";" and on
// The third punctuation key, so its caption comes from index 2 of the tables below; the minus key
// is at index 7.
constexpr UINT kPointKey = 31487;
constexpr UINT kMinusKey = 31492;

// The QWERTY letters in the order of the letter keys' ids, the quote key
// left out (it sits after "l").
constexpr const char16_t* kQwertyLetters = u"qwertyuiopasdfghjklzxcvbnm";
// Digits "0" to "9" at their keys (0 first), plain and shifted.
constexpr const char16_t* kDigits[] = {u"0", u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9"};
// A single "&" in a button caption marks an access key, so it is doubled to show one. Typing still
// works, as only the first character is sent.
constexpr const char16_t* kShiftedDigits[] = {u")", u"!", u"@", u"#", u"$", u"%", u"^", u"&&", u"*", u"("};
// The keys from ";" on, plain and shifted.
constexpr const char16_t* kPunctuation[] = {u";", u",", u".", u"/", u"\\", u"[", u"]", u"-", u"=", u"`"};
constexpr const char16_t* kShiftedPunctuation[] = {u":", u"<", u">", u"?", u"|",
                                                   u"{", u"}", u"_", u"+", u"~"};

int Floor15(int a) {
    return 3 * a / 2;
}

} // namespace

std::vector<UINT> KeysInMakingOrder() {
    std::vector<UINT> keys;
    for (UINT id = kFirstCharacterKey; id <= kLastCharacterKey; ++id)
        keys.push_back(id);
    for (const UINT id : {kDownKey, kLeftKey, kRightKey, kUpKey, kCapsLockKey, kHomeKey, kEndKey, kDeleteKey,
                          kLayoutKey, kSpaceKey, kTabKey, kEnterKey, kExitKey, kBackspaceKey})
        keys.push_back(id);
    return keys;
}

// The layout key's caption here is only a first value: CreateKeyPad calls Caption afterwards,
// which replaces it.
std::vector<std::pair<UINT, CString>> FunctionKeyCaptions() {
    return {{kLayoutKey, u"QWERTY"},
            {kSpaceKey, u"Space"},
            {kCapsLockKey, u"Caps Lock"},
            {kBackspaceKey, u"Backspace"},
            {kTabKey, u"Tab"},
            {kExitKey, u"Exit"},
            {kDeleteKey, u"Del"},
            {kHomeKey, u"Home"},
            {kEndKey, u"End"},
            {kEnterKey, u"Enter"},
            {kUpKey, u"Up."},
            {kDownKey, u"Dn."},
            {kLeftKey, u"Lt."},
            {kRightKey, u"Rt."}};
}

std::vector<std::pair<UINT, CString>> CharacterKeyCaptions(bool qwerty, bool capsLock) {
    std::vector<std::pair<UINT, CString>> captions;
    // The key names the layout a tap switches to, not the current one.
    captions.emplace_back(kLayoutKey, qwerty ? u"Alphabetical" : u"QWERTY");
    const UINT quoteKey = qwerty ? kQwertyQuoteKey : kAlphabeticalQuoteKey;
    UINT id = kFirstLetterKey;
    for (int letter = 0; letter < 26; ++letter, ++id) {
        // In QWERTY, "z" would land on 31477, the quote key, so it and the letters after it move
        // up one and "m" ends at 31484. In the alphabetical layout "z" ends at 31483 and nothing
        // is skipped.
        if (id == quoteKey)
            ++id;
        const char16_t plain = qwerty ? kQwertyLetters[letter] : static_cast<char16_t>(u'a' + letter);
        // Lower and upper case ASCII letters lie 0x20 apart.
        captions.emplace_back(id, CString(static_cast<TCHAR>(capsLock ? plain - 0x20 : plain)));
    }
    captions.emplace_back(quoteKey, capsLock ? u"\"" : u"'");
    for (int digit = 0; digit < 10; ++digit)
        captions.emplace_back(kDigitZeroKey + digit, capsLock ? kShiftedDigits[digit] : kDigits[digit]);
    for (int i = 0; i < 10; ++i)
        captions.emplace_back(kFirstPunctuationKey + i, capsLock ? kShiftedPunctuation[i] : kPunctuation[i]);
    return captions;
}

// Key sizes come from whole-number division of the client area, and half of what is left over
// becomes the margin, which keeps the block centred.
std::vector<KeyPlace> LayOutKeys(bool numeric, int width, int height) {
    std::vector<KeyPlace> keys;
    const auto put = [&keys](UINT id, int x, int y, int keyWidth, int keyHeight) {
        keys.push_back({id, CRect(x, y, x + keyWidth, y + keyHeight)});
    };
    if (numeric) {
        const int g = width / 6 + 6;
        const int d = height / 5;
        // Five keys and four gaps of 8. A width of 475 gives g = 85 and x0 = 9, so the last key
        // ends at 466, again 9 from the edge.
        const int x0 = (width - 5 * g - 32) / 2;
        const int y0 = (height - 4 * d - 21) / 2;
        const UINT rows[4][5] = {{31449, 31450, 31451, 31452, 31453},
                                 {31454, 31455, 31456, 31457, kDigitZeroKey},
                                 {kTabKey, kLeftKey, kRightKey, kPointKey, kMinusKey},
                                 {kExitKey, kDeleteKey, kBackspaceKey, kHomeKey, kEndKey}};
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 5; ++k)
                put(rows[r][k], x0 + k * (g + 8), y0 + r * (d + 7), g, d);
        return keys;
    }
    const int a = width / 11;
    const int d = height / 8;
    // Ten keys and nine gaps of 3: at width 475, a is 43 and x0 is 9. The seven rows have six gaps
    // of 3, hence the 18 below.
    const int x0 = (width - 10 * a - 27) / 2;
    const int y0 = (height - 7 * d - 18) / 2;
    const auto rowTop = [&](int r) { return y0 + r * (d + 3); };
    // Rows 0 to 3: the digits ("1" to "9", "0"), then the letter rows.
    for (int k = 0; k < 9; ++k)
        put(31449 + k, x0 + k * (a + 3), rowTop(0), a, d);
    put(kDigitZeroKey, x0 + 9 * (a + 3), rowTop(0), a, d);
    // Thirty ids in a row fill these places, so the third row also takes the first three
    // punctuation keys.
    for (int r = 1; r <= 3; ++r)
        for (int k = 0; k < 10; ++k)
            put(kFirstLetterKey + (r - 1) * 10 + k, x0 + k * (a + 3), rowTop(r), a, d);
    // Row 4: the punctuation from "/" on, centred.
    const int x4 = (width - 9 * a - 24) / 2;
    for (int k = 0; k < 7; ++k)
        put(31488 + k, x4 + k * (a + 3), rowTop(4), a, d);
    // Row 5: Tab, Space, Enter and the arrows; Up stands above Down in row 4.
    const int wide = Floor15(a);
    // Tab is wide + 3 across, and another 3 is the gap. At width 475, Tab spans 9 to 76, Space 79
    // to 263, Enter 266 to 333, and Lt. starts at 336.
    const int space = x0 + wide + 6;
    const int enter = space + 4 * a + 15;
    const int left = enter + wide + 6;
    const int down = left + a + 3;
    put(kTabKey, x0, rowTop(5), wide + 3, d);
    put(kSpaceKey, space, rowTop(5), 4 * a + 12, d);
    put(kEnterKey, enter, rowTop(5), wide + 3, d);
    put(kLeftKey, left, rowTop(5), a, d);
    put(kDownKey, down, rowTop(5), a, d);
    put(kRightKey, down + a + 3, rowTop(5), a, d);
    // Shares Dn.'s x, so it stays directly above it whatever the width; the punctuation row ends
    // further left.
    put(kUpKey, down, rowTop(4), a, d);
    // Row 6, outward from the left of Lt.
    const int backspace = left - 2 * a - 3;
    const int del = backspace - a - 3;
    const int caps = del - wide - 3;
    const int layout = caps - 2 * a - 3;
    put(kHomeKey, left, rowTop(6), wide, d);
    put(kEndKey, left + wide + 3, rowTop(6), wide, d);
    put(kBackspaceKey, backspace, rowTop(6), 2 * a, d);
    put(kDeleteKey, del, rowTop(6), a, d);
    put(kCapsLockKey, caps, rowTop(6), wide, d);
    put(kLayoutKey, layout, rowTop(6), 2 * a, d);
    // Exit takes whatever width remains between the margin and the layout key: 33 pixels at width
    // 475.
    put(kExitKey, x0, rowTop(6), layout - 3 - x0, d);
    return keys;
}

// Takes any id; one that fits no group, the layout key's included, comes out Plain.
KeyColour KeyColourOf(UINT id, bool qwerty) {
    // The gap in the QWERTY ranges is the quote key. Id 31484 is "m" there but the quote in the
    // alphabetical layout, so its colour changes with the layout.
    const bool letter =
        qwerty ? (id >= 31458 && id <= 31476) || (id >= 31478 && id <= 31484) : id >= 31458 && id <= 31483;
    if (letter || id == kSpaceKey)
        return KeyColour::Letter;
    const UINT quoteKey = qwerty ? kQwertyQuoteKey : kAlphabeticalQuoteKey;
    const bool function = (id >= kDigitZeroKey && id <= 31457) || id == quoteKey ||
                          (id >= kFirstPunctuationKey && id <= kLastCharacterKey) || id == kCapsLockKey ||
                          id == kBackspaceKey || id == kDeleteKey || id == kDownKey || id == kEndKey ||
                          id == kEnterKey || id == kHomeKey || id == kLeftKey || id == kRightKey ||
                          id == kTabKey || id == kUpKey;
    if (function)
        return KeyColour::Function;
    return id == kExitKey ? KeyColour::Exit : KeyColour::Plain;
}
