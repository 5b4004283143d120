/*
 * Moves values between a dialog's variables and its controls, in the direction given by
 * m_bSaveAndValidate. Apart from DDX_Control, the DDX functions look up their control through
 * PrepareCtrl or PrepareEditCtrl, which note its id in the CDataExchange. A number that does not
 * parse shows a prompt and then calls Fail, which uses that id to bring the focus back. Failure
 * leaves by CUserException, so variables saved before it keep their new values.
 */
#include "platform/ui/data_exchange.h"

#include "platform/core/number_parse.h"
#include "platform/ui/controls.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_internal.h"

#include <algorithm>

#include <cerrno>
#include <limits>

using namespace platform::ui;

namespace {

constexpr const char16_t* kParseByteText = u"Please enter an integer between 0 and 255.";

bool IsBlank(char16_t unit) {
    return unit == u' ' || unit == u'\t';
}

// A whole number filling the text (blanks around it allowed), within limits.
bool ParseInteger(const CString& text, long long low, long long high, long long& value) {
    const std::u16string& units = text.Utf16();
    std::size_t at = 0;
    while (at < units.size() && IsBlank(units[at]))
        ++at;
    bool negative = false;
    if (at < units.size() && (units[at] == u'-' || units[at] == u'+'))
        negative = units[at++] == u'-';
    const std::size_t digitsStart = at;
    long long magnitude = 0;
    for (; at < units.size() && units[at] >= u'0' && units[at] <= u'9'; ++at) {
        magnitude = magnitude * 10 + (units[at] - u'0');
        // Testing after each digit stops long before long long could overflow: the largest value
        // reached is about 10 * 2^40. The cap lies above the limits of the int, UINT, short and
        // BYTE callers.
        if (magnitude > (1LL << 40))
            return false;
    }
    // Blank text or a lone sign has no digits and is no number.
    if (at == digitsStart)
        return false;
    while (at < units.size() && IsBlank(units[at]))
        ++at;
    if (at != units.size())
        return false;
    value = negative ? -magnitude : magnitude;
    return value >= low && value <= high;
}

bool ParseReal(const CString& text, double& value) {
    LPCTSTR start = text;
    LPTSTR end = nullptr;
    errno = 0;
    value = wcstod(start, &end);
    // end == start means nothing was read, as for blank text; ERANGE reports a value too large or
    // too small for a double.
    if (end == start || errno == ERANGE)
        return false;
    while (*end != 0 && IsBlank(*end))
        ++end;
    return *end == 0;
}

CString ControlText(CDataExchange* dx, int id) {
    CString text;
    dx->PrepareEditCtrl(id)->GetWindowText(text);
    return text;
}

[[noreturn]] void FailWith(CDataExchange* dx, const char16_t* prompt) {
    // The box comes first, so that it does not take away the focus Fail sets on the control.
    AfxMessageBox(prompt);
    dx->Fail();
}

template <class Integer>
void ExchangeInteger(CDataExchange* dx, int id, Integer& value, const char16_t* prompt) {
    if (dx->m_bSaveAndValidate) {
        long long parsed = 0;
        // The type's own limits are the range, so 256 fails for a BYTE and -1 for a UINT. FailWith
        // does not return, which leaves value untouched on bad text.
        if (!ParseInteger(ControlText(dx, id), std::numeric_limits<Integer>::min(),
                          std::numeric_limits<Integer>::max(), parsed))
            FailWith(dx, prompt);
        value = static_cast<Integer>(parsed);
        return;
    }
    CString text;
    if constexpr (std::numeric_limits<Integer>::is_signed)
        text.Format(u"%d", static_cast<int>(value));
    else
        text.Format(u"%u", static_cast<unsigned>(value));
    dx->PrepareEditCtrl(id)->SetWindowText(text);
}

template <class Real> void ExchangeReal(CDataExchange* dx, int id, Real& value, int digits) {
    if (dx->m_bSaveAndValidate) {
        double parsed = 0;
        if (!ParseReal(ControlText(dx, id), parsed))
            FailWith(dx, kParseRealText);
        value = static_cast<Real>(parsed);
        return;
    }
    CString text;
    // Showing digits10 significant digits (15 for double, 6 for float) hides binary rounding: 0.1f
    // appears as 0.1, not 0.100000001.
    text.Format(u"%.*g", digits, static_cast<double>(value));
    dx->PrepareEditCtrl(id)->SetWindowText(text);
}

} // namespace

CWnd* CDataExchange::PrepareCtrl(int id) {
    m_idLastControl = id;
    m_bEditLastControl = FALSE;
    CWnd* control = m_pDlgWnd->GetDlgItem(id);
    if (control == nullptr)
        throw CUserException();
    return control;
}

