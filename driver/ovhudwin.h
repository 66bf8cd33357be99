#pragma once

#include <QColor>
#include <QPainterPath>
#include <QWidget>

namespace driver {

// A window of the driver that floats over everything: no frame, a
// transparent window background and, inside it, one rounded translucent box
// that holds the content. Never takes the keyboard focus, so a notice that
// appears while the user types in a painting application steals nothing.
class OVHUDWin : public QWidget
{
public:
    // box: the colour of the rounded box; radius in points.
    explicit OVHUDWin(const QColor &box, double radius);

    QColor boxColor() const { return m_box; }
    double cornerRadius() const { return m_radius; }

    // Where no compositing manager runs, the window system shows the
    // see-through pixels of a translucent window over black, and the light
    // box turns dark grey under its dark text. Opaque, the box is drawn
    // white (opaqueBoxColor) and the window is cut to the box's rounded
    // shape, so its corners still show what lies beneath. Translucent by
    // default; the owner says which before it shows the window.
    void setTranslucent(bool translucent);
    bool isTranslucent() const { return m_translucent; }
    static QColor opaqueBoxColor();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QPainterPath boxPath() const;
    void updateMask();

    QColor m_box;
    double m_radius;
    bool m_translucent = true;
};

} // namespace driver
