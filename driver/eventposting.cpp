/*
 * Turns pen samples into platform events for one tablet model row. Each post method maps the pen's
 * current and last sample through prepareEventDataPost with the context's settings, screens and
 * calibration, then appends OVEvents, log effects or calibration touches to an Effects list; it
 * appends no event when the mapping gives no result. postPointEvent keeps state across calls: the
 * time and place of the last press and the last drag point. A second quick press close to the
 * first becomes a four-event double click unless the front application is on the exception list.
 */
#include "eventposting.h"

#include <cmath>

#include <QStringList>

#include "driver/penparser.h"
#include "platform/launchers.h"
#include "store/ovmodels.h"

namespace driver {

namespace {

using platform::OVEvent;
namespace type = platform::eventtype;
namespace field = platform::eventfield;
namespace flag = platform::eventflag;

// In the Finder a quick second tap is a double click wherever it lands, and a
// drag does not end the click.
const QString kFinderBundleId = QStringLiteral("com.apple.finder");
// Lightroom reads the drag's deltas, not its positions.
const QString kLightroomBundleId = QStringLiteral("com.adobe.Lightroom");

// A second tap this close to the first, in points, on both axes, is the same spot.
constexpr double kDoubleClickSlop = 2.0;
// lastMouseDragPoint before the first drag after a press or release.
const QPointF kNoDragPoint(-404, -404);

// Mouse-event subtypes that mark an event as a tablet point or as a proximity change, set on point
// events and on the proximity's companion move.
constexpr qint64 kMouseSubtypeTabletPoint = 1;
constexpr qint64 kMouseSubtypeTabletProximity = 2;
constexpr qint64 kPointerTypePen = 1;
// The capability mask the pen has always announced on entering and leaving.
constexpr qint64 kProximityCapabilities = 0x17C7;

// Both axes must lie within 2 points, inclusive: (10, 10) and (12, 9) are near, (13, 10) is not.
bool isNear(QPointF a, QPointF b)
{
    return std::fabs(a.x() - b.x()) <= kDoubleClickSlop
        && std::fabs(a.y() - b.y()) <= kDoubleClickSlop;
}

void setProximityFields(OVEvent &event, bool enter)
{
    // The companion move carries the same proximity fields as the proximity event itself; the
    // enter field is 1 on entering and 0 on leaving.
    event.setInteger(field::TabletProximityEventEnterProximity, enter ? 1 : 0);
    event.setInteger(field::TabletProximityEventPointerType, kPointerTypePen);
    event.setInteger(field::TabletProximityEventCapabilityMask, kProximityCapabilities);
}

OVEvent mouseEvent(quint32 eventType, quint32 button, const OVEventDataPost &post)
{
    OVEvent event;
    event.kind = OVEvent::Kind::Mouse;
    event.type = eventType;
    event.button = button;
    event.x = post.loc.x;
    event.y = post.loc.y;
    return event;
}

} // namespace

bool isDoubleClickExcepted(const platform::FrontApplication &front)
{
    // Names in the first list match when the front application's name contains them, names in the
    // second only when it equals them.
    static const QStringList kContained = {QStringLiteral("Photoshop"), QStringLiteral("Safari")};
    static const QStringList kEqual = {
        QStringLiteral("Krita"),
        QStringLiteral("FireAlpaca"),
        QStringLiteral("MediBang Paint Pro"),
        QStringLiteral("SketchBook"),
        QStringLiteral("Pixelmator"),
        QStringLiteral("GoodNotes"),
        QStringLiteral("Microsoft OneNote"),
        QStringLiteral("CLIP STUDIO PAINT"),
        QStringLiteral("优动漫 PAINT"),
        QStringLiteral("Vectornator Pro"),
        QStringLiteral("Tayasui Sketches"),
        QStringLiteral("WPS Office"),
        QStringLiteral("Notability"),
        QStringLiteral("Monosnap"),
        QStringLiteral("Pavrel"),
        QStringLiteral("Google Chrome"),
        QStringLiteral("Firefox"),
        QStringLiteral("OrvaneTabletSetting"),
        // Debian's Firefox is the Extended Support Release, named so in its
        // entry and its window class.
        QStringLiteral("Firefox ESR"),
        QStringLiteral("firefox-esr"),
    };
    for (const QString &part : kContained) {
        if (front.hasNameContaining(part))
            return true;
    }
    for (const QString &name : kEqual) {
        if (front.isNamed(name))
            return true;
    }
    // Under Wine a Windows version's windows go by its program file in lower
    // case, which is the name without blanks ("CLIP STUDIO PAINT" runs
    // CLIPStudioPaint.exe, whose windows are "clipstudiopaint.exe"), also
    // where no desktop entry tells which application that is.
    for (const QString &name : kEqual) {
        // The name is copied before remove() because remove() changes the string in place and the
        // list is const.
        if (front.isNamed(platform::wineWindowClass(QString(name).remove(u' '))))
            return true;
    }
    return false;
}

PenEventPosting::PenEventPosting(const store::ModelRow &row, PenState &pen)
    : m_row(row)
    , m_pen(pen)
{
}

MappingInput PenEventPosting::mappingInput(const PipelineContext &context) const
{
    MappingInput input;
    input.eventData = m_pen.eventData;
    input.lastEventData = m_pen.lastEventData;
    input.isMouseDown = m_pen.isMouseDown;
    input.settings = context.settings;
    input.screens = context.screens;
    input.model = mappingModel(m_row, context.firmware115, context.monitorNamePresent);
    input.calibration = context.calibration;
    // Only the relative mode's first sample needs the pointer.
    if (needsPointer(context.settings))
        input.pointerPosition = context.pointer;
    return input;
}

std::optional<OVEventDataPost> PenEventPosting::prepareEventDataPost(
    const PipelineContext &context, Effects &out)
{
    bool tBelowZero = false;
    // m_mapping is passed to every call and so carries mapping state from one sample to the next.
    const std::optional<OVEventDataPost> post
        = driver::prepareEventDataPost(mappingInput(context), m_mapping, &tBelowZero);
    // A negative t adds a warning effect, but the mapped result is still returned and used.
    if (tBelowZero)
        out.emplace_back(LogEffect { QtWarningMsg, QStringLiteral("t < 0") });
    return post;
}

void PenEventPosting::postMouseEvent(
    quint32 eventType, quint32 button, const PipelineContext &context, Effects &out)
{
    const std::optional<OVEventDataPost> mapped = prepareEventDataPost(context, out);
    if (!mapped)
        return;
    out.emplace_back(mouseEvent(eventType, button, *mapped));
}

void PenEventPosting::postMouseDoubleClickEvent(const PipelineContext &context, Effects &out)
{
    const std::optional<OVEventDataPost> mapped = prepareEventDataPost(context, out);
    if (!mapped)
        return;
    // One event, changed between the four posts; the first pair keeps the
    // click state it was made with.
    OVEvent event = mouseEvent(type::LeftMouseDown, 0, *mapped);
    event.setDouble(field::MouseEventPressure, 1.0);
    out.emplace_back(event);
    event.type = type::LeftMouseUp;
    event.setDouble(field::MouseEventPressure, 0.0);
    out.emplace_back(event);
    // The click state of 2 is set only before the second pair, so its down and up count as the
    // second click.
    event.setInteger(field::MouseEventClickState, 2);
    event.type = type::LeftMouseDown;
    event.setDouble(field::MouseEventPressure, 1.0);
    out.emplace_back(event);
    event.type = type::LeftMouseUp;
    event.setDouble(field::MouseEventPressure, 0.0);
    out.emplace_back(std::move(event));
}

void PenEventPosting::postMouseScrollWheelEvent(qint32 lines, Effects &out)
{
    OVEvent event;
    event.kind = OVEvent::Kind::Scroll;
    event.type = type::ScrollWheel;
    event.lines = lines;
    out.emplace_back(std::move(event));
}

void PenEventPosting::postProximityEvent(bool enter, const PipelineContext &context, Effects &out)
{
    // With ovCM equal to 1, the last sample's location is set to the current one before mapping,
    // so mapping sees no difference between the two locations.
    if (context.settings.ovCM == 1)
        m_pen.lastEventData.loc = m_pen.eventData.loc;
    const std::optional<OVEventDataPost> mapped = prepareEventDataPost(context, out);
    if (!mapped)
        return;

    OVEvent proximity;
    proximity.kind = OVEvent::Kind::Tablet;
    proximity.type = type::TabletProximity;
    proximity.x = mapped->loc.x;
    proximity.y = mapped->loc.y;
    setProximityFields(proximity, enter);

    OVEvent moved = mouseEvent(type::MouseMoved, 0, *mapped);
    moved.setInteger(field::MouseEventSubtype, kMouseSubtypeTabletProximity);
    setProximityFields(moved, enter);

    // Entering posts the proximity event before the move, and leaving posts it after the move, so
    // the proximity change brackets the pen's moves.
    if (enter) {
        out.emplace_back(std::move(proximity));
        out.emplace_back(std::move(moved));
    } else {
        out.emplace_back(std::move(moved));
        out.emplace_back(std::move(proximity));
    }
}

void PenEventPosting::postPointEvent(quint32 eventType, const PipelineContext &context, Effects &out)
{
    const std::optional<OVEventDataPost> mapped = prepareEventDataPost(context, out);
    if (!mapped)
        return;
    const QPointF p(mapped->loc.x, mapped->loc.y);
    OVEvent event = mouseEvent(eventType, 0, *mapped);
    event.setInteger(field::MouseEventSubtype, kMouseSubtypeTabletPoint);
    event.setInteger(field::MouseEventClickState, 1);
    // Flags start at zero and are rebuilt from the held modifiers below.
    event.flags = 0;

    const platform::FrontApplication &front = context.front;
    const bool isFinder = front.bundleId == kFinderBundleId;
    // Full pressure while the curve is switched off.
    const double pressure = context.settings.ovPressure ? double(mapped->fpres) : 1.0;

    switch (eventType) {
    case type::LeftMouseDragged: {
        // The first drag after a press or release measures from the press point.
        if (m_lastMouseDragPoint == kNoDragPoint)
            m_lastMouseDragPoint = m_lastMouseDownPoint;
        // Deltas are truncated toward zero: a drag from 100.0 to 103.7 gives 3, and one from 100
        // to 96.4 gives -3. The drag point is updated for every application.
        if (front.bundleId.contains(kLightroomBundleId)) {
            event.setInteger(field::MouseEventDeltaX,
                             qint64(std::trunc(p.x() - m_lastMouseDragPoint.x())));
            event.setInteger(field::MouseEventDeltaY,
                             qint64(std::trunc(p.y() - m_lastMouseDragPoint.y())));
        }
        m_lastMouseDragPoint = p;
        // A drag away from the press ends the click: the next tap is a first one.
        if (!isFinder && !isNear(p, m_lastMouseDownPoint))
            m_lastMouseDownTime.reset();
        event.setInteger(field::TabletEventPointButtons, 1);
        event.setDouble(field::MouseEventPressure, pressure);
        event.setDouble(field::TabletEventPointPressure, pressure);
        break;
    }
    case type::LeftMouseUp:
        // A release forgets the drag point, so the next drag measures from its own press.
        m_lastMouseDragPoint = kNoDragPoint;
        event.setInteger(field::TabletEventPointButtons, 1);
        break;
    case type::LeftMouseDown: {
        m_lastMouseDragPoint = kNoDragPoint;
        const double now = context.now;
        // A press is a double-click candidate when an earlier press is remembered, lies within the
        // interval, and is either near or in the Finder. With an interval of 0.5, presses at 10.0
        // and 10.3 one point apart qualify.
        const bool candidate = m_lastMouseDownTime
            && now - *m_lastMouseDownTime <= context.doubleClickInterval
            && (isFinder || isNear(p, m_lastMouseDownPoint));
        // A double click clears the remembered time, so a third quick tap starts a new click. The
        // single press event is not appended; postMouseDoubleClickEvent maps again and appends its
        // four events.
        if (candidate && !isDoubleClickExcepted(front)) {
            m_lastMouseDownTime.reset();
            m_lastMouseDownPoint = p;
            postMouseDoubleClickEvent(context, out);
            return;
        }
        // Otherwise this press is remembered as the first of a possible double click.
        m_lastMouseDownTime = now;
        m_lastMouseDownPoint = p;
        // While calibrating a pen display, a press also reports a touch: whether any edge flag is
        // set, the mapped point, and the raw location as whole part × 256 plus the fraction (ix 3,
        // dx 128 gives 896).
        if (context.calibrating && m_row.penDisplay) {
            const bool edge
                = context.psminxing || context.psminying || context.psmaxxing || context.psmaxying;
            const OVEventData::Loc &loc = m_pen.eventData.loc;
            out.emplace_back(CalibrationTouchEffect {
                edge, p, QPointF(qint64(loc.ix) * 256 + loc.dx, qint64(loc.iy) * 256 + loc.dy) });
        }
        event.setInteger(field::TabletEventPointButtons, 1);
        event.setDouble(field::MouseEventPressure, pressure);
        break;
    }
    default:
        break;
    }

    // Tilt is set only for models whose row has tilt.
    if (m_row.tilt) {
        event.setDouble(field::TabletEventTiltX, mapped->ftilt.x);
        event.setDouble(field::TabletEventTiltY, mapped->ftilt.y);
    }

    const HeldModifiers &held = context.modifiers;
    quint64 flags = event.flags;
    // Each held modifier key contributes its flag to the event's flags.
    if (held.keyCode_Command)
        flags = flag::Command;
    if (held.keyCode_Option)
        flags |= flag::Option;
    if (held.keyCode_Shift)
        flags |= flag::Shift;
    if (held.keyCode_Control)
        flags |= flag::Control;
    event.flags = flags;
    out.emplace_back(std::move(event));
}

} // namespace driver
