// The control's about box, dialog 1 of its own templates, with the control's
// icon painted where the template places it.
#include "grid/grid_control.h"
#include "grid/grid_pictures.h"
#include "grid/grid_texts.h"
#include "platform/ui/dialog.h"
#include "platform/ui/draw/bmp_reader.h"
#include "platform/ui/message_map.h"
#include "platform/ui/paint_dc.h"

namespace {

constexpr int kIconSide = 32;

class CGridAboutBox : public CDialog {
protected:
    void OnPaint();
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CGridAboutBox, CDialog)
ON_WM_PAINT()
END_MESSAGE_MAP()

void CGridAboutBox::OnPaint() {
    CPaintDC dc(this);
    const auto bytes = GridIcon(1, kIconSide);
    const auto icon = platform::ui::DecodeBmp(bytes.data(), bytes.size());
    if (!icon)
        return;
    // The picture static's place, 10, 10 in dialog units.
    CRect place(10, 10, 10, 10);
    MapDialogRect(&place);
    // Runs of one colour along each line.
    for (int y = 0; y < icon->height; ++y) {
        const std::uint32_t* line = &icon->pixels[static_cast<std::size_t>(y) * icon->width];
        for (int x = 0; x < icon->width;) {
            int end = x + 1;
            while (end < icon->width && line[end] == line[x])
                ++end;
            const CRect run(place.left + x, place.top + y, place.left + end, place.top + y + 1);
            dc.FillSolidRect(&run, RGB((line[x] >> 16) & 0xFF, (line[x] >> 8) & 0xFF, line[x] & 0xFF));
            x = end;
        }
    }
}

} // namespace

void ShowGridAboutBox(CWnd* owner) {
    CGridAboutBox about;
    if (about.InitModalIndirect(GridDialog(1), owner))
        about.DoModal();
}
