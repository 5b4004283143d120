// The container's side of a control: its creation by class id, the window it
// makes, and the sink that passes its events to the parent's event sink map.
#include "platform/ui/control_site.h"

#include "platform/com/creation.h"
#include "platform/ui/event_sink.h"

#include <atomic>
#include <map>
#include <memory>

namespace {

// Receives a control's events and hands them to the event sink map of the
// window the control sits in, by the control's id.
class EventSink final : public IDispatch {
public:
    // The parent is held by a bare pointer that keeps nothing alive, so Detach has to be called
    // before the parent goes.
    EventSink(CWnd* parent, UINT id) : m_parent(parent), m_id(id) {}

    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (object == nullptr)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IDispatch) {
            AddRef();
            *object = static_cast<IDispatch*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_references; }
    // The count is copied first, because the member is gone after the delete.
    ULONG Release() override {
        const ULONG left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT GetTypeInfoCount(UINT* count) override {
        if (count != nullptr)
            *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    // An event without a parent or a map entry is answered with S_OK, so the control does not take
    // an unhandled event for a failure.
    HRESULT Invoke(DISPID member, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                   UINT*) override {
        CWnd* parent = m_parent;
        if (parent == nullptr)
            return S_OK;
        const platform::ui::EventSinkEntry* entry =
            platform::ui::FindEventSinkEntry(parent->GetEventSinkMap(), m_id, member);
        // The handler may end the control and this sink with it; no member is read after the call.
        return entry == nullptr ? S_OK : entry->handler(*parent, params);
    }

    // The container is going: no more events.
    void Detach() { m_parent = nullptr; }

private:
    // Private, so that only Release can end a sink; the control may still hold a reference when
    // the site lets go of its own.
    ~EventSink() = default;

    CWnd* m_parent;
    UINT m_id;
    // Starts at one for the site that makes the sink, which gives it back in its destructor.
    std::atomic<ULONG> m_references{1};
};

// Owns one reference to each interface it holds, and the control's window. Fields not yet filled
// are null and skipped at the end, so a half-made site can be dropped at any point of
// CreateControl.
struct ControlSite {
    IUnknown* unknown = nullptr;
    IDispatch* dispatch = nullptr;
    IConnectionPoint* point = nullptr;
    EventSink* sink = nullptr;
    DWORD cookie = 0;
    CWnd* window = nullptr;

    // The order matters: the sink is cut off first, so events fired while the control shuts down
    // do not reach the parent, and the window is destroyed while the control is still referenced.
    ~ControlSite() {
        if (sink != nullptr)
            sink->Detach();
        // A point is kept only if Advise succeeded, so the cookie is valid here.
        if (point != nullptr) {
            point->Unadvise(cookie);
            point->Release();
        }
        if (sink != nullptr)
            sink->Release();
        if (window != nullptr)
            window->DestroyWindow();
        if (dispatch != nullptr)
            dispatch->Release();
        if (unknown != nullptr)
            unknown->Release();
    }
};

// Containers and their controls; GUI thread only, as the controls are.
std::map<const CWnd*, std::unique_ptr<ControlSite>>& Sites() {
    // Made with new and never deleted, so controls left at process exit are not torn down among
    // the static destructors.
    static auto* sites = new std::map<const CWnd*, std::unique_ptr<ControlSite>>;
    return *sites;
}

// The pointer is borrowed and holds only until ReleaseControlSite removes the entry.
const ControlSite* SiteOf(const CWnd* container) {
    const auto found = Sites().find(container);
    return found == Sites().end() ? nullptr : found->second.get();
}

// Connects the parent's event sink map to the control's outgoing interface.
void ConnectEvents(ControlSite& site, IWindowedControl& control, CWnd* parent, UINT id) {
    // Events are optional: a control that offers no event interface or connection point still
    // works, only without a sink.
    IID events{};
    IConnectionPointContainer* container = nullptr;
    if (FAILED(control.GetEventInterface(&events)) ||
        FAILED(site.unknown->QueryInterface(IID_IConnectionPointContainer,
                                            reinterpret_cast<void**>(&container))))
        return;
    if (SUCCEEDED(container->FindConnectionPoint(events, &site.point))) {
        site.sink = new EventSink(parent, id);
        // On failure the point is dropped at once, which keeps the destructor from unadvising a
        // connection never made. The sink stays and is released with the site.
        if (FAILED(site.point->Advise(site.sink, &site.cookie))) {
            site.point->Release();
            site.point = nullptr;
        }
    }
    container->Release();
}

} // namespace

const platform::ui::EventSinkEntry* platform::ui::FindEventSinkEntry(const EventSinkMap* map, UINT id,
                                                                     DISPID dispid) {
    // The search runs from the derived class's map to its bases, so when both have an entry for id
    // 5 and dispid 1, the derived one wins. A null handler ends each table, and a null base
    // function ends the chain.
    for (; map != nullptr; map = map->base == nullptr ? nullptr : map->base())
        for (const EventSinkEntry* entry = map->entries; entry->handler != nullptr; ++entry)
            if (entry->id == id && entry->dispid == dispid)
                return entry;
    return nullptr;
}

void platform::ui::detail::ReleaseControlSite(const CWnd* container) {
    const auto found = Sites().find(container);
    if (found == Sites().end())
        return;
    // Out of the table first: ending the control may reach back here.
    std::unique_ptr<ControlSite> site = std::move(found->second);
    // The site itself is destroyed at the end of this function. A nested call for the same
    // container by then finds no entry and returns.
    Sites().erase(found);
}

// This window is the key of the site, while the control's window and its events belong to the
// parent. One container holds one control: a second call returns FALSE until the first is
// released.
BOOL CWnd::CreateControl(REFCLSID clsid, LPCTSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                         UINT id) {
    if (SiteOf(this) != nullptr || parent == nullptr || parent->m_hWnd == nullptr)
        return FALSE;
    auto site = std::make_unique<ControlSite>();
    if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                reinterpret_cast<void**>(&site->unknown))))
        return FALSE;
    IWindowedControl* control = nullptr;
    if (FAILED(site->unknown->QueryInterface(IID_IWindowedControl, reinterpret_cast<void**>(&control))))
        return FALSE;
    const HRESULT made = control->CreateControlWindow(parent, windowName == nullptr ? u"" : windowName, style,
                                                      &rect, id, &site->window);
    // A success code without a window counts as failure too. The control interface is not part of
    // the site, so it is released by hand on both ways out.
    if (FAILED(made) || site->window == nullptr) {
        control->Release();
        return FALSE;
    }
    // The result may be ignored: a control without IDispatch leaves the field null, and
    // GetControlDispatch then returns null.
    site->unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&site->dispatch));
    // Connected only after the window is made, so events fired during creation do not reach the
    // parent.
    ConnectEvents(*site, *control, parent, id);
    control->Release();
    // Stored last, so until creation has succeeded the getters below return null.
    Sites()[this] = std::move(site);
    return TRUE;
}

// No reference is added: a caller that keeps the pointer beyond the control's life needs its own
// AddRef. The same goes for GetControlDispatch.
IUnknown* CWnd::GetControlUnknown() const {
    const ControlSite* site = SiteOf(this);
    return site == nullptr ? nullptr : site->unknown;
}

IDispatch* CWnd::GetControlDispatch() const {
    const ControlSite* site = SiteOf(this);
    return site == nullptr ? nullptr : site->dispatch;
}

CWnd* CWnd::GetControlWindow() const {
    const ControlSite* site = SiteOf(this);
    return site == nullptr ? nullptr : site->window;
}

// The end of the chain: with a null map FindEventSinkEntry finds nothing, and the event is
// dropped.
const platform::ui::EventSinkMap* CWnd::GetThisEventSinkMap() {
    return nullptr;
}

const platform::ui::EventSinkMap* CWnd::GetEventSinkMap() const {
    return GetThisEventSinkMap();
}
