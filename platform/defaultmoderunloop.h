#pragma once

#include <memory>
#include <unordered_map>

#include "platform/runloop.h"

namespace platform {

class ModalRuns;

// The run loop as the timers of a device service see it: like the HID
// callbacks, they belong to the loop's default mode, which a modal run does
// not spin. A timer that comes due while an alert or panel is open hands its
// callback to ModalRuns::deliver(), so it runs once the run has ended, after
// the device events held back before it; a repeating timer that comes due
// several times during one run runs once. A timer cancelled meanwhile does
// not run at all: its owner may be gone by then (a removal held back in the
// same run frees the service whose screen check came due).
//
// Work posted for the next turn waits the same way when that turn comes
// inside a modal run. Once the program is ending, a timer that comes due runs
// no more: the device services it belongs to are about to be cleaned up.
//
// Everything else is the underlying loop's. Timers must be cancelled here,
// not on the underlying loop, so that a held-back callback is dropped with
// them. Main thread only.
class DefaultModeRunLoop : public RunLoop
{
public:
    // The loop is runs.runLoop(), read at each call: the real-time simulator
    // sets it after the tracker is made.
    explicit DefaultModeRunLoop(ModalRuns &runs);
    ~DefaultModeRunLoop() override;
    DefaultModeRunLoop(const DefaultModeRunLoop &) = delete;
    DefaultModeRunLoop &operator=(const DefaultModeRunLoop &) = delete;

    TimerId after(double seconds, const void *context, Fn fn) override;
    TimerId repeat(double seconds, const void *context, Fn fn) override;
    void cancel(TimerId id) override;
    void cancelAll(const void *context) override;
    void post(Fn fn) override;
    void postFromAnyThread(Fn fn) override;
    double now() const override;
    qint64 wallClockMillis() const override;
    bool isMainThread() const override;
    void quit(int exitCode) override;

    // Timers scheduled and neither run (for one-shots) nor cancelled.
    int timerCount() const { return int(m_timers.size()); }

private:
    struct Timer;
    TimerId schedule(double seconds, const void *context, Fn fn, bool repeating);
    void cameDue(const std::shared_ptr<Timer> &timer);
    Fn held(Fn fn);
    RunLoop &loop() const;

    ModalRuns &m_runs;
    std::unordered_map<TimerId, std::shared_ptr<Timer>> m_timers;
    // What the underlying loop and the tracker hold of this object checks it.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace platform
