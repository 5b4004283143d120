// The control's about box, dialog 1 of its own templates.
#include "grid/grid_control.h"
#include "grid/grid_texts.h"
#include "platform/ui/dialog.h"

void ShowGridAboutBox(CWnd* owner) {
    CDialog about;
    if (about.InitModalIndirect(GridDialog(1), owner))
        about.DoModal();
}
