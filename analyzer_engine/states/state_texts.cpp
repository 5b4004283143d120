// The texts of the state table, in row order.
#include "analyzer_engine/states/state_texts.h"

#include <array>

#include "analyzer_engine/state_machine/state_catalogue.h"
#include "platform/os/wintypes.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

// A text: the device text `id`, or the literal when id is 0; neither
// (0, nullptr) means no text.
struct Text {
    // Tested first by Load, so a non-zero id wins over a literal.
    UINT id;
    const char* literal;
};

// One row of the table: what is shown while the state prepares and while it runs.
struct RowTexts {
    Text preparing;
    Text running;
};

constexpr Text kNone{0, nullptr};

// Entry n - 1 belongs to row n, so a new state's texts must go in at exactly its row's position;
// an entry out of place shifts the texts of all rows after it. With too few entries the array
// still compiles and the last rows are left without text, while too many do not compile. Row 40 is
// the one with kNone as its running text.
const std::array<RowTexts, CStateCatalogue::kStateCount> kTexts{{
    {{3054, nullptr}, {191, nullptr}},
    {{3058, nullptr}, {405, nullptr}},
    {{3136, nullptr}, {3136, nullptr}},
    {{3064, nullptr}, {406, nullptr}},
    {{2427, nullptr}, {46, nullptr}},
    {{3085, nullptr}, {215, nullptr}},
    {{3164, nullptr}, {3165, nullptr}},
    {{2421, nullptr}, {2422, nullptr}},
    {{3186, nullptr}, {3187, nullptr}},
    {{3166, nullptr}, {3167, nullptr}},
    {{3182, nullptr}, {3185, nullptr}},
    {{3044, nullptr}, {2080, nullptr}},
    {{3182, nullptr}, {3182, nullptr}},
    {{2835, nullptr}, {2836, nullptr}},
    {{2550, nullptr}, {2551, nullptr}},
    {{2381, nullptr}, {2381, nullptr}},
    {{3046, nullptr}, {31, nullptr}},
    {{3059, nullptr}, {2397, nullptr}},
    {{2524, nullptr}, {2525, nullptr}},
    {{3118, nullptr}, {3119, nullptr}},
    {{3120, nullptr}, {3121, nullptr}},
    {{2339, nullptr}, {215, nullptr}},
    {{3115, nullptr}, {3113, nullptr}},
    {{0, "Inject Pers*"}, {0, "Inject Pers"}},
    {{2552, nullptr}, {2553, nullptr}},
    {{2548, nullptr}, {2549, nullptr}},
    {{3052, nullptr}, {2380, nullptr}},
    {{3049, nullptr}, {2382, nullptr}},
    {{3057, nullptr}, {2379, nullptr}},
    {{3051, nullptr}, {42, nullptr}},
    {{3050, nullptr}, {218, nullptr}},
    {{3061, nullptr}, {2479, nullptr}},
    {{3171, nullptr}, {3172, nullptr}},
    {{3059, nullptr}, {2397, nullptr}},
    {{3173, nullptr}, {3174, nullptr}},
    {{3179, nullptr}, {3179, nullptr}},
    {{0, "Wait POC*"}, {0, "Wait POC"}},
    {{3134, nullptr}, {3138, nullptr}},
    {{3180, nullptr}, {3181, nullptr}},
    {{3117, nullptr}, kNone},
    {{3140, nullptr}, {3142, nullptr}},
    {{3116, nullptr}, {3114, nullptr}},
    {{3143, nullptr}, {0, "Inject Spl"}},
    {{3177, nullptr}, {3178, nullptr}},
    {{3175, nullptr}, {3176, nullptr}},
    {{0, "Asp/Inject Spl*"}, {0, "Asp/Inject Spl"}},
    {{4087, nullptr}, {4089, nullptr}},
    {{0, "CRDS Sniff*"}, {0, "CRDS Sniff"}},
    {{0, "CRDS Pulse*"}, {0, "CRDS Pulse"}},
    {{0, "CRDS Pulse Response*"}, {0, "CRDS Pulse Response"}},
    {{0, "CRDS Baseline Return*"}, {0, "CRDS Baseline Return"}},
}};

// Rows count from 1. A row outside the table, such as 0 or kStateCount + 1, gets the standby texts
// instead of reading past the array. The reference points into the constant table and stays valid.
const RowTexts& Of(int row) {
    const bool valid = row >= 1 && row <= CStateCatalogue::kStateCount;
    return kTexts[valid ? row - 1 : kRowStandby - 1];
}

// With neither number nor literal the result is an empty string, which is what Running gives for
// row 40.
CString Load(const Text& text) {
    if (text.id != 0) {
        return TOCGenUtil::LoadStringW(text.id);
    }
    return text.literal != nullptr ? CString(text.literal) : CString();
}

} // namespace

namespace state_texts {

CString Preparing(int row) {
    return Load(Of(row).preparing);
}

CString Running(int row) {
    return Load(Of(row).running);
}

// Looks at the entry without loading the text, so a device text that loads as empty still counts
// as present. An invalid row answers for standby.
bool HasRunning(int row) {
    const Text& text = Of(row).running;
    return text.id != 0 || text.literal != nullptr;
}

} // namespace state_texts
