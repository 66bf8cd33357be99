#pragma once

#include <optional>

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

namespace platform::native {

// wl_output's transform, which Mutter and KDE's output device number the same
// way: 0 normal, 1..3 a turn of 90, 180 and 270 degrees counter-clockwise,
// 4..7 the same mirrored. The driver's degrees turn the same way as RandR's
// rotation (xrandrdisplays.h), whose quarter turn Xwayland gives for
// transform 1. Mirrored transforms read as their turn.
int degreesFromTransform(quint32 transform);
std::optional<quint32> transformFromDegrees(int degrees);

// An output's size in the compositor's layout: its mode's pixels over its
// scale, with width and height swapped at a quarter turn. Rounded as the
// compositors round it.
QSize layoutSize(QSize modePixels, double scale, quint32 transform);

// Where every output goes when outputs[turning] takes the size newSize and
// keeps its top-left corner: an output that began at or right of the turning
// one's right edge moves by the change of its width, one at or below its
// bottom edge by the change of its height, so that outputs side by side stay
// side by side without overlapping or leaving a gap.
QList<QRect> layoutAfterResize(const QList<QRect> &outputs, qsizetype turning, QSize newSize);

// An output as a turn sees it: its connector, its place in the layout and
// its transform.
struct LaidOutput
{
    QString connector;
    QRect rect;
    quint32 transform = 0;
};

// What turning one output to degrees makes of the layout: which output turns,
// its new transform (a mirrored one stays mirrored) and every output's new
// place (layoutAfterResize with the turned output's width and height swapped
// when the turn changes between upright and sideways). nullopt when no output
// has that connector or degrees is not a quarter turn.
struct Turn
{
    qsizetype index = -1;
    quint32 transform = 0;
    QList<QRect> placed;
};
std::optional<Turn> planTurn(const QList<LaidOutput> &outputs, const QString &connector, int degrees);

} // namespace platform::native
