/*
 * Edits a time of day in place, working on the field's text at fixed character positions and
 * keeping no parsed time of its own. A typed character goes first to the rule for the caret's
 * place; what that rule does not take is offered to the suffix rule, so A and P work from any
 * place once a suffix exists. The arrow keys read a part from the text, step it and write it back
 * through the same setters. Leaving the field, and the checks callers make, rest on one validity
 * test that rebuilds the time from the text and compares it with the bounds.
 */
#include "operator_panel/widgets/edits/clock_time_behavior.h"

#include "platform/core/number_parse.h"
#include "platform/ui/message_box.h"
#include "platform/ui/messages.h"
#include "shared_types/util/toc_gen_util.h"

#include <algorithm>

namespace {

constexpr UINT kTimeOfDayBetweenText = 2185;
constexpr UINT kAndText = 2187;
constexpr DWORD kFocusLossBits = 0xFF;
// The places of "hh:mm AM".
constexpr int kMinuteTens = 3;
constexpr int kMinuteUnits = 4;
constexpr int kBlank = 5;
constexpr int kSuffix = 6;

CString TwoDigits(int value) {
    CString text;
    text.Format(u"%02d", value);
    return text;
}

TCHAR Upper(UINT ch) {
    return ch >= 'a' && ch <= 'z' ? static_cast<TCHAR>(ch - 0x20) : static_cast<TCHAR>(ch);
}

} // namespace

// Both bounds lie on 30 December 1899, the day COleDateTime gives to a time set without a date, so
// comparing them with such a time compares the time of day alone.
CClockTimeBehavior::CClockTimeBehavior(EditField* edit)
    : CEditBehavior(edit), m_minimum(1899, 12, 30, 0, 0, 0), m_maximum(1899, 12, 30, 23, 59, 59) {}

bool CClockTimeBehavior::IsTwelveHour() const {
    return (m_flags & TwentyFourHours) == 0;
}

int CClockTimeBehavior::GetHour() const {
    const CString text = m_edit->FieldText();
    return text.GetLength() < 2 ? -1 : _wtoi(text.Left(2).GetString());
}

int CClockTimeBehavior::GetMinute() const {
    const CString text = m_edit->FieldText();
    return text.GetLength() < kMinuteUnits + 1 ? -1 : _wtoi(text.Mid(kMinuteTens, 2).GetString());
}

// In "hh:mm AM" places 6 and 7 hold letters, which gives -1. Two digits there count as seconds,
// and IsValid refuses the text.
int CClockTimeBehavior::GetSecond() const {
    const CString text = m_edit->FieldText();
    if (text.GetLength() < 8 || !IsDigit(text[6]) || !IsDigit(text[7]))
        return -1;
    return _wtoi(text.Mid(6, 2).GetString());
}

// The blank is part of the search, and everything after it is returned: "08:30 AMx" gives "AMx",
// which equals neither suffix, while the unfinished "08:30 A" gives an empty text.
CString CClockTimeBehavior::GetAMPM() const {
    const CString text = m_edit->FieldText();
    int blank = text.Find(CString(u" ") + m_am);
    if (blank < 0)
        blank = text.Find(CString(u" ") + m_pm);
    return blank < 0 ? CString() : text.Mid(blank + 1);
}

// True from the suffix's first character on, so an unfinished "08:30 A" counts here although
// GetAMPM finds nothing in it.
bool CClockTimeBehavior::HasSuffix() const {
    return m_edit->FieldText().GetLength() > kSuffix;
}

CString CClockTimeBehavior::FormatTime(int hour, int minute, const CString& suffix) const {
    return TwoDigits(hour) + kTimeSeparator + TwoDigits(minute) + u" " + suffix;
}

void CClockTimeBehavior::ReplacePart(int first, int last, const CString& text, bool present) {
    int start = 0;
    int end = 0;
    m_edit->GetSelection(start, end);
    if (present)
        m_edit->Select(first, last);
    m_edit->ReplaceSelection(text);
    // A part that was missing went in at the caret, which stays after it, so
    // that the next part follows.
    if (present)
        m_edit->Select(start, end);
}

void CClockTimeBehavior::SetAMPM(BOOL am) {
    int start = 0;
    int end = 0;
    m_edit->GetSelection(start, end);
    // Places 5 to 7, the blank and two letters, are replaced together, so the blank is written
    // anew with the suffix.
    m_edit->Select(kBlank, kBlank + 1 + m_am.GetLength());
    m_edit->ReplaceSelection(CString(u" ") + (am ? m_am : m_pm));
    m_edit->Select(start, end);
}

