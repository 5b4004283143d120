#pragma once

// The splash picture shown while the device starts, until the main dialog
// is up, the start fails or the shut-down begins. Used on the main thread
// only. Without a display no splash is shown.
#include "platform/ui/draw/gdi_object.h"
#include "platform/ui/wnd.h"

class CDeviceSplashWnd : public CWnd {
public:
    ~CDeviceSplashWnd() override;

    static void EnableSplashScreen(bool enable);
    // Shows the picture of that number centred (on the screen without a
    // parent); false when the splash is not enabled, one is already shown,
    // the picture does not load or there is no display.
    static bool ShowSplashScreen(UINT bitmapId, CWnd* parent);
    // Destroys the splash now shown, if any.
    static void HideSplashScreen();
    // The splash now shown, or null.
    static CDeviceSplashWnd* Current();

protected:
    void OnPaint();
    // The object goes with its window.
    void PostNcDestroy() override;
    DECLARE_MESSAGE_MAP()

private:
    CDeviceSplashWnd() = default;

    CBitmap m_bitmap;
};
