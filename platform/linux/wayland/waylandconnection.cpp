/*
 * Owns a private libwayland-client display connection and its registry, passing each announced
 * global to the owner's bind function and each removal to an optional callback. connect() makes
 * the connection and runs two sync round trips. After that, blocking waits go through
 * dispatchUntil(), which reads under one kAnswerTimeoutMs deadline, and watch() hands reading over
 * to a QSocketNotifier on the display's fd. Both paths read through readEvents(), so libwayland's
 * prepare, read and dispatch order is kept in one place.
 */
#include "waylandconnection.h"

#include <poll.h>

#include <QDeadlineTimer>
#include <QSocketNotifier>

#include "platform/linux/linuxlog.h"

#include <wayland-client.h>

namespace platform::native {

void WaylandConnection::global(void *data, wl_registry *registry, uint32_t name, const char *interface,
                               uint32_t version)
{
    // The registry listener's data is the connection itself, as set in connect().
    static_cast<WaylandConnection *>(data)->m_bind(registry, name, interface, version);
}

void WaylandConnection::globalRemove(void *data, wl_registry *, uint32_t name)
{
    auto *self = static_cast<WaylandConnection *>(data);
    if (self->m_remove)
        self->m_remove(name);
}

namespace {

// Static storage, because libwayland keeps this pointer for the registry's whole life.
constexpr wl_registry_listener kRegistry { WaylandConnection::global, WaylandConnection::globalRemove };

} // namespace

bool WaylandConnection::connect(
    std::unique_ptr<WaylandConnection> &into, const QByteArray &socket, const Bind &bind, QString *why)
{
    into.reset();
    if (socket.isEmpty() && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        *why = QStringLiteral("no Wayland compositor");
        return false;
    }
    // A null name makes libwayland use $WAYLAND_DISPLAY, which the check above found set.
    wl_display *display = wl_display_connect(socket.isEmpty() ? nullptr : socket.constData());
    if (!display) {
        *why = QStringLiteral("the Wayland compositor does not answer");
        return false;
    }
    // The object is created and owned by `into` before the listener is added, so the data pointer
    // given to libwayland is its final address.
    into.reset(new WaylandConnection);
    into->m_display = display;
    into->m_bind = bind;
    into->m_registry = wl_display_get_registry(display);
    wl_registry_add_listener(into->m_registry, &kRegistry, into.get());
    if (!into->roundtrip() || !into->roundtrip()) {
        *why = QStringLiteral("the Wayland compositor does not answer");
        return false;
    }
    return true;
}

WaylandConnection::~WaylandConnection()
{
    // The notifier goes first, because the fd it watches is closed by wl_display_disconnect.
    m_notifier.reset();
    if (m_registry)
        wl_registry_destroy(m_registry);
    if (m_display)
        wl_display_disconnect(m_display);
}

void WaylandConnection::watch(const QString &what)
{
    m_what = what;
    m_notifier = std::make_unique<QSocketNotifier>(wl_display_get_fd(m_display), QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { takeEvents(); });
}

void WaylandConnection::flush()
{
    wl_display_flush(m_display);
}

void WaylandConnection::takeEvents()
{
    // The notifier saw data: this reads it without waiting.
    if (!readEvents(0)) {
        qCWarning(lcLinux, "cannot read %s: the compositor's connection broke", qPrintable(m_what));
        // Without a notifier, isReading() turns false and no further reads or warnings follow, so
        // the break is logged once.
        m_notifier.reset();
        return;
    }
    // Handlers may have queued requests while dispatching; they are sent now rather than at the
    // next read.
    flush();
    if (m_onEvents)
        m_onEvents();
}

bool WaylandConnection::readEvents(int timeoutMs)
{
    if (wl_display_get_error(m_display) != 0)
        return false;
    // prepare_read refuses while events are still queued; dispatching them first lets the read
    // start on an empty queue.
    while (wl_display_prepare_read(m_display) != 0) {
        if (wl_display_dispatch_pending(m_display) < 0)
            return false;
    }
    wl_display_flush(m_display);
    pollfd fd { wl_display_get_fd(m_display), POLLIN, 0 };
    // A timeout (0) or a poll error cancels the prepared read. Only a display error counts as
    // broken, so a plain timeout still answers true.
    if (::poll(&fd, 1, timeoutMs) <= 0) {
        wl_display_cancel_read(m_display);
        return wl_display_get_error(m_display) == 0;
    }
    return wl_display_read_events(m_display) >= 0 && wl_display_dispatch_pending(m_display) >= 0;
}

bool WaylandConnection::dispatchUntil(const std::function<bool()> &done)
{
    // One deadline covers every read, and each wait gets only what remains of it.
    const QDeadlineTimer deadline(kAnswerTimeoutMs);
    // Events already queued may satisfy done() without any read.
    if (wl_display_dispatch_pending(m_display) < 0)
        return false;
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
            // The callback is destroyed by its own done event, so only an unanswered one is left
            // to destroy below.
            wl_callback_destroy(callback);
        },
    };
    wl_callback *callback = wl_display_sync(m_display);
    wl_callback_add_listener(callback, &listener, &answered);
    if (dispatchUntil([&answered] { return answered; }))
        return true;
    // A late answer finds no listener.
    if (!answered)
        wl_callback_destroy(callback);
    return false;
}

} // namespace platform::native
