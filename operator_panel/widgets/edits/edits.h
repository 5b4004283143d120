#pragma once

// The formatted fields of the panel's screens: each an edit window joined
// with the rules of its kind. Text and time-of-day fields type on the
// alphanumeric keypad, numbers and durations on the numeric one.
#include "operator_panel/widgets/edits/clock_time_behavior.h"
#include "operator_panel/widgets/edits/duration_behavior.h"
#include "operator_panel/widgets/edits/format_edit.h"
#include "operator_panel/widgets/edits/number_behavior.h"
#include "operator_panel/widgets/edits/text_behavior.h"

class CTextEdit : public CFormatEdit, public CTextBehavior {
public:
    // 0 characters: no limit.
    explicit CTextEdit(int maxCharacters = 0, const CString& invalidCharacters = CString())
        : CTextBehavior(this, maxCharacters, invalidCharacters) {}

protected:
    CEditBehavior& Behavior() override { return *this; }
    bool UsesNumericKeypad() const override { return false; }
};

class CNumberEdit : public CFormatEdit, public CNumberBehavior {
public:
    // A negative whole-digit count allows that many digits and no minus sign.
    CNumberEdit(int maxWholeDigits = 9, int maxDecimalPlaces = 4)
        : CNumberBehavior(this, maxWholeDigits, maxDecimalPlaces) {}

protected:
    CEditBehavior& Behavior() override { return *this; }
    bool UsesNumericKeypad() const override { return true; }
};

// A number without decimal places.
class CIntegerEdit : public CNumberEdit {
public:
    explicit CIntegerEdit(int maxWholeDigits = 9) : CNumberEdit(maxWholeDigits, 0) {}
};

class CDurationEdit : public CFormatEdit, public CDurationBehavior {
public:
    CDurationEdit() : CDurationBehavior(this) {}

protected:
    CEditBehavior& Behavior() override { return *this; }
    bool UsesNumericKeypad() const override { return true; }
};

class CClockTimeEdit : public CFormatEdit, public CClockTimeBehavior {
public:
    CClockTimeEdit() : CClockTimeBehavior(this) {}

protected:
    CEditBehavior& Behavior() override { return *this; }
    bool UsesNumericKeypad() const override { return false; }
};
