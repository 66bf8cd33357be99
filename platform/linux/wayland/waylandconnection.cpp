#include "waylandconnection.h"

#include <poll.h>

#include <QDeadlineTimer>
#include <QSocketNotifier>

#include <wayland-client.h>

#include "platform/linux/linuxlog.h"

namespace platform::native {

namespace {

void global(void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t version)
{
    (*static_cast<WaylandConnection::Bind *>(data))(registry, name, interface, version);
}

void globalRemove(void *, wl_registry *, uint32_t) { }

constexpr wl_registry_listener kRegistry { global, globalRemove };

} // namespace

std::unique_ptr<WaylandConnection> WaylandConnection::connect(const QByteArray &socket)
{
    wl_display *display = wl_display_connect(socket.isEmpty() ? nullptr : socket.constData());
    if (!display)
        return nullptr;
    std::unique_ptr<WaylandConnection> connection(new WaylandConnection);
    connection->m_display = display;
    connection->m_registry = wl_display_get_registry(display);
    return connection;
}

std::unique_ptr<WaylandConnection> WaylandConnection::connect(const QByteArray &socket, const Bind &bind, QString *why)
{
    if (socket.isEmpty() && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        *why = QStringLiteral("no Wayland compositor");
        return nullptr;
    }
    std::unique_ptr<WaylandConnection> connection = connect(socket);
    if (!connection) {
        *why = QStringLiteral("the Wayland compositor does not answer");
        return nullptr;
    }
    connection->m_bind = bind;
    wl_registry_add_listener(connection->m_registry, &kRegistry, &connection->m_bind);
    if (!connection->roundtrip() || !connection->roundtrip()) {
        *why = QStringLiteral("the Wayland compositor does not answer");
        return nullptr;
    }
    return connection;
}

WaylandConnection::~WaylandConnection()
{
    m_notifier.reset();
    if (m_registry)
        wl_registry_destroy(m_registry);
    if (m_display)
        wl_display_disconnect(m_display);
}

bool WaylandConnection::broken()
{
    if (!m_broken && wl_display_get_error(m_display) != 0) {
        m_broken = true;
        if (m_notifier)
            m_notifier->setEnabled(false);
        qCWarning(lcLinux, "cannot read %s any more: the compositor's connection broke", qPrintable(m_what));
    }
    return m_broken;
}

bool WaylandConnection::readEvents(int timeoutMs)
{
    if (broken())
        return false;
    while (wl_display_prepare_read(m_display) != 0) {
        if (wl_display_dispatch_pending(m_display) < 0)
            return !broken();
    }
    wl_display_flush(m_display);
    pollfd fd { wl_display_get_fd(m_display), POLLIN, 0 };
    if (::poll(&fd, 1, timeoutMs) <= 0) {
        wl_display_cancel_read(m_display);
        return !broken();
    }
    if (wl_display_read_events(m_display) < 0 || wl_display_dispatch_pending(m_display) < 0)
        return !broken();
    return true;
}

bool WaylandConnection::dispatchUntil(const std::function<bool()> &done)
{
    const QDeadlineTimer deadline(kAnswerTimeoutMs);
    if (wl_display_dispatch_pending(m_display) < 0)
        return !broken() && done();
    while (!done()) {
        if (deadline.hasExpired() || !readEvents(int(deadline.remainingTime())))
            return false;
    }
    return true;
}

bool WaylandConnection::roundtrip()
{
    bool answered = false;
    static const wl_callback_listener listener {
        .done = [](void *data, wl_callback *callback, uint32_t) {
            *static_cast<bool *>(data) = true;
            wl_callback_destroy(callback);
        },
    };
    wl_callback *callback = wl_display_sync(m_display);
    wl_callback_add_listener(callback, &listener, &answered);
    if (dispatchUntil([&answered] { return answered; }))
        return true;
    if (!answered)
        wl_callback_destroy(callback);
    return false;
}

void WaylandConnection::watch(const QString &what)
{
    m_what = what;
    m_notifier = std::make_unique<QSocketNotifier>(wl_display_get_fd(m_display), QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] {
        // Data is waiting: this reads it without blocking.
        if (!readEvents(0))
            return;
        flush();
        if (m_onEvents)
            m_onEvents();
    });
}

void WaylandConnection::flush()
{
    wl_display_flush(m_display);
}

} // namespace platform::native
