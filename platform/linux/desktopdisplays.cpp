/*
 * Picks how the program learns the displays: in a Wayland session, the compositor's own output
 * interface wrapped in CompositorDisplays; in an X session, XRandR; otherwise Qt's screens, which
 * cannot report rotation. Each path writes a note naming what was chosen, or why the better
 * sources were passed over. compositorOutputs tries GNOME's DisplayConfig, then KDE's output
 * management, then wlroots' output management, and takes the first that connects.
 * displayServerAnswers only probes whether a server is reachable and keeps no connection.
 */
#include "desktopdisplays.h"

#include <QGuiApplication>

#include "platform/linux/qscreendisplays.h"
#include "platform/linux/wayland/compositordisplays.h"
#include "platform/linux/wayland/kdeoutputmanagement.h"
#include "platform/linux/wayland/mutterdisplayconfig.h"
#include "platform/linux/wayland/wlroutputmanagement.h"
#include "platform/linux/xrandrdisplays.h"

#include <xcb/xcb.h>

namespace platform::native {

namespace {

// The compositor's own interface to its outputs, the first that the session
// offers; null with every reason in *why when none does.
std::unique_ptr<OutputSource> compositorOutputs(QString *what, QString *why)
{
    QString cause;
    if (auto mutter = MutterDisplayConfig::connect(&cause)) {
        *what = QStringLiteral("GNOME's DisplayConfig");
        return mutter;
    }
    // Each connect() overwrites cause, so each reason is copied out before the next try. When none
    // connects, the joined text lists three reasons in the order they were tried.
    QStringList causes { cause };
    if (auto kde = KdeOutputManagement::connect(&cause)) {
        *what = QStringLiteral("KDE's output management");
        return kde;
    }
    causes.append(cause);
    if (auto wlr = WlrOutputManagement::connect(&cause)) {
        *what = QStringLiteral("wlroots' output management");
        return wlr;
    }
    causes.append(cause);
    *why = causes.join(QStringLiteral(", "));
    return nullptr;
}

} // namespace

std::unique_ptr<Displays> createDesktopDisplays(QString *note)
{
    QString why;
    // Whatever Qt platform draws: under Xwayland, RandR knows neither the
    // connectors nor the EDIDs and cannot turn a picture.
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        QString what;
        // On failure `why` already holds the joined reasons, and this branch falls through to Qt's
        // screens without trying RandR.
        if (auto source = compositorOutputs(&what, &why)) {
            *note = QStringLiteral("displays through %1").arg(what);
            return std::make_unique<CompositorDisplays>(std::move(source));
        }
        why = QStringLiteral("a Wayland session, %1").arg(why);
    } else if (isWaylandPlatform(QGuiApplication::platformName())) {
        why = QStringLiteral("a Wayland session");
    } else if (auto randr = XRandrDisplays::connect(QByteArray(), &why)) {
        *note = QStringLiteral("displays through XRandR");
        return randr;
    }
    *note = QStringLiteral("displays through Qt's screens (%1): display rotation unsupported").arg(why);
    return std::make_unique<QScreenDisplays>();
}

bool isWaylandPlatform(const QString &platformName)
{
    // Matches the plain name and its dashed variants: "wayland-egl" counts, "waylandfoo" does not.
    return platformName == QLatin1String("wayland") || platformName.startsWith(QLatin1String("wayland-"));
}

bool displayServerAnswers()
{
    // A named Wayland socket counts as an answering server without any attempt to connect to it.
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return true;
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return false;
    // With a null display name, xcb reads $DISPLAY. It returns a connection object even on
    // failure, so the object is checked for an error and then disconnected either way.
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    const bool answers = !xcb_connection_has_error(c);
    xcb_disconnect(c);
    return answers;
}

} // namespace platform::native
