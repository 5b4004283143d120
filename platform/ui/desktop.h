#pragma once

// The screen: one 480x640 desktop widget that holds every top-level window of
// the layer, so that window positions are the device's screen coordinates.
class QWidget;

namespace platform::ui {

inline constexpr int kScreenWidth = 480;
inline constexpr int kScreenHeight = 640;

// Fixed metrics of the frames the layer draws for top-level windows.
inline constexpr int kCaptionHeight = 26;
inline constexpr int kBorderWidth = 1;
inline constexpr int kDialogFrameWidth = 3;
// The caption's OK button (WS_EX_CAPTIONOKBTN): this wide, at the right end
// of the caption, kCaptionButtonInset pixels inside it all round.
inline constexpr int kCaptionButtonWidth = 36;
inline constexpr int kCaptionButtonInset = 3;

// GUI thread only; made on first use.
QWidget* Desktop();

// True when the windows show on an X display server (not off screen).
bool OnDisplayServer();

} // namespace platform::ui
