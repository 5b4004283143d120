#pragma once

// A value per oxidation mode: wet chemistry (and any unknown mode), combustion, solids.
#include "shared_types/records/enums.h"

template <class T> T ByMode(int mode, T wet, T combustion, T solids) {
    switch (mode) {
    case OXIDATION_MODE_COMBUSTION:
        return combustion;
    case OXIDATION_MODE_SOLIDS:
        return solids;
    default:
        return wet;
    }
}
