#pragma once

// Data exchange between a dialog's members and its controls. Loading puts
// the values into the controls; saving reads them back, and a text that is
// not a number of the member's type tells the operator, puts the focus on
// the control and fails the exchange.
#include "platform/core/exceptions.h"
#include "platform/ui/handles.h"

class CWnd;
class CDialog;

// Thrown by CDataExchange::Fail; UpdateData catches it.
class CUserException : public CException {
public:
    CUserException() : CException("exchange failed") {}
};

class CDataExchange {
public:
    CDataExchange(CWnd* dialog, BOOL saveAndValidate)
        : m_pDlgWnd(dialog), m_bSaveAndValidate(saveAndValidate) {}

    CWnd* m_pDlgWnd;
    BOOL m_bSaveAndValidate;
    int m_idLastControl = 0;
    BOOL m_bEditLastControl = FALSE;

    // The control of the item being exchanged (remembered for Fail).
    CWnd* PrepareCtrl(int id);
    CWnd* PrepareEditCtrl(int id);
    // Puts the focus on the last prepared control (its text selected) and
    // throws CUserException.
    [[noreturn]] void Fail();
};

void DDX_Control(CDataExchange* dx, int id, CWnd& control);
void DDX_Text(CDataExchange* dx, int id, CString& value);
void DDX_Text(CDataExchange* dx, int id, int& value);
void DDX_Text(CDataExchange* dx, int id, UINT& value);
void DDX_Text(CDataExchange* dx, int id, short& value);
void DDX_Text(CDataExchange* dx, int id, BYTE& value);
void DDX_Text(CDataExchange* dx, int id, double& value);
void DDX_Text(CDataExchange* dx, int id, float& value);
void DDX_Check(CDataExchange* dx, int id, int& value);
// The index of the checked button of the auto radio group starting at id, -1 for none.
void DDX_Radio(CDataExchange* dx, int id, int& value);
void DDX_CBIndex(CDataExchange* dx, int id, int& index);
void DDX_LBIndex(CDataExchange* dx, int id, int& index);

namespace platform::ui {
// The texts told when a field does not hold a number of its type.
inline constexpr const char16_t* kParseIntText = u"Please enter an integer.";
inline constexpr const char16_t* kParseUnsignedText = u"Please enter a positive integer.";
inline constexpr const char16_t* kParseRealText = u"Please enter a number.";
} // namespace platform::ui
