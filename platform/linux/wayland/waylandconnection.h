#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <QByteArray>
#include <QString>

class QSocketNotifier;
struct wl_display;
struct wl_registry;

namespace platform::native {

// A Wayland connection of this program's own, beside Qt's (which may not be
// Wayland at all): each reader of a compositor interface binds what it needs
// of the globals and is called back from the main loop as events arrive.
class WaylandConnection
{
public:
    // Called for each global the compositor offers.
    using Bind
        = std::function<void(wl_registry *registry, uint32_t name, const char *interface, uint32_t version)>;

    // Null when no compositor answers on `socket` ($WAYLAND_DISPLAY when
    // empty); *why says which. Returns after two round trips: the globals,
    // then the first events of the objects `bind` bound.
    static std::unique_ptr<WaylandConnection> connect(
        const QByteArray &socket, const Bind &bind, QString *why);
    // The same with owner->global() as `bind`.
    template <class Owner>
    static std::unique_ptr<WaylandConnection> connect(const QByteArray &socket, Owner *owner, QString *why)
    {
        return connect(
            socket,
            [owner](wl_registry *registry, uint32_t name, const char *interface, uint32_t version) {
                owner->global(registry, name, interface, version);
            },
            why);
    }
    // Disconnects: the objects of the connection are destroyed before.
    ~WaylandConnection();

    // Reads and dispatches the events on the main loop from now on; a
    // broken connection is logged once, naming what it served.
    void watch(const QString &what);
    // Sends the requests made since.
    void flush();
    // False once the connection broke.
    bool isReading() const { return m_notifier != nullptr; }

private:
    WaylandConnection() = default;
    void takeEvents();

    wl_display *m_display = nullptr;
    wl_registry *m_registry = nullptr;
    Bind m_bind;
    QString m_what;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace platform::native
