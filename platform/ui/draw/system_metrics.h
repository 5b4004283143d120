#pragma once

// The system colours and metrics of the panel's screen: fixed values, the
// classic grey look of the device, for the 480 x 640 portrait screen.
#include "platform/ui/draw/gdi_object.h"

COLORREF GetSysColor(int index); // 0 for an unknown index
// A stock brush of the colour; never to be deleted.
HBRUSH GetSysColorBrush(int index);
int GetSystemMetrics(int index); // 0 for an unknown index
