/*
 * Pure geometry for turning outputs. It converts between transform numbers and degrees, sizes an
 * output in the layout, and plans how a quarter turn reshapes the layout. planTurn finds the
 * output, computes its new transform and its possibly swapped size, then has layoutAfterResize
 * shift the outputs right of and below it.
 */
#include "outputlayout.h"

#include <cmath>

namespace platform::native {

namespace {

// The low two bits (value modulo 4) are the turn, and 4..7 add mirroring.
constexpr quint32 kTransformTurns = 4;
constexpr quint32 kTransformCount = 8;

} // namespace

int degreesFromTransform(quint32 transform)
{
    // Values of 8 and above read as 0. Transform 5, mirrored at a quarter turn, reads as 90.
    return transform < kTransformCount ? int(transform % kTransformTurns) * 90 : 0;
}

std::optional<quint32> transformFromDegrees(int degrees)
{
    switch (degrees) {
    case 0: return 0;
    case 90: return 1;
    case 180: return 2;
    case 270: return 3;
    default: return std::nullopt;
    }
}

QSize layoutSize(QSize modePixels, double scale, quint32 transform)
{
    // A zero, negative, NaN or infinite scale counts as 1. For example, 2560x1440 at scale 1.5
    // rounds to 1707x960.
    if (!(scale > 0) || !std::isfinite(scale))
        scale = 1.0;
    QSize size(int(std::lround(modePixels.width() / scale)), int(std::lround(modePixels.height() / scale)));
    if (degreesFromTransform(transform) % 180 != 0)
        size.transpose();
    return size;
}

QList<QRect> layoutAfterResize(const QList<QRect> &outputs, qsizetype turning, QSize newSize)
{
    // An index out of range returns the layout unchanged.
    if (turning < 0 || turning >= outputs.size())
        return outputs;
    const QRect old = outputs.at(turning);
    const int dw = newSize.width() - old.width();
    const int dh = newSize.height() - old.height();
    const int right = old.x() + old.width();
    const int bottom = old.y() + old.height();
    QList<QRect> moved = outputs;
    for (qsizetype i = 0; i < moved.size(); ++i) {
        QRect &one = moved[i];
        if (i == turning) {
            one.setSize(newSize);
            continue;
        }
        // Example: an output at (0,0) going from 1920x1080 to 1080x1920 gives dw=-840 and dh=840.
        // A neighbour at x=1920 moves to x=1080, and one at y=1080 moves to y=1920. Outputs left
        // of or above it stay put.
        if (one.x() >= right)
            one.translate(dw, 0);
        if (one.y() >= bottom)
            one.translate(0, dh);
    }
    return moved;
}

std::optional<Turn> planTurn(const QList<LaidOutput> &outputs, const QString &connector, int degrees)
{
    const std::optional<quint32> turn = transformFromDegrees(degrees);
    if (!turn)
        return std::nullopt;
    QList<QRect> rects;
    Turn plan;
    for (qsizetype i = 0; i < outputs.size(); ++i) {
        // Only the first output with that connector is taken.
        if (plan.index < 0 && outputs.at(i).connector == connector)
            plan.index = i;
        rects.append(outputs.at(i).rect);
    }
    if (plan.index < 0)
        return std::nullopt;
    const LaidOutput &turned = outputs.at(plan.index);
    // Keeps the mirror bit and replaces the two turn bits. Transform 5 turned to 180 gives 6.
    plan.transform = (turned.transform & ~3u) | *turn;
    QSize size = turned.rect.size();
    // Swaps when the turn changes by an odd number of quarter turns. Going 90 to 180 gives -90,
    // which swaps. Going 90 to 270 gives -180, which leaves the size as is.
    if ((degreesFromTransform(turned.transform) - degrees) % 180 != 0)
        size.transpose();
    plan.placed = layoutAfterResize(rects, plan.index, size);
    return plan;
}

} // namespace platform::native