void CClockTimeBehavior::SetHour(int hour) {
    const bool afternoon = hour > 12;
    if (afternoon)
        hour -= 12;
    // The separator is rewritten with the hour: SetHour(15) on "08:30 AM" puts "03:" over the
    // first three characters, and the suffix then becomes PM. An hour of exactly 12 leaves the
    // suffix alone.
    ReplacePart(0, kMinuteTens, TwoDigits(hour) + kTimeSeparator, m_edit->FieldText().GetLength() >= 2);
    if (afternoon && !GetAMPM().IsEmpty())
        SetAMPM(FALSE);
}

void CClockTimeBehavior::SetMinute(int minute) {
    ReplacePart(kMinuteTens, kBlank, TwoDigits(minute), m_edit->FieldText().GetLength() >= kBlank);
    const CString suffix = GetAMPM();
    // A suffix that is already complete is kept, so stepping the minute of a PM time does not turn
    // it into AM.
    if (suffix != m_am && suffix != m_pm)
        SetAMPM(TRUE);
}

void CClockTimeBehavior::AddSuffixWhenMissing() {
    if (GetAMPM().IsEmpty())
        SetAMPM(TRUE);
}

CString CClockTimeBehavior::GetValidText() const {
    const CString text = m_edit->FieldText();
    if (text.IsEmpty())
        return text;
    CString suffix = GetAMPM();
    if (IsValid())
        return FormatTime(GetHour(), GetMinute(), suffix);
    int hour = 0;
    int minute = 0;
    if (text.GetLength() == 1) {
        // Nothing can be read: the time of day now.
        const COleDateTime now = COleDateTime::GetCurrentTime();
        hour = now.GetHour();
        minute = now.GetMinute();
        suffix.Empty();
    } else {
        // A part too short to read comes as -1 and is raised to 0: "08:" becomes "08:00 AM".
        hour = std::clamp(GetHour(), 0, 23);
        minute = std::clamp(GetMinute(), 0, 59);
    }
    // Only an hour without a complete suffix is taken as a 24-hour one: 14 becomes 02 PM, and 0
    // becomes 12 AM.
    if (suffix != m_am && suffix != m_pm) {
        suffix = hour >= 12 ? m_pm : m_am;
        hour %= 12;
        if (hour == 0)
            hour = 12;
    }
    return FormatTime(hour, minute, suffix);
}

void CClockTimeBehavior::OnChar(UINT ch) {
    if (m_edit->IsReadOnly())
        return;
    const CString text = m_edit->FieldText();
    const int length = text.GetLength();
    const int caret = SelectionStart();
    if (!IsPrintable(ch)) {
        if (ch == VK_BACK && caret < length)
            m_edit->SendKey(VK_LEFT); // Backspace inside the text only moves back
        else
            EnterByDefault(ch);
        return;
    }
    switch (caret) {
    case 0:
        if (ch == '0' || ch == '1') {
            TypeOverOrAppend(ch);
            // A tens digit that makes the hour impossible takes the smallest units that fit.
            const int hour = GetHour();
            // Typing 1 over the 0 of "08" makes 18, which becomes 10; typing 0 over the 1 of "10"
            // makes 00, which becomes 01. The corrected digit is left selected, ready to be typed
            // over. GetHour is -1 while only one digit stands, and nothing is corrected then.
            if (hour >= 0 && (hour < 1 || hour > 12)) {
                Overtype(1, ch == '0' ? u"1" : u"0");
                m_edit->Select(1, 2);
            }
            return;
        }
        // Only 2 to 9 get this far, and none of them can be a tens digit, so in an empty field 8
        // becomes "08" at once.
        if (IsDigit(ch) && length == 0) {
            m_edit->ReplaceSelection(CString(u"0") + static_cast<TCHAR>(ch));
            m_edit->SetErrorReported(false);
            return;
        }
        break;
    case 1:
        if ((text[0] == '0' && ch >= '1' && ch <= '9') || (text[0] == '1' && ch >= '0' && ch <= '2')) {
            TypeOverOrAppend(ch);
            return;
        }
        // A lone 1 followed by the separator is a complete hour: "1" becomes "01:".
        if (ch == kTimeSeparator && length == 1 && text[0] >= '1' && text[0] <= '9') {
            m_edit->Select(0, 1);
            m_edit->ReplaceSelection(CString(u"0") + text[0] + kTimeSeparator);
            m_edit->SetErrorReported(false);
            return;
        }
        break;
    case 2:
        if (ch == kTimeSeparator) {
            TypeOverOrAppend(ch);
            return;
        }
        if (ch >= '0' && ch <= '5') {
            // The separator may be left out: 3 typed after "08" first puts in the separator, and
            // the digit is then sent again to land as the minute's tens.
            TypeOverOrAppend(kTimeSeparator);
            m_edit->SendChar(ch); // on into the minute
            return;
        }
        break;
    case kMinuteTens:
        if (ch >= '0' && ch <= '5') {
            TypeOverOrAppend(ch);
            // Units that do not make a minute with the new tens become 0.
            const CString typed = m_edit->FieldText();
            if (typed.GetLength() > kMinuteUnits && (!IsDigit(typed[kMinuteUnits]) || GetMinute() > 59)) {
                Overtype(kMinuteUnits, u"0");
                m_edit->Select(kMinuteUnits, kMinuteUnits + 1);
            }
            return;
        }
        break;
    case kMinuteUnits:
        if (IsDigit(ch)) {
            TypeOverOrAppend(ch);
            AddSuffixWhenMissing();
            return;
        }
        break;
    case kBlank:
        if (ch == ' ')
            TypeOverOrAppend(ch);
        // The suffix must exist before the call after the switch: P typed at the end of "08:30"
        // first gives "08:30 AM", which then becomes "08:30 PM".
        AddSuffixWhenMissing();
        break;
    default:
        break;
    }
    // The caret passed on is the one from before any change made above.
    OnSuffixCharacter(ch, caret);
}

