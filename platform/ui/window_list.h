#pragma once

// The program's top-level windows (those without WS_CHILD, owned ones
// included), in the layer's enumeration order: the order they were made.
// They all belong to the calling process: the layer sees no other
// program's windows. GUI thread.
#include <vector>

class CWnd;

namespace platform::ui {

std::vector<CWnd*> TopLevelWindows();

} // namespace platform::ui
