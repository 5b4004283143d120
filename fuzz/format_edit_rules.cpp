// Types arbitrary characters, keys, pastes, cuts and program-set texts into
// each kind of formatted field (its rules on a field held in memory), and
// leaves the field now and then. Nothing may crash; the selection stays
// inside the text, and typing into a text that fits its kind never makes it
// longer than the kind holds (a program may set any text).
#include "operator_panel/widgets/edits/clock_time_behavior.h"
#include "operator_panel/widgets/edits/duration_behavior.h"
#include "operator_panel/widgets/edits/number_behavior.h"
#include "operator_panel/widgets/edits/text_behavior.h"
#include "operator_panel/widgets/tests/memory_field.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

// The characters worth typing: digits, the field's own marks, letters, blanks,
// controls, and a few beyond ASCII.
constexpr char16_t kCharacters[] = u"0123456789-.:/ aApPmMxZ\b\r\t\x7f\x00e9\x20ac\xffff";
constexpr UINT kKeys[] = {VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN, VK_HOME, VK_END, VK_DELETE, VK_TAB};

struct Kind {
    std::unique_ptr<CEditBehavior> rules;
    int longest; // what typing may make of a text no longer than it
};

Kind MakeKind(MemoryField& field, std::uint8_t choice, std::uint8_t size) {
    const int whole = size % 12 - 3;
    const int places = size / 12 % 5;
    switch (choice % 4) {
    case 0:
        return {std::make_unique<CTextBehavior>(&field, size % 40, u"\"|:?<>*\\"),
                size % 40 == 0 ? 1 << 20 : size % 40};
    case 1: {
        auto rules = std::make_unique<CNumberBehavior>(&field, whole, places);
        rules->SetRange(-100, 100);
        // A sign, the whole digits (leaving pads none to one 0), the point and the places.
        return {std::move(rules), 1 + std::max(std::abs(whole), 1) + (places > 0 ? places + 1 : 0)};
    }
    case 2: {
        auto rules = std::make_unique<CDurationBehavior>(&field);
        rules->SetFormat(size % 3);
        rules->SetRange(CTimeSpan(5), CTimeSpan(3600));
        return {std::move(rules), 8};
    }
    default:
        return {std::make_unique<CClockTimeBehavior>(&field), 8};
    }
}

CString TextOf(const std::uint8_t* data, std::size_t count) {
    CString text;
    for (std::size_t i = 0; i < count; ++i)
        text += kCharacters[data[i] % (sizeof kCharacters / sizeof kCharacters[0] - 1)];
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3)
        return 0;
    MemoryField field;
    Kind kind = MakeKind(field, data[0], data[1]);
    field.rules = kind.rules.get();
    kind.rules->ModifyFlags((data[2] & 0x0F) << 4 | (data[2] & 0x30) << 4, 0);
    for (std::size_t at = 3; at + 1 < size; at += 2) {
        const std::uint8_t op = data[at];
        const std::uint8_t value = data[at + 1];
        // A text the kind's rules would keep as it is.
        const bool fits = field.text.GetLength() <= kind.longest && kind.rules->GetValidText() == field.text;
        bool typed = true;
        switch (op % 8) {
        case 0:
        case 1:
        case 2:
            field.Type(TextOf(&value, 1));
            break;
        case 3:
            field.Key(kKeys[value % (sizeof kKeys / sizeof kKeys[0])]);
            break;
        case 4: {
            const std::size_t count = std::min<std::size_t>(value % 12, size - at - 2);
            field.clipboard = TextOf(data + at + 2, count);
            kind.rules->OnPaste();
            at += count;
            break;
        }
        case 5:
            field.Select(value % 10, value / 10 % 10);
            value % 2 == 0 ? kind.rules->OnCut() : kind.rules->OnClear();
            break;
        case 6: {
            const std::size_t count = std::min<std::size_t>(value % 16, size - at - 2);
            field.SetFieldText(TextOf(data + at + 2, count));
            at += count;
            typed = false;
            break;
        }
        default:
            kind.rules->OnKillFocus(nullptr);
            field.Run();
            typed = false; // leaving pads with zeros
            break;
        }
        if (field.start < 0 || field.start > field.end || field.end > field.text.GetLength())
            std::abort();
        if (typed && fits && field.text.GetLength() > kind.longest)
            std::abort();
    }
    return 0;
}