void CClockTimeBehavior::OnSuffixCharacter(UINT ch, int caret) {
    if (!IsTwelveHour() || !HasSuffix())
        return;
    const TCHAR letter = Upper(ch);
    if (letter == m_am[0] || letter == m_pm[0]) {
        SetAMPM(letter == m_am[0]);
        // Over the suffix's first letter, from it or from the blank before it.
        const int steps = caret == kSuffix ? 1 : caret == kBlank ? 2 : 0;
        // A caret at place 5 needs two steps and one at place 6 needs one, both ending at place 7.
        // From elsewhere, such as the hour, only the suffix changes.
        for (int i = 0; i < steps; ++i)
            m_edit->PostKey(VK_RIGHT);
        return;
    }
    const CString text = m_edit->FieldText();
    // Inside the suffix a matching letter only moves the caret on, as M does at place 7; other
    // letters are dropped.
    if (caret >= kSuffix && caret < text.GetLength()) {
        if (letter == text[caret])
            m_edit->Select(caret + 1, caret + 1);
        return;
    }
    // At the end of an unfinished suffix, its next letter finishes it.
    const CString typed = text.Mid(kSuffix);
    for (const CString& word : {m_am, m_pm}) {
        // In "08:30 A" the typed part is "A", so M completes "AM". The length test keeps the index
        // of the next letter within the word.
        if (caret == text.GetLength() && typed.GetLength() < word.GetLength() &&
            word.Left(typed.GetLength()) == typed && word[typed.GetLength()] == letter) {
            m_edit->ReplaceSelection(CString(letter));
            m_edit->SetErrorReported(false);
            return;
        }
    }
}

// Steps run from 12 AM up to 11 PM and stop at both ends. The suffix changes only between 11 and
// 12; going from 12 to 1 or back keeps it. SetHour(12) leaves the suffix as it was, so noon needs
// its own SetAMPM.
void CClockTimeBehavior::StepHour(bool up) {
    const int hour = GetHour();
    const CString suffix = GetAMPM();
    if (hour < 0)
        return;
    if (up) {
        if (hour == 11) {
            // Noon: 11 AM goes on to 12 PM, 11 PM stays.
            if (suffix == m_am) {
                SetHour(12);
                SetAMPM(FALSE);
            }
        } else {
            SetHour(hour == 12 ? 1 : hour + 1);
        }
        return;
    }
    if (hour > 12 || hour == 0)
        return;
    if (hour == 12) {
        if (suffix == m_pm) {
            SetHour(11);
            SetAMPM(TRUE);
        }
    } else {
        SetHour(hour == 1 ? 12 : hour - 1);
    }
}

// Nothing carries into the hour: 59 stays on Up and 00 stays on Down. A missing minute reads as -1
// and fails both tests.
void CClockTimeBehavior::StepMinute(bool up) {
    const int minute = GetMinute();
    if (up && minute >= 0 && minute <= 58)
        SetMinute(minute + 1);
    else if (!up && minute >= 1 && minute <= 59)
        SetMinute(minute - 1);
}

