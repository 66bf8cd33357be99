/*
 * Presents Qt's screens as the program's displays. Each QScreen becomes a DisplayOutput: its name
 * as the connector, the EDID read for that connector under the DRM folder, its geometry and
 * whether it is primary. displaysFromOutputs then turns the list into DisplayInfo. A Watcher owned
 * by the object turns Qt's screen signals into calls of every callback given to onChanged.
 * displays, windowScreen and windowSpace answer empty or null without a QGuiApplication; rotation
 * is always 0 and setRotation always fails.
 */
#include "qscreendisplays.h"

#include <cstdlib>

#include <QCursor>
#include <QGuiApplication>
#include <QObject>
#include <QScreen>

#include "platform/windowspace.h"

#include "platform/linux/desktopdisplays.h"
#include "platform/linux/displayoutput.h"
#include "platform/linux/linuxlog.h"
#include "platform/linux/x11compositor.h"

namespace platform::native {

// Follows the screens' coming, going and moving; one notice per change.
class QScreenDisplays::Watcher : public QObject
{
public:
    explicit Watcher(std::function<void()> changed)
        : m_changed(std::move(changed))
    {
        auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
        if (!app)
            return;
        // A new screen is followed for geometry before the notice, so its later moves are reported
        // too; removed screens need no disconnect, since Qt drops a destroyed sender's
        // connections.
        connect(app, &QGuiApplication::screenAdded, this, [this](QScreen *screen) {
            follow(screen);
            m_changed();
        });
        connect(app, &QGuiApplication::screenRemoved, this, [this] { m_changed(); });
        connect(app, &QGuiApplication::primaryScreenChanged, this, [this] { m_changed(); });
        // Screens present at construction are followed here, since screenAdded fires only for
        // later ones.
        for (QScreen *screen : QGuiApplication::screens())
            follow(screen);
    }

private:
    void follow(QScreen *screen)
    {
        connect(screen, &QScreen::geometryChanged, this, [this] { m_changed(); });
    }

    std::function<void()> m_changed;
};

QScreenDisplays::QScreenDisplays(const QString &drmFolder)
    : m_drmFolder(drmFolder)
    , m_watcher(std::make_unique<Watcher>([this] {
        // Iterates over a copy: a callback that calls onChanged would otherwise grow m_callbacks
        // during the loop and invalidate its iterators.
        const auto observers = m_callbacks;
        for (const auto &callback : observers)
            callback();
    }))
{
}

QScreenDisplays::~QScreenDisplays() = default;

namespace {

DisplayOutput outputOf(const QScreen *screen, const QString &drmFolder)
{
    DisplayOutput output;
    output.connector = screen->name();
    output.edid = connectorEdid(drmFolder, output.connector);
    output.geometry = screen->geometry();
    output.primary = screen == QGuiApplication::primaryScreen();
    return output;
}

} // namespace

QList<DisplayInfo> QScreenDisplays::displays() const
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return {};
    QList<DisplayOutput> outputs;
    for (const QScreen *screen : QGuiApplication::screens())
        outputs.append(outputOf(screen, m_drmFolder));
    return displaysFromOutputs(outputs);
}

QScreen *QScreenDisplays::windowScreen(quint32 id) const
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return nullptr;
    for (QScreen *screen : QGuiApplication::screens()) {
        // Rebuilds each screen's output as displays() does and compares the id derived from it;
        // nullptr when no screen matches.
        if (displayIdOf(outputOf(screen, m_drmFolder)) == id)
            return screen;
    }
    return nullptr;
}

WindowSpace QScreenDisplays::windowSpace() const
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return {};
    const QScreen *main = QGuiApplication::primaryScreen();
    // Falls back to the first screen when Qt names no primary; with no screens at all the origin
    // is (0,0).
    if (!main && !QGuiApplication::screens().isEmpty())
        main = QGuiApplication::screens().first();
    return WindowSpace { main ? QPointF(main->geometry().topLeft()) : QPointF(), 1.0, {} };
}

bool QScreenDisplays::compositingManagerRunning() const
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app || isWaylandPlatform(QGuiApplication::platformName()))
        return true;
    const auto *x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return true; // no window system of windows side by side (offscreen)
    // Qt's connection is on $DISPLAY's screen.
    char *host = nullptr;
    int display = 0;
    int screen = 0;
    // With a null name xcb_parse_display reads $DISPLAY, so ":0.1" gives screen 1; on a parse
    // failure screen 0 is used.
    if (!xcb_parse_display(nullptr, &host, &display, &screen))
        screen = 0;
    // xcb allocates the host string with malloc, so it is released with free, which also accepts
    // null.
    std::free(host);
    return x11CompositingManagerRunning(x11->connection(), screen);
}

int QScreenDisplays::rotation(quint32) const
{
    return 0;
}

bool QScreenDisplays::setRotation(quint32 id, int degrees)
{
    // The warning comes only on the first refused call; every call still returns false.
    if (!m_toldRotation) {
        m_toldRotation = true;
        qCWarning(lcLinux, "cannot rotate display %08X to %d degrees: the display server offers no RandR", id, degrees);
    }
    return false;
}

void QScreenDisplays::onChanged(std::function<void()> callback)
{
    m_callbacks.push_back(std::move(callback));
}

QPointF QScreenDisplays::pointerPosition() const
{
    const QScreen *primary = QGuiApplication::primaryScreen();
    if (!primary)
        return {};
    // Relative to the primary screen's top-left: a cursor at (2000,100) with the primary at
    // (1920,0) gives (80,100).
    return QPointF(QCursor::pos() - primary->geometry().topLeft());
}

} // namespace platform::native
