/*
 * Each query asks the OutputSource for its outputs afresh and derives ids, rotations, connector
 * names and Qt screens from that list; only the source and the connector folder are kept. An
 * output the compositor gives without an EDID takes the one the kernel lists for its connector, so
 * ids do not depend on the compositor. A rotation is checked to be a quarter turn and then handed
 * to the source by connector name. Pointer positions and the window space are measured from the
 * main output's top-left corner. present drives sway through its command socket, retrying on a
 * timer until sway has mapped the window or the deadline passes.
 */
#include "compositordisplays.h"

#include <unistd.h>

#include <cmath>

#include <QCursor>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QJsonObject>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include "platform/linux/linuxlog.h"
#include "platform/linux/wayland/outputlayout.h"
#include "platform/linux/wayland/swayipc.h"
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
        // Only missing EDIDs are filled in; one the compositor gave is kept as it is.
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
    // An unknown id reads as unrotated.
    return 0;
}

QString CompositorDisplays::outputName(quint32 id) const
{
    for (const DisplayOutput &output : outputs()) {
        if (displayIdOf(output) == id)
            return output.connector;
    }
    return {};
}

bool CompositorDisplays::setRotation(quint32 id, int degrees)
{
    // The angle is checked before the lookup, so a bad angle is refused even for an id that exists
    // nowhere.
    if (!transformFromDegrees(degrees)) {
        qCWarning(lcLinux, "cannot rotate display %08X to %d degrees: not a quarter turn", id, degrees);
        return false;
    }
    for (const DisplayOutput &output : outputs()) {
        if (displayIdOf(output) != id)
            continue;
        QString why;
        // Only the first output with a matching id is tried; its failure is not followed by a
        // search for another.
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
    // With no main output the origin is (0, 0). Otherwise, with the main output at (1920, 0) and
    // Qt's cursor at (2000, 100), the result is (80, 100).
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
    // QGuiApplication::screens needs a QGuiApplication, so a plain core application gets no
    // screen.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return nullptr;
    for (const DisplayOutput &output : outputs()) {
        if (displayIdOf(output) != id)
            continue;
        const QList<QScreen *> screens = QGuiApplication::screens();
        // The screen is matched first by name, then by exact geometry, then by a uniform scale of
        // the output's geometry.
        for (QScreen *screen : screens) {
            if (screen->name() == output.connector)
                return screen;
        }
        for (QScreen *screen : screens) {
            if (screen->geometry() == output.geometry)
                return screen;
        }
        // Xwayland lays its outputs out as the compositor does, in the
        // compositor's layout (sway, mutter) or all at one factor (KWin
        // with scaled outputs doubles every figure).
        for (QScreen *screen : screens) {
            const QRect shown = screen->geometry();
            // For an output 1920×1080 at (1920, 0) shown as a 3840-wide screen at (3840, 0), the
            // factor is 2, the scaled corner (3840, 0) and the height 2160, so it matches; the
            // 2-pixel corner and 1-pixel height tolerances absorb rounding.
            const double factor = output.geometry.width() > 0 ? double(shown.width()) / output.geometry.width() : 0;
            const QRectF scaled(QPointF(output.geometry.topLeft()) * factor, QSizeF(output.geometry.size()) * factor);
            if (factor > 0 && (QRectF(shown).topLeft() - scaled.topLeft()).manhattanLength() <= 2
                && std::abs(shown.height() - scaled.height()) <= 1)
                return screen;
        }
        // Once the id is found, a display with no matching screen gives null without looking at
        // later outputs.
        return nullptr;
    }
    return nullptr;
}

namespace {

// Asks sway to run the command on the window until it has (sway answers "No
// matching node" until it has mapped the window) or the deadline passes.
void runOnWindow(const QString &socket, const QString &command, QPointer<QWindow> window, QDeadlineTimer deadline)
{
    // A step of the wait for the window to show up in sway (ms).
    constexpr int kRetryMs = 50;
    // The QPointer turns null when the window is destroyed, which ends the retries.
    if (!window)
        return;
    QString why;
    const std::optional<QJsonArray> reply = swayipc::runCommand(socket, command, &why);
    // Done only when sway answered with at least one result and every result succeeded; the error
    // of the last failing result is kept for the log.
    bool done = reply && !reply->isEmpty();
    if (reply) {
        for (const QJsonValue &result : *reply) {
            if (!result.toObject().value(QStringLiteral("success")).toBool()) {
                done = false;
                why = result.toObject().value(QStringLiteral("error")).toString();
            }
        }
    }
    if (done)
        return;
    // A call that got no reply at all gives up at once; only an unsuccessful answer is asked
    // again, until the deadline.
    if (!reply || deadline.hasExpired()) {
        qCWarning(lcLinux, "cannot give the window the display and the keyboard: %s", qPrintable(why));
        return;
    }
    // The window is the timer's context, so destroying it drops a pending retry; every retry
    // carries the same deadline, started once in present.
    QTimer::singleShot(kRetryMs, window, [socket, command, window, deadline] {
        runOnWindow(socket, command, window, deadline);
    });
}

} // namespace

void CompositorDisplays::present(quint32 id, QWindow *window)
{
    const QString socket = swayipc::socketPath();
    // Without a sway socket, or without a window, nothing is done.
    if (socket.isEmpty() || !window)
        return;
    for (const DisplayOutput &output : outputs()) {
        if (displayIdOf(output) != id)
            continue;
        // The program's window of that title: sway knows a Wayland client's
        // process and an X11 window's _NET_WM_PID.
        const QString criteria = QStringLiteral("[pid=%1 title=%2]").arg(::getpid()).arg(swayipc::exactly(window->title()));
        // Full screen is turned off before the move and on again after it, then focus follows, all
        // in one command on the matched window.
        const QString command
            = QStringLiteral("%1 fullscreen disable, move container to output \"%2\", fullscreen enable, focus")
                  .arg(criteria, output.connector);
        runOnWindow(socket, command, window, QDeadlineTimer(qint64(kPresentSeconds * 1000)));
        return;
    }
}

} // namespace platform::native
