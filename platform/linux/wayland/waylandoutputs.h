#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QByteArray>
#include <QObject>

struct wl_display;
struct wl_registry;
class QSocketNotifier;

namespace platform::native {

// A connection of its own to the session's compositor for an output reader:
// its events are read on the main loop as they come, and every wait for the
// compositor is bounded, so a compositor that stops answering costs a
// deadline, never the program.
class WaylandConnection
{
public:
    // A compositor that has not answered within this is taken as gone (ms).
    static constexpr int kAnswerTimeoutMs = 2000;

    // Null when no compositor answers on socket (empty: $WAYLAND_DISPLAY).
    static std::unique_ptr<WaylandConnection> connect(const QByteArray &socket = {});
    ~WaylandConnection();

    wl_display *display() const { return m_display; }
    wl_registry *registry() const { return m_registry; }

    // Sends what is queued and handles the compositor's events until it has
    // answered everything sent before; false when it broke or the deadline
    // passed first.
    bool roundtrip();
    // Handles events until done() is true or the deadline passes.
    bool dispatchUntil(const std::function<bool()> &done);
    // From now on, events are read whenever the compositor sends them.
    void watch();
    // Called after events were handled from the main loop.
    void onEvents(std::function<void()> callback) { m_onEvents = std::move(callback); }

private:
    WaylandConnection() = default;
    // Reads and handles what has come, waiting at most timeoutMs for it;
    // false when the connection broke.
    bool readEvents(int timeoutMs);
    bool broken();

    wl_display *m_display = nullptr;
    wl_registry *m_registry = nullptr;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::function<void()> m_onEvents;
    bool m_broken = false;
};

} // namespace platform::native
