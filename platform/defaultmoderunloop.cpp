#include "defaultmoderunloop.h"

#include <vector>

#include "platform/modalruns.h"

namespace platform {

struct DefaultModeRunLoop::Timer
{
    TimerId id = 0;
    const void *context = nullptr;
    Fn fn;
    bool repeating = false;
    // Came due during a modal run and waits in the tracker.
    bool held = false;
    bool cancelled = false;
};

DefaultModeRunLoop::DefaultModeRunLoop(ModalRuns &runs)
    : m_runs(runs)
{ }

DefaultModeRunLoop::~DefaultModeRunLoop()
{
    *m_alive = false;
    if (RunLoop *runLoop = m_runs.runLoop()) {
        for (const auto &[id, timer] : m_timers)
            runLoop->cancel(id);
    }
}

RunLoop &DefaultModeRunLoop::loop() const
{
    RunLoop *runLoop = m_runs.runLoop();
    Q_ASSERT(runLoop);
    return *runLoop;
}

RunLoop::TimerId DefaultModeRunLoop::schedule(double seconds, const void *context, Fn fn, bool repeating)
{
    auto timer = std::make_shared<Timer>();
    timer->context = context;
    timer->fn = std::move(fn);
    timer->repeating = repeating;
    const std::weak_ptr<bool> alive = m_alive;
    Fn due = [this, alive, timer] {
        if (auto a = alive.lock(); a && *a)
            cameDue(timer);
    };
    timer->id = repeating ? loop().repeat(seconds, context, std::move(due))
                          : loop().after(seconds, context, std::move(due));
    m_timers.emplace(timer->id, timer);
    return timer->id;
}

void DefaultModeRunLoop::cameDue(const std::shared_ptr<Timer> &timer)
{
    // Came due again while its first call still waits: one call stands for
    // all of them, as a timer that the loop could not serve fires once late.
    if (timer->cancelled || timer->held)
        return;
    if (m_runs.isEnding()) {
        // The device services it belongs to are about to be cleaned up:
        // queued behind the program's end, it would only wait there.
        if (!timer->repeating)
            m_timers.erase(timer->id);
        return;
    }
    timer->held = true;
    const std::weak_ptr<bool> alive = m_alive;
    // Outside a modal run with nothing waiting, deliver() runs this at once:
    // the timer keeps its time exactly.
    m_runs.deliver([this, alive, timer] {
        const std::shared_ptr<bool> a = alive.lock();
        if (!a || !*a || timer->cancelled)
            return;
        timer->held = false;
        if (!timer->repeating)
            m_timers.erase(timer->id);
        if (m_runs.isEnding())
            return;
        // timer stays alive through the call: the callback may cancel it.
        timer->fn();
    });
}

RunLoop::TimerId DefaultModeRunLoop::after(double seconds, const void *context, Fn fn)
{
    return schedule(seconds, context, std::move(fn), false);
}

RunLoop::TimerId DefaultModeRunLoop::repeat(double seconds, const void *context, Fn fn)
{
    return schedule(seconds, context, std::move(fn), true);
}

void DefaultModeRunLoop::cancel(TimerId id)
{
    auto it = m_timers.find(id);
    if (it == m_timers.end())
        return;
    it->second->cancelled = true;
    m_timers.erase(it);
    loop().cancel(id);
}

void DefaultModeRunLoop::cancelAll(const void *context)
{
    std::vector<TimerId> ids;
    for (const auto &[id, timer] : m_timers) {
        if (timer->context == context)
            ids.push_back(id);
    }
    for (TimerId id : ids)
        cancel(id);
    // What the owner scheduled on the loop itself goes too, as it would there.
    loop().cancelAll(context);
}

void DefaultModeRunLoop::post(Fn fn)
{
    loop().post(held(std::move(fn)));
}

void DefaultModeRunLoop::postFromAnyThread(Fn fn)
{
    loop().postFromAnyThread(held(std::move(fn)));
}

RunLoop::Fn DefaultModeRunLoop::held(Fn fn)
{
    // Posted before an alert opened, its turn may come inside the alert's
    // loop: it then waits, as a timer does.
    const std::weak_ptr<bool> alive = m_alive;
    return [this, alive, fn = std::move(fn)]() mutable {
        if (auto a = alive.lock(); a && *a)
            m_runs.deliver(std::move(fn));
    };
}

double DefaultModeRunLoop::now() const
{
    return loop().now();
}

qint64 DefaultModeRunLoop::wallClockMillis() const
{
    return loop().wallClockMillis();
}

bool DefaultModeRunLoop::isMainThread() const
{
    return loop().isMainThread();
}

void DefaultModeRunLoop::quit(int exitCode)
{
    loop().quit(exitCode);
}

} // namespace platform
