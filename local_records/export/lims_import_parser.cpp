/*
 * Turns the raw bytes of one import file into sequence rows, taking either the whole file or
 * nothing. ParseFile checks the size, drops a byte-order mark, decodes the text and walks it line
 * by line; SplitFields cuts a line into fields and FillRow checks them and writes them into a new
 * row. The first bad line ends the work through Refuse, which builds the message from a reason's
 * text id. Finished rows wait in a local vector and move to the caller's list after the last line
 * has passed.
 */
#include "local_records/export/lims_import_parser.h"

#include "local_records/records/record_name.h"
#include "platform/core/number_parse.h"
#include "shared_types/records/method_enums.h"
#include "shared_types/util/toc_gen_util.h"

#include <memory>
#include <optional>
#include <vector>

namespace lims_import {

namespace {

constexpr UINT kRefusedLine = 9414; // file, line, reason
constexpr UINT kTooLarge = 9415;    // file
constexpr UINT kLineTooLong = 9416;
constexpr UINT kBadReplicates = 9417;
constexpr UINT kBadSampleType = 9418;
constexpr UINT kBadPriority = 9419;
constexpr UINT kBadMethodName = 9420;
constexpr UINT kOpenQuote = 9421;
constexpr UINT kBadMass = 9425;
constexpr UINT kNoInformation = 9426; // file
constexpr int kFieldCount = 10;
// Milligrams of a sample mass; the row holds grams.
constexpr double kMilligramsPerGram = 1000.0;

// Checks the lead byte's bit pattern for the number of following bytes, then that each of these
// has the form 10xxxxxx. For example, the bytes E9 2C look like the start of a three-byte
// sequence, but 2C is no continuation byte, so Decode reads the whole file in the system code page
// instead.
bool IsUtf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        std::size_t extra = 0;
        if (lead >= 0x80) {
            extra = (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : 0;
            if (extra == 0 || i + extra >= bytes.size()) {
                return false;
            }
        }
        for (std::size_t k = 1; k <= extra; ++k) {
            if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) {
                return false;
            }
        }
        i += extra + 1;
    }
    return true;
}

std::u16string Decode(std::string_view bytes) {
    return IsUtf8(bytes) ? platform::Utf8ToUtf16(bytes) : platform::SystemCodePageToUtf16(bytes);
}

// The fields of one line; nothing when a quote is left open.
std::optional<std::vector<std::u16string>> SplitFields(std::u16string_view line) {
    // Starting with one field means that front() exists even for an empty line, which ParseFile
    // relies on.
    std::vector<std::u16string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char16_t ch = line[i];
        if (quoted) {
            // A doubled quote inside quotes stands for one quote, so the second is skipped. The
            // line "a,""b""",3 gives the two fields a,"b" and 3. Without this test the first of
            // the pair would end the quoting.
            if (ch == u'"' && i + 1 < line.size() && line[i + 1] == u'"') {
                fields.back() += u'"';
                ++i;
            } else if (ch == u'"') {
                quoted = false;
            } else {
                fields.back() += ch;
            }
        } else if (ch == u'"') {
            quoted = true;
        } else if (ch == u',') {
            fields.emplace_back();
        } else {
            fields.back() += ch;
        }
    }
    if (quoted) {
        return std::nullopt;
    }
    return fields;
}

