#include "platform/ui/draw/system_metrics.h"

#include "platform/ui/draw/gdi_store.h"

#include <array>
#include <mutex>

namespace {

constexpr std::array<COLORREF, COLOR_INFOBK + 1> kColours = {
    RGB(192, 192, 192), // scroll bar
    RGB(0, 128, 128),   // desktop
    RGB(0, 0, 128),     // active caption
    RGB(128, 128, 128), // inactive caption
    RGB(192, 192, 192), // menu
    RGB(255, 255, 255), // window
    RGB(0, 0, 0),       // window frame
    RGB(0, 0, 0),       // menu text
    RGB(0, 0, 0),       // window text
    RGB(255, 255, 255), // caption text
    RGB(192, 192, 192), // active border
    RGB(192, 192, 192), // inactive border
    RGB(128, 128, 128), // application workspace
    RGB(0, 0, 128),     // highlight
    RGB(255, 255, 255), // highlight text
    RGB(192, 192, 192), // button face
    RGB(128, 128, 128), // button shadow
    RGB(128, 128, 128), // grey text
    RGB(0, 0, 0),       // button text
    RGB(192, 192, 192), // inactive caption text
    RGB(255, 255, 255), // button highlight
    RGB(0, 0, 0),       // 3-D dark shadow
    RGB(223, 223, 223), // 3-D light
    RGB(0, 0, 0),       // tool tip text
    RGB(255, 255, 225), // tool tip background
};

} // namespace

COLORREF GetSysColor(int index) {
    return index >= 0 && index < static_cast<int>(kColours.size()) ? kColours[index] : 0;
}

HBRUSH GetSysColorBrush(int index) {
    if (index < 0 || index >= static_cast<int>(kColours.size())) return nullptr;
    static std::array<HBRUSH, kColours.size()> brushes{};
    static std::once_flag once;
    std::call_once(once, [] {
        for (std::size_t i = 0; i < kColours.size(); ++i) {
            auto brush = std::make_shared<platform::gdi::Object>();
            brush->kind = platform::gdi::Kind::Brush;
            brush->colour = kColours[i];
            brushes[i] = static_cast<HBRUSH>(platform::gdi::Add(std::move(brush)));
        }
    });
    return brushes[index];
}

int GetSystemMetrics(int index) {
    switch (index) {
    case SM_CXSCREEN: return 480;
    case SM_CYSCREEN: return 640;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL: return 13;
    case SM_CYCAPTION: return 26;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    default: return 0;
    }
}
