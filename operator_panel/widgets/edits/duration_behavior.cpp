/*
 * Keeps a time span as text of fixed width and turns it to seconds and back. PlaceOf maps a text
 * position to the kind of character it holds, and typing as well as the repair of pasted text go
 * by it. ReadSpan and FormatSpan convert by m_layout, so SetFormat belongs before SetTimeSpan: a
 * layout changed later leaves the old text standing. The checks read the text anew, while m_value
 * records the last span set or read.
 */
#include "operator_panel/widgets/edits/duration_behavior.h"

#include "platform/core/number_parse.h"
#include "platform/ui/messages.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

constexpr UINT kTimeBetweenText = 2186;
constexpr UINT kAndText = 2187;
// Takes in the four focus and message options but not the padding ones, which start at 0x100.
constexpr DWORD kFocusLossBits = 0xFF;

// Reads at most two characters, so in "12:34:56" a start of 3 gives 34. Text that starts with no
// number gives 0.
int ReadNumber(const CString& text, int first) {
    return _wtoi(text.Mid(first, 2).GetString());
}

} // namespace

CDurationBehavior::CDurationBehavior(EditField* edit) : CEditBehavior(edit) {}

int CDurationBehavior::Length() const {
    return m_layout == HoursMinutesSeconds ? 8 : 5;
}

int CDurationBehavior::MinutePosition() const {
    return m_layout == MinutesSeconds ? 0 : 3;
}

// Every layout reads "dd:dd", and hh:mm:ss goes on with ":dd".
CDurationBehavior::Place CDurationBehavior::PlaceOf(int position) const {
    if (position >= Length())
        return Place::Beyond;
    // The pattern repeats every three characters: in "12:34:56" positions 2 and 5 are separators,
    // 3 and 6 tens, 4 and 7 units.
    switch (position % 3) {
    case 0:
        return position == 0 ? Place::Leading : Place::Tens;
    case 1:
        return Place::Units;
    default:
        return Place::Separator;
    }
}

// The first digit and the units take any digit; the tens of minutes and
// seconds 0 to 5 (so mm:ss takes minutes up to 99).
bool CDurationBehavior::IsAllowedAt(int position, UINT ch) const {
    if (!IsDigit(ch))
        return false;
    switch (PlaceOf(position)) {
    case Place::Leading:
    case Place::Units:
        return true;
    case Place::Tens:
        return ch <= '5';
    default:
        return false;
    }
}

CString CDurationBehavior::GetValidText() const {
    const CString text = m_edit->FieldText();
    if (text.IsEmpty())
        return text;
    // Stands in for the whole text when a digit that must be there is missing or a tens digit is
    // above 5, as in "12:74".
    const CString zeros = m_layout == HoursMinutesSeconds ? u"00:00:00" : u"00:00";
    CString valid;
    for (int i = 0; i < text.GetLength(); ++i) {
        const TCHAR ch = text[i];
        switch (PlaceOf(i)) {
        case Place::Leading:
            // The hours must be there; mm:ss's tens of minutes are skipped when not a digit.
            if (IsDigit(ch))
                valid += ch;
            else if (m_layout != MinutesSeconds)
                return zeros;
            break;
        case Place::Units:
            if (!IsDigit(ch))
                return zeros;
            valid += ch;
            break;
        case Place::Tens:
            if (IsDigit(ch)) {
                if (ch > u'5')
                    return zeros;
                // The separator is written along with the tens digit and not copied from the text.
                // So "12:" becomes "12", and characters at a separator's position or past the
                // layout are dropped.
                valid += kTimeSeparator;
                valid += ch;
            }
            break;
        default:
            break;
        }
    }
    return valid;
}

void CDurationBehavior::OnChar(UINT ch) {
    if (m_edit->IsReadOnly())
        return;
    const int start = SelectionStart();
    if (!IsPrintable(ch)) {
        if (ch == VK_BACK && start < m_edit->FieldText().GetLength())
            m_edit->SendKey(VK_LEFT); // Backspace inside the text only moves back
        else
            EnterByDefault(ch);
        return;
    }
    // With "12" in hh:mm and the caret at the end, a 3 first writes ":" and then comes back
    // through OnChar at position 3, giving "12:3". A 7 is ignored there, as no tens of minutes may
    // be 7.
    if (PlaceOf(start) == Place::Separator) {
        if (ch == kTimeSeparator) {
            TypeOverOrAppend(ch);
        } else if (IsAllowedAt(MinutePosition(), ch)) {
            // The separator is written again and the digit goes on into the next field.
            TypeOverOrAppend(kTimeSeparator);
            m_edit->SendChar(ch);
        }
        return;
    }
    // A full text takes nothing more at its end, because that position is Beyond and allows no
    // character.
    if (IsAllowedAt(start, ch))
        TypeOverOrAppend(ch);
}

void CDurationBehavior::OnKeyDown(UINT key) {
    // Cut and clear arrive here too, since they send VK_DELETE, so they leave the text as it is.
    if (key != VK_DELETE) {
        CEditBehavior::OnKeyDown(key);
        return;
    }
    // Delete never deletes: it selects the character at the caret.
    int start = 0;
    int end = 0;
    m_edit->GetSelection(start, end);
    const int length = m_edit->FieldText().GetLength();
    if (end < length && start != length - 1)
        m_edit->Select(start, start + 1);
}

