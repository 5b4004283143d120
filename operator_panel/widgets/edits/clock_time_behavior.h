#pragma once

// The rules of a time of day in the 12-hour form "hh:mm AM": digits are
// typed in place and held to what a 12-hour clock allows, the separator and
// the AM/PM suffix are the field's own (A and P set the suffix, Up and Down
// step the part under the caret), and on leaving the time is checked, with a
// message once per text.
#include "operator_panel/widgets/edits/edit_behavior.h"
#include "platform/core/datetime.h"

class CClockTimeBehavior : public CEditBehavior {
public:
    // Form bits in the flags; both stay off in the system.
    static constexpr DWORD TwentyFourHours = 0x2000;
    static constexpr DWORD ShowsSeconds = 0x4000;

    explicit CClockTimeBehavior(EditField* edit);

    CString GetValidText() const override;
    void OnChar(UINT ch) override;
    void OnKeyDown(UINT key) override;
    void OnKillFocus(HWND next) override;

    virtual BOOL IsInRange(const COleDateTime& time) const;
    virtual BOOL IsValid() const;
    virtual BOOL CheckValue(CString& message) const;
    virtual void ShowRangeMessage();
    virtual void GetRangeMessage(CString& message) const;

    // Each redraws when the form changed.
    void Set24HourFormat(BOOL on);
    void ShowSeconds(BOOL on);

    // The hour (characters 0 and 1) and the minute (3 and 4) as numbers,
    // -1 for a text too short to hold them.
    int GetHour() const;
    int GetMinute() const;
    // The text from the suffix's first letter on ("AM", "PM"), "" without one.
    CString GetAMPM() const;
    // Each puts its part in place (or, when the text lacks it, at the caret)
    // and keeps the selection of a text that had it. An hour past 12 is
    // written in the 12-hour form with PM.
    void SetHour(int hour);
    void SetMinute(int minute);
    void SetAMPM(BOOL am);

private:
    int GetSecond() const;
    bool HasSuffix() const;
    bool IsTwelveHour() const;
    void AddSuffixWhenMissing();
    void OnSuffixCharacter(UINT ch, int caret);
    void StepHour(bool up);
    void StepMinute(bool up);
    // Selects [first, last), replaces it, and puts the old selection back
    // when the text held the part (else the caret stays after the new text).
    void ReplacePart(int first, int last, const CString& text, bool present);
    CString FormatTime(int hour, int minute, const CString& suffix) const;

    COleDateTime m_minimum;
    COleDateTime m_maximum;
    CString m_am = u"AM";
    CString m_pm = u"PM";
};
