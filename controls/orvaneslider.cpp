/*
 * A horizontal slider that holds a double value between m_min and m_max, while QAbstractSlider's
 * integer value mirrors it as thousandths of the range. Keys, presses and drags go through moveTo,
 * which clamps, snaps to tick marks when only tick values are allowed, stores and emits moved.
 * setDoubleValue and setRange call store directly, so they emit doubleValueChanged but not moved.
 * store is the one place that updates the integer value, repaints, notifies accessibility and
 * emits doubleValueChanged. Painting draws the track, the green value part, the ticks and the knob
 * from the kitgeometry helpers.
 */
#include "controls/orvaneslider.h"

#include <algorithm>
#include <cmath>

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "controls/kitaccessible.h"
#include "controls/kitgeometry.h"
#include "controls/kitpaint.h"
#include "controls/kitstyle.h"

namespace controls {

namespace {

const QColor kKnobRing = grey(174);
constexpr int kIntegerSteps = 1000; // QAbstractSlider's integer value: thousandths
// The arrow keys move by a hundredth of the range, unless stepsPerRange switches to tick
// intervals; the page keys move ten steps.
constexpr int kStepsPerRange = 100;
constexpr int kStepsPerPage = 10;

} // namespace

OrvaneSlider::OrvaneSlider(QWidget *parent)
    : QSlider(Qt::Horizontal, parent)
{
    installKitAccessibility();
    setFocusPolicy(Qt::TabFocus);
    // The integer range stays 0..1000 for any double range; the double range lives in m_min and
    // m_max.
    QAbstractSlider::setRange(0, kIntegerSteps);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize OrvaneSlider::sizeHint() const
{
    return QSize(160, int(sliderHeight(hasTickMarks())));
}

QSize OrvaneSlider::minimumSizeHint() const
{
    return QSize(int(kSliderKnobBox) * 2, int(sliderHeight(hasTickMarks())));
}

double OrvaneSlider::clamped(double value) const
{
    // NaN or infinity falls to the minimum. std::max keeps the upper bound at or above m_min,
    // which std::clamp requires.
    if (!std::isfinite(value))
        return m_min;
    return std::clamp(value, m_min, std::max(m_min, m_max));
}

double OrvaneSlider::fraction() const
{
    // An empty range gives fraction 0, so the knob sits at the left end.
    return m_max > m_min ? (m_value - m_min) / (m_max - m_min) : 0.0;
}

int OrvaneSlider::stepsPerRange() const
{
    // With tick values only and at least two ticks, one step is one tick interval: 5 ticks give 4
    // steps per range.
    return m_tickValuesOnly && m_tickMarks > 1 ? m_tickMarks - 1 : kStepsPerRange;
}

double OrvaneSlider::step() const
{
    return std::max(0.0, m_max - m_min) / stepsPerRange();
}

void OrvaneSlider::moveBySteps(int steps)
{
    // Steps land on the grid of steps from the minimum, each value computed
    // afresh (25 / 100, not 0.24 + 0.01), so repeated keys never drift.
    const int count = stepsPerRange();
    const double range = m_max - m_min;
    // Written as !(range > 0), so an empty range returns before the division below.
    if (!(range > 0))
        return;
    // With range 0..1, value 0.24 and count 100, at is 24 and one step up asks for 25/100 = 0.25.
    // A value between steps is first rounded to the nearest step.
    const double at = std::round((m_value - m_min) / range * count);
    moveTo(m_min + (at + steps) * range / count);
}

void OrvaneSlider::store(double value)
{
    // An unchanged value returns here, so no signal or accessibility event repeats.
    if (value == m_value)
        return;
    m_value = value;
    // With range 0..10 and value 2.5, the fraction is 0.25 and the integer value 250.
    QAbstractSlider::setValue(int(std::lround(fraction() * kIntegerSteps)));
    update();
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, m_value);
        QAccessible::updateAccessibility(&event);
    }
    emit doubleValueChanged(m_value);
}

void OrvaneSlider::setDoubleValue(double value)
{
    store(clamped(value));
}

void OrvaneSlider::setRange(double minValue, double maxValue)
{
    m_min = std::isfinite(minValue) ? minValue : 0.0;
    m_max = std::isfinite(maxValue) ? std::max(m_min, maxValue) : m_min;
    const double value = clamped(m_value);
    // NaN compares unequal to every value, so store cannot return early and recomputes the integer
    // value for the new range even when the double value is unchanged.
    m_value = std::nan(""); // the integer value follows the new range
    store(value);
}

