/*
 * Presents one grid window as a COM object. Construction connects the grid to the event connection
 * point, loads its default properties and makes the stock font; destruction takes these ties apart
 * again. Calls by name or dispatch id go to one member table, events leave through the embedded
 * connection point, and the container asks for the window itself in a separate step. The object
 * starts with one reference and deletes itself when the last is released.
 */
#include "grid/grid_control.h"

namespace {

// The stock font starts as the grid's own text font: the layer's containers
// offer no ambient font.
platform::FontDescription InitialFont(const CGridCtrl& grid) {
    platform::FontDescription font;
    const CGridDefaultCell* normal = grid.DefaultCellFor(FALSE, FALSE);
    const LOGFONT* face = normal == nullptr ? nullptr : normal->GetFont();
    if (face == nullptr)
        return font;
    font.name = face->lfFaceName;
    // Either sign of lfHeight is taken as pixels at 96 to the inch, so -16 and 16 both give 16 *
    // 72 / 96 = 12 points. A height of 0 keeps the description's own size.
    if (face->lfHeight != 0)
        font.size = (face->lfHeight < 0 ? -face->lfHeight : face->lfHeight) * 72.0 / 96.0;
    if (face->lfWeight != 0)
        font.weight = static_cast<SHORT>(face->lfWeight);
    font.italic = face->lfItalic != 0;
    font.underline = face->lfUnderline != 0;
    font.strikethrough = face->lfStrikeOut != 0;
    font.charset = face->lfCharSet;
    return font;
}

} // namespace

GridControl::GridControl(platform::ComModule& module)
    : m_module(module), m_events(*static_cast<IDispatch*>(this), *this, IID__DGridEvents) {
    m_module.Lock();
    m_grid.SetEventPoint(&m_events);
    // Created without stored properties: the reset loads the defaults.
    m_grid.ResetProperties();
    m_font = platform::StockFont::Create(m_module, InitialFont(m_grid));
    // A changed stock font redraws the control; the grid draws with its
    // cells' fonts.
    if (m_font != nullptr)
        m_font->SetChangeHandler([this] { m_grid.InvalidateControl(); });
}

GridControl::~GridControl() {
    // The handler captures this object, and others may still hold the font after our Release, so
    // the handler comes off first.
    if (m_font != nullptr) {
        m_font->SetChangeHandler(nullptr);
        m_font->Release();
    }
    m_events.UnadviseAll();
    // m_events is declared after m_grid and so is destroyed before it; clearing the pointer keeps
    // the grid's own teardown from reaching a dead connection point.
    m_grid.SetEventPoint(nullptr);
    m_module.Unlock();
}

HRESULT GridControl::QueryInterface(REFIID iid, void** object) {
    if (object == nullptr)
        return E_POINTER;
    // IUnknown is answered with the IDispatch pointer, because COM identity needs the same address
    // each time.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID__DGrid)
        *object = static_cast<IDispatch*>(this);
    else if (iid == IID_IConnectionPointContainer)
        *object = static_cast<IConnectionPointContainer*>(this);
    else if (iid == IID_IWindowedControl)
        *object = static_cast<IWindowedControl*>(this);
    else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG GridControl::Release() {
    const ULONG left = --m_references;
    if (left == 0)
        delete this;
    return left;
}

HRESULT GridControl::GetTypeInfoCount(UINT* count) {
    if (count == nullptr)
        return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT GridControl::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
    return Table().GetIDsOfNames(names, count, ids);
}

HRESULT GridControl::Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                            EXCEPINFO*, UINT* argumentError) {
    // A call may release the last outside reference (a sink that lets go).
    AddRef();
    const HRESULT outcome = Table().Invoke(this, member, flags, params, result, argumentError);
    Release();
    // Release may have deleted this object, so only the local outcome may be used from here on.
    return outcome;
}

HRESULT GridControl::FindConnectionPoint(REFIID iid, IConnectionPoint** point) {
    if (point == nullptr)
        return E_POINTER;
    *point = nullptr;
    if (iid != IID__DGridEvents)
        return CONNECT_E_NOCONNECTION;
    m_events.AddRef();
    *point = &m_events;
    return S_OK;
}

HRESULT GridControl::CreateControlWindow(CWnd* parent, LPCOLESTR windowName, DWORD style, const RECT* rect,
                                         UINT id, CWnd** window) {
    if (window == nullptr || rect == nullptr)
        return E_POINTER;
    *window = nullptr;
    // One window per control: once the grid has a handle, a further call is refused.
    if (parent == nullptr || parent->m_hWnd == nullptr || m_grid.m_hWnd != nullptr)
        return E_INVALIDARG;
    if (!m_grid.CreateGridWindow(parent, windowName, style | WS_CHILD, *rect, id))
        return E_FAIL;
    *window = &m_grid;
    return S_OK;
}

HRESULT GridControl::GetEventInterface(IID* iid) {
    if (iid == nullptr)
        return E_POINTER;
    *iid = IID__DGridEvents;
    return S_OK;
}
