#pragma once

#include <QImage>
#include <QSizeF>
#include <QString>

class QPainter;

namespace keyactions {

// The recorder's two small buttons as images, drawn from vectors and kept
// for the life of the program: the snapback arrow ("SESnapback") and the
// round remove cross in its three looks ("SERemoveShortcut",
// "SERemoveShortcutRollover", "SERemoveShortcutPressed"). All are 14 x 14
// points, drawn at twice that many pixels so that they stay sharp on a
// high-density screen. Each image's canvas reaches kImageMargin points past
// that square on every side: the arrow's shadow falls below it (its tail's
// lowest point is 13.8 points down, the shadow one point lower and one
// point soft), and a canvas of the square alone cut it off there.
class SESharedImageProvider
{
public:
    static constexpr double kImageMargin = 2; // points

    // The image of that name (the same one each time), its canvas with the
    // margin; a null image for an unknown name.
    static QImage supportingImageWithName(const QString &name);
    // Draws the image of that name with its square's top-left corner at
    // `point`, its margin around it.
    static void drawImage(QPainter &painter, QPointF point, const QString &name);

    // The size of an image in points (0 x 0 for an unknown name).
    static QSizeF sizeForImageName(const QString &name);

    // The drawings, into a painter whose area is size (w, h) points.
    static void drawSnapback(QPainter &painter, QSizeF size);
    // A filled circle, black at 1 - opacity, and a white cross.
    static void drawRemoveShortcutBox(QPainter &painter, QSizeF size, double opacity);
};

} // namespace keyactions
