/*
 * Edits a decimal number as text within limits on its whole digits and decimal places. OnChar
 * sorts each character to a handler that inserts it, overtypes a digit when that part is full, or
 * moves the caret. Edits that can move or remove the decimal point are followed by GetValidText,
 * which trims the text to the limits. The range is not enforced while typing: leaving the field
 * first pads the text and then checks it, and CheckValue checks on request. Values are read
 * through NumericText, which passes over foreign characters.
 */
#include "operator_panel/widgets/edits/number_behavior.h"

#include "platform/core/number_parse.h"
#include "platform/ui/messages.h"
#include "shared_types/util/toc_gen_util.h"

#include <cfloat>
#include <cstdlib>

namespace {

// Exactly the six options from FocusBackIfInvalid (0x010) to PadDecimalPlaces (0x200).
constexpr DWORD kFocusLossBits = 0x3F0;
constexpr UINT kNoBoundsText = 2180;
constexpr UINT kBetweenText = 2181;
constexpr UINT kAtLeastText = 2182;
constexpr UINT kAtMostText = 2183;
constexpr UINT kAndText = 2187;
constexpr UINT kFullStopText = 2223;

bool Has(DWORD flags, DWORD bits) {
    return (flags & bits) == bits;
}

// A bound as the range message writes it: "%lf" without trailing zeros and point.
CString BoundText(double bound) {
    // 12.5 is written "12.500000" and cut to "12.5". For 100 the zeros go only as far as the
    // point, then the point itself, so the zeros of "100" stay.
    CString text;
    text.Format(u"%lf", bound);
    text.TrimRight(u'0');
    text.TrimRight(kDecimalPoint);
    return text;
}

} // namespace

// The sign of maxWholeDigits carries a second setting: -3 means three digits and no minus. The
// limits of plus and minus DBL_MAX stand for no bound.
CNumberBehavior::CNumberBehavior(EditField* edit, int maxWholeDigits, int maxDecimalPlaces)
    : CEditBehavior(edit), m_maxWholeDigits(std::abs(maxWholeDigits)), m_maxDecimalPlaces(maxDecimalPlaces),
      m_negativeAllowed(maxWholeDigits >= 0), m_minimum(-DBL_MAX), m_maximum(DBL_MAX) {}

CString CNumberBehavior::NumericText() const {
    const CString text = m_edit->FieldText();
    CString number;
    // Filters only, checking neither order nor limits: "1,234.5 kg" gives "1234.5".
    for (int i = 0; i < text.GetLength(); ++i) {
        const TCHAR ch = text[i];
        if (IsDigit(ch) || ch == kMinusSign || ch == kDecimalPoint)
            number += ch;
    }
    return number;
}

CString CNumberBehavior::GetValidText() const {
    const CString text = m_edit->FieldText();
    CString valid;
    int point = -1;
    int sign = 0;
    // With three whole digits and two places, "-1234.567" becomes "-123.56". The surplus 4 is
    // skipped and the scan goes on to the point, but the surplus 7 ends it.
    for (int i = 0; i < text.GetLength(); ++i) {
        const TCHAR ch = text[i];
        const int count = valid.GetLength();
        if (ch == kMinusSign && i == 0 && m_negativeAllowed) {
            valid += ch;
            sign = 1;
        } else if (IsDigit(ch) && point < 0) {
            if (count != m_maxWholeDigits + sign)
                valid += ch;
        } else if (IsDigit(ch)) {
            if (count > point + m_maxDecimalPlaces)
                break;
            valid += ch;
        } else if (ch == kDecimalPoint && point < 0) {
            // Without decimal places the text ends at the point, so "12.9" becomes "12" and not
            // "129".
            if (m_maxDecimalPlaces == 0)
                break;
            valid += ch;
            point = count;
        }
    }
    return valid;
}

void CNumberBehavior::OnChar(UINT ch) {
    if (m_edit->IsReadOnly() || !ShouldEnter(ch))
        return;
    int start = 0;
    int end = 0;
    m_edit->GetSelection(start, end);
    const CString number = NumericText();
    // Printable characters that match no branch are dropped. Backspace and other controls go to
    // the edit, and the text is always checked afterwards.
    if (ch == kMinusSign && m_negativeAllowed)
        OnMinusSign(start, end, number);
    else if (ch == kDecimalPoint && m_maxDecimalPlaces > 0)
        OnDecimalPoint(ch, start, end);
    else if (IsDigit(ch))
        OnDigit(ch, start, number);
    else if (!IsPrintable(ch))
        EnterAndRevalidate(ch, true);
}

void CNumberBehavior::EnterAndRevalidate(UINT ch, bool always) {
    const int pointBefore = NumericText().Find(kDecimalPoint);
    EnterByDefault(ch);
    // The limits can break when the point appears, moves or goes. With two places, a point typed
    // after the 1 of "12345" makes "1.2345", which is cut to "1.23".
    if (!always && NumericText().Find(kDecimalPoint) == pointBefore)
        return;
    // Backspace over the point of "123.45" leaves "12345"; with three whole digits allowed this
    // becomes "123".
    const CString valid = GetValidText();
    if (valid != m_edit->FieldText())
        SetTextKeepingSelection(valid);
}

