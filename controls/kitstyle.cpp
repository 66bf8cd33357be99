#include "controls/kitstyle.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QVariant>
#include <QWidget>

Q_LOGGING_CATEGORY(lcControls, "ov.controls")

namespace controls {

QFont kitFont(int pixelSize)
{
    QFont font = QApplication::font();
    font.setPixelSize(pixelSize);
    return font;
}

void setIdentifier(QWidget *widget, const QString &identifier)
{
    widget->setProperty(kIdentifierProperty, identifier);
}

QString identifierOf(const QWidget *widget)
{
    return widget->property(kIdentifierProperty).toString();
}

namespace {

// Lives as the label's child: the label stops following when it goes, and a
// control that goes first leaves the label as it was.
class EnabledFollower : public QObject
{
public:
    EnabledFollower(QLabel *label, QWidget *control)
        : QObject(label)
        , m_label(label)
        , m_control(control)
    {
        control->installEventFilter(this);
        follow();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Also sent when an ancestor's change disabled the control.
        if (watched == m_control && event->type() == QEvent::EnabledChange)
            follow();
        return false;
    }

private:
    void follow()
    {
        if (m_control)
            m_label->setEnabled(m_control->isEnabled());
    }

    QLabel *m_label;
    QPointer<QWidget> m_control;
};

} // namespace

void dimWithControl(QLabel *label, QWidget *control)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::Disabled, QPalette::WindowText, kDisabledTitle);
    label->setPalette(palette);
    new EnabledFollower(label, control);
}

} // namespace controls
