#include "ovhudwin.h"

#include <QPainter>
#include <QPainterPath>

namespace driver {

OVHUDWin::OVHUDWin(const QColor &box, double radius)
    // Bypassing the window manager (an override-redirect window on X11,
    // Xwayland's included): no manager places, tiles or focuses it, so it
    // appears where it is put and the window the user works in keeps the
    // focus. Sway tiles and focuses a managed one whatever its hints say.
    : QWidget(nullptr,
        Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
            | Qt::NoDropShadowWindowHint | Qt::X11BypassWindowManagerHint)
    , m_box(box)
    , m_radius(radius)
{
    // Not a tool window: showing one of those raises it through the window
    // system, which some platforms refuse with a warning at every notice.
    // The notification type keeps it off the task bar all the same.
    setAttribute(Qt::WA_X11NetWmWindowTypeNotification);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
}

QPainterPath OVHUDWin::boxPath() const
{
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    return box;
}

void OVHUDWin::setTranslucent(bool translucent)
{
    if (translucent == m_translucent)
        return;
    m_translucent = translucent;
    updateMask();
    update();
}

void OVHUDWin::updateMask()
{
    if (m_translucent)
        clearMask();
    else
        setMask(QRegion(boxPath().toFillPolygon().toPolygon()));
}

void OVHUDWin::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (!m_translucent)
        updateMask();
}

void OVHUDWin::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (!m_translucent) {
        // Every pixel inside the mask fully covered: a half-covered edge
        // pixel would show black.
        QColor solid = m_box;
        solid.setAlphaF(1);
        painter.fillRect(rect(), solid);
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath box = boxPath();
    // The content is clipped to the box, so nothing pokes out at the corners.
    painter.setClipPath(box);
    painter.fillPath(box, m_box);
}

} // namespace driver
