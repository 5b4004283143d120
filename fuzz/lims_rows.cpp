// Feeds arbitrary rows and method lists to the panel's tidying, resolution
// and checks of imported rows: no crash, every result one of the rule codes,
// and a row that passed holds a listed primary method, a comment of at most
// 32 characters and a finite mass or none.
#include "operator_panel/editors/samples/lims_rows.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// Reads the input as a sequence of texts and numbers.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    bool Done() const { return m_at >= m_size; }
    std::uint8_t Byte() { return Done() ? 0 : m_data[m_at++]; }
    CString Text() {
        const std::size_t length = std::min<std::size_t>(Byte() % 48, m_size - std::min(m_at, m_size));
        std::u16string text;
        for (std::size_t i = 0; i < length; ++i) {
            const std::uint8_t b = Byte();
            // Mostly a small alphabet, so that names meet each other.
            text += b < 200 ? static_cast<char16_t>(u'a' + b % 4) : static_cast<char16_t>(b);
        }
        return CString(text);
    }
    double Number() {
        double value = 0;
        std::uint8_t bytes[sizeof value] = {};
        for (std::uint8_t& b : bytes) {
            b = Byte();
        }
        std::memcpy(&value, bytes, sizeof value);
        return value;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader in(data, size);
    std::vector<lims_rows::MethodEntry> methods;
    for (int count = in.Byte() % 16; count > 0; --count) {
        methods.push_back({in.Text(), static_cast<AnalysisMode>(in.Byte() % 40)});
    }
    const lims_rows::MethodList list(std::move(methods));
    std::vector<CTOCSequenceRow> rows;
    while (!in.Done() && rows.size() < 64) {
        CTOCSequenceRow row;
        row.strSmplID = in.Text();
        row.usReps = in.Byte();
        row.strPrimaryMthNm = in.Text();
        row.strAltMthNm1 = in.Text();
        row.strAltMthNm2 = in.Text();
        row.smplType = static_cast<SmplType>(static_cast<std::int8_t>(in.Byte()));
        row.strCustID = in.Text();
        row.nSmplPriority = static_cast<SmplPriority>(in.Byte() % 3);
        row.strComments = in.Text();
        row.dSampleMass = in.Number();
        rows.push_back(row);
    }
    CString error;
    const int result = lims_rows::ResolveAndCheck(rows, list, error);
    if (result != 0 && result != -1 && result != -2 && result != -6 && result != -7) {
        std::abort();
    }
    if (result == 0) {
        for (const CTOCSequenceRow& row : rows) {
            const bool massValid =
                row.dSampleMass == -1.0 || (std::isfinite(row.dSampleMass) && row.dSampleMass >= 0);
            if (list.FindByName(row.strPrimaryMthNm) == nullptr || row.strComments.GetLength() > 32 ||
                !massValid || row.usReps == 0) {
                std::abort();
            }
        }
    }
    return 0;
}
