// The progress bar and the scroll bar control.
#include "platform/ui/controls.h"
#include "platform/ui/gui_thread.h"

#include <QProgressBar>
#include <QScrollBar>

#include <algorithm>

using namespace platform::ui;

// The members hold what was set before the widget existed, and the new bar starts from them.
QWidget* CProgressCtrl::MakeWidget(QWidget* parent) {
    auto* bar = new QProgressBar(parent);
    bar->setTextVisible(false);
    bar->setOrientation((GetStyle() & PBS_VERTICAL) != 0 ? Qt::Vertical : Qt::Horizontal);
    bar->setRange(m_lower, m_upper);
    bar->setValue(m_pos);
    return bar;
}

void CProgressCtrl::ShowRangeAndPos() {
    if (Widget() == nullptr)
        return;
    RunOnGui([&] {
        // A subclass that paints the bar itself has the plain window widget.
        if (auto* bar = qobject_cast<QProgressBar*>(Widget()); bar != nullptr) {
            // Qt wants the lower bound first, so a range set as 100 to 0 is shown as 0 to 100,
            // while GetRange still returns it as it was set.
            bar->setRange(std::min(m_lower, m_upper), std::max(m_lower, m_upper));
            bar->setValue(m_pos);
        } else {
            Invalidate(FALSE);
        }
    });
}

void CProgressCtrl::SetRange32(int lower, int upper) {
    m_lower = lower;
    m_upper = upper;
    // The position follows a shrinking range: 80 becomes 50 when the range changes to 0 to 50.
    m_pos = std::clamp(m_pos, std::min(lower, upper), std::max(lower, upper));
    ShowRangeAndPos();
}

void CProgressCtrl::GetRange(int& lower, int& upper) const {
    lower = m_lower;
    upper = m_upper;
}

int CProgressCtrl::SetPos(int pos) {
    const int old = m_pos;
    m_pos = std::clamp(pos, std::min(m_lower, m_upper), std::max(m_lower, m_upper));
    ShowRangeAndPos();
    return old;
}

int CProgressCtrl::SetStep(int step) {
    const int old = m_step;
    m_step = step;
    return old;
}

int CProgressCtrl::StepIt() {
    // Stepping past the end starts again from the beginning.
    const long long next = static_cast<long long>(m_pos) + m_step;
    const int old = m_pos;
    // The sum is made in 64 bits, so a position near the largest int cannot overflow before the
    // comparison. In 0 to 100 with step 10, 90 goes to 100 and stays there, but 95 gives 105 and
    // restarts at 0, not at 5. With step -10, 5 gives -5, which SetPos clamps to 0.
    SetPos(next > std::max(m_lower, m_upper) ? std::min(m_lower, m_upper) : static_cast<int>(next));
    return old;
}

QWidget* CScrollBar::MakeWidget(QWidget* parent) {
    const bool vertical = (GetStyle() & SBS_VERT) != 0;
    auto* bar = new QScrollBar(vertical ? Qt::Vertical : Qt::Horizontal, parent);
    // `bar` is also the connection's context, so the handler goes away with the widget.
    QObject::connect(bar, &QAbstractSlider::actionTriggered, bar, [this, bar, vertical](int action) {
        UINT code = SB_ENDSCROLL;
        switch (action) {
        case QAbstractSlider::SliderSingleStepAdd:
            code = SB_LINEDOWN;
            break;
        case QAbstractSlider::SliderSingleStepSub:
            code = SB_LINEUP;
            break;
        case QAbstractSlider::SliderPageStepAdd:
            code = SB_PAGEDOWN;
            break;
        case QAbstractSlider::SliderPageStepSub:
            code = SB_PAGEUP;
            break;
        case QAbstractSlider::SliderMove:
            code = SB_THUMBTRACK;
            break;
        default:
            return;
        }
        // Qt emits actionTriggered when sliderPosition has moved but value has not. At value 20
        // with a page step of 10, `wanted` is 30, the slider goes back to 20, and the parent gets
        // SB_PAGEDOWN with 30 in the high word.
        const int wanted = bar->sliderPosition();
        // The position stays until the parent sets it.
        bar->setSliderPosition(bar->value());
        if (CWnd* parent = GetParent())
            parent->SendMessage(vertical ? WM_VSCROLL : WM_HSCROLL,
                                MAKEWPARAM(code, static_cast<UINT>(wanted)),
                                reinterpret_cast<LPARAM>(m_hWnd));
    });
    return bar;
}

// Position and range live in the Qt widget alone, so these methods need the widget to exist. Qt
// limits `pos` to the range.
int CScrollBar::SetScrollPos(int pos, BOOL) {
    int old = 0;
    RunOnGui([&] {
        old = static_cast<QScrollBar*>(Widget())->value();
        static_cast<QScrollBar*>(Widget())->setValue(pos);
    });
    return old;
}

int CScrollBar::GetScrollPos() const {
    int pos = 0;
    RunOnGui([&] { pos = static_cast<QScrollBar*>(Widget())->value(); });
    return pos;
}

void CScrollBar::SetScrollRange(int minPos, int maxPos, BOOL) {
    // Qt moves the current value into the new range if it lies outside.
    RunOnGui([&] { static_cast<QScrollBar*>(Widget())->setRange(minPos, maxPos); });
}

void CScrollBar::GetScrollRange(int* minPos, int* maxPos) const {
    // Both limits are read in one GUI call, so they belong to the same range.
    RunOnGui([&] {
        *minPos = static_cast<QScrollBar*>(Widget())->minimum();
        *maxPos = static_cast<QScrollBar*>(Widget())->maximum();
    });
}