void CNumberBehavior::OnMinusSign(int start, int end, const CString& number) {
    const bool negative = !number.IsEmpty() && number[0] == kMinusSign;
    // At the start a sign already there is typed over by itself, which moves the caret past it. If
    // the whole text is selected, the sign replaces it.
    if (start == 0) {
        if (negative)
            ReplaceAtStart(CString(kMinusSign));
        else
            EnterAndRevalidate(kMinusSign, false);
        return;
    }
    // Further in, the sign toggles and the caret stays between the same digits.
    if (negative) {
        m_edit->Select(0, 1);
        m_edit->ReplaceSelection(CString());
        m_edit->Select(start - 1, end - 1);
    } else {
        // With "123" and the caret at 2 this gives "-123" with the caret at 3; a second minus
        // takes both back.
        m_edit->Select(0, 0);
        m_edit->ReplaceSelection(CString(kMinusSign));
        m_edit->Select(start + 1, end + 1);
    }
    m_edit->SetErrorReported(false);
}

void CNumberBehavior::OnDecimalPoint(UINT ch, int start, int end) {
    // A second point is never entered. It replaces the first if that is selected; otherwise the
    // caret jumps behind it, from 1 to 3 in "12.34".
    const int point = m_edit->FieldText().Find(kDecimalPoint);
    if (point < 0)
        EnterAndRevalidate(ch, false);
    else if (start <= point && point < end)
        EnterAndRevalidate(ch, true);
    else
        m_edit->Select(point + 1, point + 1); // to the decimal places
}

void CNumberBehavior::OnDigit(UINT ch, int start, const CString& number) {
    // This position is in the field's text, to compare with the caret. The next is in the filtered
    // number, to count digits, and the two differ when the field holds other characters.
    const int point = m_edit->FieldText().Find(kDecimalPoint);
    const int numberPoint = number.Find(kDecimalPoint);
    if (point < 0 || point >= start) {
        const int sign = !number.IsEmpty() && number[0] == kMinusSign ? 1 : 0;
        const int whole = numberPoint < 0 ? number.GetLength() : numberPoint;
        // With three whole digits, a 9 at the end of "123" is ignored, at position 1 it gives
        // "193", and at position 1 of "12" it gives "192". A minus shifts the limit by one.
        if (start == m_maxWholeDigits + sign)
            return;
        if (whole == m_maxWholeDigits + sign)
            ReplaceAtStart(CString(static_cast<TCHAR>(ch)));
        else
            EnterAndRevalidate(ch, true);
        return;
    }
    // A text set with more places than allowed counts as full, so that
    // typing never lengthens it further.
    const int decimals = numberPoint < 0 ? 0 : number.GetLength() - numberPoint - 1;
    if (decimals >= m_maxDecimalPlaces) {
        // With two places in "1.25", positions 2 and 3 are typed over and the end, position 4,
        // takes nothing.
        if (start <= point + m_maxDecimalPlaces)
            ReplaceAtStart(CString(static_cast<TCHAR>(ch)));
        return;
    }
    EnterAndRevalidate(ch, false);
}

void CNumberBehavior::OnKeyDown(UINT key) {
    if (key != VK_DELETE) {
        CEditBehavior::OnKeyDown(key);
        return;
    }
    int start = 0;
    int end = 0;
    m_edit->GetSelection(start, end);
    const int length = m_edit->FieldText().GetLength();
    m_edit->DefaultKey(key);
    m_edit->SetErrorReported(false);
    // Deleting the point joins the decimals to the whole digits, which may then be too many.
    const CString valid = GetValidText();
    if (valid != m_edit->FieldText())
        SetTextKeepingSelection(valid);
    if (end == length) {
        m_edit->Select(start, start);
        m_edit->ScrollCaret();
    }
}

void CNumberBehavior::OnKillFocus(HWND next) {
    CEditBehavior::OnKillFocus(next);
    if (SkipsFocusCheck(next))
        return;
    const CString number = NumericText();
    CString text = number;
    // ".5" becomes "0.5" even when no option is set.
    if (!text.IsEmpty() && text[0] == kDecimalPoint)
        text.Insert(0, u'0');
    else if ((m_flags & kFocusLossBits) == 0)
        return;
    // Padding runs before the check. With three whole digits and two places, "-7.5" becomes
    // "-7.50" and then "-007.50". An empty text becomes "000.00", so it is checked as a value and
    // the options for empty fields no longer apply.
    if ((m_flags & PadDecimalPlaces) != 0 && m_maxDecimalPlaces > 0) {
        if (text.Find(kDecimalPoint) < 0) {
            if (text.IsEmpty() || text == CString(kMinusSign))
                text = u"0";
            text += kDecimalPoint;
        }
        while (text.GetLength() - text.Find(kDecimalPoint) - 1 < m_maxDecimalPlaces)
            text += u'0';
    }
    if ((m_flags & PadWholeDigits) != 0 && m_maxWholeDigits > 0) {
        const int sign = !text.IsEmpty() && text[0] == kMinusSign ? 1 : 0;
        const int point = text.Find(kDecimalPoint);
        for (int whole = (point < 0 ? text.GetLength() : point) - sign; whole < m_maxWholeDigits; ++whole)
            text.Insert(sign, u'0');
    }
    if (text != number)
        SetTextKeepingSelection(text);
    const bool empty = text.IsEmpty();
    ReportOnFocusLoss(empty, empty || IsValid(), [this] { ShowRangeMessage(); });
}

