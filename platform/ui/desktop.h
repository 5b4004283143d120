#pragma once

// The screen: the top-level windows of a program are windows of the device's
// one 480x640 screen, at its coordinates. Off screen (tests, renders) they
// are children of one desktop widget of the program, which is the picture of
// the screen. On a display server each is a window of the server's screen,
// so that the windows of every program on it interleave: stacked by raising
// and activation, topmost windows (of any program) kept above the others,
// and one desktop background on the screen, set by the first program.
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

// True when the windows show on an X display server (not off screen).
bool OnDisplayServer();

// Off screen: the desktop widget that holds the top-level windows; GUI
// thread only, made on first use.
QWidget* Desktop();

namespace detail {

// The parent of a new top-level window's outer widget: the desktop off
// screen, none on a display server. GUI thread.
QWidget* TopLevelParent();
// Makes the new outer widget a window of the screen (on a display server:
// frameless, taking the focus unless `activates` is false).
void MakeScreenWindow(QWidget* frame, bool activates);
// Marks a top-level window topmost or not, for every program on the screen.
void SetTopmost(QWidget* frame, bool topmost);
bool IsTopmost(const QWidget* frame);
// The outer widget of the top-level window that holds the widget (itself
// for one), null for none (the desktop).
const QWidget* ScreenWindowOf(const QWidget* widget);
// Puts `raised` (may be null) on top of the windows that are not topmost,
// the modal windows that lie on it above it, and every topmost
// window of the screen above them; on a display server `activate` also gives
// `raised` the keyboard focus.
void RestackTopLevels(QWidget* raised, bool activate = false);

} // namespace detail
} // namespace platform::ui