CWnd* CDataExchange::PrepareEditCtrl(int id) {
    CWnd* control = PrepareCtrl(id);
    // Set after PrepareCtrl, which clears it.
    m_bEditLastControl = TRUE;
    return control;
}

void CDataExchange::Fail() {
    // While loading, or before a control was prepared, only the exception is raised and the focus
    // stays where it is.
    if (m_bSaveAndValidate && m_idLastControl != 0) {
        if (CWnd* control = m_pDlgWnd->GetDlgItem(m_idLastControl)) {
            control->SetFocus();
            if (auto* edit = dynamic_cast<CEdit*>(control); edit != nullptr && m_bEditLastControl)
                edit->SetSel(0, -1);
        }
    }
    throw CUserException();
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
    // A control that already has a window is left alone, so repeated exchanges attach it once.
    if (control.m_hWnd == nullptr && !control.SubclassDlgItem(static_cast<UINT>(id), dx->m_pDlgWnd))
        throw CUserException();
}

void DDX_Text(CDataExchange* dx, int id, CString& value) {
    CWnd* control = dx->PrepareEditCtrl(id);
    if (dx->m_bSaveAndValidate)
        control->GetWindowText(value);
    else
        control->SetWindowText(value);
}

void DDX_Text(CDataExchange* dx, int id, int& value) {
    ExchangeInteger(dx, id, value, kParseIntText);
}

void DDX_Text(CDataExchange* dx, int id, UINT& value) {
    ExchangeInteger(dx, id, value, kParseUnsignedText);
}

void DDX_Text(CDataExchange* dx, int id, short& value) {
    ExchangeInteger(dx, id, value, kParseIntText);
}

void DDX_Text(CDataExchange* dx, int id, BYTE& value) {
    ExchangeInteger(dx, id, value, kParseByteText);
}

void DDX_Text(CDataExchange* dx, int id, double& value) {
    ExchangeReal(dx, id, value, std::numeric_limits<double>::digits10);
}

void DDX_Text(CDataExchange* dx, int id, float& value) {
    ExchangeReal(dx, id, value, std::numeric_limits<float>::digits10);
}

void DDX_Check(CDataExchange* dx, int id, int& value) {
    CWnd* control = dx->PrepareCtrl(id);
    if (dx->m_bSaveAndValidate)
        value = static_cast<int>(control->SendMessage(BM_GETCHECK, 0, 0));
    else
        control->SendMessage(BM_SETCHECK, static_cast<WPARAM>(value), 0);
}

void DDX_Radio(CDataExchange* dx, int id, int& value) {
    CWnd* first = dx->PrepareCtrl(id);
    const std::vector<CWnd*> siblings = platform::ui::detail::ChildrenOf(first->GetParent());
    if (dx->m_bSaveAndValidate)
        value = -1;
    // index counts radio buttons only, from first up to the next sibling with WS_GROUP; other
    // controls between them take no number. For three buttons, loading 1 checks the second and
    // clears the others, and -1 clears all; saving with the third checked gives 2.
    int index = 0;
    for (auto at = std::find(siblings.begin(), siblings.end(), first); at != siblings.end(); ++at) {
        const DWORD style = (*at)->GetStyle();
        if (*at != first && (style & WS_GROUP) != 0)
            break;
        const DWORD type = style & BS_TYPEMASK;
        if (dynamic_cast<CButton*>(*at) == nullptr || (type != BS_RADIOBUTTON && type != BS_AUTORADIOBUTTON))
            continue;
        if (!dx->m_bSaveAndValidate)
            (*at)->SendMessage(BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
        else if ((*at)->SendMessage(BM_GETCHECK, 0, 0) == BST_CHECKED)
            value = index;
        ++index;
    }
}

void DDX_CBIndex(CDataExchange* dx, int id, int& index) {
    auto* combo = dynamic_cast<CComboBox*>(dx->PrepareCtrl(id));
    // A control of another class is skipped without an error, and index keeps its value.
    if (combo == nullptr)
        return;
    if (dx->m_bSaveAndValidate)
        index = combo->GetCurSel();
    else
        combo->SetCurSel(index);
}

void DDX_LBIndex(CDataExchange* dx, int id, int& index) {
    auto* list = dynamic_cast<CListBox*>(dx->PrepareCtrl(id));
    if (list == nullptr)
        return;
    if (dx->m_bSaveAndValidate)
        index = list->GetCurSel();
    else
        list->SetCurSel(index);
}
