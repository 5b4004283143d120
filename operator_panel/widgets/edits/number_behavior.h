#pragma once

// The rules of a decimal or whole number field: while typing, no more whole
// digits, decimal places or signs than allowed (full parts are typed over);
// on leaving, optional padding with zeros and a check of the value against
// its range, with a message that names the field and the range, once per text.
#include "operator_panel/widgets/edits/edit_behavior.h"

class CNumberBehavior : public CEditBehavior {
public:
    // A negative whole-digit count allows that many digits and no minus sign.
    CNumberBehavior(EditField* edit, int maxWholeDigits, int maxDecimalPlaces);

    CString GetValidText() const override;
    void OnChar(UINT ch) override;
    void OnKeyDown(UINT key) override;
    void OnKillFocus(HWND next) override;

    virtual BOOL IsValid() const;
    // A dialog's check before saving: FALSE with the range message.
    virtual BOOL CheckValue(CString& message) const;
    virtual void GetRangeMessage(CString& message) const;
    virtual void ShowRangeMessage();

    // Each redraws when a value changed.
    void SetMaxWholeDigits(int count);
    void SetMaxDecimalPlaces(int count);
    void AllowNegative(bool allow);
    // Stores both and redraws.
    void SetRange(double minimum, double maximum);

    // The text "%lf" (cut to the field's digits by the next redraw), and the
    // numeric text read as a double (the longest leading number, else 0).
    void SetDouble(double value);
    double GetDouble() const;
    // "%d", and the numeric text's leading whole number (else 0).
    void SetInt(int value);
    int GetInt() const;

private:
    // The text reduced to its digits, minus signs and decimal points.
    CString NumericText() const;
    void EnterAndRevalidate(UINT ch, bool always);
    void OnMinusSign(int start, int end, const CString& number);
    void OnDecimalPoint(UINT ch, int start, int end);
    void OnDigit(UINT ch, int start, const CString& number);
    bool HasMinimum() const;
    bool HasMaximum() const;

    int m_maxWholeDigits;
    int m_maxDecimalPlaces;
    bool m_negativeAllowed;
    double m_minimum;
    double m_maximum;
};

// The minus sign and the decimal point of every numeric field.
inline constexpr TCHAR kMinusSign = u'-';
inline constexpr TCHAR kDecimalPoint = u'.';
