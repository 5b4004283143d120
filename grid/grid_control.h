#pragma once

// The grid control's component object: the window, its dispatch interface
// by the member table, the connection point of its events, and the
// container's way to place the window.
#include "grid/grid_ctrl.h"
#include "platform/com/com_object.h"
#include "platform/com/dispatch_table.h"
#include "platform/com/stock_font.h"
#include "platform/ui/control_site.h"

// {E9FF3815-4BFB-4FEB-A85E-E0BBBE429D77}
inline constexpr CLSID CLSID_Grid = {
    0xE9FF3815, 0x4BFB, 0x4FEB, {0xA8, 0x5E, 0xE0, 0xBB, 0xBE, 0x42, 0x9D, 0x77}};
// {A63A768C-01F3-4986-88C6-EC1EA34BA6C3}
inline constexpr CLSID CLSID_GridPropPage = {
    0xA63A768C, 0x01F3, 0x4986, {0x88, 0xC6, 0xEC, 0x1E, 0xA3, 0x4B, 0xA6, 0xC3}};
// {9F5BF94F-05D1-4209-91AD-9B776FD4842B}
inline constexpr GUID LIBID_GRIDLib = {
    0x9F5BF94F, 0x05D1, 0x4209, {0x91, 0xAD, 0x9B, 0x77, 0x6F, 0xD4, 0x84, 0x2B}};
// {92C3105C-6050-485A-9714-20DF8B9EBAB5}
inline constexpr IID IID__DGrid = {
    0x92C3105C, 0x6050, 0x485A, {0x97, 0x14, 0x20, 0xDF, 0x8B, 0x9E, 0xBA, 0xB5}};
// {B7E29227-4B0B-4463-BEA1-4A442FA47BBF}
inline constexpr IID IID__DGridEvents = {
    0xB7E29227, 0x4B0B, 0x4463, {0xBE, 0xA1, 0x4A, 0x44, 0x2F, 0xA4, 0x7B, 0xBF}};

inline constexpr DWORD kGridMiscStatus = 0x20191;

class GridControl final : public IDispatch, public IConnectionPointContainer, public IWindowedControl {
public:
    explicit GridControl(platform::ComModule& module);
    GridControl(const GridControl&) = delete;
    GridControl& operator=(const GridControl&) = delete;

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override;

    HRESULT GetTypeInfoCount(UINT* count) override;
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override;
    HRESULT Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                   UINT* argumentError) override;

    HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override;

    HRESULT CreateControlWindow(CWnd* parent, LPCOLESTR windowName, DWORD style, const RECT* rect, UINT id,
                                CWnd** window) override;
    HRESULT GetEventInterface(IID* iid) override;

    CGridCtrl& Grid() { return m_grid; }
    CString& Caption() { return m_caption; }
    // The stock font; null only when it could not be made.
    platform::StockFont* Font() { return m_font; }

    // The members of the dispatch interface.
    static const platform::DispatchTable& Table();

private:
    ~GridControl();

    platform::ComModule& m_module;
    std::atomic<ULONG> m_references{1};
    CGridCtrl m_grid;
    platform::ConnectionPoint m_events;
    CString m_caption;
    platform::StockFont* m_font = nullptr;
};

// Shows the about box of the control's resources modally.
void ShowGridAboutBox(CWnd* owner);

// Results of self-registration.
inline constexpr HRESULT SELFREG_E_TYPELIB = static_cast<HRESULT>(0x80040200u);
inline constexpr HRESULT SELFREG_E_CLASS = static_cast<HRESULT>(0x80040201u);
