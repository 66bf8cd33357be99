/*
 * Paints the kit's shared pieces: rounded fills, button titles with their focus ring, menu items
 * with a tick on the chosen one, and the width a titled button needs. Every title uses kitFont
 * (the system font at 14 pixels) with kTitleFlags, and shows or hides mnemonic underlines as the
 * widget's style says. titleColor gives a disabled widget's title the kit's disabled grey,
 * whatever colour is asked for.
 */
#include "controls/kitpaint.h"

#include <cmath>

#include <QFontMetricsF>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QWidget>

#include "controls/kitstyle.h"

namespace controls {

namespace {

constexpr int kTitleFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;

} // namespace

void fillRounded(QPainter &painter, const RoundedRect &shape, const QColor &color)
{
    // An empty or inverted rectangle paints nothing.
    if (!shape.rect.isValid())
        return;
    QPainterPath path;
    path.addRoundedRect(shape.rect, shape.radius, shape.radius);
    painter.fillPath(path, color);
}

void drawButtonTitle(
    QPainter &painter, const QWidget &widget, QRectF rect, const QString &title, const QColor &color)
{
    painter.setFont(kitFont());
    painter.setPen(color);
    painter.drawText(rect, kTitleFlags | mnemonicFlag(widget), title);
}

qreal paintRatio(const QPainter &painter)
{
    const QPaintEngine *engine = painter.paintEngine();
    // Prefers the paint engine's device, which can differ from painter.device() when painting is
    // redirected; with no device at all the ratio is 1.0.
    const QPaintDevice *device = engine && engine->paintDevice() ? engine->paintDevice() : painter.device();
    return device ? device->devicePixelRatioF() : 1.0;
}

int mnemonicFlag(const QWidget &widget)
{
    return widget.style()->styleHint(QStyle::SH_UnderlineShortcut, nullptr, &widget) ? Qt::TextShowMnemonic
                                                                                     : Qt::TextHideMnemonic;
}

void drawTitleFocus(QPainter &painter, QRectF rect, const QString &title)
{
    const QFontMetricsF metrics(kitFont());
    // Measured with mnemonics shown, so an '&' marker takes no width and the ring hugs the letters
    // actually drawn.
    QRectF text = metrics.boundingRect(rect, kTitleFlags | Qt::TextShowMnemonic, title);
    // The ring stands 2 pixels clear of the text at each side and 1 pixel above and below.
    text.adjust(-2, -1, 2, 1);
    painter.save();
    painter.setPen(QPen(kLightGreen, 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(text, 3, 3);
    painter.restore();
}

void drawMenuItem(QPainter &painter, QRectF bounds, const QString &title, bool highlighted, bool on)
{
    painter.save();
    painter.fillRect(bounds, highlighted ? kLightGreen : kWhite);
    const QFont font = kitFont();
    painter.setFont(font);
    painter.setPen(highlighted ? kWhite : kBlack);
    painter.drawText(menuItemTitleRect(bounds), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, title);
    // The tick is drawn in the title's colour at the spot kit geometry gives for this font height,
    // in a box as wide as the item.
    if (on) {
        const QFontMetricsF metrics(font);
        const QPointF tick = menuItemTickTopLeft(bounds, metrics.height());
        painter.drawText(QRectF(tick, QSizeF(bounds.width(), metrics.height())),
            Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, QStringLiteral("\u2713"));
    }
    painter.restore();
}

QSize titledButtonSizeHint(int height, const QString &title)
{
    const QFontMetricsF metrics(kitFont());
    const QRectF text = metrics.boundingRect(QRectF(), kTitleFlags | Qt::TextShowMnemonic, title);
    // Width is where the title starts in a frame of this height, plus the text width, rounded up,
    // plus 4: a title starting at 10 with text 47.3 wide gives ceil(57.3) + 4 = 62.
    return QSize(int(std::ceil(buttonTitleRect(QRectF(0, 0, 0, height)).x() + text.width())) + 4, height);
}

QColor titleColor(const QWidget &widget, const QColor &color)
{
    // A disabled widget's title is always kDisabledTitle, whatever colour is passed.
    return widget.isEnabled() ? color : kDisabledTitle;
}

} // namespace controls
