#pragma once

// The start-up picture shown while the panel connects and logs in: the
// flash store's "splash_256_vurivarizadavud.bmp" in a popup of its size,
// centred. One at a time, and only once allowed.
#include "platform/ui/draw/gdi_object.h"
#include "platform/ui/wnd.h"

class CSplashWnd : public CWnd {
public:
    // The splash's picture on the flash store.
    static constexpr const TCHAR* kPicture = _T("\\NAND_Flash\\qxctoc\\splash_256_vurivarizadavud.bmp");
    // The splash now kept (also one whose picture did not load), or null.
    static CSplashWnd* Current();

protected:
    void OnPaint();
    // The object goes with its window.
    void PostNcDestroy() override;
    DECLARE_MESSAGE_MAP()

private:
    friend int ShowSplash(int, int, CWnd*);
    friend void CloseSplash();
    CSplashWnd() = default;
    ~CSplashWnd() override;

    CBitmap m_bitmap;
};

void EnableSplash(BOOL enable);
// 1 when the splash shows; 0 when not allowed, already kept, or its picture
// or window could not be made. A picture that does not load leaves the empty
// splash kept, so that later calls show nothing.
int ShowSplash(int unusedA, int unusedB, CWnd* parent);
void CloseSplash();
