/*
 * Creates the control object for a window class name, ignoring the case of ASCII letters; an
 * unknown name gives null.
 */
#include "platform/ui/controls.h"
#include "platform/ui/html_view.h"
#include "platform/ui/list_view.h"
#include "platform/ui/tab_control.h"

#include <functional>
#include <map>

std::unique_ptr<CWnd> platform::ui::MakeControl(const CString& className) {
    // Built once, on the first call. Keys must be written in capitals, because the name is
    // converted to capitals before the search.
    static const std::map<std::u16string, std::function<std::unique_ptr<CWnd>()>> kinds = {
        {u"BUTTON", [] { return std::make_unique<CButton>(); }},
        {u"EDIT", [] { return std::make_unique<CEdit>(); }},
        {u"STATIC", [] { return std::make_unique<CStatic>(); }},
        {u"COMBOBOX", [] { return std::make_unique<CComboBox>(); }},
        {u"LISTBOX", [] { return std::make_unique<CListBox>(); }},
        {u"SCROLLBAR", [] { return std::make_unique<CScrollBar>(); }},
        {u"MSCTLS_PROGRESS32", [] { return std::make_unique<CProgressCtrl>(); }},
        {u"SYSTABCONTROL32", [] { return std::make_unique<CTabCtrl>(); }},
        {u"SYSLISTVIEW32", [] { return std::make_unique<CListCtrl>(); }},
        {u"DISPLAYCLASS", [] { return std::make_unique<HtmlViewControl>(); }},
    };
    std::u16string key = className.Utf16();
    for (char16_t& unit : key)
        if (unit >= u'a' && unit <= u'z')
            unit = static_cast<char16_t>(unit - 0x20);
    const auto found = kinds.find(key);
    return found == kinds.end() ? nullptr : found->second();
}
