/*
 * Shows one picture in a borderless popup window, at most one at a time. The object of a shown
 * splash belongs to its window: hiding destroys the window, PostNcDestroy then deletes the object,
 * and the destructor clears g_current so that another splash can be shown.
 */
#include "device_host/windows/splash_window.h"

#include "device_host/windows/screen.h"
#include "platform/ui/paint_dc.h"

namespace {

// Main thread only.
bool g_enabled = false;
CDeviceSplashWnd* g_current = nullptr;

} // namespace

BEGIN_MESSAGE_MAP(CDeviceSplashWnd, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

CDeviceSplashWnd::~CDeviceSplashWnd() {
    if (g_current == this) {
        g_current = nullptr;
    }
}

void CDeviceSplashWnd::EnableSplashScreen(bool enable) {
    g_enabled = enable;
}

bool CDeviceSplashWnd::ShowSplashScreen(UINT bitmapId, CWnd* parent) {
    if (!g_enabled || g_current != nullptr || !device_screen::IsOpen()) {
        return false;
    }
    auto* splash = new CDeviceSplashWnd;
    g_current = splash;
    BITMAP picture;
    // A picture that does not load makes no window, and no splash is left
    // standing in the way of a later one.
    if (!splash->m_bitmap.LoadBitmap(bitmapId) || splash->m_bitmap.GetBitmap(&picture) == 0 ||
        !splash->CreateEx(0, u"DeviceSplash", u"", WS_POPUP | WS_VISIBLE,
                          CRect(0, 0, picture.bmWidth, picture.bmHeight), parent, 0)) {
        delete splash;
        return false;
    }
    splash->CenterWindow(parent);
    // Paints now, through OnPaint, instead of waiting for the caller to get back to a message
    // loop.
    splash->UpdateWindow();
    return true;
}

void CDeviceSplashWnd::HideSplashScreen() {
    if (g_current != nullptr) {
        // The object is deleted within this call, so a pointer taken earlier from Current()
        // dangles afterwards.
        g_current->DestroyWindow();
    }
}

CDeviceSplashWnd* CDeviceSplashWnd::Current() {
    return g_current;
}

void CDeviceSplashWnd::OnPaint() {
    CPaintDC dc(this);
    BITMAP picture;
    m_bitmap.GetBitmap(&picture);
    CDC memory;
    memory.CreateCompatibleDC(&dc);
    CBitmap* previous = memory.SelectObject(&m_bitmap);
    dc.BitBlt(0, 0, picture.bmWidth, picture.bmHeight, &memory, 0, 0, SRCCOPY);
    // The memory context must let go of m_bitmap before it is destroyed; the next paint selects
    // the same bitmap again.
    memory.SelectObject(previous);
}

void CDeviceSplashWnd::PostNcDestroy() {
    delete this;
}
