/*
 * Converts points and rectangles between the driver's desktop space and the window system's
 * logical space. Each conversion picks the display that holds the point, then scales about that
 * display's corner by its factor. displayHolding chooses the display, scaleOf and displayScale
 * fall back from a per-display factor to the space's factor and then to 1, and screenCorner shifts
 * by mainOrigin. The Displays defaults give an identity space, no screen and no presentation.
 */
#include "platform/windowspace.h"

#include <cmath>

namespace platform {

namespace {

bool usable(double scale)
{
    return std::isfinite(scale) && scale > 0;
}

// The display a desktop point belongs to, for its screen's corner.
const DisplayInfo *displayHolding(const QPointF &point, const QList<DisplayInfo> &displays)
{
    const DisplayInfo *fallback = nullptr;
    for (const DisplayInfo &display : displays) {
        // The first containing display wins; otherwise the first main display, else the first
        // listed, else null for an empty list.
        if (display.bounds.contains(point))
            return &display;
        if (display.main && !fallback)
            fallback = &display;
    }
    return fallback ? fallback : (displays.isEmpty() ? nullptr : &displays.first());
}

double scaleOf(const DisplayInfo *display, const WindowSpace &space)
{
    if (display)
        return displayScale(space, display->id);
    return usable(space.scale) ? space.scale : 1.0;
}

// The display's top-left corner in the window system: the same in device
// and in logical pixels.
QPointF screenCorner(const DisplayInfo *display, const WindowSpace &space)
{
    return (display ? display->bounds.topLeft() : QPointF()) + space.mainOrigin;
}

QPointF throughDisplay(const QPointF &point, const DisplayInfo *display, const WindowSpace &space)
{
    const QPointF corner = screenCorner(display, space);
    // For a corner of (1920,0), mainOrigin 0 and factor 2, the point (2920,100) maps to (1920,0) +
    // (1000,100)/2 = (2420,50).
    return corner + (point + space.mainOrigin - corner) / scaleOf(display, space);
}

} // namespace

double displayScale(const WindowSpace &space, quint32 displayId)
{
    const auto own = space.displayScales.constFind(displayId);
    if (own != space.displayScales.cend() && usable(*own))
        return *own;
    return usable(space.scale) ? space.scale : 1.0;
}

double scaleAt(const QRectF &bounds, const QList<DisplayInfo> &displays, const WindowSpace &space)
{
    return scaleOf(displayHolding(bounds.center(), displays), space);
}

QPointF windowPointFromBounds(
    const QPointF &point, const QList<DisplayInfo> &displays, const WindowSpace &space)
{
    return throughDisplay(point, displayHolding(point, displays), space);
}

QRectF windowRectFromBounds(
    const QRectF &bounds, const QList<DisplayInfo> &displays, const WindowSpace &space)
{
    const DisplayInfo *display = displayHolding(bounds.center(), displays);
    // The size divides by the same factor as the corner, so 400x300 at factor 2 becomes 200x150.
    return QRectF(throughDisplay(bounds.topLeft(), display, space), bounds.size() / scaleOf(display, space));
}

QPointF boundsPointFromWindow(
    const QPointF &point, const QList<DisplayInfo> &displays, const WindowSpace &space)
{
    const DisplayInfo *holder = nullptr;
    for (const DisplayInfo &display : displays) {
        // A display's logical rectangle keeps its device corner and shrinks by its factor; the
        // first rectangle holding the point wins.
        const QRectF window(screenCorner(&display, space), display.bounds.size() / scaleOf(&display, space));
        if (window.contains(point)) {
            holder = &display;
            break;
        }
    }
    if (!holder)
        holder = displayHolding(QPointF(), displays);
    const QPointF corner = screenCorner(holder, space);
    // This inverts throughDisplay: (2420,50) in the example above gives back (1920,0) + (500,50)*2
    // = (2920,100).
    return corner + (point - corner) * scaleOf(holder, space) - space.mainOrigin;
}

} // namespace platform

namespace platform {

WindowSpace Displays::windowSpace() const
{
    // The default space has a zero origin, factor 1 and no per-display factors, so every mapping
    // returns its input.
    return {};
}

QScreen *Displays::windowScreen(quint32) const
{
    return nullptr;
}

void Displays::present(quint32, QWindow *)
{
}

} // namespace platform
