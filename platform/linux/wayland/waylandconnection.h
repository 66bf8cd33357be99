#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <QByteArray>
#include <QString>

struct wl_display;
struct wl_registry;
class QSocketNotifier;

namespace platform::native {

// A Wayland connection of this program's own, beside Qt's (which may not be
// Wayland at all), for one reader of a compositor interface: its events are
// read on the main loop as they come, and every wait for the compositor is
// bounded, so a compositor that stops answering costs a deadline, never the
// program.
class WaylandConnection
{
public:
    // A compositor that has not answered within this is taken as gone (ms).
    static constexpr int kAnswerTimeoutMs = 2000;

    // Called for each global the compositor offers.
    using Bind = std::function<void(wl_registry *registry, uint32_t name, const char *interface, uint32_t version)>;

    // Null when no compositor answers on socket (empty: $WAYLAND_DISPLAY).
    // The caller listens to registry() itself.
    static std::unique_ptr<WaylandConnection> connect(const QByteArray &socket = {});
    // Null when no compositor answers on `socket`; *why says which. Returns
    // after two round trips: the globals, then the first events of the
    // objects `bind` bound.
    static std::unique_ptr<WaylandConnection> connect(const QByteArray &socket, const Bind &bind, QString *why);
    // The same with owner->global() as `bind`.
    template<class Owner>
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

    wl_display *display() const { return m_display; }
    wl_registry *registry() const { return m_registry; }

    // Sends what is queued and handles the compositor's events until it has
    // answered everything sent before; false when it broke or the deadline
    // passed first.
    bool roundtrip();
    // Handles events until done() is true or the deadline passes.
    bool dispatchUntil(const std::function<bool()> &done);
    // From now on, events are read whenever the compositor sends them; a
    // broken connection is logged once, naming `what` it served.
    void watch(const QString &what);
    // Called after events were handled from the main loop.
    void onEvents(std::function<void()> callback) { m_onEvents = std::move(callback); }
    // Sends the requests made since.
    void flush();
    // False once the connection broke, or before watch().
    bool isReading() const { return m_notifier && !m_broken; }

private:
    WaylandConnection() = default;
    // Reads and handles what has come, waiting at most timeoutMs for it;
    // false when the connection broke.
    bool readEvents(int timeoutMs);
    bool broken();

    wl_display *m_display = nullptr;
    wl_registry *m_registry = nullptr;
    Bind m_bind;
    QString m_what = QStringLiteral("the compositor");
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::function<void()> m_onEvents;
    bool m_broken = false;
};

} // namespace platform::native
