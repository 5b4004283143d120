#pragma once

// Whether the process can show windows, asked without loading the window
// layer: a program without a display never loads it.
namespace platform {

// True when a display server is named ($DISPLAY, $WAYLAND_DISPLAY) or a Qt
// platform is chosen ($QT_QPA_PLATFORM, the off-screen one included). A
// program without one must not make the window layer's application; it
// reports what it would show in other ways.
bool DisplayAvailable();

} // namespace platform