void CClockTimeBehavior::OnKeyDown(UINT key) {
    int start = 0;
    int end = 0;
    m_edit->GetSelection(start, end);
    const int length = m_edit->FieldText().GetLength();
    switch (key) {
    case VK_UP:
    case VK_DOWN:
        // The start of the selection picks the part: places 0 to 2 step the hour, 3 to 5 the
        // minute, and anything later switches between AM and PM.
        if (start < kMinuteTens) {
            StepHour(key == VK_UP);
        } else if (start <= kBlank) {
            StepMinute(key == VK_UP);
        } else {
            const CString suffix = GetAMPM();
            if (suffix == m_am || suffix == m_pm)
                SetAMPM(suffix == m_pm);
        }
        return;
    case VK_DELETE:
        // Only the end of the text can be deleted.
        if (end == length || start == length - 1)
            CEditBehavior::OnKeyDown(key);
        return;
    default:
        m_edit->DefaultKey(key);
        m_edit->SetErrorReported(false);
        return;
    }
}

void CClockTimeBehavior::OnKillFocus(HWND next) {
    CEditBehavior::OnKillFocus(next);
    // With none of the low eight flag bits set, the field may be left with any text.
    if (SkipsFocusCheck(next) || (m_flags & kFocusLossBits) == 0)
        return;
    const bool empty = m_edit->FieldText().IsEmpty();
    ReportOnFocusLoss(empty, empty || IsValid(), [this] { ShowRangeMessage(); });
}

BOOL CClockTimeBehavior::IsInRange(const COleDateTime& time) const {
    return time.GetStatus() == COleDateTime::valid && m_minimum <= time && time <= m_maximum ? TRUE : FALSE;
}

BOOL CClockTimeBehavior::IsValid() const {
    int hour = GetHour();
    const int minute = GetMinute();
    const CString suffix = GetAMPM();
    if (hour < 0 || minute < 0 || GetSecond() >= 0 || (suffix != m_am && suffix != m_pm))
        return FALSE;
    // A PM hour past 12 makes no time; 12 PM reads as hour 0 here.
    if (suffix == m_pm && (hour += 12) == 24)
        hour = 0;
    COleDateTime time;
    if (time.SetTime(hour, minute, 0) != 0)
        return FALSE;
    return IsInRange(time);
}

BOOL CClockTimeBehavior::CheckValue(CString& message) const {
    // Every bit asked for must be set: the message is filled in only when both the message and the
    // focus-back flag are on. Otherwise the result is FALSE and the message stays as it was.
    const auto has = [this](DWORD bits) { return (m_flags & bits) == bits; };
    if (m_edit->FieldText().IsEmpty()) {
        if (has(MessageIfEmpty | FocusBackIfEmpty))
            GetRangeMessage(message);
        return FALSE;
    }
    if (!IsValid()) {
        if (has(MessageIfInvalid | FocusBackIfInvalid))
            GetRangeMessage(message);
        return FALSE;
    }
    return TRUE;
}

void CClockTimeBehavior::GetRangeMessage(CString& message) const {
    const auto twelveHour = [this](const COleDateTime& time) {
        // The bounds are kept as 24-hour times and shown in the field's form: hour 0 reads 12 AM
        // and 23:59 reads 11:59 PM.
        const int hour = time.GetHour() % 12;
        return FormatTime(hour == 0 ? 12 : hour, time.GetMinute(), time.GetHour() >= 12 ? m_pm : m_am);
    };
    message = m_edit->GetKeypadPrompt() + TOCGenUtil::LoadStringW(kTimeOfDayBetweenText) +
              twelveHour(m_minimum) + TOCGenUtil::LoadStringW(kAndText) + twelveHour(m_maximum);
}

void CClockTimeBehavior::ShowRangeMessage() {
    CString message;
    GetRangeMessage(message);
    // The mark is set before the message opens, so it already stands during any focus change the
    // message causes.
    m_edit->SetErrorReported(true);
    m_edit->ShowMessage(message, MB_ICONEXCLAMATION);
}

void CClockTimeBehavior::Set24HourFormat(BOOL on) {
    ModifyFlags(on ? TwentyFourHours : 0, on ? 0 : TwentyFourHours);
}

void CClockTimeBehavior::ShowSeconds(BOOL on) {
    ModifyFlags(on ? ShowsSeconds : 0, on ? 0 : ShowsSeconds);
}
