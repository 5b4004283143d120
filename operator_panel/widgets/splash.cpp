/*
 * Runs a single start-up popup, tracked by g_splash, that paints its bitmap unscaled. EnableSplash
 * has to allow it before ShowSplash, which loads the picture first because the window takes its
 * size from it. CloseSplash destroys the window; PostNcDestroy then deletes the object, and its
 * destructor clears g_splash so that a new splash can be made.
 */
#include "operator_panel/widgets/splash.h"

#include "platform/ui/draw/bitmap_files.h"
#include "platform/ui/paint_dc.h"

namespace {

// GUI thread only.
bool g_enabled = false;
CSplashWnd* g_splash = nullptr;

} // namespace

BEGIN_MESSAGE_MAP(CSplashWnd, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

CSplashWnd::~CSplashWnd() {
    if (g_splash == this)
        g_splash = nullptr;
}

CSplashWnd* CSplashWnd::Current() {
    return g_splash;
}

void EnableSplash(BOOL enable) {
    g_enabled = enable != FALSE;
}

int ShowSplash(int, int, CWnd* parent) {
    if (!g_enabled || g_splash != nullptr)
        return 0;
    g_splash = new CSplashWnd;
    BITMAP picture{};
    if (!g_splash->m_bitmap.Attach(SHLoadDIBitmap(CSplashWnd::kPicture)) ||
        g_splash->m_bitmap.GetBitmap(&picture) == 0)
        return 0;
    if (!g_splash->CreateEx(0, u"SplashWnd", u"", WS_POPUP | WS_VISIBLE,
                            CRect(0, 0, picture.bmWidth, picture.bmHeight), parent, 0)) {
        delete g_splash;
        return 0;
    }
    g_splash->CenterWindow(parent);
    // Paints at once, before the caller gets back to its message loop.
    g_splash->UpdateWindow();
    return 1;
}

void CloseSplash() {
    if (g_splash == nullptr)
        return;
    g_splash->m_bitmap.DeleteObject();
    if (g_splash->GetSafeHwnd() != nullptr)
        g_splash->DestroyWindow();
}

void CSplashWnd::OnPaint() {
    CPaintDC dc(this);
    BITMAP picture{};
    if (m_bitmap.GetBitmap(&picture) == 0)
        return;
    CDC memory;
    memory.CreateCompatibleDC(&dc);
    CBitmap* previous = memory.SelectObject(&m_bitmap);
    dc.BitBlt(0, 0, picture.bmWidth, picture.bmHeight, &memory, 0, 0, SRCCOPY);
    memory.SelectObject(previous);
}

void CSplashWnd::PostNcDestroy() {
    // The object must live on the heap, and nothing may use it after this.
    delete this;
}
