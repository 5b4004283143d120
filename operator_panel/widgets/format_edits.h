#pragma once

// The formatted edit controls (stand-ins): a text edit and a number edit
// with the keypad prompt the keypad shows while they are edited, and the
// number edit's range and decimal places.
#include "platform/ui/controls.h"

class CFormatEdit : public CEdit {
public:
    void SetKeypadPrompt(const CString& prompt) { m_prompt = prompt; }
    CString GetKeypadPrompt() const { return m_prompt; }

private:
    CString m_prompt;
};

class CTextEdit : public CFormatEdit {};

class CNumberEdit : public CFormatEdit {
public:
    void SetRange(double minimum, double maximum) {
        m_minimum = minimum;
        m_maximum = maximum;
    }
    double GetMinimum() const { return m_minimum; }
    double GetMaximum() const { return m_maximum; }
    void SetMaxDecimalPlaces(int places) { m_decimals = places; }
    int GetMaxDecimalPlaces() const { return m_decimals; }

private:
    double m_minimum = 0;
    double m_maximum = 0;
    int m_decimals = 0;
};

// The integer variant: no decimal places.
class CIntegerEdit : public CNumberEdit {};
