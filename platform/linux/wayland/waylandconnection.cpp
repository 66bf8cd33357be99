#include "waylandconnection.h"

#include <QSocketNotifier>

#include "platform/linux/linuxlog.h"

#include <wayland-client.h>

namespace platform::native {

namespace {

void global(void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t version)
{
    (*static_cast<WaylandConnection::Bind *>(data))(registry, name, interface, version);
}

void globalRemove(void *, wl_registry *, uint32_t) { }

constexpr wl_registry_listener kRegistry { global, globalRemove };

} // namespace

std::unique_ptr<WaylandConnection> WaylandConnection::connect(
    const QByteArray &socket, const Bind &bind, QString *why)
{
    if (socket.isEmpty() && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        *why = QStringLiteral("no Wayland compositor");
        return nullptr;
    }
    std::unique_ptr<WaylandConnection> connection(new WaylandConnection);
    connection->m_display = wl_display_connect(socket.isEmpty() ? nullptr : socket.constData());
    if (!connection->m_display) {
        *why = QStringLiteral("the Wayland compositor does not answer");
        return nullptr;
    }
    connection->m_bind = bind;
    connection->m_registry = wl_display_get_registry(connection->m_display);
    wl_registry_add_listener(connection->m_registry, &kRegistry, &connection->m_bind);
    if (wl_display_roundtrip(connection->m_display) < 0 || wl_display_roundtrip(connection->m_display) < 0) {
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
    if (wl_display_dispatch(m_display) < 0) {
        qCWarning(lcLinux, "cannot read %s: the compositor's connection broke", qPrintable(m_what));
        m_notifier.reset();
        return;
    }
    flush();
}

} // namespace platform::native
