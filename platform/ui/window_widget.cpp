#include "platform/ui/window_widget.h"

#include "platform/ui/desktop.h"
#include "platform/ui/display_loss.h"
#include "platform/ui/draw/dc.h"
#include "platform/ui/window_internal.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace platform::ui::detail {
namespace {

// GUI thread only: window paints in progress and the widgets whose windows
// went away meanwhile.
int g_paintDepth = 0;
std::vector<QPointer<QWidget>> g_doomed;

// GUI thread only: Qt's requests to paint a screen (a widget's repaint, or
// the display server's expose of a window) that came while a window's
// paint ran, each once.
struct HeldPaint {
    QPointer<QObject> receiver;
    QEvent::Type type;
};
std::vector<HeldPaint> g_heldPaints;

void HideAndDelete(QWidget* frame) {
    frame->hide();
    frame->deleteLater();
}

// Runs from the event loop, outside any widget's event, once paints are over.
void DeleteDoomed() {
    if (g_paintDepth > 0)
        return;
    const auto doomed = std::move(g_doomed);
    g_doomed.clear();
    for (const QPointer<QWidget>& frame : doomed)
        if (frame != nullptr)
            HideAndDelete(frame);
}

// Makes the requests held during the window paints again, from the loop.
void PaintHeld() {
    const auto held = std::move(g_heldPaints);
    g_heldPaints.clear();
    for (const HeldPaint& paint : held) {
        if (paint.receiver == nullptr)
            continue;
        if (paint.type == QEvent::Expose) {
            const QSize size = static_cast<QWindow*>(paint.receiver.data())->size();
            QCoreApplication::postEvent(paint.receiver, new QExposeEvent(QRegion(QRect(QPoint(), size))));
        } else {
            // Qt asks no more while the request held is unanswered.
            QCoreApplication::postEvent(paint.receiver, new QEvent(paint.type), Qt::LowEventPriority);
        }
    }
}

const QColor kCaptionColour(0x00, 0x00, 0x80);
const QColor kFrameColour(0xC0, 0xC0, 0xC0);

} // namespace

WindowWidget::WindowWidget(HWND hwnd, QWidget* parent) : QWidget(parent), m_hwnd(hwnd) {
    // The client image covers everything; Qt need not clear first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QImage& WindowWidget::ClientImage() {
    if (m_image.size() != size()) {
        m_image = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
        m_painted = false;
    }
    return m_image;
}

void WindowWidget::ShowImageOnly() {
    m_showOnly = true;
    update();
}

void WindowWidget::paintEvent(QPaintEvent* event) {
    const CWnd* window = CWnd::FromHandle(m_hwnd);
    QImage& image = ClientImage();
    if (window != nullptr && (!m_showOnly || !m_painted)) {
        const QRect area = event->rect();
        if (area.contains(QRect(QPoint(), image.size())))
            m_painted = true;
        const CRect clip(area.left(), area.top(), area.left() + area.width(), area.top() + area.height());
        m_paintClip = &clip;
        ++g_paintDepth;
        // The window's own thread paints into the image (a window of another
        // thread is sent the messages while this thread serves window work).
        const WindowHandle handle = ToHandle(m_hwnd);
        {
            CDC dc;
            dc.AttachImage(image, clip);
            SendTo(handle, WM_ERASEBKGND, reinterpret_cast<WPARAM>(&dc), 0);
            dc.DetachImage();
        }
        SendTo(handle, WM_PAINT, 0, 0);
        m_paintClip = nullptr;
        if (--g_paintDepth == 0) {
            if (!g_doomed.empty())
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(), [] { DeleteDoomed(); }, Qt::QueuedConnection);
            PaintHeld();
        }
    }
    m_showOnly = false;
    QPainter(this).drawImage(0, 0, image);
}

bool PaintRunning() {
    return g_paintDepth > 0;
}