void OrvaneSlider::setNumberOfTickMarks(int count)
{
    m_tickMarks = std::max(0, count);
    setTickPosition(m_tickMarks > 0 ? QSlider::TicksBelow : QSlider::NoTicks);
    // updateGeometry is needed because sliderHeight, and with it both size hints, depends on
    // hasTickMarks.
    updateGeometry();
    update();
}

void OrvaneSlider::setAllowsTickMarkValuesOnly(bool only)
{
    // Only later moves snap; the current value stays as it is.
    m_tickValuesOnly = only;
}

void OrvaneSlider::moveTo(double value)
{
    value = clamped(value);
    if (m_tickValuesOnly && m_tickMarks > 1 && m_max > m_min) {
        const int ticks = m_tickMarks - 1;
        // With range 0..10, 5 ticks (4 intervals) and value 6.3: 0.63 × 4 = 2.52 rounds to 3,
        // which gives 7.5.
        value = clamped(
            m_min + std::round((value - m_min) / (m_max - m_min) * ticks) * (m_max - m_min) / ticks);
    }
    // A value that snaps back to the current one returns before moved, so a drag within one tick
    // interval emits nothing.
    if (value == m_value)
        return;
    store(value);
    emit moved(m_value);
}

void OrvaneSlider::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down:
        moveBySteps(-1);
        break;
    case Qt::Key_Right:
    case Qt::Key_Up:
        moveBySteps(1);
        break;
    case Qt::Key_PageDown:
        moveBySteps(-kStepsPerPage);
        break;
    case Qt::Key_PageUp:
        moveBySteps(kStepsPerPage);
        break;
    case Qt::Key_Home:
        moveTo(m_min);
        break;
    case Qt::Key_End:
        moveTo(m_max);
        break;
    default:
        // Keys not handled here are ignored, so the parent widget receives them.
        event->ignore();
        return;
    }
    event->accept();
}

void OrvaneSlider::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_dragging = true;
    setSliderDown(true);
    const QRectF bar = sliderBarRect(size(), hasTickMarks());
    // A press moves the value straight to the pressed point rather than by a page.
    moveTo(m_min + sliderFractionAt(bar, event->position().x()) * (m_max - m_min));
}

void OrvaneSlider::mouseMoveEvent(QMouseEvent *event)
{
    // Moves only count after a left press in this slider, until its release.
    if (!m_dragging)
        return;
    const QRectF bar = sliderBarRect(size(), hasTickMarks());
    moveTo(m_min + sliderFractionAt(bar, event->position().x()) * (m_max - m_min));
}

void OrvaneSlider::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_dragging) {
        m_dragging = false;
        setSliderDown(false);
    }
}

void OrvaneSlider::wheelEvent(QWheelEvent *event)
{
    // The wheel scrolls the page, never a setting by accident.
    event->ignore();
}

void OrvaneSlider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool enabled = isEnabled();
    const bool ticks = hasTickMarks();
    const QRectF bar = sliderBarRect(size(), ticks);
    fillRounded(painter, sliderTrack(bar), enabled ? kWhite : kDisabledFill);
    // A disabled bar is grey all along: its knob still tells the value.
    const auto part = sliderValuePart(bar, fraction(), ticks);
    if (part && enabled)
        fillRounded(painter, *part, kGreen);

    const QRectF knob = sliderKnobRect(size(), fraction(), ticks);
    if (ticks) {
        painter.setPen(QPen(kKnobRing, 1));
        const double top = knob.bottom() + 2;
        for (int i = 0; i < m_tickMarks; ++i) {
            // The x is rounded to a whole pixel and then offset by 0.5, so the 1-pixel pen covers
            // exactly one pixel column.
            const double x = std::round(sliderTickX(bar, i, m_tickMarks)) + 0.5;
            painter.drawLine(QPointF(x, top), QPointF(x, top + kSliderTickLength));
        }
    }
    // The ring is stroked on the disc's edge: half of it lies outside.
    painter.setPen(QPen(hasFocus() ? kLightGreen : kKnobRing, 2));
    painter.setBrush(enabled ? kWhite : kDisabledFill);
    painter.drawEllipse(sliderKnobCircle(knob, ticks));
}

} // namespace controls
