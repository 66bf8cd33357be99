/*
 * Turns SIGTERM, SIGINT and SIGHUP into calls of onTerminate on the Qt event loop. The handler
 * writes a byte to a process-wide pipe, and a QSocketNotifier on the read end wakes the loop. The
 * destructor restores the previous actions before it closes the pipe.
 */
#include "signalwatcher.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>
#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>

namespace platform::native {

namespace {

int s_signalPipe[2] = { -1, -1 };
// What a desktop session sends as it ends, and a terminal's interrupt.
constexpr int kSignals[] = { SIGTERM, SIGINT, SIGHUP };

extern "C" void onSignal(int)
{
    const char byte = 1;
    // errno is saved and restored so that the interrupted code never sees it changed by write.
    const int saved = errno;
    [[maybe_unused]] const ssize_t written = ::write(s_signalPipe[1], &byte, 1);
    errno = saved;
}

} // namespace

SignalWatcher::SignalWatcher(std::function<void()> onTerminate)
    : m_onTerminate(std::move(onTerminate))
{
    // On pipe failure no handlers are installed and m_previous stays null, so the destructor
    // restores nothing.
    if (::pipe(s_signalPipe) != 0)
        return;
    for (int fd : s_signalPipe)
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    ::fcntl(s_signalPipe[1], F_SETFL, O_NONBLOCK);
    m_notifier = std::make_unique<QSocketNotifier>(s_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] {
        char byte = 0;
        [[maybe_unused]] const ssize_t got = ::read(s_signalPipe[0], &byte, 1);
        if (m_onTerminate)
            m_onTerminate();
    });
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    m_previous = std::make_unique<struct sigaction[]>(std::size(kSignals));
    for (size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &action, &m_previous[i]);
}

SignalWatcher::~SignalWatcher()
{
    // The handlers go before the pipe they write to.
    if (m_previous) {
        for (size_t i = 0; i < std::size(kSignals); ++i)
            ::sigaction(kSignals[i], &m_previous[i], nullptr);
    }
    m_notifier.reset();
    for (int &fd : s_signalPipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

} // namespace platform::native