bool HeldForPaint(QObject* receiver, const QEvent& event) {
    const QEvent::Type type = event.type();
    const bool paintRequest =
        (type == QEvent::UpdateRequest && receiver->isWidgetType()) ||
        ((type == QEvent::UpdateRequest || type == QEvent::Expose) && receiver->isWindowType());
    if (g_paintDepth == 0 || !paintRequest)
        return false;
    const bool known = std::any_of(g_heldPaints.begin(), g_heldPaints.end(), [&](const HeldPaint& paint) {
        return paint.receiver == receiver && paint.type == type;
    });
    if (!known)
        g_heldPaints.push_back({receiver, type});
    return true;
}

void DeleteWidgetLater(QWidget* frame) {
    // Without its display the program ends at once, and the loss may be found
    // inside the widget's own creation, where hiding it reads what is not
    // made yet: it is left as it is.
    if (DisplayLost())
        return;
    if (g_paintDepth > 0)
        g_doomed.emplace_back(frame);
    else
        HideAndDelete(frame);
}

FrameWidget::FrameWidget(bool caption, int border, QWidget* parent, HWND okTarget)
    : QWidget(parent), m_hasCaption(caption), m_border(border), m_okTarget(caption ? okTarget : nullptr) {
    setAutoFillBackground(false);
}

QRect FrameWidget::OkButton() const {
    if (m_okTarget == nullptr)
        return QRect();
    const int right = width() - m_border - kCaptionButtonInset;
    return QRect(right - kCaptionButtonWidth, m_border + kCaptionButtonInset, kCaptionButtonWidth,
                 kCaptionHeight - 2 * kCaptionButtonInset);
}

void FrameWidget::mousePressEvent(QMouseEvent* event) {
    m_okPressed = event->button() == Qt::LeftButton && OkButton().contains(event->position().toPoint());
    update();
}

void FrameWidget::mouseReleaseEvent(QMouseEvent* event) {
    const bool tapped = m_okPressed && OkButton().contains(event->position().toPoint());
    m_okPressed = false;
    update();
    // As the caption's button of the original: the window gets IDOK.
    if (CWnd* window = tapped ? CWnd::FromHandle(m_okTarget) : nullptr)
        window->PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

QRect FrameWidget::ClientGeometry(const QRect& outer) const {
    return outer.adjusted(m_border, m_border + (m_hasCaption ? kCaptionHeight : 0), -m_border, -m_border);
}

QRect FrameWidget::OuterGeometry(const QRect& client) const {
    return client.adjusted(-m_border, -m_border - (m_hasCaption ? kCaptionHeight : 0), m_border, m_border);
}

void FrameWidget::SetCaption(const QString& caption) {
    m_caption = caption;
    // The display server knows a window by its caption too (tools, viewers).
    setWindowTitle(caption);
    update();
}

void FrameWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), kFrameColour);
    if (m_border > 0) {
        painter.setPen(Qt::black);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    if (m_hasCaption) {
        const QRect bar(m_border, m_border, width() - 2 * m_border, kCaptionHeight);
        painter.fillRect(bar, kCaptionColour);
        painter.setPen(Qt::white);
        QFont font = painter.font();
        font.setBold(true);
        painter.setFont(font);
        const QRect ok = OkButton();
        painter.drawText(bar.adjusted(4, 0, ok.isNull() ? -4 : -(ok.width() + 8), 0),
                         Qt::AlignVCenter | Qt::AlignLeft, m_caption);
        if (!ok.isNull()) {
            painter.fillRect(ok, kFrameColour);
            painter.setPen(m_okPressed ? Qt::black : Qt::white);
            painter.drawLine(ok.topLeft(), ok.topRight());
            painter.drawLine(ok.topLeft(), ok.bottomLeft());
            painter.setPen(m_okPressed ? Qt::white : Qt::black);
            painter.drawLine(ok.bottomLeft(), ok.bottomRight());
            painter.drawLine(ok.topRight(), ok.bottomRight());
            painter.drawText(ok, Qt::AlignCenter, QStringLiteral("OK"));
        }
    }
}

} // namespace platform::ui::detail
