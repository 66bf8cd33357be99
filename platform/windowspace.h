#pragma once

#include <QList>
#include <QMap>
#include <QPointF>
#include <QRectF>

#include "platform/displays.h"

// Where a window shows up on a display. The driver's desktop space (the
// bounds of Displays: origin at the main display's top-left) is not the
// window system's: X11 puts the origin at the top-left of the whole X screen,
// so a primary monitor right of or below another one sits at an offset, and
// RandR counts device pixels while Qt places windows in logical pixels. Qt
// scales each screen about its own top-left corner (a screen keeps its
// position, its size shrinks by the factor), and each screen may have a
// factor of its own (QT_SCREEN_SCALE_FACTORS, which KDE Plasma sets on X11),
// so a point maps through the display that holds it, at that display's factor.
namespace platform {

struct WindowSpace
{
    // The main display's top-left corner in the window system's device pixels.
    QPointF mainOrigin;
    // Device pixels per logical pixel of the window system (Qt's factor) on a
    // display that has none of its own below.
    double scale = 1.0;
    // The factor of each display whose screen the window system knows, by
    // display id.
    QMap<quint32, double> displayScales;

    friend bool operator==(const WindowSpace &, const WindowSpace &) = default;
};

// Device pixels per logical pixel on that display: its own factor, else the
// space's, or 1 where that is not a positive finite number.
double displayScale(const WindowSpace &space, quint32 displayId);

// The factor of the display that windowRectFromBounds() maps the rectangle
// through: what a window placed there is counted in, points to device pixels.
double scaleAt(const QRectF &bounds, const QList<DisplayInfo> &displays, const WindowSpace &space);

// A rectangle of the desktop space as the window system's logical geometry,
// mapped through the display that holds its centre (the main display, else
// the first, when none does).
QRectF windowRectFromBounds(
    const QRectF &bounds, const QList<DisplayInfo> &displays, const WindowSpace &space);
QPointF windowPointFromBounds(
    const QPointF &point, const QList<DisplayInfo> &displays, const WindowSpace &space);

// The inverse: a point of the window system's logical space (a touch on a
// window) in the desktop space, mapped through the display whose window
// rectangle holds it.
QPointF boundsPointFromWindow(
    const QPointF &point, const QList<DisplayInfo> &displays, const WindowSpace &space);

} // namespace platform
