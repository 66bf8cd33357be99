#include "compositordisplays.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include "platform/linux/linuxlog.h"
#include "platform/linux/wayland/outputlayout.h"
#include "platform/windowspace.h"

namespace platform::native {

CompositorDisplays::CompositorDisplays(std::unique_ptr<OutputSource> source, const QString &drmFolder)
    : m_source(std::move(source))
    , m_drmFolder(drmFolder)
{
}

CompositorDisplays::~CompositorDisplays() = default;

QList<DisplayOutput> CompositorDisplays::outputs() const
{
    QList<DisplayOutput> outputs = m_source->outputs();
    for (DisplayOutput &output : outputs) {
        if (output.edid.isEmpty())
            output.edid = connectorEdid(m_drmFolder, output.connector);
    }
    return outputs;
}

QList<DisplayInfo> CompositorDisplays::displays() const
{
    return displaysFromOutputs(outputs());
}

int CompositorDisplays::rotation(quint32 id) const
{
    for (const DisplayOutput &output : outputs()) {
        if (displayIdOf(output) == id)
            return output.rotation;
    }
    return 0;
}

bool CompositorDisplays::setRotation(quint32 id, int degrees)
{
    if (!transformFromDegrees(degrees)) {
        qCWarning(lcLinux, "cannot rotate display %08X to %d degrees: not a quarter turn", id, degrees);
        return false;
    }
    for (const DisplayOutput &output : outputs()) {
        if (displayIdOf(output) != id)
            continue;
        QString why;
        if (m_source->setRotation(output.connector, degrees, &why))
            return true;
        qCWarning(lcLinux, "cannot rotate display %08X to %d degrees: %s", id, degrees, qPrintable(why));
        return false;
    }
    qCWarning(lcLinux, "cannot rotate display %08X to %d degrees: no such display", id, degrees);
    return false;
}

void CompositorDisplays::onChanged(std::function<void()> callback)
{
    m_source->onChanged(std::move(callback));
}

QPointF CompositorDisplays::pointerPosition() const
{
    const QList<DisplayOutput> all = outputs();
    const qsizetype main = mainOutputIndex(all);
    const QPointF origin = main < 0 ? QPointF() : QPointF(all.at(main).geometry.topLeft());
    return QPointF(QCursor::pos()) - origin;
}

WindowSpace CompositorDisplays::windowSpace() const
{
    const QList<DisplayOutput> all = outputs();
    const qsizetype main = mainOutputIndex(all);
    return WindowSpace { main < 0 ? QPointF() : QPointF(all.at(main).geometry.topLeft()), 1.0, {} };
}

QScreen *CompositorDisplays::windowScreen(quint32 id) const
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return nullptr;
    for (const DisplayOutput &output : outputs()) {
        if (displayIdOf(output) != id)
            continue;
        const QList<QScreen *> screens = QGuiApplication::screens();
        for (QScreen *screen : screens) {
            if (screen->name() == output.connector)
                return screen;
        }
        for (QScreen *screen : screens) {
            if (screen->geometry() == output.geometry)
                return screen;
        }
        return nullptr;
    }
    return nullptr;
}

} // namespace platform::native