void CDurationBehavior::OnKillFocus(HWND next) {
    CEditBehavior::OnKillFocus(next);
    // The keypad has had its part by now; the check is left out when no focus or message option is
    // set.
    if (SkipsFocusCheck(next) || (m_flags & kFocusLossBits) == 0)
        return;
    const bool empty = m_edit->FieldText().IsEmpty();
    ReportOnFocusLoss(empty, empty || IsValid(), [this] { ShowRangeMessage(); });
}

BOOL CDurationBehavior::IsValid() const {
    const CString text = m_edit->FieldText();
    // The shape is checked even for a disabled field; only the range is left out for one. An empty
    // text fails here.
    if (text.GetLength() != Length() || text.Find(kTimeSeparator) < 0)
        return FALSE;
    if (!m_edit->IsEnabled())
        return TRUE;
    const LONGLONG value = ReadSpan().GetTimeSpan();
    if (m_maximum.GetTimeSpan() != 0 && value > m_maximum.GetTimeSpan())
        return FALSE;
    if (m_minimum.GetTimeSpan() != 0 && value < m_minimum.GetTimeSpan())
        return FALSE;
    return TRUE;
}

BOOL CDurationBehavior::CheckValue(CString& message) const {
    if (!m_edit->IsEnabled())
        return TRUE;
    const bool empty = m_edit->FieldText().IsEmpty();
    // One focus-back flag is enough to refuse, whether or not a message flag is set. An empty text
    // also fails IsValid, so either flag refuses it.
    if ((empty && (m_flags & FocusBackIfEmpty) != 0) || (!IsValid() && (m_flags & FocusBackIfInvalid) != 0)) {
        GetRangeMessage(message);
        return FALSE;
    }
    return TRUE;
}

void CDurationBehavior::GetRangeMessage(CString& message) const {
    // The loaded text is the format string and the prompt its argument. A bound of 0 is still
    // written, as "00:00:00" in the longest layout.
    message.Format(TOCGenUtil::LoadStringW(kTimeBetweenText).GetString(), m_edit->GetKeypadPrompt());
    message += FormatSpan(m_minimum) + TOCGenUtil::LoadStringW(kAndText) + FormatSpan(m_maximum) + u".";
}

void CDurationBehavior::ShowRangeMessage() {
    CString message;
    GetRangeMessage(message);
    // Raised before the box opens and left up until the text is edited or set, so that leaving the
    // field again with the same text does not report twice.
    m_edit->SetErrorReported(true);
    m_edit->ShowMessage(message, kRangeMessageType);
}

void CDurationBehavior::SetFormat(int layout) {
    // An unknown layout number falls back to hh:mm:ss.
    m_layout = layout == HoursMinutes || layout == MinutesSeconds ? layout : HoursMinutesSeconds;
}

void CDurationBehavior::SetRange(const CTimeSpan& minimum, const CTimeSpan& maximum) {
    m_minimum = minimum;
    m_maximum = maximum;
}

void CDurationBehavior::SetDuration(int hours, int minutes, int seconds) {
    // Widened before multiplying, as 600000 hours make 2160000000 seconds, more than an int holds.
    // Minutes above 59 carry over: 0, 90, 0 shows as "01:30:00".
    SetTimeSpan(
        CTimeSpan(static_cast<LONGLONG>(hours) * 3600 + static_cast<LONGLONG>(minutes) * 60 + seconds));
}

void CDurationBehavior::SetTimeSpan(const CTimeSpan& span) {
    // Keeps the span in full although the text may hold less: 3661 seconds show as "01:01" in
    // hh:mm, and the next GetTimeSpan replaces the value with 3660.
    m_value = span;
    m_edit->SetFieldText(FormatSpan(span));
}

CTimeSpan CDurationBehavior::GetTimeSpan() {
    m_value = ReadSpan();
    return m_value;
}

CTimeSpan CDurationBehavior::ReadSpan() const {
    const CString text = m_edit->FieldText();
    if (text.GetLength() != Length() || text.Find(kTimeSeparator) < 0)
        return CTimeSpan(0);
    const LONGLONG first = ReadNumber(text, 0);
    const LONGLONG second = ReadNumber(text, 3);
    // "01:30:15" in hh:mm:ss and "90:15" in mm:ss both give 5415 seconds. The range plays no part
    // here.
    switch (m_layout) {
    case HoursMinutesSeconds:
        return CTimeSpan(first * 3600 + second * 60 + ReadNumber(text, 6));
    case HoursMinutes:
        return CTimeSpan(first * 3600 + second * 60);
    default:
        return CTimeSpan(first * 60 + second);
    }
}

CString CDurationBehavior::FormatSpan(const CTimeSpan& span) const {
    const long long seconds = span.GetTimeSpan();
    CString text;
    // 5415 seconds give "01:30:15", "01:30" or "90:15" by layout. 360000 seconds give "100:00:00",
    // nine characters where IsValid wants eight.
    switch (m_layout) {
    case HoursMinutesSeconds:
        text.Format(u"%02lld:%02lld:%02lld", seconds / 3600, seconds % 3600 / 60, seconds % 60);
        break;
    case HoursMinutes:
        text.Format(u"%02lld:%02lld", seconds / 3600, seconds % 3600 / 60);
        break;
    default:
        text.Format(u"%02lld:%02lld", seconds / 60, seconds % 60);
        break;
    }
    return text;
}