// A whole decimal number (blanks around allowed) within the bounds.
std::optional<int> Number(const CString& field, int low, int high) {
    CString text = field;
    text.Trim();
    // At most six digits keep the value at 999999 or below, so the sum in the loop cannot overflow
    // an int.
    if (text.IsEmpty() || text.GetLength() > 6) {
        return std::nullopt;
    }
    int value = 0;
    for (const char16_t ch : text.Utf16()) {
        if (ch < u'0' || ch > u'9') {
            return std::nullopt;
        }
        value = value * 10 + (ch - u'0');
    }
    if (value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

// A plain decimal number of milligrams (blanks around allowed, no sign, no
// exponent), so that no text becomes an infinite or negative mass.
std::optional<double> Milligrams(const CString& field) {
    CString text = field;
    text.Trim();
    bool digits = false;
    bool point = false;
    for (const char16_t ch : text.Utf16()) {
        if (ch >= u'0' && ch <= u'9') {
            digits = true;
        } else if (ch == u'.' && !point) {
            point = true;
        } else {
            return std::nullopt;
        }
    }
    // A lone point passes the loop, so at least one digit is required here.
    if (!digits || text.GetLength() > 16) {
        return std::nullopt;
    }
    return _wtof(text);
}

// The block test depends on the order of the enum: a type placed between SMPL_TYPE_SST_RW and
// SMPL_TYPE_EMPTY is turned down as well.
bool IsStoredRowType(int type) {
    return type != SMPL_TYPE_STANDARD && type != SMPL_TYPE_RW_STANDARD &&
           !(type >= SMPL_TYPE_SST_RW && type <= SMPL_TYPE_EMPTY);
}

// 0 when the fields made the row; else the text id of the reason.
UINT FillRow(const std::vector<std::u16string>& fields, CTOCSequenceRow& row) {
    // A short line leaves the remaining members at their defaults, and fields after the tenth are
    // ignored. On a refusal the row may be half filled, so the caller has to discard it.
    for (int i = 0; i < kFieldCount && i < static_cast<int>(fields.size()); ++i) {
        const CString field(fields[i]);
        // Only a truly empty field keeps the default. One made of blanks goes on to its check, and
        // Number refuses it.
        if (field.IsEmpty()) {
            continue;
        }
        switch (i) {
        case 0:
            row.strSmplID = field;
            break;
        case 1: {
            const auto reps = Number(field, 1, 15);
            if (!reps) {
                return kBadReplicates;
            }
            row.usReps = static_cast<unsigned short>(*reps);
            break;
        }
        case 2:
        case 3:
        case 4:
            if (!record_name::IsSafeRecordName(field)) {
                return kBadMethodName;
            }
            (i == 2 ? row.strPrimaryMthNm : i == 3 ? row.strAltMthNm1 : row.strAltMthNm2) = field;
            break;
        case 5: {
            const auto type = Number(field, SMPL_TYPE_SAMPLE, SMPL_TYPE_CHKSTD12);
            if (!type || !IsStoredRowType(*type)) {
                return kBadSampleType;
            }
            row.smplType = static_cast<SmplType>(*type);
            break;
        }
        case 6:
            row.strCustID = field;
            break;
        case 7: {
            const auto priority = Number(field, 0, 1);
            if (!priority) {
                return kBadPriority;
            }
            row.nSmplPriority = static_cast<SmplPriority>(*priority);
            break;
        }
        case 8:
            row.strComments = field;
            break;
        default: {
            // An empty mass keeps the row's "none"; a blank one is empty too.
            if (CString(field).Trim().IsEmpty()) {
                break;
            }
            const auto mass = Milligrams(field);
            if (!mass) {
                return kBadMass;
            }
            // A field of 250 is stored as 0.25.
            row.dSampleMass = *mass / kMilligramsPerGram;
            break;
        }
        }
    }
    return 0;
}

int Refuse(const CString& fileName, int lineNumber, UINT reason, CString& error) {
    error.Format(TOCGenUtil::LoadStringW(kRefusedLine), fileName.GetString(), lineNumber,
                 TOCGenUtil::LoadStringW(reason).GetString());
    return kRefused;
}

} // namespace

int ParseFile(std::string_view bytes, const CString& fileName, OwnedList<CTOCSequenceRow>& rows,
              CString& error) {
    // 1048576 bytes still pass; one more is refused before any decoding is done.
    if (bytes.size() > kMaxFileBytes) {
        error.Format(TOCGenUtil::LoadStringW(kTooLarge), fileName.GetString());
        return kRefused;
    }
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        bytes.remove_prefix(3);
    }
    if (bytes.empty()) {
        error.Format(TOCGenUtil::LoadStringW(kNoInformation), fileName.GetString());
        return kEmptyFile;
    }
    const std::u16string text = Decode(bytes);
    std::vector<std::unique_ptr<CTOCSequenceRow>> parsed;
    std::size_t start = 0;
    // Counting in the loop header keeps the numbers right when a line is skipped by continue, so a
    // message names the line as an editor shows it.
    for (int lineNumber = 1; start < text.size(); ++lineNumber) {
        // Lines are cut before quotes are looked at, so a quoted field cannot run over a line
        // break: its first line is refused as an open quote.
        std::size_t end = text.find(u'\n', start);
        if (end == std::u16string::npos) {
            end = text.size();
        }
        std::u16string_view line(text.data() + start, end - start);
        // After the last line start lies beyond the text, which ends the loop.
        start = end + 1;
        while (!line.empty() && (line.back() == u'\r' || line.back() == u'\n')) {
            line.remove_suffix(1);
        }
        if (line.find_first_not_of(u" \t") == std::u16string_view::npos) {
            continue;
        }
        if (line.size() > static_cast<std::size_t>(kMaxLineLength)) {
            return Refuse(fileName, lineNumber, kLineTooLong, error);
        }
        const auto fields = SplitFields(line);
        if (!fields) {
            return Refuse(fileName, lineNumber, kOpenQuote, error);
        }
        // A line without a sample id makes no row, and its other fields are not checked.
        if (fields->front().empty()) {
            continue;
        }
        auto row = std::make_unique<CTOCSequenceRow>();
        if (const UINT reason = FillRow(*fields, *row); reason != 0) {
            return Refuse(fileName, lineNumber, reason, error);
        }
        parsed.push_back(std::move(row));
    }
    // Nothing can be refused from here on. Until now an early return freed the parsed rows;
    // release hands each one over to the list.
    for (std::unique_ptr<CTOCSequenceRow>& row : parsed) {
        rows.AddTail(row.release());
    }
    return 0;
}

} // namespace lims_import
