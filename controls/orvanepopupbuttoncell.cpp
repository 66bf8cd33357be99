/*
 * Paints the closed pop-up button in two calls: drawBorderAndBackground fills the ring, the white
 * field and the cap, and drawTitle draws the elided title on top. The cap, a rounded fill with a
 * chevron and its mirror image, is painted by a lambda handed to a CachedImage together with the
 * cap size and pixel ratio. Enabled and disabled caps use separate CachedImage members. Only the
 * part of the cap that popUpCapSource picks is copied onto the frame.
 */
#include "controls/orvanepopupbuttoncell.h"

#include <QFontMetricsF>
#include <QPainter>

#include "controls/kitgeometry.h"
#include "controls/kitpaint.h"
#include "controls/kitstyle.h"

namespace controls {

namespace {

const QString kChevron = QStringLiteral("\u2303");

} // namespace

// The ring colour and the cap colour are public, so a page may change them before painting.
OrvanePopUpButtonCell::OrvanePopUpButtonCell()
    : bdColor(grey(200))
    , bgColor(kGreen)
{ }

void OrvanePopUpButtonCell::drawBorderAndBackground(
    QPainter &painter, QRectF frame, qreal devicePixelRatio, bool focused, bool enabled)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The ring is filled first and the white field is filled over it, so only the ring's rim stays
    // visible.
    fillRounded(painter, popUpRing(frame), focused ? kLightGreen : bdColor);
    RoundedRect inside = popUpInside(frame);
    // A focused field shrinks by one pixel on each side, so one pixel more of the light green ring
    // shows all round.
    if (focused)
        inside.rect.adjust(1, 1, -1, -1);
    fillRounded(painter, inside, kWhite);
    // The cap size comes from popUpInside before the focus inset, so focus never changes the size
    // asked of the image.
    const QSizeF capSize = popUpInside(frame).rect.size();
    const QColor cap = enabled ? bgColor : kDisabledFill;
    const QImage &image = (enabled ? m_bgImage : m_disabledImage).image(capSize, devicePixelRatio, [cap](QPainter &p, QSizeF size) {
        fillRounded(p, { QRectF(QPointF(0, 0), size), 12 }, cap);
        const QFont font = kitFont();
        const QFontMetricsF metrics(font);
        const QSizeF chevron(metrics.horizontalAdvance(kChevron), metrics.height());
        p.setFont(font);
        p.setPen(kWhite);
        const QPointF up = popUpChevronUp(size, chevron);
        p.drawText(QRectF(up, chevron), Qt::AlignLeft | Qt::AlignTop, kChevron);
        // The same text mirrored top to bottom.
        const QPointF down = popUpChevronDown(size, chevron);
        p.save();
        // Translating to the bottom of the chevron box and then scaling y by -1 puts text drawn
        // from 0 to h between down.y + h and down.y, upside down.
        p.translate(down.x(), down.y() + chevron.height());
        p.scale(1, -1);
        p.drawText(QRectF(QPointF(0, 0), chevron), Qt::AlignLeft | Qt::AlignTop, kChevron);
        p.restore();
    });
    // The source rectangle is in logical units; multiplying by the image's pixel ratio addresses
    // its device pixels, while the target keeps the logical size.
    const QRectF source = popUpCapSource(capSize);
    const qreal ratio = image.devicePixelRatio();
    painter.drawImage(QRectF(popUpCapTarget(frame), source.size()), image,
        QRectF(source.topLeft() * ratio, source.size() * ratio));
    painter.restore();
}

void OrvanePopUpButtonCell::drawTitle(
    QPainter &painter, QRectF frame, const QString &title, const QColor &color)
{
    const QFont font = kitFont();
    const QFontMetricsF metrics(font);
    const QRectF rect = popUpTitleRect(frame, metrics.height());
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
        metrics.elidedText(title, Qt::ElideRight, rect.width()));
    painter.restore();
}

} // namespace controls
