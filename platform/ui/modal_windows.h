#pragma once

// The modal windows of the screen (dialogs run by DoModal, message boxes),
// as the device keeps them: a modal window disables its owner until it ends,
// so that a tap reaches nothing below it, and stays above its owner. A modal
// window asked for without an owner, or for an owner that a modal window
// already covers, is owned by the innermost of these instead (the owner's
// last active modal window): a box opened while a dialog is up lies above
// the dialog and holds it, never beside it.
//
// Top-level windows are known here by their outer widgets (frames). GUI
// thread only.
class QWidget;

namespace platform::ui::detail {

// The frame a new modal window is to be owned by: the innermost modal window
// up on `owner` (the owner itself when none covers it); without an owner,
// the innermost modal window of all, or null when none runs.
QWidget* ModalOwnerFor(QWidget* owner);

// A modal window from before it is made until it ends: its owner (may be
// null) is disabled meanwhile, unless it already was.
class ModalWindow {
public:
    explicit ModalWindow(QWidget* owner);
    ~ModalWindow();
    ModalWindow(const ModalWindow&) = delete;
    ModalWindow& operator=(const ModalWindow&) = delete;

    // The window's frame once it exists; it is kept above its owner, and
    // among the topmost windows when its owner is one of them.
    void SetFrame(QWidget* frame);
    // The owner while it exists, else null: the window that takes the
    // foreground again when this one has gone.
    QWidget* Owner() const;
};

// Whether the screen window (a top-level frame) takes input. A window of the
// layer is enabled and disabled through CWnd::EnableWindow, which comes here.
void SetScreenWindowEnabled(QWidget* frame, bool enabled);
// False for a widget inside a disabled screen window: input there is dropped.
bool TakesInput(const QWidget* widget);
// A disabled screen window that the display server made the active one hands
// the activation on to the modal window that holds it (later, from the loop).
void PassActivationOn(QWidget* frame);

// Raises the shown modal windows that lie on `raised` (owned by it through
// modal windows), outermost first, so that each lies above its owner; the
// windows of other programs and the rest of this one's stay where they are.
void RaiseModalWindowsOver(const QWidget* raised);

} // namespace platform::ui::detail
