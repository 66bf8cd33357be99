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

    // Connects on `socket` ($WAYLAND_DISPLAY when empty) into `into`; false
    // when no compositor answers, *why saying which. Returns after two round
    // trips: the globals, then the first events of the objects `bind` bound.
    // `into` holds the connection before the first of them, also when one
    // fails: its owner destroys what `bind` bound before the connection. Every
    // wait for the compositor is bounded by kAnswerTimeoutMs: one that stops
    // answering costs a deadline, never the program.
    static bool connect(
        std::unique_ptr<WaylandConnection> &into, const QByteArray &socket, const Bind &bind, QString *why);
    // The same with owner->global() as `bind`.
    template <class Owner>
    static bool connect(
        std::unique_ptr<WaylandConnection> &into, const QByteArray &socket, Owner *owner, QString *why)
    {
        return connect(
            into, socket,
            [owner](wl_registry *registry, uint32_t name, const char *interface, uint32_t version) {
                owner->global(registry, name, interface, version);
            },
            why);
    }
    // Disconnects: the objects of the connection are destroyed before.
    ~WaylandConnection();

    // A compositor that has not answered within this is taken as gone (ms).
    static constexpr int kAnswerTimeoutMs = 2000;

    // Called when a global goes (an output unplugged), with its name.
    void onGlobalRemove(std::function<void(uint32_t name)> remove) { m_remove = std::move(remove); }
    // Called after the events that arrived were dispatched from the main loop.
    void onEvents(std::function<void()> callback) { m_onEvents = std::move(callback); }
    // Sends what is queued and dispatches the compositor's events until it
    // has answered everything sent before; false when it broke or the
    // deadline passed first.
    bool roundtrip();
    // Dispatches events until done() is true; false when the deadline passed
    // or the connection broke first.
    bool dispatchUntil(const std::function<bool()> &done);

    // The registry's listener.
    static void global(void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t version);
    static void globalRemove(void *data, wl_registry *registry, uint32_t name);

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
    // Reads and dispatches what has come, waiting at most timeoutMs for it;
    // false when the connection broke.
    bool readEvents(int timeoutMs);

    wl_display *m_display = nullptr;
    wl_registry *m_registry = nullptr;
    Bind m_bind;
    std::function<void(uint32_t)> m_remove;
    std::function<void()> m_onEvents;
    QString m_what;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace platform::native
