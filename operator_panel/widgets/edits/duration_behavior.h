#pragma once

// The rules of a span of time in a fixed layout (hh:mm:ss, hh:mm or mm:ss):
// digits are typed over in place, the separators are the field's own, each
// digit is held to what its place allows, and on leaving the span is checked
// against its range, with a message once per text.
#include "operator_panel/widgets/edits/edit_behavior.h"
#include "platform/core/time_span.h"

class CDurationBehavior : public CEditBehavior {
public:
    enum Layout { HoursMinutesSeconds = 0, HoursMinutes = 1, MinutesSeconds = 2 };

    explicit CDurationBehavior(EditField* edit);

    CString GetValidText() const override;
    void OnChar(UINT ch) override;
    void OnKeyDown(UINT key) override;
    void OnKillFocus(HWND next) override;

    virtual BOOL IsValid() const;
    virtual BOOL CheckValue(CString& message) const;
    virtual void GetRangeMessage(CString& message) const;
    virtual void ShowRangeMessage();

    // The layout; nothing is redrawn.
    void SetFormat(int layout);
    // 0 is no bound on that side; nothing is redrawn.
    void SetRange(const CTimeSpan& minimum, const CTimeSpan& maximum);
    // The value, and the text it shows.
    void SetDuration(int hours, int minutes, int seconds);
    void SetTimeSpan(const CTimeSpan& span);
    // The text read by the layout (0 for a text of another shape); also
    // kept as the value.
    CTimeSpan GetTimeSpan();

    // The text of a span in the layout: the leading number counts whole
    // hours (or minutes) and is never wrapped, so a span the layout cannot
    // hold gets a longer text, which the field's check refuses.
    CString FormatSpan(const CTimeSpan& span) const;

private:
    enum class Place { Leading, Units, Tens, Separator, Beyond };
    Place PlaceOf(int position) const;
    bool IsAllowedAt(int position, UINT ch) const;
    int Length() const;
    int MinutePosition() const;
    CTimeSpan ReadSpan() const;

    int m_layout = HoursMinutesSeconds;
    CTimeSpan m_value;
    CTimeSpan m_minimum;
    CTimeSpan m_maximum;
};
