/*
 * Keeps one list of the running modal windows, innermost last, and works out from it which window
 * holds another. A ModalWindow adds its entry and disables its owner when constructed, learns its
 * frame later through SetFrame, and when destroyed takes the entry out and enables the owner if it
 * had disabled it. The enabled state itself is a property on each frame, which the input and
 * activation checks read.
 */
#include "platform/ui/modal_windows.h"

#include "platform/ui/desktop.h"
#include "platform/ui/window_internal.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace platform::ui::detail {
namespace {

constexpr const char* kDisabledProperty = "qxctocDisabled";

struct Entry {
    const ModalWindow* window;
    QPointer<QWidget> frame; // null until the window is made
    QPointer<QWidget> owner;
    bool disabledOwner = false;
};

// Innermost last. GUI thread only.
std::vector<Entry>& Entries() {
    // Never freed, so a ModalWindow that ends during program exit still finds the list.
    static auto* entries = new std::vector<Entry>;
    return *entries;
}

// The pointer leads into the vector and holds only until an entry is added or erased.
Entry* EntryOf(const ModalWindow* window) {
    for (Entry& entry : Entries())
        if (entry.window == window)
            return &entry;
    return nullptr;
}

// A window not made yet, or gone, is known by no frame: an owner of none
// names no entry.
const Entry* EntryWithFrame(const QWidget* frame) {
    if (frame == nullptr)
        return nullptr;
    for (const Entry& entry : Entries())
        if (entry.frame == frame)
            return &entry;
    return nullptr;
}

// Whether the modal window lies on `owner`: it is the owner, or owned by it
// through modal windows.
bool Covers(const Entry& entry, const QWidget* owner) {
    // Climbs from owner to owner. With a dialog D on the main window M and a box B on D, asking B
    // about M finds no match at B (frame B, owner D), then goes on to D's entry, whose owner is M.
    for (const Entry* at = &entry; at != nullptr; at = EntryWithFrame(at->owner))
        if (at->frame == owner || at->owner == owner)
            return true;
    return false;
}

bool IsEnabled(const QWidget* frame) {
    // A property never set reads as false, so a frame nobody has disabled counts as enabled.
    return !frame->property(kDisabledProperty).toBool();
}

// A window of the layer keeps its style in step.
void Enable(QWidget* frame, bool enable) {
    CWnd* window = WindowOfWidget(frame);
    if (window != nullptr && WindowAccess::Frame(*window) == frame)
        window->EnableWindow(enable ? TRUE : FALSE);
    else
        SetScreenWindowEnabled(frame, enable);
}

} // namespace

QWidget* ModalOwnerFor(QWidget* owner) {
    const std::vector<Entry>& entries = Entries();
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        if (it->frame != nullptr && (owner == nullptr || Covers(*it, owner)))
            return it->frame;
    return owner;
}

ModalWindow::ModalWindow(QWidget* owner) {
    Entry entry{this, nullptr, owner};
    // An owner that was disabled before stays unmarked, so the end of this window does not enable
    // it under whoever disabled it first.
    if (owner != nullptr && IsEnabled(owner)) {
        Enable(owner, false);
        entry.disabledOwner = true;
    }
    Entries().push_back(entry);
}

ModalWindow::~ModalWindow() {
    auto& entries = Entries();
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [this](const Entry& entry) { return entry.window == this; });
    if (found == entries.end())
        return;
    // Copied because the erase invalidates `found`, while the owner is still needed below.
    const Entry entry = *found;
    entries.erase(found);
    if (entry.disabledOwner && entry.owner != nullptr)
        Enable(entry.owner, true);
}

void ModalWindow::SetFrame(QWidget* frame) {
    Entry* entry = EntryOf(this);
    if (entry == nullptr)
        return;
    entry->frame = frame;
    // A window owned by a topmost one is topmost too.
    if (entry->owner != nullptr && IsTopmost(entry->owner))
        SetTopmost(frame, true);
}

QWidget* ModalWindow::Owner() const {
    const Entry* entry = EntryOf(this);
    return entry == nullptr ? nullptr : entry->owner.data();
}

void SetScreenWindowEnabled(QWidget* frame, bool enabled) {
    frame->setProperty(kDisabledProperty, !enabled);
}

bool TakesInput(const QWidget* widget) {
    const QWidget* frame = ScreenWindowOf(widget);
    return frame == nullptr || IsEnabled(frame);
}

void PassActivationOn(QWidget* frame) {
    if (IsEnabled(frame))
        return;
    // With `frame` as the timer's context the call is dropped if the frame dies first. The holder
    // is looked up only when the timer fires, so modal windows opened or ended meanwhile are
    // counted.
    QTimer::singleShot(0, frame, [frame] {
        QWidget* holder = ModalOwnerFor(frame);
        if (holder != frame && holder->isVisible())
            RestackTopLevels(holder, true);
    });
}

void RaiseModalWindowsOver(const QWidget* raised) {
    for (const Entry& entry : Entries())
        if (entry.frame != nullptr && entry.frame != raised && entry.frame->isVisible() &&
            Covers(entry, raised))
            entry.frame->raise();
}

} // namespace platform::ui::detail