BOOL CNumberBehavior::IsValid() const {
    const CString text = m_edit->FieldText();
    LPTSTR end = nullptr;
    wcstod(text.GetString(), &end);
    // The whole text must read as a number, so "12a" and a lone minus fail. An empty text passes
    // this test and is then checked against the range as 0.
    if (end == nullptr || *end != 0)
        return FALSE;
    const double value = GetDouble();
    return m_minimum <= value && value <= m_maximum ? TRUE : FALSE;
}

BOOL CNumberBehavior::CheckValue(CString& message) const {
    // Refuses only when both the message and the focus-back flag of the case are set; otherwise
    // even a wrong value passes. An empty text without its flags goes on to the range check.
    if (NumericText().IsEmpty() && Has(m_flags, MessageIfEmpty | FocusBackIfEmpty)) {
        GetRangeMessage(message);
        return FALSE;
    }
    if (IsValid())
        return TRUE;
    if (Has(m_flags, MessageIfInvalid | FocusBackIfInvalid)) {
        GetRangeMessage(message);
        return FALSE;
    }
    return TRUE;
}

bool CNumberBehavior::HasMinimum() const {
    // An exact comparison is enough, as the bound is stored as given and never calculated.
    return m_minimum != -DBL_MAX;
}

bool CNumberBehavior::HasMaximum() const {
    return m_maximum != DBL_MAX;
}

void CNumberBehavior::GetRangeMessage(CString& message) const {
    message = m_edit->GetKeypadPrompt();
    // The prompt is followed by one of four endings, so a bound that is not set is never written
    // out as a huge number.
    if (HasMinimum() && HasMaximum())
        message += TOCGenUtil::LoadStringW(kBetweenText) + BoundText(m_minimum) +
                   TOCGenUtil::LoadStringW(kAndText) + BoundText(m_maximum) +
                   TOCGenUtil::LoadStringW(kFullStopText);
    else if (HasMinimum())
        message += TOCGenUtil::LoadStringW(kAtLeastText) + BoundText(m_minimum) +
                   TOCGenUtil::LoadStringW(kFullStopText);
    else if (HasMaximum())
        message += TOCGenUtil::LoadStringW(kAtMostText) + BoundText(m_maximum) +
                   TOCGenUtil::LoadStringW(kFullStopText);
    else
        message += TOCGenUtil::LoadStringW(kNoBoundsText);
}

void CNumberBehavior::ShowRangeMessage() {
    CString message;
    GetRangeMessage(message);
    // Set first: while the box is up the field must not report again.
    m_edit->SetErrorReported(true);
    m_edit->ShowMessage(message, kRangeMessageType);
}

void CNumberBehavior::SetMaxWholeDigits(int count) {
    const int digits = std::abs(count);
    // Also overrides an earlier AllowNegative. With -3 the text "-1234" is redrawn as "123".
    const bool negative = count >= 0;
    if (digits == m_maxWholeDigits && negative == m_negativeAllowed)
        return;
    m_maxWholeDigits = digits;
    m_negativeAllowed = negative;
    Redraw();
}

void CNumberBehavior::SetMaxDecimalPlaces(int count) {
    if (count == m_maxDecimalPlaces)
        return;
    m_maxDecimalPlaces = count;
    Redraw();
}

void CNumberBehavior::AllowNegative(bool allow) {
    if (allow == m_negativeAllowed)
        return;
    m_negativeAllowed = allow;
    Redraw();
}

void CNumberBehavior::SetRange(double minimum, double maximum) {
    m_minimum = minimum;
    m_maximum = maximum;
    // Repairs only the form of the text. A value outside the new range stays until the field is
    // left or CheckValue is called.
    Redraw();
}

void CNumberBehavior::SetDouble(double value) {
    CString text;
    // Writes six decimals whatever the limit on places: 1.5 is set as "1.500000", and OnDigit then
    // treats the places as full.
    text.Format(u"%lf", value);
    m_edit->SetFieldText(text);
}

double CNumberBehavior::GetDouble() const {
    // An empty text or a lone minus gives 0.
    return wcstod(NumericText().GetString(), nullptr);
}

void CNumberBehavior::SetInt(int value) {
    CString text;
    text.Format(u"%d", value);
    m_edit->SetFieldText(text);
}

int CNumberBehavior::GetInt() const {
    // Reading stops at the decimal point, so "12.9" gives 12 and "-12.9" gives -12, with no
    // rounding.
    return _wtoi(NumericText().GetString());
}
