#pragma once

// The estimated duration of a Start Up visit.
#include "platform/os/wintypes.h"

class TOCConfigStruct;

// The drain (at least 50 s), the autosampler, the rinse at start and the
// priming the configuration asks for, in ms. Without a syringe size the
// rinse volume adds no time.
int StartUpBaseTime(const TOCConfigStruct& config, int oxidationMode, DWORD pressurizeSeconds,
                    int syringeMicrolitres);
