#pragma once

// Controls from in-process servers placed in windows: the container asks the
// object, created by class id, to make its window as a child of a window of
// the container (IWindowedControl, our own small interface in place of the
// platform's in-place activation), then drives it through its IDispatch and
// hears its events through its connection point (event_sink.h).
#include "platform/com/dispatch.h"
#include "platform/ui/wnd.h"

struct IWindowedControl : IUnknown {
    // Makes the control's window: a child of `parent` with the style, the
    // rectangle (in the parent's client coordinates), the control id and the
    // window name. `*window` is the control's window on success.
    virtual HRESULT CreateControlWindow(CWnd* parent, LPCOLESTR windowName, DWORD style, const RECT* rect,
                                        UINT id, CWnd** window) = 0;
    // The control's events are announced on this outgoing interface.
    virtual HRESULT GetEventInterface(IID* iid) = 0;

protected:
    ~IWindowedControl() = default;
};

inline constexpr IID IID_IWindowedControl = {
    0x5E0B7A61, 0x3C2D, 0x4E8F, {0x9A, 0x17, 0x2B, 0x64, 0xC1, 0x0D, 0x73, 0xE4}};

namespace platform::ui::detail {
// Ends the control a window holds (its sink, window and references); nothing
// when it holds none.
void ReleaseControlSite(const CWnd* container);
} // namespace platform::ui::detail
