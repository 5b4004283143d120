/*
 * Converts between the texts of sequence grid cells and their values, and checks a row's texts
 * before a save. Type names and codes are matched by position in two parallel tables, and CheckRow
 * uses the resulting code to choose which rules apply. The checks append to the caller's reasons
 * and do not clear them, so one message can gather the findings of many rows.
 */
#include "operator_panel/editors/sequence/sequence_cells.h"

#include <cmath>
#include <cwctype>

#include "operator_panel/editors/sequence/sequence_texts.h"
#include "platform/core/number_parse.h"
#include "shared_types/records/active_sequence.h"

using namespace sequence_editor;

namespace sequence_cells {
namespace {

// Entry i belongs to kTypeNames[i]; a change of order or length in one table must be made in the
// other as well.
constexpr int kTypeCodes[kTypeCount] = {0, 1,  20, 2,  3,  4,  5,  18, 6,  7,  8,
                                        9, 10, 11, 12, 13, 14, 15, 26, 27, 16, 21};
constexpr int kLongestText = 50;
constexpr int kMostReps = 15;

enum : UINT {
    kNameBlank = 1933,
    kNameTooLong = 57745,
    kIdBlank = 1934,
    kIdTooLong = 57746,
    kBadReps = 1935,
    kBadCalReps = 1936,
    kBadMethod = 1937,
    kBadType = 1938,
    kBadAdditionalDilution = 57902,
    kBadManualDilution = 57923,
    kAdditionalPrefix = 57904,
    kManualPrefix = 57922,
};

void Append(CString& reasons, const CString& reason) {
    reasons += Text(panel_text::kSeparator) + reason;
}

// A whole number of replicates, read completely; -1 otherwise.
long RepsOf(const CString& text) {
    if (text.IsEmpty()) {
        return -1;
    }
    LPTSTR end = nullptr;
    const double value = wcstod(text.GetString(), &end);
    if (end == text.GetString() || *end != 0 || !std::isfinite(value) || value != std::floor(value)) {
        return -1;
    }
    return value < 0 || value > kMostReps ? -1 : static_cast<long>(value);
}

bool StartsWithPrefix(const CString& comment, UINT prefixId) {
    CString upper = comment;
    upper.MakeUpper();
    CString prefix = Text(prefixId);
    prefix.MakeUpper();
    // Without the empty test a missing prefix text would match every comment, since Left(0) is
    // also empty.
    return !prefix.IsEmpty() && upper.Left(prefix.GetLength()) == prefix;
}

} // namespace

const UINT kTypeNames[kTypeCount] = {1455, 1572, 2438, 1573, 1574, 108,  109,  110,   1575,  1576, 1577,
                                     1578, 1579, 1580, 1581, 1582, 1583, 1584, 57707, 57708, 2432, 2457};

int SampleTypeCode(const CString& name) {
    for (int i = 0; i < kTypeCount; ++i) {
        if (Text(kTypeNames[i]) == name) {
            return kTypeCodes[i];
        }
    }
    // An empty name lands here too, so such a row is checked by the sample rules.
    return kSampleCode;
}

CString SampleTypeName(int code) {
    for (int i = 0; i < kTypeCount; ++i) {
        if (kTypeCodes[i] == code) {
            return Text(kTypeNames[i]);
        }
    }
    return CString();
}

bool IsStandardCode(int code) {
    return code == kCalCode || (code >= 6 && code <= 15) || code == 26 || code == 27;
}

bool HasMass(double grams) {
    return std::isfinite(grams) && grams >= 0.0;
}

CString MassText(double grams, int code) {
    // Infinity and NaN become -1 g, shown as "-1000.000"; read back, that is negative again, so
    // HasMass still says no.
    if (!std::isfinite(grams)) {
        grams = -1.0;
    }
    if (grams == 0.0 && IsStandardCode(code)) {
        return Text(1983);
    }
    CString text;
    // Grams become milligrams with three decimals: 0.01234 g shows as "12.340".
    text.Format(_T("%.03lf"), grams * 1000.0);
    return text;
}

double MassFromText(const CString& text) {
    return _wtof(text.GetString()) * 0.001;
}

bool CheckName(const CString& name, CString& reasons) {
    // Only a copy is trimmed. Outer blanks do not count towards the length, so 50 characters pass
    // and 51 fail, and the caller's name stays as typed.
    CString trimmed = name;
    trimmed.Trim();
    if (trimmed.IsEmpty()) {
        Append(reasons, Text(kNameBlank));
        return false;
    }
    if (trimmed.GetLength() > kLongestText) {
        Append(reasons, Text(kNameTooLong));
        return false;
    }
    return true;
}

bool CheckRow(int row, const RowTexts& texts, CString& reasons) {
    // The rules do not stop at the first failure, so the user gets all of a row's reasons
    // together. The row is good when the text has not grown by the end.
    const CString before = reasons;
    if (texts.sampleId.IsEmpty()) {
        Append(reasons, FormatRow(kIdBlank, row));
    } else if (texts.sampleId.GetLength() > kLongestText) {
        Append(reasons, FormatRow(kIdTooLong, row));
    }
    const int code = SampleTypeCode(texts.type);
    // A calibration row must have a count that reads as 0, which a text without digits also does;
    // the other types need 1 to 15.
    if (code == kCalCode) {
        if (_wtoi(texts.reps.GetString()) != 0) {
            Append(reasons, FormatRow(kBadCalReps, row));
        }
    } else if (RepsOf(texts.reps) < 1) {
        Append(reasons, FormatRow(kBadReps, row));
    }
    if (texts.method.IsEmpty()) {
        Append(reasons, FormatRow(kBadMethod, row));
    }
    if (texts.type.IsEmpty()) {
        Append(reasons, FormatRow(kBadType, row));
    }
    if (code == kSampleCode) {
        int factor = 0;
        // The prefix is tested first, so an ordinary comment is never parsed as a dilution. Of the
        // parser's results only -3 counts as a broken rule here.
        if (StartsWithPrefix(texts.comment, kAdditionalPrefix) &&
            CTOCActiveSequenceRow::GetSampleAdditionalDilutionFactor(factor, texts.comment) == -3) {
            Append(reasons, Text(kBadAdditionalDilution));
        }
        if (StartsWithPrefix(texts.comment, kManualPrefix) &&
            CTOCActiveSequenceRow::GetSampleManualDilutionFactor(factor, texts.comment) == -3) {
            Append(reasons, Text(kBadManualDilution));
        }
    }
    return reasons == before;
}

} // namespace sequence_cells
