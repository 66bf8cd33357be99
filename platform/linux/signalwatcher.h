#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;
struct sigaction;

namespace platform::native {

// SIGTERM, SIGINT and SIGHUP reach the main loop through a self-pipe: the
// handler only writes one byte, which is async-signal-safe, and the loop
// calls onTerminate. One per process: the signal handlers are the process's.
// Once it has gone, the signals do what they did before it came (by default
// they end the program), so a signal during the program's teardown is not
// swallowed.
class SignalWatcher
{
public:
    explicit SignalWatcher(std::function<void()> onTerminate);
    ~SignalWatcher();

private:
    std::function<void()> m_onTerminate;
    std::unique_ptr<QSocketNotifier> m_notifier;
    // What each signal did before; it does so again once the watcher goes.
    std::unique_ptr<struct sigaction[]> m_previous;
};

} // namespace platform::native
