#pragma once

// The control's property page: a design-time aid that edits the main
// switches and counts of a control through its dispatch interface, by
// property name. The panel never shows it.
#include "platform/com/com_object.h"
#include "platform/com/dispatch.h"

#include <array>

class CGridPropPage final : public platform::ComObject<IUnknown, IID_IUnknown> {
public:
    explicit CGridPropPage(platform::ComModule& module) : ComObject(module) {}

    // The page's values from the control (`save` FALSE) or into it (TRUE),
    // in the page's order; FALSE when a property cannot be reached.
    BOOL Exchange(IDispatch* control, BOOL save);
    int& Value(UINT controlId);

    struct Binding {
        UINT controlId;
        const char16_t* property;
        bool number; // an edit box; otherwise a check box
    };
    static const std::array<Binding, 21>& Bindings();

private:
    std::array<int, 21> m_values{};
};
