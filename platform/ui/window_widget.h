#pragma once

// The widgets of windows the layer draws itself: a plain window, whose
// painting goes to the window's WM_ERASEBKGND and WM_PAINT handlers, and
// the frame of a top-level window with the caption and border drawn here.
#include "platform/ui/handles.h"

#include "platform/ui/geometry.h"

#include <QImage>
#include <QWidget>

namespace platform::ui::detail {

class WindowWidget : public QWidget {
public:
    WindowWidget(HWND hwnd, QWidget* parent);

    // The client image, at the client size.
    QImage& ClientImage();
    // The clip of this window's paint in progress, or null. The window's own
    // thread reads it while the GUI thread waits for the paint.
    const CRect* PaintClip() const { return m_paintClip; }
    // Repaints by showing the image as it is (after a client context drew),
    // once a paint has filled it: before that the handlers paint.
    void ShowImageOnly();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    HWND m_hwnd;
    QImage m_image;
    const CRect* m_paintClip = nullptr;
    bool m_showOnly = false;
    // The image holds a whole paint at its size.
    bool m_painted = false;
};

// Whether Qt's request to paint a screen (`event`, for `receiver`) comes
// while a window's paint runs: the GUI thread then waits in a loop for the
// window's thread, and a paint of that screen there would paint the window
// again inside its own paint. Such a request is held and made again once
// the paints are over (GUI thread).
bool HeldForPaint(QObject* receiver, const QEvent& event);

// Whether a window's paint is in progress (GUI thread): a paint asked for at
// once then comes after it, as Qt cannot paint inside a paint.
bool PaintRunning();

// Hides and deletes a window's outer widget (GUI thread). While a window
// waits for another thread to paint it, the GUI thread serves window work in
// a nested loop, where that thread may destroy its window: the widgets go
// only once no paint is in progress, never from under Qt's painting.
void DeleteWidgetLater(QWidget* frame);

// A top-level window's outer widget: border and caption around the client,
// with the caption's OK button when `okTarget` names the window it tells.
class FrameWidget : public QWidget {
public:
    FrameWidget(bool caption, int border, QWidget* parent, HWND okTarget = nullptr);
    QRect ClientGeometry(const QRect& outer) const;
    QRect OuterGeometry(const QRect& client) const;
    void SetCaption(const QString& caption);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QRect OkButton() const;

    bool m_hasCaption;
    int m_border;
    QString m_caption;
    HWND m_okTarget;
    bool m_okPressed = false;
};

} // namespace platform::ui::detail
